<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>BusyWork</name>
    <message>
        <source>Loading %1</source>
        <translation>読み込み中: %1</translation>
    </message>
    <message>
        <source>Writing %1</source>
        <translation>書き込み中: %1</translation>
    </message>
</context>
<context>
    <name>Displays</name>
    <message>
        <source>LCF vs MPS</source>
        <translatorcomment>Shown as it is: the original catalogue translates the graph&apos;s older title only.</translatorcomment>
        <translation>LCF vs MPS</translation>
    </message>
</context>
<context>
    <name>FourPs</name>
    <message>
        <source>Number of isosbestic points %1 is less than %2.</source>
        <translation>等吸収点の数 %1 が %2 より少なくなっています。</translation>
    </message>
    <message>
        <source>Image size %1 x %2 does not match its %3 pixels.</source>
        <translation>画像の大きさ %1 x %2 が画素数 %3 と合いません。</translation>
    </message>
    <message>
        <source>LCF fit</source>
        <translation>LCF フィット</translation>
    </message>
    <message>
        <source>Result Map: %1</source>
        <translation>解析結果マップ: %1</translation>
    </message>
    <message>
        <source>Data Map: %1 eV</source>
        <translation>データマップ: %1 eV</translation>
    </message>
</context>
<context>
    <name>PanelSession</name>
    <message>
        <source>Can&apos;t read the session file [%1]: %2</source>
        <translation>セッションファイル[%1]が読めません: %2</translation>
    </message>
    <message>
        <source>The session file [%1] names a file that does not exist: %2</source>
        <translation>セッションファイル[%1]に書かれたファイルがありません: %2</translation>
    </message>
    <message>
        <source>The session file [%1] names a file that cannot be read: %2</source>
        <translation>セッションファイル[%1]に書かれたファイルが読めません: %2</translation>
    </message>
    <message>
        <source>Opened the session [%1]</source>
        <translation>セッション[%1]を開きました。</translation>
    </message>
    <message>
        <source>Can&apos;t save the session [%1]: %2</source>
        <translation>セッション[%1]を保存できません: %2</translation>
    </message>
    <message>
        <source>Saved the session [%1]</source>
        <translation>セッション[%1]を保存しました。</translation>
    </message>
</context>
<context>
    <name>SessionFile</name>
    <message>
        <source>%1 is not a text</source>
        <translation>%1が文字列ではありません</translation>
    </message>
    <message>
        <source>%1 is not a file name</source>
        <translation>%1がファイル名ではありません</translation>
    </message>
    <message>
        <source>%1 is not true or false</source>
        <translation>%1がtrueでもfalseでもありません</translation>
    </message>
    <message>
        <source>%1 is not a list</source>
        <translation>%1がリストではありません</translation>
    </message>
    <message>
        <source>%1 has %2 entries; the panel has %3 rows</source>
        <translation>%1の項目が%2個ありますが、パネルの行は%3行です</translation>
    </message>
    <message>
        <source>%1 is not an object</source>
        <translation>%1がオブジェクトではありません</translation>
    </message>
    <message>
        <source>it is not JSON (%1 at byte %2)</source>
        <translation>JSONではありません(%2バイト目: %1)</translation>
    </message>
    <message>
        <source>it is not a JSON object</source>
        <translation>JSONオブジェクトではありません</translation>
    </message>
    <message>
        <source>it has no &quot;%1&quot; number, so it is not an ostra session</source>
        <translation>&quot;%1&quot;の番号がないため、ostraのセッションではありません</translation>
    </message>
    <message>
        <source>it is a session of version %1; this program reads version %2</source>
        <translation>バージョン%1のセッションです。このプログラムが読めるのはバージョン%2です</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is %2, not a session version</source>
        <translation>&quot;%1&quot;が%2で、セッションのバージョンではありません</translation>
    </message>
    <message>
        <source>showMap is not a row number from 1 to %1</source>
        <translation>showMapが1から%1までの行番号ではありません</translation>
    </message>
    <message>
        <source>there is no such file</source>
        <translation>そのファイルはありません</translation>
    </message>
    <message>
        <source>it is more than %1 bytes long, far more than a session</source>
        <translation>%1バイトを超えており、セッションとしては大きすぎます</translation>
    </message>
</context>
<context>
    <name>SessionMenu</name>
    <message>
        <source>File</source>
        <translation>ファイル</translation>
    </message>
    <message>
        <source>Open Session...</source>
        <translation>セッションを開く...</translation>
    </message>
    <message>
        <source>Save Session...</source>
        <translation>セッションを保存...</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>Open Session</source>
        <translation>セッションを開く</translation>
    </message>
    <message>
        <source>Save Session</source>
        <translation>セッションを保存</translation>
    </message>
    <message>
        <source>Sessions (*.ostra)</source>
        <translation>セッション (*.ostra)</translation>
    </message>
</context>
<context>
    <name>StepGuard</name>
    <message>
        <source>%1 stopped: not enough memory.</source>
        <translation>%1 を中断しました: メモリが足りません。</translation>
    </message>
    <message>
        <source>%1 stopped: %2</source>
        <translation>%1 を中断しました: %2</translation>
    </message>
    <message>
        <source>%1 stopped.</source>
        <translation>%1 を中断しました。</translation>
    </message>
</context>
</TS>
