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
<context>
    <name>TiffStack</name>
    <message>
        <source>%1-bit unsigned integer</source>
        <translation>%1ビット符号なし整数の</translation>
    </message>
    <message>
        <source>%1-bit signed integer</source>
        <translation>%1ビット符号付き整数の</translation>
    </message>
    <message>
        <source>%1-bit floating-point</source>
        <translation>%1ビット浮動小数点の</translation>
    </message>
    <message>
        <source>%1 cannot be opened</source>
        <translation>%1を開けません</translation>
    </message>
    <message>
        <source>the file is damaged</source>
        <translation>ファイルが壊れています</translation>
    </message>
    <message>
        <source>%1 is not a TIFF file that can be read (%2)</source>
        <translation>%1は読み込めるTIFFファイルではありません (%2)</translation>
    </message>
    <message>
        <source>%1: frame %2 cannot be read (%3)</source>
        <translation>%1: フレーム %2 を読み込めません (%3)</translation>
    </message>
    <message>
        <source>%1: frame %2 has no pixels</source>
        <translation>%1: フレーム %2 に画素がありません</translation>
    </message>
    <message>
        <source>%1: frame %2 claims %3 x %4 pixels, more than a frame can have</source>
        <translation>%1: フレーム %2 は %3 x %4 画素とされていますが、1フレームの上限を超えています</translation>
    </message>
    <message>
        <source>%1: frame %2 has %3 samples per pixel; only frames of one sample are read</source>
        <translation>%1: フレーム %2 は1画素あたり %3 サンプルです。1画素1サンプルのフレームだけを読み込みます</translation>
    </message>
    <message>
        <source>%1: frame %2 holds samples of %3 bits in sample format %4; only 8-, 16- and 32-bit integers and 32- and 64-bit floating point are read</source>
        <translation>%1: フレーム %2 のサンプルは %3 ビット、サンプル形式 %4 です。読み込めるのは8・16・32ビット整数と32・64ビット浮動小数点だけです</translation>
    </message>
    <message>
        <source>%1: frame %2 is compressed in a way that cannot be read (compression %3)</source>
        <translation>%1: フレーム %2 は読み込めない方式で圧縮されています (圧縮方式 %3)</translation>
    </message>
    <message>
        <source>%1: frame %2 claims %3 x %4 pixels, more than the file&apos;s %5 bytes can hold</source>
        <translation>%1: フレーム %2 は %3 x %4 画素とされていますが、ファイルの %5 バイトには収まりません</translation>
    </message>
    <message>
        <source>%1: frame %2 has tiles of no or of an impossible size</source>
        <translation>%1: フレーム %2 のタイルの大きさがないか、ありえない大きさです</translation>
    </message>
    <message>
        <source>%1: frame %2 is %3 x %4 pixels, frame 0 is %5 x %6</source>
        <translation>%1: フレーム %2 は %3 x %4 画素ですが、フレーム 0 は %5 x %6 画素です</translation>
    </message>
    <message>
        <source>%1: frame %2 holds %3 samples, frame 0 %4</source>
        <translation>%1: フレーム %2 は%3サンプルですが、フレーム 0 は%4サンプルです</translation>
    </message>
    <message>
        <source>%1 is not open</source>
        <translation>%1は開かれていません</translation>
    </message>
    <message>
        <source>%1 has no frame %2; its frames are 0 to %3</source>
        <translation>%1にフレーム %2 はありません。フレームは 0 から %3 までです</translation>
    </message>
    <message>
        <source>%1: frame %2 changed since the file was opened</source>
        <translation>%1: フレーム %2 がファイルを開いた後に変わりました</translation>
    </message>
    <message>
        <source>%1: frame %2 lacks some of its strips</source>
        <translation>%1: フレーム %2 のストリップが一部欠けています</translation>
    </message>
</context>
<context>
    <name>Hdf5Stack</name>
    <message>
        <source>no reason given</source>
        <translation>理由は示されていません</translation>
    </message>
    <message>
        <source>%1 cannot be opened</source>
        <translation>%1を開けません</translation>
    </message>
    <message>
        <source>%1 is not an HDF5 file</source>
        <translation>%1はHDF5ファイルではありません</translation>
    </message>
    <message>
        <source>%1 is not an HDF5 file that can be read (%2)</source>
        <translation>%1は読み込めるHDF5ファイルではありません (%2)</translation>
    </message>
    <message>
        <source>%1 has no dataset %2</source>
        <translation>%1にデータセット %2 がありません</translation>
    </message>
    <message>
        <source>%1: %2 is not a dataset that can be read (%3)</source>
        <translation>%1: %2 は読み込めるデータセットではありません (%3)</translation>
    </message>
    <message>
        <source>%1: %2 claims %3 frames</source>
        <translation>%1: %2 は %3 フレームとされています</translation>
    </message>
    <message>
        <source>%1: %2 has %3 dimensions, not the 3 of [frame, y, x]</source>
        <translation>%1: %2 は %3 次元で、[frame, y, x] の3次元ではありません</translation>
    </message>
    <message>
        <source>%1: %2 has %3 dimensions, not 1</source>
        <translation>%1: %2 は %3 次元で、1次元ではありません</translation>
    </message>
    <message>
        <source>%1: %2 is empty (%3)</source>
        <translation>%1: %2 は空です (%3)</translation>
    </message>
    <message>
        <source>%1: %2 claims frames of %3 x %4 pixels, more than a frame can have</source>
        <translation>%1: %2 のフレームは %3 x %4 画素とされていますが、1フレームの上限を超えています</translation>
    </message>
    <message>
        <source>%1: %2 holds values of %3 bytes that are neither integers nor IEEE floating point</source>
        <translation>%1: %2 の値は %3 バイトで、整数でもIEEE浮動小数点でもありません</translation>
    </message>
    <message>
        <source>%1: %2 claims %3 values</source>
        <translation>%1: %2 は %3 個の値とされています</translation>
    </message>
    <message>
        <source>%1: %2 claims %3 values, more than the file&apos;s %4 bytes hold</source>
        <translation>%1: %2 は %3 個の値とされていますが、ファイルの %4 バイトには収まりません</translation>
    </message>
    <message>
        <source>%1: %2 is stored in chunks of no or of an impossible size</source>
        <translation>%1: %2 のチャンクの大きさがないか、ありえない大きさです</translation>
    </message>
    <message>
        <source>%1: %2 is compressed in a way that cannot be read (filter %3)</source>
        <translation>%1: %2 は読み込めない方式で圧縮されています (フィルター %3)</translation>
    </message>
    <message>
        <source>%1: %2 is stored in a way that cannot be read</source>
        <translation>%1: %2 は読み込めない形式で保存されています</translation>
    </message>
    <message>
        <source>%1: frame %2 cannot be read (%3)</source>
        <translation>%1: フレーム %2 を読み込めません (%3)</translation>
    </message>
    <message>
        <source>%1 is not open</source>
        <translation>%1は開かれていません</translation>
    </message>
    <message>
        <source>%1 has no frame %2; its frames are 0 to %3</source>
        <translation>%1にフレーム %2 はありません。フレームは 0 から %3 までです</translation>
    </message>
    <message>
        <source>%1: the frames of %2 are %3 x %4 pixels, those of the data %5 x %6</source>
        <translation>%1: %2 のフレームは %3 x %4 画素ですが、データのフレームは %5 x %6 画素です</translation>
    </message>
    <message>
        <source>%1: %2 holds %3 energies for %4 frames</source>
        <translation>%1: %2 には %4 フレームに対して %3 個のエネルギーがあります</translation>
    </message>
    <message>
        <source>%1: the units of %2 cannot be read</source>
        <translation>%1: %2 の単位を読み込めません</translation>
    </message>
    <message>
        <source>%1: the energies of %2 are in %3, neither eV nor keV</source>
        <translation>%1: %2 のエネルギーの単位は %3 で、eVでもkeVでもありません</translation>
    </message>
    <message>
        <source>%1: %2 cannot be read (%3)</source>
        <translation>%1: %2 を読み込めません (%3)</translation>
    </message>
</context>
<context>
    <name>FrameAbsorbance</name>
    <message>
        <source>%1: binning by %2 is not one of 1, 2, 4 and 8</source>
        <translation>%1: ビニング %2 は 1、2、4、8 のいずれでもありません</translation>
    </message>
    <message>
        <source>%1: a frame of %2 pixels has no pixel left after binning by %3</source>
        <translation>%1: %2 画素のフレームはビニング %3 で画素が残りません</translation>
    </message>
    <message>
        <source>%1 holds counts and needs a flat field to give absorbance</source>
        <translation>%1はカウント値なので、吸光度を求めるにはフラットフィールドが必要です</translation>
    </message>
    <message>
        <source>%1: the flat field is %2 pixels, the frame %3</source>
        <translation>%1: フラットフィールドは %2 画素ですが、フレームは %3 画素です</translation>
    </message>
    <message>
        <source>%1: the dark field is %2 pixels, the frame %3</source>
        <translation>%1: ダークフィールドは %2 画素ですが、フレームは %3 画素です</translation>
    </message>
</context>
<context>
    <name>FrameAlign</name>
    <message>
        <source>The reference frame of %1 x %2 pixels is too small to align by.</source>
        <translation>%1 x %2 画素の基準フレームは位置合わせには小さすぎます。</translation>
    </message>
    <message>
        <source>A frame of %1 x %2 pixels cannot be aligned to a reference of %3 x %4.</source>
        <translation>%1 x %2 画素のフレームを %3 x %4 画素の基準に位置合わせできません。</translation>
    </message>
    <message>
        <source>There is not enough memory to align frames of %1 x %2 pixels.</source>
        <translation>%1 x %2 画素のフレームを位置合わせするためのメモリが足りません。</translation>
    </message>
    <message>
        <source>The reference frame has no pixels to align by.</source>
        <translation>基準フレームに位置合わせに使える画素がありません。</translation>
    </message>
    <message>
        <source>Frame %1 has no pixels to align by.</source>
        <translation>フレーム %1 に位置合わせに使える画素がありません。</translation>
    </message>
    <message>
        <source>Aligned row %1 by dx = %2, dy = %3 pixels.</source>
        <translation>行 %1 を dx = %2、dy = %3 画素ずらして位置合わせしました。</translation>
    </message>
</context>
<context>
    <name>TiffWriter</name>
    <message>
        <source>%1 cannot be written</source>
        <translation>%1に書き込めません</translation>
    </message>
    <message>
        <source>%1 cannot be written (%2)</source>
        <translation>%1に書き込めません (%2)</translation>
    </message>
</context>
<context>
    <name>Hdf5Writer</name>
    <message>
        <source>%1 cannot be written</source>
        <translation>%1に書き込めません</translation>
    </message>
</context>
</TS>
