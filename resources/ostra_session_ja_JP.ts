<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>AEPoint</name>
    <message>
        <source>the file does not exist</source>
        <translation>ファイルがありません</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>フォルダーです</translation>
    </message>
    <message>
        <source>it cannot be opened (%1)</source>
        <translation>開けません(%1)</translation>
    </message>
    <message>
        <source>it holds no image (no width and height, or no pixel lines)</source>
        <translation>画像がありません(幅と高さ、または画素の行がありません)</translation>
    </message>
    <message>
        <source>it is a 2dData file whose image cannot be read</source>
        <translation>画像を読み取れない 2dData ファイルです</translation>
    </message>
</context>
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
    <name>CalcChecks</name>
    <message>
        <source>%1 of %2 pixels have no finite result: their own data give NaN or infinities there.</source>
        <translation>%2 画素のうち %1 画素は有限の結果になりません: その画素のデータ自体から NaN か無限大が生じています。</translation>
    </message>
    <message>
        <source>%1 of %2 pixels have a outside 0 to 1: the chosen energy points may not suit the four-points method there.</source>
        <translation>%2 画素のうち %1 画素で a が 0 から 1 の外にあります: 選んだエネルギー点はそこでは4点法に合わないかもしれません。</translation>
    </message>
    <message>
        <source>a = %1 lies outside 0 to 1: the chosen energy points may not suit the four-points method.</source>
        <translation>a = %1 は 0 から 1 の外にあります: 選んだエネルギー点は4点法に合わないかもしれません。</translation>
    </message>
    <message>
        <source>Ref %1</source>
        <translation>Ref %1</translation>
    </message>
    <message>
        <source>%1 is empty: type a number there.</source>
        <translation>%1 が空です: 数値を入力してください。</translation>
    </message>
    <message>
        <source>%1 is not a number (&quot;%2&quot;): type a number there.</source>
        <translation>%1 は数値ではありません (&quot;%2&quot;): 数値を入力してください。</translation>
    </message>
    <message>
        <source>the target</source>
        <translation>ターゲット</translation>
    </message>
    <message>
        <source>%1 cannot be told apart from the base line in the LCF energy range: choose a range across its edge, or another reference.</source>
        <translation>LCF のエネルギー範囲では %1 をベースラインと区別できません: その吸収端をまたぐ範囲か、別の標準試料を選んでください。</translation>
    </message>
    <message>
        <source>%1 cannot be told apart from the background at the chosen energies: choose energies across its edge, or another reference.</source>
        <translation>選んだエネルギーでは %1 をバックグラウンドと区別できません: その吸収端をまたぐエネルギーか、別の標準試料を選んでください。</translation>
    </message>
    <message>
        <source>%1 and %2 cannot be told apart in the LCF energy range: choose a range where they differ, or other references.</source>
        <translation>LCF のエネルギー範囲では %1 と %2 を区別できません: 両者が異なる範囲か、別の標準試料を選んでください。</translation>
    </message>
    <message>
        <source>%1 and %2 cannot be told apart at the chosen energies: choose energies where they differ, or other references.</source>
        <translation>選んだエネルギーでは %1 と %2 を区別できません: 両者が異なるエネルギーか、別の標準試料を選んでください。</translation>
    </message>
    <message>
        <source>The references %1 cannot be told apart from each other and the background: leave one out, or choose other energies.</source>
        <translation>標準試料 %1 を互いにもバックグラウンドとも区別できません: どれか一つを外すか、別のエネルギーを選んでください。</translation>
    </message>
    <message>
        <source>%1 used energy rows cannot determine the %2 coefficients of %3 references and the background: use more rows, or fewer references.</source>
        <translation>使用中のエネルギー行 %1 行では、標準試料 %3 個とバックグラウンドの係数 %2 個を決められません: 行を増やすか、標準試料を減らしてください。</translation>
    </message>
    <message>
        <source>%1 has the same value at the isosbestic rows %2 and %3, which then set no scale for it: choose isosbestic energies where it differs.</source>
        <translation>%1 は等吸収点の行 %2 と %3 で同じ値なので、その尺度が決まりません: 値が異なる等吸収点のエネルギーを選んでください。</translation>
    </message>
    <message>
        <source>%1 and %2 cannot be told apart at the V point (row %3): choose a V point where they differ.</source>
        <translation>V 点 (行 %3) では %1 と %2 を区別できません: 両者が異なる V 点を選んでください。</translation>
    </message>
    <message>
        <source>At the isosbestic rows %1 the sum of %2 and %3 cannot be told apart from a straight background: choose other isosbestic energies.</source>
        <translation>等吸収点の行 %1 では %2 と %3 の和を直線のバックグラウンドと区別できません: 別の等吸収点のエネルギーを選んでください。</translation>
    </message>
    <message>
        <source>Energy of row %1</source>
        <translation>行 %1 のエネルギー</translation>
    </message>
    <message>
        <source>Valence of Ref %1</source>
        <translation>Ref %1 の価数</translation>
    </message>
    <message>
        <source>dE[eV] of Ref %1</source>
        <translation>Ref %1 の dE[eV]</translation>
    </message>
    <message>
        <source>dE[eV] of the target</source>
        <translation>ターゲットの dE[eV]</translation>
    </message>
    <message>
        <source>Edge[eV]</source>
        <translation>吸収端[eV]</translation>
    </message>
    <message>
        <source>Pre Edge End [eV]</source>
        <translation>吸収端前の終わり [eV]</translation>
    </message>
    <message>
        <source>Post Edge Start [eV]</source>
        <translation>吸収端後の始まり [eV]</translation>
    </message>
    <message>
        <source>Valence histogram From</source>
        <translation>価数ヒストグラムの From</translation>
    </message>
    <message>
        <source>Valence histogram To</source>
        <translation>価数ヒストグラムの To</translation>
    </message>
    <message>
        <source>Valence histogram Boxes</source>
        <translation>価数ヒストグラムの Boxes</translation>
    </message>
    <message>
        <source>dMut histogram From</source>
        <translation>dMut ヒストグラムの From</translation>
    </message>
    <message>
        <source>dMut histogram To</source>
        <translation>dMut ヒストグラムの To</translation>
    </message>
    <message>
        <source>dMut histogram Boxes</source>
        <translation>dMut ヒストグラムの Boxes</translation>
    </message>
    <message>
        <source>The target has %1 points in the LCF energy range %2 to %3 eV, fewer than the %4 the fit needs: widen the range.</source>
        <translation>LCF のエネルギー範囲 %2 から %3 eV にターゲットの点は %1 点しかなく、フィットに必要な %4 点に足りません: 範囲を広げてください。</translation>
    </message>
    <message>
        <source>The image of row %1 is %2 x %3 pixels, the image of row %4 is %5 x %6.</source>
        <translation>行 %1 の画像は %2 x %3 画素、行 %4 の画像は %5 x %6 画素です。</translation>
    </message>
    <message>
        <source>The energy %1 eV of row %2 lies outside %3, measured from %4 to %5 eV (after dE): choose an energy inside that range, or another spectrum.</source>
        <translation>行 %2 のエネルギー %1 eV は %3 の測定範囲 %4 から %5 eV (dE 補正後) の外にあります: その範囲内のエネルギーか、別のスペクトルを選んでください。</translation>
    </message>
    <message>
        <source>%1 has no edge jump: its pre-edge and post-edge lines meet at the edge, %2 eV. Move the edge or the fit regions, or choose another spectrum.</source>
        <translation>%1 には吸収端の跳びがありません: 吸収端 %2 eV で吸収端前と吸収端後の線が一致しています。吸収端かフィット領域を動かすか、別のスペクトルを選んでください。</translation>
    </message>
    <message>
        <source>The LCF energy range %1 to %2 eV reaches outside %3, measured from %4 to %5 eV (after dE): tick LCF rows inside that range.</source>
        <translation>LCF のエネルギー範囲 %1 から %2 eV は %3 の測定範囲 %4 から %5 eV (dE 補正後) の外に出ています: その範囲内の行の LCF にチェックを付けてください。</translation>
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
    <message>
        <source>Nothing is written: the map calculation refused: %1</source>
        <translation>何も書き込みません: マップ計算が実行されませんでした: %1</translation>
    </message>
    <message>
        <source>Row %1 is used but holds no image: choose an image for it or untick its Use.</source>
        <translation>行 %1 は使用中ですが画像がありません。画像を選ぶか、Use のチェックを外してください。</translation>
    </message>
    <message>
        <source>No new file can be made beside [%1]: it was overwritten in place, so a failed write would have left it incomplete.</source>
        <translation>[%1]の横に新しいファイルを作れないため、そのファイルに直接上書きしました。書き込みが途中で失敗するとファイルは不完全になります。</translation>
    </message>
    <message>
        <source>Row %1: the image [%2] was not read: %3</source>
        <translation>行 %1: 画像[%2]は読み込まれませんでした: %3</translation>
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
<context>
    <name>EnergyList</name>
    <message>
        <source>%1 cannot be opened</source>
        <translation>%1を開けません</translation>
    </message>
    <message>
        <source>%1 is more than %2 bytes long, far more than a list of energies</source>
        <translation>%1は %2 バイトを超えており、エネルギーの一覧としては大きすぎます</translation>
    </message>
    <message>
        <source>%1: line %2 is not an energy: %3</source>
        <translation>%1: %2 行目はエネルギーではありません: %3</translation>
    </message>
    <message>
        <source>%1 lists no energies</source>
        <translation>%1にエネルギーがありません</translation>
    </message>
    <message>
        <source>%1 lists %2 energies for %3 frames</source>
        <translation>%1には %3 フレームに対して %2 個のエネルギーがあります</translation>
    </message>
</context>
</TS>
