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
    <message>
        <source>an HDF5 stack is read by the analysis panel, which gives each row its frame</source>
        <translation>HDF5 のスタックは解析パネルが読み込み、各行にフレームを割り当てます</translation>
    </message>
    <message>
        <source>it is a stack of %1 frames; a row on its own takes a single frame</source>
        <translation>%1 フレームのスタックです。パネルのない行は単一フレームだけを読み込みます</translation>
    </message>
    <message>
        <source>its frame of %1 x %2 pixels is larger than an image can be</source>
        <translation>そのフレームは %1 x %2 画素で、画像として扱える大きさを超えています</translation>
    </message>
</context>
<context>
    <name>AFileSelect</name>
    <message>
        <source>All files (*)</source>
        <translation>すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Data files (*.dat *.txt *.xdi *.2dd *.tif *.tiff *.h5 *.hdf5)</source>
        <translation>データファイル (*.dat *.txt *.xdi *.2dd *.tif *.tiff *.h5 *.hdf5)</translation>
    </message>
    <message>
        <source>Data files (*.dat)</source>
        <translation>データファイル (*.dat)</translation>
    </message>
    <message>
        <source>Name the file to write</source>
        <translation>書き出すファイルの名前</translation>
    </message>
    <message>
        <source>Choose a file</source>
        <translation>ファイルの選択</translation>
    </message>
</context>
<context>
    <name>BusyDialog</name>
    <message>
        <source>Working</source>
        <translation>処理中</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>キャンセル(&amp;C)</translation>
    </message>
    <message>
        <source>%1: stopping...</source>
        <translation>%1: 中止しています...</translation>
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
        <translation>標準%1</translation>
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
        <translation>標準%1 の価数</translation>
    </message>
    <message>
        <source>dE[eV] of Ref %1</source>
        <translation>標準%1 の dE[eV]</translation>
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
    <message>
        <source>the references differ by at most %1 % of their edge step at the used rows, all below the edge at %2 eV: the fit cannot tell them apart</source>
        <translation>使う行はすべて %2 eV の吸収端より下にあり、そこで参照スペクトルの違いは吸収端ジャンプの %1 % 以下です: フィットでは区別できません</translation>
    </message>
    <message>
        <source>the references differ by at most %1 % of their edge step at the used rows, all above the edge at %2 eV: the fit cannot tell them apart</source>
        <translation>使う行はすべて %2 eV の吸収端より上にあり、そこで参照スペクトルの違いは吸収端ジャンプの %1 % 以下です: フィットでは区別できません</translation>
    </message>
    <message>
        <source>The used rows all lie below the edge at %1 eV: the fit sees no edge jump, and its result rests on the pre-edge alone.</source>
        <translation>使う行はすべて %1 eV の吸収端より下にあります: フィットには吸収端ジャンプが見えず、結果はプリエッジだけに基づきます。</translation>
    </message>
    <message>
        <source>The used rows all lie above the edge at %1 eV: the fit sees no edge jump, and its result rests on the shapes above the edge alone.</source>
        <translation>使う行はすべて %1 eV の吸収端より上にあります: フィットには吸収端ジャンプが見えず、結果は吸収端より上の形だけに基づきます。</translation>
    </message>
    <message>
        <source>Row %1 is used as an isosbestic point, but the references differ there by %2 % of their edge step: choose an energy where they cross.</source>
        <translation>行 %1 は等吸収点として使われていますが、そこで参照スペクトルは吸収端ジャンプの %2 % 異なります: 交わるエネルギーを選んでください。</translation>
    </message>
    <message>
        <source>Row %1: the energy %2 eV differs from its image&apos;s ENERGY line, %3 eV</source>
        <translation>行 %1: エネルギー %2 eV が画像の ENERGY 行の %3 eV と異なります</translation>
    </message>
    <message>
        <source>%1 % of the pixels with an edge step above a tenth of its 99th percentile have a valence outside %2 to %3: the fit may not suit them.</source>
        <translation>吸収端ジャンプがその 99 パーセンタイルの 1/10 を超えるピクセルのうち %1 % で価数が %2 から %3 の外にあります: フィットがそれらに合っていない可能性があります。</translation>
    </message>
    <message>
        <source>%1 has no edge jump at %2 eV: the step between its pre-edge and post-edge lines there, %3, is not above three times its uncertainty from the scatter of the points about the lines, %4. Move the edge or the fit regions, or choose another spectrum.</source>
        <translation>%1 には %2 eV で吸収端ジャンプがありません: そこでのプリエッジ線とポストエッジ線の差 %3 が、線のまわりの点のばらつきから求めたその不確かさ %4 の3倍を超えません。吸収端かフィット範囲を動かすか、別のスペクトルを選んでください。</translation>
    </message>
</context>
<context>
    <name>CsvTable</name>
    <message>
        <source>line %1 holds a NUL byte: this is no text table</source>
        <translation>%1 行目に NUL バイトがあります: テキストの表ではありません</translation>
    </message>
    <message>
        <source>line %1 holds bytes that are not UTF-8 text</source>
        <translation>%1 行目に UTF-8 のテキストではないバイトがあります</translation>
    </message>
    <message>
        <source>line %1 has %2 fields, the header has %3</source>
        <translation>%1 行目のフィールドは %2 個ですが、見出し行は %3 個です</translation>
    </message>
    <message>
        <source>line %1: a quote inside a field that does not start with one</source>
        <translation>%1 行目: 引用符で始まらないフィールドの中に引用符があります</translation>
    </message>
    <message>
        <source>line %1: text after a closing quote</source>
        <translation>%1 行目: 閉じ引用符の後に文字があります</translation>
    </message>
    <message>
        <source>line %1: a quoted field is not closed</source>
        <translation>%1 行目: 引用符で囲まれたフィールドが閉じていません</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>%1 を読めません: %2</translation>
    </message>
    <message>
        <source>%1 is larger than %2 bytes</source>
        <translation>%1 は %2 バイトより大きいです</translation>
    </message>
</context>
<context>
    <name>DispMBase</name>
    <message>
        <source>Export Map...</source>
        <translation>マップをエクスポート...</translation>
    </message>
    <message>
        <source>no data</source>
        <translation>データなし</translation>
    </message>
    <message>
        <source>Pixels drawn in this grey have no value: their data give none (NaN or an infinity), or the mask leaves them out.</source>
        <translation>この灰色のピクセルには値がありません。データから値が得られない (NaN または無限大) か、マスクで除外されています。</translation>
    </message>
</context>
<context>
    <name>Displays</name>
    <message>
        <source>Graphs</source>
        <translation>グラフ</translation>
    </message>
    <message>
        <source>LCF vs MPS</source>
        <translation>LCF vs MPS</translation>
    </message>
</context>
<context>
    <name>EditMenu</name>
    <message>
        <source>&amp;Edit</source>
        <translation>編集(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>元に戻す(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>やり直す(&amp;R)</translation>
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
<context>
    <name>EnergyPlanner</name>
    <message>
        <source>Ref %1 has no edge jump: its pre-edge and post-edge lines meet at the edge, so no energies can be planned for it.</source>
        <translation>標準%1 にエッジジャンプがありません: プレエッジ線とポストエッジ線がエッジで交わるため、エネルギーを計画できません。</translation>
    </message>
    <message>
        <source>Planning energies needs at least two used references that hold a spectrum; %1 do.</source>
        <translation>エネルギーの計画には、スペクトルを持つ使用中の参照が 2 つ以上必要です。現在は %1 つです。</translation>
    </message>
    <message>
        <source>The used references have no measured energy range in common (after dE), so no energies can be planned.</source>
        <translation>使用中の参照に共通の測定エネルギー範囲 (dE 補正後) がないため、エネルギーを計画できません。</translation>
    </message>
    <message>
        <source>The count level %1 is not a positive number of photons.</source>
        <translation>カウントレベル %1 は正の光子数ではありません。</translation>
    </message>
    <message>
        <source>The edge step %1 is not a positive absorbance.</source>
        <translation>エッジステップ %1 は正の吸光度ではありません。</translation>
    </message>
    <message>
        <source>The matrix absorbance %1 is not a number of 0 or more.</source>
        <translation>マトリックスの吸光度 %1 は 0 以上の数ではありません。</translation>
    </message>
    <message>
        <source>The energy grid %1 eV is not a positive step.</source>
        <translation>エネルギーの刻み %1 eV は正の値ではありません。</translation>
    </message>
    <message>
        <source>%1 references and the background have %2 coefficients: more than %3 energies would be needed. Use fewer references.</source>
        <translation>%1 つの参照とバックグラウンドの係数は %2 個です: %3 点を超えるエネルギーが必要になります。参照を減らしてください。</translation>
    </message>
    <message>
        <source>%1 energies cannot be planned for %2 coefficients (%3 references and the background): choose from %4 to %5.</source>
        <translation>%2 個の係数 (%3 つの参照とバックグラウンド) に対して %1 点のエネルギーは計画できません: %4 から %5 の間で選んでください。</translation>
    </message>
    <message>
        <source>The common range of the references holds only %1 energies on a grid of %2 eV, fewer than the %3 asked for.</source>
        <translation>参照の共通範囲には %2 eV 刻みで %1 点のエネルギーしかなく、指定の %3 点より少なくなります。</translation>
    </message>
    <message>
        <source>No energies in the common range of the references can determine the fit.</source>
        <translation>参照の共通範囲のどのエネルギーでもフィットを決定できません。</translation>
    </message>
    <message>
        <source>%1 energies cannot be planned for the four-points method: it takes three or more isosbestic rows and the V point, 4 to %2 energies.</source>
        <translation>4点法では %1 個のエネルギーを計画できません: 3 個以上の等吸収点の行と V 点、合わせて 4 から %2 個のエネルギーが必要です。</translation>
    </message>
    <message>
        <source>The first two references meet at only %1 energies of their common range (on a grid of %2 eV), fewer than the %3 isosbestic rows asked for.</source>
        <translation>最初の二つの参照が共通範囲で交わるのは (%2 eV 刻みで) %1 個のエネルギーだけで、求められた等吸収点の行 %3 個に足りません。</translation>
    </message>
    <message>
        <source>The common range of the references holds only %1 of the energies to choose from, fewer than the %2 asked for.</source>
        <translation>参照スペクトルの共通範囲には選べるエネルギーが %1 個しかなく、求められた %2 個に足りません。</translation>
    </message>
</context>
<context>
    <name>FileDialogTitles</name>
    <message>
        <source>Target: choose the target spectrum</source>
        <translation>未知試料: 未知試料のスペクトルを選択</translation>
    </message>
    <message>
        <source>Ref %1: choose a reference spectrum</source>
        <translation>標準%1: 標準スペクトルを選択</translation>
    </message>
    <message>
        <source>Row %1: choose an image</source>
        <translation>行 %1: 画像を選択</translation>
    </message>
    <message>
        <source>Rows: choose images or a stack for the rows from the top</source>
        <translation>行: 上の行から順に入る画像またはスタックを選択</translation>
    </message>
    <message>
        <source>Display: choose spectra to draw beside the others</source>
        <translation>表示: 並べて描くスペクトルを選択</translation>
    </message>
    <message>
        <source>Flat Field: choose a TIFF file of the beam alone</source>
        <translation>Flat Field: ビームだけの TIFF ファイルを選択</translation>
    </message>
    <message>
        <source>Dark Field: choose a TIFF file taken without beam</source>
        <translation>Dark Field: ビームなしで撮った TIFF ファイルを選択</translation>
    </message>
    <message>
        <source>Result: name the result map file</source>
        <translation>結果: 結果マップファイルの名前</translation>
    </message>
</context>
<context>
    <name>FollowDialog</name>
    <message>
        <source>Follow Acquisition</source>
        <translation>測定の追跡</translation>
    </message>
    <message>
        <source>Each frame that lands in the folder, or is appended to the HDF5 file, goes to the row of its energy, and the maps follow the scan. The rows keep their energies; the images they hold now are let go.</source>
        <translation>フォルダに届いたフレーム、または HDF5 ファイルに追加されたフレームは、そのエネルギーの行に入り、マップはスキャンに合わせて更新されます。行のエネルギーはそのままで、今の画像は外されます。</translation>
    </message>
    <message>
        <source>&amp;Folder or HDF5 file:</source>
        <translation>フォルダまたは HDF5 ファイル(&amp;F):</translation>
    </message>
    <message>
        <source>F&amp;older...</source>
        <translation>フォルダ(&amp;O)...</translation>
    </message>
    <message>
        <source>&amp;HDF5 File...</source>
        <translation>HDF5 ファイル(&amp;H)...</translation>
    </message>
    <message>
        <source>&amp;Settling time (s):</source>
        <translation>待ち時間 (s)(&amp;S):</translation>
    </message>
    <message>
        <source>A file in the folder counts as complete when its size and modification time have not changed for this long.</source>
        <translation>フォルダのファイルは、大きさと更新時刻がこの時間変わらなければ書き終わったとみなします。</translation>
    </message>
    <message>
        <source>&amp;Follow</source>
        <translation>追跡(&amp;F)</translation>
    </message>
    <message>
        <source>Name the folder or the HDF5 file the scan is written to.</source>
        <translation>スキャンが書き込まれるフォルダまたは HDF5 ファイルを指定してください。</translation>
    </message>
    <message>
        <source>%1 does not exist (yet): start following once the scan has created it.</source>
        <translation>%1 は(まだ)存在しません: スキャンが作成してから追跡を始めてください。</translation>
    </message>
    <message>
        <source>%1 is neither a folder nor an HDF5 file.</source>
        <translation>%1 はフォルダでも HDF5 ファイルでもありません。</translation>
    </message>
    <message>
        <source>The settling time is a number of seconds from 0 to %1.</source>
        <translation>待ち時間は 0 から %1 までの秒数です。</translation>
    </message>
    <message>
        <source>Follow: choose the folder the frames land in</source>
        <translation>追跡: フレームが届くフォルダを選択</translation>
    </message>
    <message>
        <source>Follow: choose the HDF5 file being written</source>
        <translation>追跡: 書き込み中の HDF5 ファイルを選択</translation>
    </message>
    <message>
        <source>HDF5 files (*.h5 *.hdf5 *.nxs);;All files (*)</source>
        <translation>HDF5 ファイル (*.h5 *.hdf5 *.nxs);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>&amp;Energy list:</source>
        <translation>エネルギーリスト(&amp;E):</translation>
    </message>
    <message>
        <source>The file the acquisition program writes the frames&apos; energies to, one line per frame, for frames whose name and contents give none. Empty: energies.txt in the folder.</source>
        <translation>測定プログラムがフレームのエネルギーを1フレーム1行で書き込むファイルです。名前にも内容にもエネルギーのないフレームに使います。空欄: フォルダ内の energies.txt。</translation>
    </message>
    <message>
        <source>energies.txt in the folder</source>
        <translation>フォルダ内の energies.txt</translation>
    </message>
    <message>
        <source>&amp;List...</source>
        <translation>リスト(&amp;L)...</translation>
    </message>
    <message>
        <source>An energy list serves a folder of frames; an HDF5 file holds its own energies.</source>
        <translation>エネルギーリストはフレームのフォルダに使います。HDF5 ファイルは自らエネルギーを持っています。</translation>
    </message>
    <message>
        <source>%1 is a folder, not an energy list.</source>
        <translation>%1 はフォルダで、エネルギーリストではありません。</translation>
    </message>
    <message>
        <source>Follow: choose the list of the frames&apos; energies</source>
        <translation>追跡: フレームのエネルギーのリストを選択</translation>
    </message>
    <message>
        <source>Text files (*.txt *.dat);;All files (*)</source>
        <translation>テキストファイル (*.txt *.dat);;すべてのファイル (*)</translation>
    </message>
</context>
<context>
    <name>FollowSource</name>
    <message>
        <source>it holds %1 frames, not one</source>
        <translation>1 フレームではなく %1 フレームを含んでいます</translation>
    </message>
    <message>
        <source>an HDF5 file is followed on its own, not as a frame of a folder</source>
        <translation>HDF5 ファイルはフォルダのフレームとしてではなく、それ自体を追跡します</translation>
    </message>
    <message>
        <source>it cannot be opened</source>
        <translation>開けません</translation>
    </message>
    <message>
        <source>it is not an image</source>
        <translation>画像ではありません</translation>
    </message>
    <message>
        <source>it holds %1 pixels, not the %2 x %3 of its size</source>
        <translation>画素数が %1 で、サイズの %2 x %3 に足りません</translation>
    </message>
    <message>
        <source>it is %1 x %2 pixels, the scan&apos;s frames %3 x %4</source>
        <translation>%1 x %2 画素ですが、スキャンのフレームは %3 x %4 画素です</translation>
    </message>
    <message>
        <source>The folder [%1] is gone: following stops.</source>
        <translation>フォルダ [%1] がなくなりました: 追跡を終了します。</translation>
    </message>
    <message>
        <source>[%1] is not taken: %2</source>
        <translation>[%1] は取り込みません: %2</translation>
    </message>
    <message>
        <source>%1 does not exist</source>
        <translation>%1 は存在しません</translation>
    </message>
    <message>
        <source>the file cannot be opened now</source>
        <translation>ファイルを今は開けません</translation>
    </message>
    <message>
        <source>it has no datasets %1 and %2 yet</source>
        <translation>データセット %1 と %2 がまだありません</translation>
    </message>
    <message>
        <source>%1 is no dataset of frames [frame, y, x] with %2 beside it</source>
        <translation>%1 は %2 を伴うフレーム [frame, y, x] のデータセットではありません</translation>
    </message>
    <message>
        <source>its frames are %1 x %2 pixels</source>
        <translation>フレームが %1 x %2 画素です</translation>
    </message>
    <message>
        <source>its datasets cannot be read again</source>
        <translation>データセットを読み直せません</translation>
    </message>
    <message>
        <source>its frames are now %1 x %2 pixels, not %3 x %4</source>
        <translation>フレームが %3 x %4 画素ではなく %1 x %2 画素になりました</translation>
    </message>
    <message>
        <source>the energy of frame %1 cannot be read</source>
        <translation>フレーム %1 のエネルギーを読めません</translation>
    </message>
    <message>
        <source>frame %1 cannot be read</source>
        <translation>フレーム %1 を読めません</translation>
    </message>
    <message>
        <source>The file [%1] is gone: following stops.</source>
        <translation>ファイル [%1] がなくなりました: 追跡を終了します。</translation>
    </message>
    <message>
        <source>[%1]: %2; following goes on.</source>
        <translation>[%1]: %2。追跡を続けます。</translation>
    </message>
    <message>
        <source>%1 is neither a folder nor an HDF5 file</source>
        <translation>%1 はフォルダでも HDF5 ファイルでもありません</translation>
    </message>
    <message>
        <source>an energy list serves a folder of frames; the HDF5 file %1 holds its own energies</source>
        <translation>エネルギーリストはフレームのフォルダに使います。HDF5 ファイル %1 は自らエネルギーを持っています</translation>
    </message>
</context>
<context>
    <name>FourPs</name>
    <message>
        <source>The session of this result is not written: [%1] is not one this program wrote for it.</source>
        <translation>この結果のセッションは書き込みません: [%1] はこのプログラムがこの結果のために書いたものではありません。</translation>
    </message>
    <message>
        <source>Residual</source>
        <translation>残差</translation>
    </message>
    <message>
        <source>R-factor</source>
        <translation>R 因子</translation>
    </message>
    <message>
        <source>Fractions &gt;= 0</source>
        <translation>比率 &gt;= 0</translation>
    </message>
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
    <message>
        <source>Detector Frames</source>
        <translation>検出器フレーム</translation>
    </message>
    <message>
        <source>Binning</source>
        <translation>ビニング</translation>
    </message>
    <message>
        <source>Align Frames</source>
        <translation>フレーム位置合わせ</translation>
    </message>
    <message>
        <source>Flat Field</source>
        <translation>フラットフィールド</translation>
    </message>
    <message>
        <source>Dark Field</source>
        <translation>ダークフィールド</translation>
    </message>
    <message>
        <source>The flat field [%1] was not taken: it is not a TIFF file that can be read.</source>
        <translation>フラットフィールド[%1]は使いません: 読み込める TIFF ファイルではありません。</translation>
    </message>
    <message>
        <source>The dark field [%1] was not taken: it is not a TIFF file that can be read.</source>
        <translation>ダークフィールド[%1]は使いません: 読み込める TIFF ファイルではありません。</translation>
    </message>
    <message>
        <source>The frames are not aligned: the reference row %1 holds no detector frame.</source>
        <translation>フレームは位置合わせされません: 基準の行 %1 に検出器フレームがありません。</translation>
    </message>
    <message>
        <source>Aligning the frames</source>
        <translation>フレームを位置合わせ中</translation>
    </message>
    <message>
        <source>The frames are not aligned: %1</source>
        <translation>フレームは位置合わせされません: %1</translation>
    </message>
    <message>
        <source>Row %1: %2 of %3 pixels of frame %4 of [%5] have no usable value and are missing.</source>
        <translation>行 %1: [%5] のフレーム %4 の %3 ピクセルのうち %2 ピクセルは使える値がなく、欠測です。</translation>
    </message>
    <message>
        <source>Frames %1 and %2 of [%3] have the same energy, %4 eV: frame %2 counts.</source>
        <translation>[%3] のフレーム %1 と %2 は同じエネルギー %4 eV です: フレーム %2 を使います。</translation>
    </message>
    <message>
        <source>No used row has an energy to take a frame of [%1] for.</source>
        <translation>[%1] のフレームを割り当てるエネルギーを持つ使用中の行がありません。</translation>
    </message>
    <message>
        <source>Row %1 takes frame %2 of [%3] at %4 eV, %5 eV from the row&apos;s %6 eV.</source>
        <translation>行 %1 は [%3] のフレーム %2 (%4 eV) を使います。行のエネルギー %6 eV との差は %5 eV です。</translation>
    </message>
    <message>
        <source>Row %1 takes frame %2 of [%3], which has no energies.</source>
        <translation>行 %1 は [%3] のフレーム %2 を使います (このスタックにはエネルギーがありません)。</translation>
    </message>
    <message>
        <source>PNG image (*.png);;32-bit float TIFF (*.tif);;CSV table (*.csv)</source>
        <translation>PNG 画像 (*.png);;32 ビット浮動小数点 TIFF (*.tif);;CSV 表 (*.csv)</translation>
    </message>
    <message>
        <source>%1: the name must end in .png, .tif or .csv</source>
        <translation>%1: ファイル名の末尾は .png、.tif、.csv のいずれかにしてください</translation>
    </message>
    <message>
        <source>There is no result map to export: calculate a map with the non-isosbestic-point method first.</source>
        <translation>エクスポートする結果マップがありません。先に非等吸収点法でマップを計算してください。</translation>
    </message>
    <message>
        <source>There is no data map to export.</source>
        <translation>エクスポートするデータマップがありません。</translation>
    </message>
    <message>
        <source>Absorbance ln(I0/I) at %1 eV</source>
        <translation>%1 eV の吸光度 ln(I0/I)</translation>
    </message>
    <message>
        <source>&amp;Graph Window...</source>
        <translation>グラフウィンドウ(&amp;G)...</translation>
    </message>
    <message>
        <source>G&amp;raph</source>
        <translation>グラフ(&amp;R)</translation>
    </message>
    <message>
        <source>Result &amp;Map Window...</source>
        <translation>結果マップウィンドウ(&amp;M)...</translation>
    </message>
    <message>
        <source>&amp;Data Map Window...</source>
        <translation>データマップウィンドウ(&amp;D)...</translation>
    </message>
    <message>
        <source>Res&amp;ult Map (PNG, TIFF, CSV)...</source>
        <translation>結果マップ (PNG, TIFF, CSV)(&amp;U)...</translation>
    </message>
    <message>
        <source>D&amp;ata Map (PNG, TIFF, CSV)...</source>
        <translation>データマップ (PNG, TIFF, CSV)(&amp;A)...</translation>
    </message>
    <message>
        <source>Export Result Map</source>
        <translation>結果マップをエクスポート</translation>
    </message>
    <message>
        <source>Export Data Map</source>
        <translation>データマップをエクスポート</translation>
    </message>
    <message>
        <source>Exported %1</source>
        <translation>%1 をエクスポートしました</translation>
    </message>
    <message>
        <source>Load Mask</source>
        <translation>マスクを読み込む</translation>
    </message>
    <message>
        <source>Mask images (*.png *.tif *.tiff);;All files (*)</source>
        <translation>マスク画像 (*.png *.tif *.tiff);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Save Mask</source>
        <translation>マスクを保存</translation>
    </message>
    <message>
        <source>PNG images (*.png)</source>
        <translation>PNG 画像 (*.png)</translation>
    </message>
    <message>
        <source>The mask is %1 x %2 pixels, the map %3 x %4: it is not applied.</source>
        <translation>マスクは %1 x %2 ピクセル、マップは %3 x %4 ピクセルです: マスクは適用されません。</translation>
    </message>
    <message>
        <source>Quantity	Pixels	Mean	SD	Median	5 %	95 %</source>
        <translation>量	ピクセル数	平均	標準偏差	中央値	5 %	95 %</translation>
    </message>
    <message>
        <source>Region of %1 pixels, fitted as the target:</source>
        <translation>%1 ピクセルの領域をターゲットとしてフィット:</translation>
    </message>
    <message>
        <source>The map of this method has no %1 values to export.</source>
        <translation>この手法のマップにはエクスポートする %1 の値がありません。</translation>
    </message>
    <message>
        <source>[%1] ends early: %2</source>
        <translation>[%1] は途中で切れています: %2</translation>
    </message>
    <message>
        <source>Row %1 takes [%2] at %3 eV, %4 eV from the row&apos;s %5 eV.</source>
        <translation>行 %1 は [%2] (%3 eV) を使います。行の %5 eV から %4 eV です。</translation>
    </message>
    <message>
        <source>Row %1 takes [%2] at %3 eV; the row had no energy.</source>
        <translation>行 %1 は [%2] (%3 eV) を使います。行にはエネルギーがありませんでした。</translation>
    </message>
    <message>
        <source>Row %1 takes frame %2 of [%3] at %4 eV; the row had no energy.</source>
        <translation>行 %1 は [%3] のフレーム %2 (%4 eV) を使います。行にはエネルギーがありませんでした。</translation>
    </message>
    <message>
        <source>Row %1 takes [%2], whose name carries no energy.</source>
        <translation>行 %1 は [%2] を使います。このファイル名にはエネルギーがありません。</translation>
    </message>
    <message>
        <source>The sequence in [%1] was not read: %2</source>
        <translation>[%1] のシーケンスは読み込まれませんでした: %2</translation>
    </message>
    <message>
        <source>The mask threshold &quot;%1&quot; is not a number of at least 0: it is not applied.</source>
        <translation>マスクのしきい値「%1」は 0 以上の数ではありません: 適用しません。</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>上書き</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Session</source>
        <translation>セッション</translation>
    </message>
    <message>
        <source>Nothing is written: the file [%1] is kept as it is.</source>
        <translation>何も書き込みません: ファイル[%1]はそのまま残します。</translation>
    </message>
    <message>
        <source>Nothing is written: no lock can be had beside [%1] (%2), and other runs may write there.</source>
        <translation>何も書き込みません: [%1]の隣でロックを取得できません (%2)。他の実行がそこに書き込む可能性があります。</translation>
    </message>
    <message>
        <source>Can&apos;t write the file [%1]: %2</source>
        <translation>ファイル[%1]に書き込めません: %2</translation>
    </message>
    <message>
        <source>Repair defective pixels</source>
        <translation>欠陥画素を補修</translation>
    </message>
    <message>
        <source>[%1]: %2 of %3 defective pixels were repaired; the others have no valid neighbour and are missing.</source>
        <translation>[%1]: 欠陥画素 %3 個のうち %2 個を補修しました。残りは有効な隣接画素がないため欠損です。</translation>
    </message>
    <message>
        <source>[%1]: %2 defective pixels were repaired.</source>
        <translation>[%1]: 欠陥画素 %2 個を補修しました。</translation>
    </message>
    <message>
        <source>The Residual and R-factor maps are empty: the fit has %1 energy points for its %2 coefficients, and a residual needs more points than coefficients.</source>
        <translation>残差と R 因子のマップは空です: フィットのエネルギー点は %1 個で係数は %2 個です。残差には係数より多くの点が必要です。</translation>
    </message>
    <message>
        <source>Cancelled: [%1] is not written.</source>
        <translation>キャンセルしました: [%1] は書き出していません。</translation>
    </message>
    <message>
        <source>Cancelled: nothing is written, and [%1] is kept as it was.</source>
        <translation>キャンセルしました: 何も書き込まず、[%1] は元のままです。</translation>
    </message>
    <message>
        <source>Cancelled: no image is read, and the rows keep what they had.</source>
        <translation>キャンセルしました: 画像は読み込まず、各行は元のままです。</translation>
    </message>
    <message>
        <source>The frames of [%1] were not taken: %2</source>
        <translation>[%1] のフレームは取り込まれませんでした: %2</translation>
    </message>
    <message>
        <source>[%1] holds %2 frames, of which the rows take %3: File &gt; Analyse the Whole Stack analyses every frame.</source>
        <translation>[%1] には %2 フレームあり、行が使うのはそのうち %3 です: ファイル &gt; スタック全体を解析 ですべてのフレームを解析します。</translation>
    </message>
    <message>
        <source>Errors from:</source>
        <translation>誤差の元:</translation>
    </message>
    <message>
        <source>fit residual</source>
        <translation>フィット残差</translation>
    </message>
    <message>
        <source>counting statistics</source>
        <translation>計数統計</translation>
    </message>
    <message>
        <source>Gain:</source>
        <translation>ゲイン:</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>counts per photon</source>
        <translation>カウント/光子</translation>
    </message>
    <message>
        <source>Valence SD</source>
        <translation>価数 SD</translation>
    </message>
    <message>
        <source>Ratio 1 SD</source>
        <translation>比率 1 SD</translation>
    </message>
    <message>
        <source>Ratio 2 SD</source>
        <translation>比率 2 SD</translation>
    </message>
    <message>
        <source>Ratio 3 SD</source>
        <translation>比率 3 SD</translation>
    </message>
    <message>
        <source>Ratio 4 SD</source>
        <translation>比率 4 SD</translation>
    </message>
    <message>
        <source>Row %1 has no counts to take errors from: its image is not a pair of intensities or a detector frame with a flat field. Choose &quot;fit residual&quot; under &quot;Errors from&quot; or give the row such an image.</source>
        <translation>行 %1 には誤差を求めるカウントがありません: その画像は強度の組でも、フラットフィールド付きの検出器フレームでもありません。「誤差の元」で「フィット残差」を選ぶか、その行にそのような画像を与えてください。</translation>
    </message>
    <message>
        <source>The gain is not a number of counts per photon.</source>
        <translation>ゲインが光子あたりのカウント数になっていません。</translation>
    </message>
    <message>
        <source>Gain %1 is not a positive number of counts per photon.</source>
        <translation>ゲイン %1 は光子あたりの正のカウント数ではありません。</translation>
    </message>
    <message>
        <source>The SD maps are empty where no fraction is held at zero: the fit has %1 energy points for its %2 coefficients, and errors from the residual need more points than coefficients.</source>
        <translation>ゼロに固定された比率のない画素では SD マップは空です: フィットは %2 個の係数に対して %1 個のエネルギー点しかなく、残差からの誤差には係数より多くの点が必要です。</translation>
    </message>
    <message>
        <source>SD maps: %1 pixels have a fraction held at zero; their SDs are those of the fractions left free.</source>
        <translation>SD マップ: %1 個の画素で比率がゼロに固定されました。それらの SD は固定されなかった比率のものです。</translation>
    </message>
    <message>
        <source>The settling time %1 s is not a number of seconds from 0 to %2.</source>
        <translation>待ち時間 %1 s は 0 から %2 までの秒数ではありません。</translation>
    </message>
    <message>
        <source>Following [%1]: %2 of the rows are used.</source>
        <translation>[%1] を追跡しています: 使用中の行は %2 行です。</translation>
    </message>
    <message>
        <source>Following [%1] stopped: %2 frames taken, %3 of %4 rows filled.</source>
        <translation>[%1] の追跡を終了しました: %2 フレームを取り込み、%4 行のうち %3 行が埋まりました。</translation>
    </message>
    <message>
        <source>Following %1: %2 of %3 rows, no frame yet</source>
        <translation>%1 を追跡中: %3 行中 %2 行、フレームはまだありません</translation>
    </message>
    <message>
        <source>Following %1: %2 of %3 rows, last frame %4 eV %5 s ago</source>
        <translation>%1 を追跡中: %3 行中 %2 行、最後のフレームは %4 eV、%5 秒前</translation>
    </message>
    <message>
        <source>Following %1: %2 of %3 rows, last frame %4 s ago</source>
        <translation>%1 を追跡中: %3 行中 %2 行、最後のフレームは %4 秒前</translation>
    </message>
    <message>
        <source>frame %1 of [%2]</source>
        <translation>[%2] のフレーム %1</translation>
    </message>
    <message>
        <source>the source is gone</source>
        <translation>追跡元がなくなりました</translation>
    </message>
    <message>
        <source>%1 at %2 eV repeats the energy of %3: the later frame counts.</source>
        <translation>%2 eV の %1 は %3 と同じエネルギーです: 後のフレームを使います。</translation>
    </message>
    <message>
        <source>at %1 eV</source>
        <translation>(%1 eV)</translation>
    </message>
    <message>
        <source>without an energy</source>
        <translation>(エネルギーなし)</translation>
    </message>
    <message>
        <source>Frame %1: %2 %3, to row %4.</source>
        <translation>フレーム %1: %2 %3 を行 %4 へ。</translation>
    </message>
    <message>
        <source>Frame %1: %2 %3 lies far from the energy of every free row: not used.</source>
        <translation>フレーム %1: %2 %3 はどの空き行のエネルギーからも離れています: 使いません。</translation>
    </message>
    <message>
        <source>Frame %1: %2 %3: no row without an energy is left for it, not used.</source>
        <translation>フレーム %1: %2 %3: エネルギーのない空き行が残っていません。使いません。</translation>
    </message>
    <message>
        <source>frame %1 of %2</source>
        <translation>%2 のフレーム %1</translation>
    </message>
    <message>
        <source>Region (%1 px)</source>
        <translation>領域 (%1 px)</translation>
    </message>
    <message>
        <source>Export spectrum</source>
        <translation>スペクトルのエクスポート</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV ファイル (*.csv)</translation>
    </message>
    <message>
        <source>The region has no pixel with an absorbance at the used rows.</source>
        <translation>領域には、使用する行で吸光度を持つピクセルがありません。</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 を書き込めません: %2</translation>
    </message>
    <message>
        <source>Pixel SD	SE of mean</source>
        <translation>画素の SD	平均の標準誤差</translation>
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
        <source>Aligned row %1 by dx = %2, dy = %3 pixels (confidence %4).</source>
        <translation>行 %1 を dx = %2、dy = %3 画素ずらして位置合わせしました（信頼度 %4）。</translation>
    </message>
    <message>
        <source>Row %1 is not shifted: its shift of dx = %2, dy = %3 pixels is below %4 pixels (confidence %5).</source>
        <translation>行 %1 はずらしません: ずれ dx = %2、dy = %3 画素は %4 画素未満です（信頼度 %5）。</translation>
    </message>
    <message>
        <source>Row %1 is not shifted: the shift found, dx = %2, dy = %3 pixels, has a confidence of %4, below %5.</source>
        <translation>行 %1 はずらしません: 求めたずれ dx = %2、dy = %3 画素の信頼度 %4 が %5 未満です。</translation>
    </message>
    <message>
        <source>Row %1 is not shifted: its shift of dx = %2, dy = %3 pixels is within what its noise allows (%4 pixels; confidence %5).</source>
        <translation>行 %1 はずらしません: ずれ dx = %2、dy = %3 画素は雑音で説明できる範囲（%4 画素）内です（信頼度 %5）。</translation>
    </message>
</context>
<context>
    <name>FrameImage</name>
    <message>
        <source>frame %1 of %2</source>
        <translation>%2 のフレーム %1</translation>
    </message>
</context>
<context>
    <name>FrameSequence</name>
    <message>
        <source>%1 holds %2 TIFF files, more than a sequence of frames</source>
        <translation>%1 には TIFF ファイルが %2 個あり、フレームのシーケンスとしては多すぎます</translation>
    </message>
    <message>
        <source>%1 holds no TIFF files</source>
        <translation>%1 には TIFF ファイルがありません</translation>
    </message>
    <message>
        <source>%1 holds %2 frames; a sequence takes files of one frame each</source>
        <translation>%1 には %2 フレームあります。シーケンスには1ファイル1フレームのファイルだけを使います</translation>
    </message>
    <message>
        <source>%1 is %2 x %3 pixels, the other frames of the sequence %4 x %5</source>
        <translation>%1 は %2 x %3 画素ですが、シーケンスのほかのフレームは %4 x %5 画素です</translation>
    </message>
    <message>
        <source>%1: its name carries no energy; it is taken in name order</source>
        <translation>%1: ファイル名にエネルギーがないため、名前の順に使います</translation>
    </message>
    <message>
        <source>%1 and %2 carry the same energy, %3 eV: %1 counts</source>
        <translation>%1 と %2 は同じエネルギー %3 eV です: %1 を使います</translation>
    </message>
</context>
<context>
    <name>GuardedRead</name>
    <message>
        <source>there is not enough memory to read it</source>
        <translation>読み込むためのメモリーが足りません</translation>
    </message>
    <message>
        <source>reading it stopped: %1</source>
        <translation>読み込みが止まりました: %1</translation>
    </message>
    <message>
        <source>reading it stopped</source>
        <translation>読み込みが止まりました</translation>
    </message>
</context>
<context>
    <name>Hdf5Attributes</name>
    <message>
        <source>it is not text</source>
        <translation>テキストではありません</translation>
    </message>
    <message>
        <source>it holds %1 texts</source>
        <translation>テキストが %1 個あります</translation>
    </message>
    <message>
        <source>its text lies where it cannot be checked, or outside the file</source>
        <translation>テキストが検査できない場所かファイルの外にあります</translation>
    </message>
    <message>
        <source>its texts are %1 bytes long</source>
        <translation>テキストの長さが %1 バイトです</translation>
    </message>
    <message>
        <source>it cannot be read</source>
        <translation>読み込めません</translation>
    </message>
    <message>
        <source>the object header that holds it is damaged, or lies outside the file</source>
        <translation>それを収めるオブジェクトヘッダーが壊れているか、ファイルの外にあります</translation>
    </message>
</context>
<context>
    <name>Hdf5Chooser</name>
    <message>
        <source>Datasets of the HDF5 file</source>
        <translation>HDF5ファイルのデータセット</translation>
    </message>
    <message>
        <source>Frames [frame, y, x]</source>
        <translation>フレーム [frame, y, x]</translation>
    </message>
    <message>
        <source>Flat frames</source>
        <translation>フラットフレーム</translation>
    </message>
    <message>
        <source>Dark frames</source>
        <translation>ダークフレーム</translation>
    </message>
    <message>
        <source>Energies</source>
        <translation>エネルギー</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(なし)</translation>
    </message>
    <message>
        <source>%1 is in none of the layouts ostra reads. Choose the datasets to read:</source>
        <translation>%1はostraが読むどのレイアウトでもありません。読み込むデータセットを選んでください:</translation>
    </message>
</context>
<context>
    <name>Hdf5Layout</name>
    <message>
        <source>%1 cannot be opened</source>
        <translation>%1を開けません</translation>
    </message>
    <message>
        <source>%1 is not an HDF5 file</source>
        <translation>%1はHDF5ファイルではありません</translation>
    </message>
    <message>
        <source>%1 is not an HDF5 file that can be read</source>
        <translation>%1は読み込めるHDF5ファイルではありません</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>不明</translation>
    </message>
    <message>
        <source>other (%1 bytes)</source>
        <translation>その他 (%1 バイト)</translation>
    </message>
    <message>
        <source>full-field XANES</source>
        <translation>フルフィールドXANES</translation>
    </message>
    <message>
        <source>NeXus NXdata (%1)</source>
        <translation>NeXus NXdata (%1)</translation>
    </message>
    <message>
        <source>%1 more</source>
        <translation>ほか %1 個</translation>
    </message>
    <message>
        <source>%1 is in none of the layouts ostra reads (/exchange, full-field XANES, NeXus NXdata) and holds no three-dimensional dataset</source>
        <translation>%1はostraが読むどのレイアウト (/exchange、フルフィールドXANES、NeXus NXdata) でもなく、3次元のデータセットもありません</translation>
    </message>
    <message>
        <source>%1 is in none of the layouts ostra reads (/exchange, full-field XANES, NeXus NXdata); its three-dimensional datasets: %2; name the frames with the row key &quot;dataset&quot;</source>
        <translation>%1はostraが読むどのレイアウト (/exchange、フルフィールドXANES、NeXus NXdata) でもありません。3次元のデータセット: %2。行のキー &quot;dataset&quot; でフレームを指定してください</translation>
    </message>
    <message>
        <source>%1: read as the %2 layout</source>
        <translation>%1: %2 レイアウトとして読み込みました</translation>
    </message>
    <message>
        <source>%1: read as the %2 layout with %3</source>
        <translation>%1: %3 を含む %2 レイアウトとして読み込みました</translation>
    </message>
    <message>
        <source> and </source>
        <translation>、</translation>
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
        <source>%1: a chunk of frame %2 claims %3 bytes at byte %4, beyond the file&apos;s %5</source>
        <translation>%1: フレーム %2 のチャンクはバイト %4 から %3 バイトとされていますが、ファイルの %5 バイトを超えています</translation>
    </message>
    <message>
        <source>%1: the chunk of frame %2 at byte %3 is corrupt</source>
        <translation>%1: バイト %3 にあるフレーム %2 のチャンクが壊れています</translation>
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
        <source>%1: the energies of %2 are in %3, neither eV nor keV</source>
        <translation>%1: %2 のエネルギーの単位は %3 で、eVでもkeVでもありません</translation>
    </message>
    <message>
        <source>%1: %2 cannot be read (%3)</source>
        <translation>%1: %2 を読み込めません (%3)</translation>
    </message>
    <message>
        <source>%1: %2 carries a checksum that cannot be checked before it is read</source>
        <translation>%1: %2 のチェックサムは読み込む前に検査できません</translation>
    </message>
    <message>
        <source>%1: %2 would decode %3 values (%4 bytes) from a file of %5 bytes through a filter the HDF5 library decodes; that is not plausible</source>
        <translation>%1: %2 はHDF5ライブラリが復号するフィルタで %5 バイトのファイルから %3 個の値 (%4 バイト) に復号されることになり、妥当ではありません</translation>
    </message>
    <message>
        <source>%1: the chunk of frame %2 at byte %3 is corrupt (%4 bytes for %5)</source>
        <translation>%1: フレーム %2 のバイト %3 にあるチャンクが壊れています (%5 バイトに対して %4 バイト)</translation>
    </message>
    <message>
        <source>%1: the units of %2 cannot be read (%3)</source>
        <translation>%1: %2 の単位を読み込めません (%3)</translation>
    </message>
    <message>
        <source>%1: the energies of %2 have no units and are all below 100: read as keV</source>
        <translation>%1: %2 のエネルギーは単位がなく、すべて100未満なのでkeVとして読み込みました</translation>
    </message>
    <message>
        <source>%1 has no rows %2 to %3; its frames have %4</source>
        <translation>%1 には %2 から %3 の行がありません。フレームの行数は %4 です</translation>
    </message>
    <message>
        <source>%1: rows %2 to %3 of the frames cannot be read</source>
        <translation>%1: フレームの %2 から %3 の行を読めません</translation>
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
    <name>HelpMenu</name>
    <message>
        <source>Methods</source>
        <translation>解析手法</translation>
    </message>
    <message>
        <source>About ostra</source>
        <translation>ostraについて</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>ヘルプ(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;Methods</source>
        <translation>解析手法(&amp;M)</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>ostraについて(&amp;A)</translation>
    </message>
</context>
<context>
    <name>HelpPages</name>
    <message>
        <source>Methods</source>
        <translation>解析手法</translation>
    </message>
    <message>
        <source>Every method works on the rows of the energy-point table ticked &quot;Use&quot; and on the reference rows ticked &quot;Use&quot; that hold a spectrum. The &quot;Calc.&quot; button beside the result field calculates the target spectrum; the &quot;Calc.&quot; button under the table calculates every pixel of the images, which the maps and histograms show. Any change of an input calculates everything again; the message log says why a calculation refused to run.</source>
        <translation>どの方法も、エネルギー点の表で「使用」を付けた行と、「使用」を付けスペクトルのある標準の行を使います。結果欄の横の「計算」ボタンは未知試料のスペクトルを、表の下の「計算」ボタンは画像のすべての画素を計算し、その結果をマップとヒストグラムが表示します。入力を変えるたびにすべてが計算し直されます。計算が行われなかった理由はメッセージ欄に出ます。</translation>
    </message>
    <message>
        <source>Victoreen lines and edge jump</source>
        <translation>Vic.線とエッジジャンプ</translation>
    </message>
    <message>
        <source>Every spectrum gets two Victoreen lines A + B lambda^3 + C lambda^4 (lambda the wavelength): one fitted below &quot;Pre Edge End&quot;, one above &quot;Post Edge Start&quot;, both relative to &quot;Edge[eV]&quot;. Their gap at the edge is the edge jump, the step of mu t, which is proportional to the amount of absorber (dMut). Under &quot;More Conds&quot;, &quot;Refs: Sub.&quot; and &quot;Target: Sub.&quot; choose which line is subtracted before the values enter the table.</source>
        <translation>各スペクトルには2本のVic.(Victoreen)線 A + Bλ^3 + Cλ^4(λは波長)が当てはめられます。1本は「プレエッジ終点」より下、もう1本は「ポストエッジ始点」より上で、どちらも「吸収端[eV]」からの相対値です。吸収端での2本の差がエッジジャンプ、すなわちmu tの段差で、吸収原子の量(dMut)に比例します。「詳細条件」の「標準: 差引」と「未知試料: 差引」で、表に値を入れる前に引く線を選びます。</translation>
    </message>
    <message>
        <source>Non-isosbestic-point method (&quot;Non Equiv. Meth.&quot;)</source>
        <translation>非等吸収点法</translation>
    </message>
    <message>
        <source>Fits mu t at every used energy as a weighted sum of the reference spectra plus a background, &quot;Linear&quot; (C0 + C1 E) or &quot;Vic.&quot; (C0 + C1 lambda^3 + C2 lambda^4). Needs at least two references with a spectrum, and at least as many used rows as unknowns: the number of references plus 2 (&quot;Linear&quot;) or plus 3 (&quot;Vic.&quot;). It needs no isosbestic point and no V point.</source>
        <translation>使う各エネルギーでのmu tを、標準スペクトルの重み付き和とバックグラウンド(「直線」C0 + C1 E、または「Vic.」C0 + C1 λ^3 + C2 λ^4)で当てはめます。スペクトルのある標準が2つ以上と、未知数以上の使用行(標準の数+2(「直線」)または+3(「Vic.」))が必要です。等吸収点もV点も要りません。</translation>
    </message>
    <message>
        <source>Result: &quot;Result of NEQ :: r1 : r2 ..., Valence = v, t = t&quot;. The r are the references&apos; Ratios, their shares of the edge jump; v is the valence, the references&apos; valences weighted by the fit; t is the total edge jump, also shown in &quot;Amount dMut&quot;. Each reference row shows its Ratio and its dMut, its part of the edge jump. Per pixel: maps of Valence, Amount (t), Ratio 1 to 4, dMut 1 to 4 and the background terms mu0 (C0), C1 and C2.</source>
        <translation>結果: 「非等吸収点法結果 :: r1 : r2 ..., 価数 = v, t = t」。rは標準の比率(エッジジャンプに占める割合)、vは価数(標準の価数をフィットで重み付けしたもの)、tは全エッジジャンプで「総量dMut」にも表示されます。標準の各行にはその比率とdMut(エッジジャンプのうちその標準による分)が表示されます。画素ごとには、価数、総量(t)、比率1〜4、dMut 1〜4、バックグラウンドの項mu0(C0)、C1、C2のマップになります。</translation>
    </message>
    <message>
        <source>Four-points method (&quot;multi points&quot;)</source>
        <translation>4点法(「多点法」)</translation>
    </message>
    <message>
        <source>Uses the first two references in use and their valences. The used rows are isosbestic points, energies where the two references absorb alike once scaled by their edge jumps, except the V point (column &quot;Non Equiv.&quot;), an energy where they differ. &quot;3ps&quot; takes three rows (two isosbestic points and V); &quot;Exact 4 points&quot; takes four and solves t, mu0 and k exactly through the three isosbestic points; &quot;Least Square&quot; (&quot;4ps2&quot;) takes four or more and finds them by least squares over all isosbestic points.</source>
        <translation>使う標準の最初の2つとその価数を使います。使用行は等吸収点(2つの標準がエッジジャンプで揃えると同じだけ吸収するエネルギー)ですが、V点(「非等吸収点」の列)だけは吸収が異なるエネルギーです。「3点法」は3行(等吸収点2つとV点)、「厳密4点」は4行を使い、t、mu0、kを3つの等吸収点から厳密に解きます。「最小二乗」(「4点法2」)は4行以上を使い、すべての等吸収点から最小二乗法で求めます。</translation>
    </message>
    <message>
        <source>Results: &quot;3ps: a = ..., Valence = ...&quot;, &quot;a = ..., Valence = ..., t/ts = ...&quot; (exact) and &quot;4ps2: a = ..., Valence = ..., t/ts = ...&quot;. a is the fraction of the first reference, Valence = a v1 + (1 - a) v2, and t/ts the thickness relative to the references. Per pixel it gives a and t: the valence and thickness histograms and the columns of the result file.</source>
        <translation>結果: 「3点法: a = ..., 価数 = ...」、「a = ..., 価数 = ..., t/ts = ...」(厳密4点)、「4点法2: a = ..., 価数 = ..., t/ts = ...」。aは第1の標準の割合、価数 = a v1 + (1 - a) v2、t/tsは標準に対する相対的な厚さです。画素ごとにはaとtを求め、価数と厚さのヒストグラムと結果ファイルの列になります。</translation>
    </message>
    <message>
        <source>Linear combination fit (&quot;LCF&quot;)</source>
        <translation>線形結合フィット(「LCF」)</translation>
    </message>
    <message>
        <source>Fits the target spectrum, normalised by its two Victoreen lines, between the lowest and the highest energy of the rows ticked &quot;LCF F.P.&quot; (at least two), as a weighted sum of the normalised spectra of the references in use (at least two) plus a constant. Result: &quot;Result of LCF :: f1 : f2 ..., Valence = v, Base = b&quot;: the weights scaled to sum to one, the valence from the weights, and the constant. Each fit adds a point to &quot;LCF vs MPS&quot;, the LCF valence against that of the last target calculation; the fitted curve is drawn in &quot;Muts&quot;.</source>
        <translation>2本のVic.線で規格化した未知試料のスペクトルを、「LCF範囲」を付けた行(2行以上)の最低と最高のエネルギーの間で、規格化した使用中の標準スペクトル(2つ以上)の重み付き和と定数で当てはめます。結果: 「LCF結果 :: f1 : f2 ..., 価数 = v, ベース = b」。合計が1になるようにした重み、重みから求めた価数、定数です。フィットのたびに「LCF vs MPS」に、LCFの価数と直前の未知試料の計算の価数の点が加わり、フィットした曲線が「Muts」に描かれます。</translation>
    </message>
    <message>
        <source>Result files</source>
        <translation>結果ファイル</translation>
    </message>
    <message>
        <source>&quot;Write&quot; calculates the maps again and writes the result map file: a four-points result in fixed columns, a non-isosbestic-point result in the columns ticked under &quot;Record Select&quot;. Two histogram files, NAME_HGAlpha and NAME_HGThick, are written beside it.</source>
        <translation>「作成」はマップを計算し直して結果マップファイルを書きます。多点法の結果は決まった列で、非等吸収点法の結果は「記録選択」で付けた列で書かれます。その横に2つのヒストグラムファイル NAME_HGAlpha と NAME_HGThick が書かれます。</translation>
    </message>
    <message>
        <source>Valence, fraction and thickness maps from XAFS images at a few energies and the spectra of up to four references.</source>
        <translation>数点のエネルギーでのXAFS画像と最大4つの標準のスペクトルから、価数、割合、厚さのマップを求めます。</translation>
    </message>
    <message>
        <source>Built with Qt %1, running with Qt %2.</source>
        <translation>Qt %1 でビルド、Qt %2 で実行中。</translation>
    </message>
    <message>
        <source>Licensed under the MIT licence: see the LICENSE file that comes with the program.</source>
        <translation>MITライセンスで提供されます。プログラムに付属のLICENSEファイルを見てください。</translation>
    </message>
</context>
<context>
    <name>Lcf</name>
    <message>
        <source>LCF fit quality: R-factor = %1, sum((y - fit)^2) / (N - p) = %2 over N = %3 points, p = %4 (not a chi-square: the spectra carry no uncertainties to weight with)</source>
        <translation>LCF フィットの質: R 因子 = %1, sum((y - fit)^2) / (N - p) = %2 (N = %3 点, p = %4。スペクトルに重みづけする誤差がないので、カイ二乗ではありません)</translation>
    </message>
    <message>
        <source>LCF: Valence = %1 +- %2</source>
        <translation>LCF: 価数 = %1 +- %2</translation>
    </message>
    <message>
        <source>Fraction of Ref %1 = %2 +- %3</source>
        <translation>標準%1 の割合 = %2 +- %3</translation>
    </message>
    <message>
        <source> (from the fit&apos;s residual)</source>
        <translation> (フィットの残差から)</translation>
    </message>
</context>
<context>
    <name>MapExport</name>
    <message>
        <source>%1: there is no map to write</source>
        <translation>%1: 書き出すマップがありません</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1に書き込めません: %2</translation>
    </message>
</context>
<context>
    <name>MapImage</name>
    <message>
        <source>%1 mm</source>
        <translation>%1 mm</translation>
    </message>
    <message>
        <source>%1 µm</source>
        <translation>%1 µm</translation>
    </message>
    <message>
        <source>no data</source>
        <translation>データなし</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1に書き込めません: %2</translation>
    </message>
</context>
<context>
    <name>MaskControls</name>
    <message>
        <source>Mask below</source>
        <translation>次の値未満をマスク</translation>
    </message>
    <message>
        <source>Masks the pixels where the chosen quantity lies below the given percentage of its 99th percentile, and those without a finite value: a hole in the sample has an edge step near zero.</source>
        <translation>選んだ量がその 99 パーセンタイルの指定した割合より小さいピクセルと、有限の値を持たないピクセルをマスクします。試料の穴ではエッジステップがほぼゼロになります。</translation>
    </message>
    <message>
        <source>% of the 99th percentile of</source>
        <translation>% (99 パーセンタイルに対する割合) 対象:</translation>
    </message>
    <message>
        <source>No region</source>
        <translation>領域なし</translation>
    </message>
    <message>
        <source>Rectangle</source>
        <translation>矩形</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation>楕円</translation>
    </message>
    <message>
        <source>Polygon</source>
        <translation>多角形</translation>
    </message>
    <message>
        <source>Draw a region on the result map with the mouse: drag for a rectangle or an ellipse; click each corner of a polygon and click its first corner again to close it. Shift-drag still pans and the wheel zooms.</source>
        <translation>結果マップ上にマウスで領域を描きます。矩形と楕円はドラッグで、多角形は各頂点をクリックし、最初の頂点をもう一度クリックすると閉じます。Shift+ドラッグでの移動とホイールでの拡大縮小はそのまま使えます。</translation>
    </message>
    <message>
        <source>Subtract</source>
        <translation>除外</translation>
    </message>
    <message>
        <source>A region drawn now masks its pixels instead of adding them.</source>
        <translation>これから描く領域は、そのピクセルを加える代わりにマスクします。</translation>
    </message>
    <message>
        <source>Load Mask...</source>
        <translation>マスク読込...</translation>
    </message>
    <message>
        <source>An 8-bit grey PNG or TIFF of the map&apos;s size: 0 masks a pixel, any other value keeps it.</source>
        <translation>マップと同じ大きさの 8 ビットグレーの PNG または TIFF: 0 のピクセルはマスクされ、それ以外の値は残ります。</translation>
    </message>
    <message>
        <source>Save Mask...</source>
        <translation>マスク保存...</translation>
    </message>
    <message>
        <source>Saves the mask as an 8-bit grey PNG of the map&apos;s size: 0 masked, 255 kept.</source>
        <translation>マスクをマップと同じ大きさの 8 ビットグレー PNG として保存します: 0 はマスク、255 は残すピクセルです。</translation>
    </message>
    <message>
        <source>Clear Mask</source>
        <translation>マスク消去</translation>
    </message>
    <message>
        <source>Forgets the loaded or drawn mask; the threshold stays as it is set.</source>
        <translation>読み込んだマスクや描いたマスクを消します。しきい値の設定はそのまま残ります。</translation>
    </message>
    <message>
        <source>Write masked as nan</source>
        <translation>マスクしたピクセルを nan で書く</translation>
    </message>
    <message>
        <source>The result file writes nan for every value of a masked pixel; unchecked it writes them as they are.</source>
        <translation>結果ファイルに、マスクしたピクセルの値をすべて nan として書きます。チェックしなければそのままの値を書きます。</translation>
    </message>
    <message>
        <source>The size of one pixel in micrometres, kept with the session.</source>
        <translation>1 ピクセルの大きさ (マイクロメートル)。セッションに保存されます。</translation>
    </message>
    <message>
        <source>Pixel (um):</source>
        <translation>ピクセル (um):</translation>
    </message>
    <message>
        <source>Statistics...</source>
        <translation>統計...</translation>
    </message>
    <message>
        <source>Count, mean, standard deviation, median and 5 / 95 % points of the valence, the fractions and the edge step over the mask, or the whole map without one.</source>
        <translation>マスク内 (マスクがなければマップ全体) の価数、各成分比、エッジステップのピクセル数、平均、標準偏差、中央値、5 / 95 % 点を示します。</translation>
    </message>
    <message>
        <source>The percentage of the 99th percentile below which a pixel is masked.</source>
        <translation>この 99 パーセンタイルに対する割合より小さいピクセルをマスクします。</translation>
    </message>
    <message>
        <source>The quantity the threshold looks at; Total-dMut is the edge step.</source>
        <translation>しきい値を適用する量。Total-dMut はエッジステップです。</translation>
    </message>
    <message>
        <source>Fit Region</source>
        <translation>領域をフィット</translation>
    </message>
    <message>
        <source>Fits the mean absorbance of the mask&apos;s pixels (the whole map without one) at the rows&apos; energies as the target is fitted, by the chosen method; the result goes to the log and the points to &quot;Muts&quot;.</source>
        <translation>マスク内 (マスクがなければマップ全体) のピクセルの各行のエネルギーでの平均吸光度を、選んだ方法でターゲットと同じようにフィットします。結果はログに、点は &quot;Muts&quot; に表示されます。</translation>
    </message>
    <message>
        <source>Show spectrum</source>
        <translation>スペクトル表示</translation>
    </message>
    <message>
        <source>Draws in &quot;Muts&quot; the mean absorbance of the region (the pixel clicked with &quot;No region&quot;, or the mask&apos;s pixels, or the whole map) at the used rows&apos; energies, its standard deviation as error bars, scaled onto the target.</source>
        <translation>領域（「領域なし」でクリックしたピクセル、マスクのピクセル、またはマップ全体）の平均吸光度を、使用する行のエネルギーで「Muts」に描きます。標準偏差はエラーバーとし、ターゲットに合わせて拡大縮小します。</translation>
    </message>
    <message>
        <source>Export spectrum...</source>
        <translation>スペクトルのエクスポート...</translation>
    </message>
    <message>
        <source>Writes the region&apos;s mean absorbance at the used rows as CSV: energy, mean, SD and pixel count, unscaled.</source>
        <translation>使用する行での領域の平均吸光度を CSV で書き出します: エネルギー、平均、標準偏差、ピクセル数（拡大縮小なし）。</translation>
    </message>
</context>
<context>
    <name>MaskFile</name>
    <message>
        <source>The mask %1 is %2 x %3 pixels, the map is %4 x %5.</source>
        <translation>マスク %1 は %2 x %3 ピクセルですが、マップは %4 x %5 ピクセルです。</translation>
    </message>
    <message>
        <source>The mask %1 cannot be read: %2</source>
        <translation>マスク %1 を読めません: %2</translation>
    </message>
    <message>
        <source>The mask %1 is not an 8-bit grey image.</source>
        <translation>マスク %1 は 8 ビットのグレー画像ではありません。</translation>
    </message>
    <message>
        <source>The mask %1 cannot be opened.</source>
        <translation>マスク %1 を開けません。</translation>
    </message>
    <message>
        <source>The mask %1 is neither a PNG nor a TIFF image.</source>
        <translation>マスク %1 は PNG 画像でも TIFF 画像でもありません。</translation>
    </message>
    <message>
        <source>There is no mask to save.</source>
        <translation>保存するマスクがありません。</translation>
    </message>
    <message>
        <source>Can&apos;t open the file [%1]</source>
        <translation>ファイル [%1] を開けません</translation>
    </message>
    <message>
        <source>The mask %1 cannot be read: %2.</source>
        <translation>マスク %1 を読めません: %2。</translation>
    </message>
    <message>
        <source>Can&apos;t write the file [%1]: %2</source>
        <translation>ファイル[%1]に書き込めません: %2</translation>
    </message>
</context>
<context>
    <name>NearestFrame</name>
    <message>
        <source>Row %1: the nearest frame of [%2] is at %3 eV, %4 eV from the row&apos;s energy</source>
        <translation>行 %1: [%2] の最も近いフレームは %3 eV にあり、行のエネルギーから %4 eV 離れています</translation>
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
    <message>
        <source>The session file [%1] names %2, which is not a regular file (%3)</source>
        <translation>セッションファイル [%1] が指す %2 は通常のファイルではありません (%3)</translation>
    </message>
    <message>
        <source>The session file [%1] has a maskThreshold percent of &quot;%2&quot;: it must be a number of at least 0</source>
        <translation>セッションファイル [%1] の maskThreshold の percent「%2」は 0 以上の数でなければなりません</translation>
    </message>
    <message>
        <source>The session file [%1] has a maskThreshold kind of &quot;%2&quot;, which is no map kind</source>
        <translation>セッションファイル [%1] の maskThreshold の kind「%2」はマップの種類ではありません</translation>
    </message>
    <message>
        <source>Row %1: the image [%2] was not read: %3</source>
        <translation>行 %1: 画像[%2]は読み込まれませんでした: %3</translation>
    </message>
    <message>
        <source>The result files beside the session [%1] are not those it was written with: [%2] is not the file written with it.</source>
        <translation>セッション[%1]の隣にある結果ファイルは、このセッションと共に書き込まれたものではありません: [%2]は共に書き込まれたファイルではありません。</translation>
    </message>
    <message>
        <source>Can&apos;t save the session [%1]: the mask threshold &quot;%2&quot; is not a number of at least 0. Correct it or untick the threshold.</source>
        <translation>セッション[%1]を保存できません: マスクのしきい値「%2」は 0 以上の数ではありません。値を直すか、しきい値のチェックを外してください。</translation>
    </message>
</context>
<context>
    <name>PanelTips</name>
    <message>
        <source>Ratio 1: the share of reference 1 in the pixel (for the four-points method, the fraction a of the first reference).</source>
        <translation>比率1: 画素に占める標準1の割合(多点法では第1の標準の割合a)。</translation>
    </message>
    <message>
        <source>Ratio 2: the share of reference 2 in the pixel.</source>
        <translation>比率2: 画素に占める標準2の割合。</translation>
    </message>
    <message>
        <source>Ratio 3: the share of reference 3 in the pixel.</source>
        <translation>比率3: 画素に占める標準3の割合。</translation>
    </message>
    <message>
        <source>Ratio 4: the share of reference 4 in the pixel.</source>
        <translation>比率4: 画素に占める標準4の割合。</translation>
    </message>
    <message>
        <source>dMut 1: the part of the pixel&apos;s edge jump (the step of mu t at the edge) due to reference 1, that is the amount of absorber in that state (non-isosbestic-point method).</source>
        <translation>dMut 1: 画素のエッジジャンプ(吸収端でのmu tの段差)のうち標準1による分、すなわちその状態の吸収原子の量(非等吸収点法)。</translation>
    </message>
    <message>
        <source>dMut 2: the part of the pixel&apos;s edge jump due to reference 2 (non-isosbestic-point method).</source>
        <translation>dMut 2: 画素のエッジジャンプのうち標準2による分(非等吸収点法)。</translation>
    </message>
    <message>
        <source>dMut 3: the part of the pixel&apos;s edge jump due to reference 3 (non-isosbestic-point method).</source>
        <translation>dMut 3: 画素のエッジジャンプのうち標準3による分(非等吸収点法)。</translation>
    </message>
    <message>
        <source>dMut 4: the part of the pixel&apos;s edge jump due to reference 4 (non-isosbestic-point method).</source>
        <translation>dMut 4: 画素のエッジジャンプのうち標準4による分(非等吸収点法)。</translation>
    </message>
    <message>
        <source>mu0: the constant term C0 of the background of the non-isosbestic-point method.</source>
        <translation>mu0: 非等吸収点法のバックグラウンドの定数項C0。</translation>
    </message>
    <message>
        <source>C1: the background term in E (&quot;Linear&quot;) or in lambda^3 (&quot;Vic.&quot;) of the non-isosbestic-point method.</source>
        <translation>C1: 非等吸収点法のバックグラウンドのEの項(「直線」)またはλ^3の項(「Vic.」)。</translation>
    </message>
    <message>
        <source>C2: the background term in lambda^4 of the non-isosbestic-point method (&quot;Vic.&quot; only; 0 for &quot;Linear&quot;).</source>
        <translation>C2: 非等吸収点法のバックグラウンドのλ^4の項(「Vic.」のみ。「直線」では0)。</translation>
    </message>
    <message>
        <source>Valence: the references&apos; valences weighted by their shares.</source>
        <translation>価数: 標準の価数をそれぞれの割合で重み付けしたもの。</translation>
    </message>
    <message>
        <source>Amount: the total edge jump t of the pixel, the amount of absorber (for the four-points method, the thickness relative to the references).</source>
        <translation>総量: 画素の全エッジジャンプt、すなわち吸収原子の量(多点法では標準に対する相対的な厚さ)。</translation>
    </message>
    <message>
        <source>Amount dMut: the target&apos;s total edge jump t from the non-isosbestic-point method, a measure of the amount of absorber.</source>
        <translation>総量dMut: 非等吸収点法による未知試料の全エッジジャンプt。吸収原子の量の目安です。</translation>
    </message>
    <message>
        <source>Spectra drawn in &quot;Muts&quot; for comparison only; they take no part in any calculation.</source>
        <translation>「Muts」に比較のためだけに描くスペクトル。計算には使いません。</translation>
    </message>
    <message>
        <source>Remove the display-only spectrum chosen in the list.</source>
        <translation>一覧で選んだ表示のみのスペクトルを外します。</translation>
    </message>
    <message>
        <source>Draw the spectra in &quot;Muts&quot; as measured.</source>
        <translation>「Muts」のスペクトルを測定値のまま描きます。</translation>
    </message>
    <message>
        <source>Draw the spectra in &quot;Muts&quot; with their pre-edge Victoreen line subtracted.</source>
        <translation>「Muts」のスペクトルをプレエッジのVic.線を引いて描きます。</translation>
    </message>
    <message>
        <source>Draw the spectra in &quot;Muts&quot; with the pre-edge line subtracted and divided by the edge jump.</source>
        <translation>「Muts」のスペクトルをプレエッジ線を引き、エッジジャンプで割って描きます。</translation>
    </message>
    <message>
        <source>Draw the spectra in &quot;Muts&quot; normalised by their two Victoreen lines: 0 on the pre-edge line, 1 on the post-edge line.</source>
        <translation>「Muts」のスペクトルを2本のVic.線で規格化して描きます。プレエッジ線上が0、ポストエッジ線上が1です。</translation>
    </message>
    <message>
        <source>Show the whole energy range of the spectra in &quot;Muts&quot;, not only the range around the edge.</source>
        <translation>「Muts」にスペクトルの全エネルギー範囲を表示します(吸収端付近だけでなく)。</translation>
    </message>
    <message>
        <source>Outline the pixels of the maps where they are large enough to see.</source>
        <translation>マップの画素の輪郭を、見分けられる大きさのときに描きます。</translation>
    </message>
    <message>
        <source>Open the data map: the absorbance image of the energy-point row chosen under &quot;Show Map&quot;.</source>
        <translation>データマップを開きます。「表示マップ」で選んだエネルギー点の行の吸光度画像です。</translation>
    </message>
    <message>
        <source>Open the result map: the quantity chosen in &quot;Map Select&quot;, pixel by pixel.</source>
        <translation>結果マップを開きます。「マップ選択」で選んだ量を画素ごとに表示します。</translation>
    </message>
    <message>
        <source>Open the graph window: the spectra, &quot;Muts&quot;, &quot;LCF vs MPS&quot;, the histograms and the dMut/valence scatter.</source>
        <translation>グラフウィンドウを開きます。スペクトル、「Muts」、「LCF vs MPS」、ヒストグラム、dMutと価数の散布図です。</translation>
    </message>
    <message>
        <source>Edge energy E0 in eV. The edge found in a reference file is written here; the Victoreen lines of every spectrum are fitted relative to it.</source>
        <translation>吸収端エネルギーE0 [eV]。標準ファイルに見つかった吸収端がここに書かれ、すべてのスペクトルのVic.線はこれを基準に当てはめられます。</translation>
    </message>
    <message>
        <source>End of the pre-edge region in eV, relative to E0. The pre-edge Victoreen line A + B lambda^3 + C lambda^4 (lambda the wavelength) is fitted to the points below it.</source>
        <translation>プレエッジ領域の終点 [eV](E0からの相対値)。プレエッジのVic.線 A + Bλ^3 + Cλ^4(λは波長)をこれより下の点に当てはめます。</translation>
    </message>
    <message>
        <source>Start of the post-edge region in eV, relative to E0. The post-edge Victoreen line is fitted to the points above it; the gap between the two lines at E0 is the edge jump.</source>
        <translation>ポストエッジ領域の始点 [eV](E0からの相対値)。ポストエッジのVic.線をこれより上の点に当てはめます。E0での2本の線の差がエッジジャンプです。</translation>
    </message>
    <message>
        <source>LCF: linear combination fit of the target spectrum, normalised by its two Victoreen lines, as a sum of the normalised reference spectra plus a constant, between the lowest and highest energy of the rows ticked &quot;LCF F.P.&quot;.</source>
        <translation>LCF: 2本のVic.線で規格化した未知試料のスペクトルを、規格化した標準スペクトルの和と定数で表す線形結合フィット。「LCF範囲」を付けた行の最低と最高のエネルギーの間で行います。</translation>
    </message>
    <message>
        <source>Result of LCF :: the fractions of the references, the valence, and Base, the constant of the fit. Each fit adds a point to &quot;LCF vs MPS&quot;.</source>
        <translation>LCF結果 :: 標準の割合、価数、ベース(フィットの定数)。フィットのたびに「LCF vs MPS」に点が加わります。</translation>
    </message>
    <message>
        <source>Calculate the target spectrum with the chosen method.</source>
        <translation>選んだ方法で未知試料のスペクトルを計算します。</translation>
    </message>
    <message>
        <source>Result for the target. Four-points method: a (the fraction of the first reference), Valence and t/ts (the thickness relative to the references); &quot;3ps:&quot; marks the three-point form, &quot;4ps2:&quot; the least-square form. Non-isosbestic-point method: the references&apos; Ratios, Valence and t (the total edge jump).</source>
        <translation>未知試料の結果。多点法: a(第1の標準の割合)、価数、t/ts(標準に対する相対的な厚さ)。「3点法:」は3点の形、「4点法2:」は最小二乗の形の印です。非等吸収点法: 標準の比率、価数、t(全エッジジャンプ)。</translation>
    </message>
    <message>
        <source>Four-points method, on the first two references: isosbestic energy points, where the two references absorb alike once scaled by their edge jumps, and one V point where they differ. &quot;3ps&quot;: two isosbestic points and V; &quot;Exact 4 points&quot;: three and V, solved exactly; &quot;4ps2&quot; (Least Square): four rows or more, by least squares.</source>
        <translation>多点法(最初の2つの標準を使用): 2つの標準がエッジジャンプで揃えると同じだけ吸収する等吸収点のエネルギーと、吸収が異なるV点1つを使います。「3点法」(3ps): 等吸収点2つとV点。「厳密4点」(Exact 4 points): 等吸収点3つとV点を厳密に解きます。「最小二乗」(4ps2、結果の印は「4点法2」): 4行以上を最小二乗法で解きます。</translation>
    </message>
    <message>
        <source>Non-isosbestic-point method: fits mu t at every used energy as a weighted sum of the reference spectra plus a linear or Victoreen background. Needs no isosbestic point and no V point, but at least as many used rows as unknowns (the references plus 2, plus 3 with &quot;Vic.&quot;).</source>
        <translation>非等吸収点法: 使う各エネルギーでのmu tを、標準スペクトルの重み付き和と直線またはVic.のバックグラウンドで当てはめます。等吸収点もV点も要りませんが、未知数以上の行が必要です(標準の数+2、「Vic.」では+3)。</translation>
    </message>
    <message>
        <source>Show further conditions: the background line subtracted from the spectra, the four-points form, the background of the non-isosbestic-point method.</source>
        <translation>詳細条件を表示します。スペクトルから引くバックグラウンド線、多点法の方式、非等吸収点法のバックグラウンドです。</translation>
    </message>
    <message>
        <source>Subtract the pre-edge Victoreen line from the reference spectra before their values enter the table.</source>
        <translation>表に値を入れる前に、標準スペクトルからプレエッジのVic.線を引きます。</translation>
    </message>
    <message>
        <source>Subtract the post-edge Victoreen line from the reference spectra before their values enter the table.</source>
        <translation>表に値を入れる前に、標準スペクトルからポストエッジのVic.線を引きます。</translation>
    </message>
    <message>
        <source>Subtract the pre-edge Victoreen line from the target spectrum.</source>
        <translation>未知試料のスペクトルからプレエッジのVic.線を引きます。</translation>
    </message>
    <message>
        <source>Subtract the post-edge Victoreen line from the target spectrum.</source>
        <translation>未知試料のスペクトルからポストエッジのVic.線を引きます。</translation>
    </message>
    <message>
        <source>Exact 4 points: t, mu0 and k solved exactly through three isosbestic points (four rows in use). Shown for reference; not changeable.</source>
        <translation>厳密4点: t、mu0、kを3つの等吸収点から厳密に解きます(使用4行)。参考の表示で、変更できません。</translation>
    </message>
    <message>
        <source>Least Square (&quot;4ps2&quot;): t, mu0 and k by least squares over all isosbestic points (four rows or more); t/ts is the thickness relative to the references.</source>
        <translation>最小二乗(「4点法2」): t、mu0、kをすべての等吸収点から最小二乗法で求めます(4行以上)。t/tsは標準に対する相対的な厚さです。</translation>
    </message>
    <message>
        <source>Background of the non-isosbestic-point method: a straight line C0 + C1 E.</source>
        <translation>非等吸収点法のバックグラウンド: 直線 C0 + C1 E。</translation>
    </message>
    <message>
        <source>Background of the non-isosbestic-point method: a Victoreen curve C0 + C1 lambda^3 + C2 lambda^4 (needs one more used row).</source>
        <translation>非等吸収点法のバックグラウンド: Vic.曲線 C0 + C1 λ^3 + C2 λ^4(使用する行が1つ多く必要)。</translation>
    </message>
    <message>
        <source>Calculate the maps over every pixel of the images with the chosen method, and their histograms.</source>
        <translation>選んだ方法で画像のすべての画素のマップとそのヒストグラムを計算します。</translation>
    </message>
    <message>
        <source>Calculate the maps and write the result map file with the recorded quantities, and its two histogram files beside it.</source>
        <translation>マップを計算し、記録する量を結果マップファイルに、2つのヒストグラムファイルをその横に書きます。</translation>
    </message>
    <message>
        <source>mu0: the constant background term of the non-isosbestic-point method. No graph draws its histogram.</source>
        <translation>mu0: 非等吸収点法のバックグラウンドの定数項。そのヒストグラムを描くグラフはありません。</translation>
    </message>
    <message>
        <source>C1: a background term of the non-isosbestic-point method. No graph draws its histogram.</source>
        <translation>C1: 非等吸収点法のバックグラウンドの項。そのヒストグラムを描くグラフはありません。</translation>
    </message>
    <message>
        <source>C2: a background term of the non-isosbestic-point method. No graph draws its histogram.</source>
        <translation>C2: 非等吸収点法のバックグラウンドの項。そのヒストグラムを描くグラフはありません。</translation>
    </message>
    <message>
        <source>Lower end of the valence and ratio histograms.</source>
        <translation>価数と比率のヒストグラムの下端。</translation>
    </message>
    <message>
        <source>Upper end of the valence and ratio histograms.</source>
        <translation>価数と比率のヒストグラムの上端。</translation>
    </message>
    <message>
        <source>Number of bins of the valence and ratio histograms.</source>
        <translation>価数と比率のヒストグラムのビンの数。</translation>
    </message>
    <message>
        <source>Set the valence range from the references&apos; valences at every calculation.</source>
        <translation>計算のたびに価数の範囲を標準の価数から決めます。</translation>
    </message>
    <message>
        <source>Lower end of the dMut (edge jump) histograms.</source>
        <translation>dMut(エッジジャンプ)のヒストグラムの下端。</translation>
    </message>
    <message>
        <source>Upper end of the dMut (edge jump) histograms.</source>
        <translation>dMut(エッジジャンプ)のヒストグラムの上端。</translation>
    </message>
    <message>
        <source>Number of bins of the dMut histograms.</source>
        <translation>dMutのヒストグラムのビンの数。</translation>
    </message>
    <message>
        <source>Set the dMut range from the data at every calculation.</source>
        <translation>計算のたびにdMutの範囲をデータから決めます。</translation>
    </message>
    <message>
        <source>Message log: results, and why a calculation refused to run. The newest line is at the bottom; drag the bar above to make it taller.</source>
        <translation>メッセージ: 結果と、計算が行われなかった理由。最新の行が一番下です。上の境界をドラッグすると高くできます。</translation>
    </message>
    <message>
        <source>Choose a file. In the dialog, a highlighted file is read at once.</source>
        <translation>ファイルを選びます。ダイアログで選択したファイルはすぐに読み込まれます。</translation>
    </message>
    <message>
        <source>The chosen file. A file dropped here is chosen too.</source>
        <translation>選んだファイル。ここにファイルをドロップしても選べます。</translation>
    </message>
    <message>
        <source>Clear the file name.</source>
        <translation>ファイル名を消します。</translation>
    </message>
    <message>
        <source>dE in eV: the energy shift of this spectrum; its energies are used as E - dE.</source>
        <translation>dE [eV]: このスペクトルのエネルギーのずれ。エネルギーは E - dE として使われます。</translation>
    </message>
    <message>
        <source>Use this reference. The four-points method takes the first two references in use; the non-isosbestic-point method and LCF take every reference in use that holds a spectrum.</source>
        <translation>この標準を使います。多点法は使う標準の最初の2つを、非等吸収点法とLCFはスペクトルのある使う標準すべてを使います。</translation>
    </message>
    <message>
        <source>Valence of this reference compound.</source>
        <translation>この標準物質の価数。</translation>
    </message>
    <message>
        <source>Ratio: this reference&apos;s share of the target&apos;s edge jump (non-isosbestic-point method).</source>
        <translation>比率: 未知試料のエッジジャンプに占めるこの標準の割合(非等吸収点法)。</translation>
    </message>
    <message>
        <source>dMut: the part of the target&apos;s edge jump due to this reference, the amount of absorber in its state (non-isosbestic-point method).</source>
        <translation>dMut: 未知試料のエッジジャンプのうちこの標準による分、その状態の吸収原子の量(非等吸収点法)。</translation>
    </message>
    <message>
        <source>Use this energy point in the calculations.</source>
        <translation>このエネルギー点を計算に使います。</translation>
    </message>
    <message>
        <source>V point: the non-isosbestic energy point of the four-points method, where the references absorb differently. The last row ticked counts; the non-isosbestic-point method does not need it.</source>
        <translation>V点: 多点法の非等吸収点のエネルギー点で、標準の吸収が異なるところ。最後に付けた行が使われます。非等吸収点法には不要です。</translation>
    </message>
    <message>
        <source>LCF F.P. (LCF fitting points): the lowest and the highest energy of the ticked rows bound the energy range of the linear combination fit; tick at least two.</source>
        <translation>LCF範囲(LCFの当てはめ点): 付けた行の最低と最高のエネルギーが線形結合フィットのエネルギー範囲になります。2行以上に付けてください。</translation>
    </message>
    <message>
        <source>Energy of this point in eV. Press Enter to fill the row&apos;s mu cells from the spectra; an ENERGY line in an image sets it.</source>
        <translation>この点のエネルギー [eV]。Enterで行のmu欄をスペクトルから埋めます。画像のENERGY行でも設定されます。</translation>
    </message>
    <message>
        <source>mu t of the target at this energy, with the chosen background line subtracted.</source>
        <translation>このエネルギーでの未知試料のmu t(選んだバックグラウンド線を引いたもの)。</translation>
    </message>
    <message>
        <source>Show this row&apos;s image in the data map.</source>
        <translation>この行の画像をデータマップに表示します。</translation>
    </message>
    <message>
        <source>mu t of reference %1 at this energy, with the chosen background line subtracted.</source>
        <translation>このエネルギーでの標準%1のmu t(選んだバックグラウンド線を引いたもの)。</translation>
    </message>
    <message>
        <source>x at the mouse, in the units of the graph.</source>
        <translation>マウスの位置のx(グラフの単位)。</translation>
    </message>
    <message>
        <source>y at the mouse, in the units of the graph.</source>
        <translation>マウスの位置のy(グラフの単位)。</translation>
    </message>
    <message>
        <source>P/D (pop out / dock): move this graph into a window of its own, or back; closing that window docks it too.</source>
        <translation>P/D(ポップアウト/ドック): このグラフを別のウィンドウに移す、または戻します。そのウィンドウを閉じても戻ります。</translation>
    </message>
    <message>
        <source>x of the pixel under the mouse.</source>
        <translation>マウスの下の画素のx。</translation>
    </message>
    <message>
        <source>y of the pixel under the mouse.</source>
        <translation>マウスの下の画素のy。</translation>
    </message>
    <message>
        <source>Value of the pixel under the mouse.</source>
        <translation>マウスの下の画素の値。</translation>
    </message>
    <message>
        <source>Upper end of the colour scale; type a value and press Enter.</source>
        <translation>カラースケールの上端。値を入れてEnterを押します。</translation>
    </message>
    <message>
        <source>Lower end of the colour scale; type a value and press Enter.</source>
        <translation>カラースケールの下端。値を入れてEnterを押します。</translation>
    </message>
    <message>
        <source>Colour scale: drag its handles to change the range the colours span.</source>
        <translation>カラースケール: つまみをドラッグすると色の範囲が変わります。</translation>
    </message>
    <message>
        <source>P/D (pop out / dock): move this map into a window of its own, or back; closing that window docks it too.</source>
        <translation>P/D(ポップアウト/ドック): このマップを別のウィンドウに移す、または戻します。そのウィンドウを閉じても戻ります。</translation>
    </message>
    <message>
        <source>Name of the result map file to write; &quot;.dat&quot; is added when the name has another suffix.</source>
        <translation>書き出す結果マップファイルの名前。拡張子が違うときは「.dat」が付きます。</translation>
    </message>
    <message>
        <source>Show in the result map. %1</source>
        <translation>結果マップに表示します。%1</translation>
    </message>
    <message>
        <source>Write as a column of the result map file. %1</source>
        <translation>結果マップファイルの列として書きます。%1</translation>
    </message>
    <message>
        <source>Draw its histogram in &quot;Histgram of a&quot;. %1</source>
        <translation>「Histgram of a」にヒストグラムを描きます。%1</translation>
    </message>
    <message>
        <source>Draw its histogram in &quot;Histgram of dMut&quot;. %1</source>
        <translation>「Histgram of dMut」にヒストグラムを描きます。%1</translation>
    </message>
    <message>
        <source>Fractions &gt;= 0: the non-isosbestic-point fit of every pixel and of the target keeps each reference&apos;s share non-negative (the best fit with some shares held at zero where the plain fit gives a negative one).</source>
        <translation>比率 &gt;= 0: 各画素と未知試料の非等吸収点法フィットで、各標準の比率を負にしません(通常のフィットで負の比率が出る場合は、一部の比率を0に固定した最良のフィットを使います)。</translation>
    </message>
    <message>
        <source>Binning of detector frames (TIFF, HDF5) as they are read, for every row: counts and flat and dark fields are summed over n x n blocks before the absorbance is taken, absorbance is averaged; the maps have the binned size.</source>
        <translation>検出器フレーム (TIFF、HDF5) を読み込むときのビニング (全行共通): カウントとフラット・ダーク画像は n x n のブロックごとに合計してから吸光度を求め、吸光度は平均します。マップはビニング後の大きさになります。</translation>
    </message>
    <message>
        <source>Align the detector frames of the used rows to the frame of the V point&apos;s row (else the last used row) by phase correlation, to correct a sample that drifted between energies. The log gives each row&apos;s shift; pixels a shift leaves without data are missing.</source>
        <translation>使用中の行の検出器フレームを、V 点の行 (なければ最後の使用中の行) のフレームに位相相関で位置合わせし、エネルギー間の試料のずれを補正します。各行のずらし量はログに出ます。ずらしでデータのなくなったピクセルは欠測になります。</translation>
    </message>
    <message>
        <source>Flat field: a TIFF frame of the beam without the sample, for every TIFF row of counts that names none of its own; the absorbance is ln((flat - dark) / (data - dark)). Choosing or clearing it reads those rows again.</source>
        <translation>フラットフィールド: 試料なしでビームだけを撮った TIFF フレーム。自分のフラットフィールドを指定していないカウント値の TIFF 行すべてに使います。吸光度は ln((flat - dark) / (data - dark)) です。選ぶか消すと、それらの行を読み込み直します。</translation>
    </message>
    <message>
        <source>Dark field: a TIFF frame taken without the beam, subtracted from the frames and the flat field of every TIFF row that names none of its own; none counts as zero. Choosing or clearing it reads those rows again.</source>
        <translation>ダークフィールド: ビームなしで撮った TIFF フレーム。自分のダークフィールドを指定していない TIFF 行すべてで、フレームとフラットフィールドから差し引きます。なければ 0 とみなします。選ぶか消すと、それらの行を読み込み直します。</translation>
    </message>
    <message>
        <source>Several images at once, one per row from the top. TIFF files of one frame each whose names carry their energies (scan_7121.5eV.tif, scan_7.1215keV.tif), or their folder dropped here, fill the rows by energy instead.</source>
        <translation>複数の画像を一度に選び、上の行から順に1行ずつ読み込みます。ファイル名にエネルギーを含む1フレームの TIFF ファイル (scan_7121.5eV.tif、scan_7.1215keV.tif) か、そのフォルダーをここにドロップすると、エネルギーに従って行を埋めます。</translation>
    </message>
    <message>
        <source>Find the dead and hot pixels of the detector from the flat and dark fields and give each the median of its valid neighbours before the absorbance is taken. Off, they are left as read, and those without a positive value are missing.</source>
        <translation>フラット像とダーク像から検出器の死に画素とホット画素を見つけ、吸光度を求める前にそれぞれを有効な隣接画素の中央値で置き換えます。オフのときは読んだままとし、正の値を持たない画素は欠損になります。</translation>
    </message>
    <message>
        <source>Residual: the RMS of the pixel&apos;s fit residual, sqrt(sum((Y - fit)^2) / (n - p)) over the n energy points the fit uses with p fitted coefficients (non-isosbestic-point method and the least-square four-points form); empty when n is not above p.</source>
        <translation>残差: 画素のフィット残差の二乗平均平方根 sqrt(sum((Y - fit)^2) / (n - p))。n はフィットに使うエネルギー点の数、p はフィットした係数の数です(非等吸収点法と4点法の最小二乗)。n が p を超えないときは空です。</translation>
    </message>
    <message>
        <source>R-factor: the residual sum of squares of the pixel&apos;s fit over the sum of squares of its edge signal, sum((Y - fit)^2) / sum((Y - background)^2), the background being the fitted background terms; 0 is a perfect fit; empty when n is not above p.</source>
        <translation>R因子: 画素のフィットの残差二乗和を吸収端信号の二乗和で割った値 sum((Y - fit)^2) / sum((Y - background)^2)。background はフィットしたバックグラウンド項です。0 は完全なフィットです。n が p を超えないときは空です。</translation>
    </message>
    <message>
        <source>Valence SD: the standard deviation of the pixel&apos;s valence, from the fit&apos;s residual or from the counting statistics as &quot;Errors from&quot; under &quot;More Conds&quot; says (non-isosbestic-point method).</source>
        <translation>価数 SD: 画素の価数の標準偏差。「More Conds」の「誤差の元」に従い、フィット残差または計数統計から求めます (非等吸収点法)。</translation>
    </message>
    <message>
        <source>Ratio 1 SD: the standard deviation of the share of reference 1.</source>
        <translation>比率 1 SD: 参照 1 の割合の標準偏差。</translation>
    </message>
    <message>
        <source>Ratio 2 SD: the standard deviation of the share of reference 2.</source>
        <translation>比率 2 SD: 参照 2 の割合の標準偏差。</translation>
    </message>
    <message>
        <source>Ratio 3 SD: the standard deviation of the share of reference 3.</source>
        <translation>比率 3 SD: 参照 3 の割合の標準偏差。</translation>
    </message>
    <message>
        <source>Ratio 4 SD: the standard deviation of the share of reference 4.</source>
        <translation>比率 4 SD: 参照 4 の割合の標準偏差。</translation>
    </message>
    <message>
        <source>Errors from: where the SD maps come from. &quot;fit residual&quot;: each pixel&apos;s covariance sigma^2 (X&apos;X)^-1, sigma^2 the residual sum of squares over n - p. &quot;counting statistics&quot;: each energy&apos;s absorbance variance 1/I + 1/I0 in photons, from a pair of intensities or a detector frame with its flat and dark fields; the fit is then weighted by it, and the valence and fractions are those of the weighted fit.</source>
        <translation>誤差の元: SD マップの求め方。「フィット残差」: 各画素の共分散 sigma^2 (X&apos;X)^-1、sigma^2 は残差二乗和を n - p で割ったもの。「計数統計」: 各エネルギーの吸光度の分散 1/I + 1/I0 (光子数) を、強度の組またはフラット・ダークフィールド付きの検出器フレームから求めます。このときフィットはその分散で重み付けされ、価数と比率は重み付きフィットのものになります。</translation>
    </message>
    <message>
        <source>Gain: the detector&apos;s counts per photon, which turn counts into photons for the counting statistics (1 for a photon-counting detector).</source>
        <translation>ゲイン: 検出器の光子あたりのカウント数。計数統計のためにカウントを光子数に換算します (光子計数型検出器では 1)。</translation>
    </message>
</context>
<context>
    <name>PlanDialog</name>
    <message>
        <source>Plan Energies</source>
        <translation>エネルギーの計画</translation>
    </message>
    <message>
        <source>The energies at which the chosen references tell a pixel&apos;s valence most surely, for the photons and the sample below.</source>
        <translation>下の光子数と試料について、選んだ参照でピクセルの価数を最も確かに決められるエネルギーを求めます。</translation>
    </message>
    <message>
        <source>&amp;Energies:</source>
        <translation>エネルギー数(&amp;E):</translation>
    </message>
    <message>
        <source>&amp;Photons per pixel and frame (I0):</source>
        <translation>ピクセル・フレームあたりの光子数 I0(&amp;P):</translation>
    </message>
    <message>
        <source>Edge &amp;step of the sample (absorbance):</source>
        <translation>試料のエッジステップ (吸光度)(&amp;S):</translation>
    </message>
    <message>
        <source>&amp;Matrix absorbance:</source>
        <translation>マトリックスの吸光度(&amp;M):</translation>
    </message>
    <message>
        <source>Linear</source>
        <translation>Linear</translation>
    </message>
    <message>
        <source>Vic.</source>
        <translation>Vic.</translation>
    </message>
    <message>
        <source>&amp;Plan</source>
        <translation>計画(&amp;P)</translation>
    </message>
    <message>
        <source>Planned (eV)</source>
        <translation>計画 (eV)</translation>
    </message>
    <message>
        <source>Now (eV)</source>
        <translation>現在 (eV)</translation>
    </message>
    <message>
        <source>cannot be predicted (too few used rows)</source>
        <translation>予測できません (使用行が少なすぎます)</translation>
    </message>
    <message>
        <source>Predicted SD of the valence: %1 planned, %2 now.</source>
        <translation>価数の予測標準偏差: 計画 %1、現在 %2。</translation>
    </message>
    <message>
        <source>Four points (isosbestic rows and V)</source>
        <translation>4点法 (等吸収点の行と V 点)</translation>
    </message>
    <message>
        <source>Method (&amp;background of the fit):</source>
        <translation>方法 (フィットのバックグラウンド)(&amp;B):</translation>
    </message>
</context>
<context>
    <name>Progress</name>
    <message>
        <source>cancelled</source>
        <translation>キャンセルされました</translation>
    </message>
</context>
<context>
    <name>RegionStatsDialog</name>
    <message>
        <source>Region Statistics</source>
        <translation>領域の統計</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>コピー(&amp;C)</translation>
    </message>
    <message>
        <source>Print to &amp;Log</source>
        <translation>ログに出力(&amp;L)</translation>
    </message>
    <message>
        <source>Region statistics over %1 of %2 pixels:</source>
        <translation>%2 ピクセル中 %1 ピクセルの領域の統計:</translation>
    </message>
    <message>
        <source>%1: %2 pixels, mean %3, SD %4, median %5, 5 % %6, 95 % %7</source>
        <translation>%1: %2 ピクセル、平均 %3、標準偏差 %4、中央値 %5、5 % 点 %6、95 % 点 %7</translation>
    </message>
    <message>
        <source>; pixel SD %1 on average, standard error of the mean %2</source>
        <translation>; 画素の SD は平均 %1、平均の標準誤差 %2</translation>
    </message>
</context>
<context>
    <name>RegularFile</name>
    <message>
        <source>a folder</source>
        <translation>フォルダー</translation>
    </message>
    <message>
        <source>a pipe</source>
        <translation>パイプ</translation>
    </message>
    <message>
        <source>a device</source>
        <translation>デバイス</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>ソケット</translation>
    </message>
    <message>
        <source>a special file</source>
        <translation>特殊ファイル</translation>
    </message>
    <message>
        <source>a regular file</source>
        <translation>通常のファイル</translation>
    </message>
    <message>
        <source>nothing</source>
        <translation>何もないもの</translation>
    </message>
    <message>
        <source>%1 does not exist</source>
        <translation>%1 は存在しません</translation>
    </message>
    <message>
        <source>%1 is not a regular file (%2)</source>
        <translation>%1 は通常のファイルではありません (%2)</translation>
    </message>
    <message>
        <source>it does not exist</source>
        <translation>存在しません</translation>
    </message>
    <message>
        <source>it is not a regular file (%1)</source>
        <translation>通常のファイルではありません (%1)</translation>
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
    <message>
        <source>%1 is not a whole number from %2 on</source>
        <translation>%1 は %2 以上の整数ではありません</translation>
    </message>
    <message>
        <source>binning is %1, not 1, 2, 4 or 8</source>
        <translation>binning が %1 です。1、2、4、8 のいずれかにしてください</translation>
    </message>
    <message>
        <source>Ref %1</source>
        <translation>標準%1</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>ターゲット</translation>
    </message>
    <message>
        <source>Display-only %1</source>
        <translation>表示専用 %1</translation>
    </message>
    <message>
        <source>Row %1</source>
        <translation>%1 行目</translation>
    </message>
    <message>
        <source>Row %1 energy list</source>
        <translation>%1 行目のエネルギー一覧</translation>
    </message>
    <message>
        <source>Row %1 flat field</source>
        <translation>%1 行目のフラットフィールド</translation>
    </message>
    <message>
        <source>Row %1 dark field</source>
        <translation>%1 行目のダークフィールド</translation>
    </message>
    <message>
        <source>Flat field</source>
        <translation>フラットフィールド</translation>
    </message>
    <message>
        <source>Dark field</source>
        <translation>ダークフィールド</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>マスク</translation>
    </message>
    <message>
        <source>%1 is not an object of texts</source>
        <translation>%1はテキストのオブジェクトではありません</translation>
    </message>
    <message>
        <source>%1 is not a whole number from %2 to %3</source>
        <translation>%1 は %2 から %3 の整数ではありません</translation>
    </message>
    <message>
        <source>%1 is not [low, high]: two numbers in eV, the lower first</source>
        <translation>%1 は [下限, 上限] ではありません: eV 単位の二つの数を小さい方から書きます</translation>
    </message>
    <message>
        <source>stack.binning is %1, not 1, 2, 4 or 8</source>
        <translation>stack.binning が %1 です。1、2、4、8 のいずれかです</translation>
    </message>
    <message>
        <source>stack.lines is &quot;%1&quot;, not &quot;linear&quot; or &quot;victoreen&quot;</source>
        <translation>stack.lines が &quot;%1&quot; です。&quot;linear&quot; か &quot;victoreen&quot; です</translation>
    </message>
    <message>
        <source>stack.clusters is 1; the clusters are 2 to 12, or 0 for none</source>
        <translation>stack.clusters が 1 です。クラスター数は 2 から 12、なしは 0 です</translation>
    </message>
    <message>
        <source>Session</source>
        <translation>セッション</translation>
    </message>
    <message>
        <source>Stack</source>
        <translation>スタック</translation>
    </message>
    <message>
        <source>Stack energy list</source>
        <translation>スタックのエネルギー一覧</translation>
    </message>
    <message>
        <source>Stack flat field</source>
        <translation>スタックのフラットフィールド</translation>
    </message>
    <message>
        <source>Stack dark field</source>
        <translation>スタックのダークフィールド</translation>
    </message>
    <message>
        <source>Stack mask</source>
        <translation>スタックのマスク</translation>
    </message>
    <message>
        <source>regions[%1] %2</source>
        <translation>regions[%1] %2</translation>
    </message>
    <message>
        <source>regions is not a list of regions</source>
        <translation>regions は領域の一覧ではありません</translation>
    </message>
    <message>
        <source>is not a rectangle, ellipse or polygon</source>
        <translation>は矩形、楕円、多角形のいずれでもありません</translation>
    </message>
    <message>
        <source>has a subtract that is not true or false</source>
        <translation>の subtract が true でも false でもありません</translation>
    </message>
    <message>
        <source>needs three or more corners [x, y]</source>
        <translation>には 3 つ以上の頂点 [x, y] が必要です</translation>
    </message>
    <message>
        <source>needs two corners [x, y]</source>
        <translation>には 2 つの頂点 [x, y] が必要です</translation>
    </message>
    <message>
        <source>errors is &quot;%1&quot;, not &quot;residual&quot; or &quot;counts&quot;</source>
        <translation>errors が &quot;%1&quot; で、&quot;residual&quot; でも &quot;counts&quot; でもありません</translation>
    </message>
    <message>
        <source>gain is not a positive number of counts per photon</source>
        <translation>gain が光子あたりの正のカウント数ではありません</translation>
    </message>
</context>
<context>
    <name>SessionMenu</name>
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
    <message>
        <source>The inputs have changed since the session was last opened or saved. Save the session?</source>
        <translation>セッションを最後に開くか保存してから入力が変わっています。セッションを保存しますか?</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>ファイル(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Open Session...</source>
        <translation>セッションを開く(&amp;O)...</translation>
    </message>
    <message>
        <source>&amp;Save Session...</source>
        <translation>セッションを保存(&amp;S)...</translation>
    </message>
    <message>
        <source>&amp;Write Result</source>
        <translation>結果を書き出す(&amp;W)</translation>
    </message>
    <message>
        <source>&amp;Export</source>
        <translation>エクスポート(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>終了(&amp;Q)</translation>
    </message>
    <message>
        <source>Open Stac&amp;k...</source>
        <translation>スタックを開く(&amp;K)...</translation>
    </message>
    <message>
        <source>&amp;Analyse the Whole Stack</source>
        <translation>スタック全体を解析(&amp;A)</translation>
    </message>
    <message>
        <source>Open Stack</source>
        <translation>スタックを開く</translation>
    </message>
    <message>
        <source>Stacks (*.h5 *.hdf5 *.nxs *.tif *.tiff);;All files (*)</source>
        <translation>スタック (*.h5 *.hdf5 *.nxs *.tif *.tiff);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>No energy row holds a frame of a stack of several frames: File &gt; Open Stack... opens one.</source>
        <translation>複数フレームのスタックのフレームを持つエネルギー行がありません: ファイル &gt; スタックを開く... で開いてください。</translation>
    </message>
    <message>
        <source>&amp;Follow Acquisition...</source>
        <translation>測定の追跡(&amp;F)...</translation>
    </message>
    <message>
        <source>S&amp;top Following</source>
        <translation>追跡の停止(&amp;T)</translation>
    </message>
    <message>
        <source>Following [%1] did not start: %2</source>
        <translation>[%1] の追跡を開始できませんでした: %2</translation>
    </message>
    <message>
        <source>Cancelled: the session [%1] is not opened, and the panel keeps what it had.</source>
        <translation>取り消しました: セッション [%1] は開かれず、パネルはそれまでの内容を保ちます。</translation>
    </message>
</context>
<context>
    <name>StackAnalysis</name>
    <message>
        <source>the stack has %1 frames and %2 energies</source>
        <translation>スタックのフレームは %1 枚、エネルギーは %2 個です</translation>
    </message>
    <message>
        <source>the mask has %1 pixels, the stack&apos;s frames %2 x %3</source>
        <translation>マスクは %1 画素、スタックのフレームは %2 x %3 です</translation>
    </message>
    <message>
        <source>%1 references; the analysis takes at most %2</source>
        <translation>参照が %1 個あります。解析に使えるのは %2 個までです</translation>
    </message>
    <message>
        <source>%1 components asked for; there are score maps for 0 to %2</source>
        <translation>主成分 %1 個が指定されました。スコアマップは 0 から %2 個です</translation>
    </message>
    <message>
        <source>%1 clusters asked for; the clusters are %2 to %3</source>
        <translation>クラスター %1 個が指定されました。クラスター数は %2 から %3 です</translation>
    </message>
    <message>
        <source>the clusters are to be made on %1 scores; there are %2 score maps</source>
        <translation>クラスターを %1 個のスコアで作るよう指定されていますが、スコアマップは %2 個です</translation>
    </message>
    <message>
        <source>%1 pixels could not be analysed and are NaN: %2 with a frame missing, %3 without an edge in range, %4 without a fit</source>
        <translation>%1 画素は解析できず NaN です: フレーム欠損 %2、範囲内に吸収端なし %3、フィット不能 %4</translation>
    </message>
    <message>
        <source>no pixel of the stack could be analysed</source>
        <translation>スタックのどの画素も解析できませんでした</translation>
    </message>
    <message>
        <source>the PCA needs two analysed pixels; there is %1</source>
        <translation>主成分分析には解析済みの画素が二つ必要ですが、%1 個です</translation>
    </message>
    <message>
        <source>%1 clusters asked for, but only %2 pixels are analysed</source>
        <translation>クラスター %1 個が指定されましたが、解析済みの画素は %2 個だけです</translation>
    </message>
    <message>
        <source>the PCA&apos;s eigen-decomposition did not converge</source>
        <translation>主成分分析の固有値分解が収束しませんでした</translation>
    </message>
    <message>
        <source>the clusters still moved after %1 iterations; the last ones are kept</source>
        <translation>%1 回の反復の後もクラスターが動いています。最後のものを使います</translation>
    </message>
    <message>
        <source>the analysis was cancelled</source>
        <translation>解析は中止されました</translation>
    </message>
</context>
<context>
    <name>StackModel</name>
    <message>
        <source>pre-edge window</source>
        <translation>吸収端前の範囲</translation>
    </message>
    <message>
        <source>post-edge window</source>
        <translation>吸収端後の範囲</translation>
    </message>
    <message>
        <source>fit window</source>
        <translation>フィット範囲</translation>
    </message>
    <message>
        <source>PCA window</source>
        <translation>主成分分析の範囲</translation>
    </message>
    <message>
        <source>frame %1 has no energy (%2)</source>
        <translation>フレーム %1 にエネルギーがありません (%2)</translation>
    </message>
    <message>
        <source>frame %1 repeats the energy %2 eV of frame %3 and is left out</source>
        <translation>フレーム %1 はフレーム %3 と同じエネルギー %2 eV なので使いません</translation>
    </message>
    <message>
        <source>%1 frames in all repeat an energy and are left out</source>
        <translation>合わせて %1 枚のフレームがエネルギーの重複で使われません</translation>
    </message>
    <message>
        <source>the stack has %1 frames of different energies; a full-spectrum analysis needs many</source>
        <translation>スタックの異なるエネルギーのフレームは %1 枚です。全スペクトル解析には多くのフレームが必要です</translation>
    </message>
    <message>
        <source>straight</source>
        <translation>直線の</translation>
    </message>
    <message>
        <source>Victoreen</source>
        <translation>Victoreen の</translation>
    </message>
    <message>
        <source>the %1 %2 to %3 eV holds %4 frames; the %5 frames from %6 to %7 eV are used instead</source>
        <translation>%1 %2 から %3 eV にはフレームが %4 枚です。代わりに %6 から %7 eV の %5 枚を使います</translation>
    </message>
    <message>
        <source>the %1 %2 to %3 eV holds %4 frames; a %5 line needs at least %6</source>
        <translation>%1 %2 から %3 eV にはフレームが %4 枚です。%5線には %6 枚以上必要です</translation>
    </message>
    <message>
        <source>the fit window %1 to %2 eV holds %3 frames, fewer than the %4 a full-spectrum analysis needs; for a few energies, the panel&apos;s methods are the tool</source>
        <translation>フィット範囲 %1 から %2 eV のフレームは %3 枚で、全スペクトル解析に必要な %4 枚より少ないです。少数のエネルギーにはパネルの手法を使ってください</translation>
    </message>
    <message>
        <source>the PCA window %1 to %2 eV holds %3 frames, fewer than the %4 components asked for</source>
        <translation>主成分分析の範囲 %1 から %2 eV のフレームは %3 枚で、指定された主成分 %4 個より少ないです</translation>
    </message>
    <message>
        <source>the background lines cannot be fitted over the windows&apos; energies</source>
        <translation>範囲のエネルギーでバックグラウンド線をフィットできません</translation>
    </message>
    <message>
        <source>the reference %1 has no spectrum</source>
        <translation>参照 %1 にスペクトルがありません</translation>
    </message>
    <message>
        <source>the reference %1 covers %2 to %3 eV, not the whole fit window %4 to %5 eV</source>
        <translation>参照 %1 の範囲は %2 から %3 eV で、フィット範囲 %4 から %5 eV 全体を含みません</translation>
    </message>
    <message>
        <source>the reference %1 covers %2 frames of the %3 %4 to %5 eV; a %6 line needs at least %7</source>
        <translation>参照 %1 は %3 %4 から %5 eV のフレームを %2 枚しか含みません。%6線には %7 枚以上必要です</translation>
    </message>
    <message>
        <source>the reference %1 has no edge step at %2 eV over the windows</source>
        <translation>参照 %1 には範囲から求めた %2 eV での吸収端ジャンプがありません</translation>
    </message>
    <message>
        <source>the references are not independent over the fit window, so no fit can tell them apart</source>
        <translation>フィット範囲で参照が独立でないため、フィットで区別できません</translation>
    </message>
</context>
<context>
    <name>StackResultsFile</name>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 を書き込めません: %2</translation>
    </message>
    <message>
        <source>%1 cannot be written (the disk may be full)</source>
        <translation>%1 を書き込めません (ディスクがいっぱいかもしれません)</translation>
    </message>
</context>
<context>
    <name>StackSource</name>
    <message>
        <source>%1: binning by %2 is not one of 1, 2, 4 and 8</source>
        <translation>%1: ビニング %2 は 1、2、4、8 のいずれでもありません</translation>
    </message>
    <message>
        <source>%1 has no energies (no dataset %2); a full-spectrum analysis needs one per frame</source>
        <translation>%1 にエネルギーがありません (データセット %2 がありません)。全スペクトル解析にはフレームごとのエネルギーが必要です</translation>
    </message>
    <message>
        <source>%1 has no flat field dataset %2</source>
        <translation>%1 にフラットフィールドのデータセット %2 がありません</translation>
    </message>
    <message>
        <source>%1 has no dark field dataset %2</source>
        <translation>%1 にダークフィールドのデータセット %2 がありません</translation>
    </message>
    <message>
        <source>%1 has no energy list (none named, and no %2 beside it); a full-spectrum analysis needs one energy per frame</source>
        <translation>%1 にエネルギーのリストがありません (指定がなく、隣に %2 もありません)。全スペクトル解析にはフレームごとのエネルギーが必要です</translation>
    </message>
    <message>
        <source>flat</source>
        <translation>フラット</translation>
    </message>
    <message>
        <source>dark</source>
        <translation>ダーク</translation>
    </message>
    <message>
        <source>%1: the %2 field is %3 x %4 pixels, the frames %5 x %6</source>
        <translation>%1: %2フィールドは %3 x %4 画素、フレームは %5 x %6 画素です</translation>
    </message>
    <message>
        <source>%1 holds counts and needs a flat field to give absorbance</source>
        <translation>%1 はカウントなので、吸光度を求めるにはフラットフィールドが必要です</translation>
    </message>
    <message>
        <source>%1: frames of %2 x %3 pixels have no pixel left after binning by %4</source>
        <translation>%1: %2 x %3 画素のフレームは %4 でビニングすると画素が残りません</translation>
    </message>
    <message>
        <source>%1 has no rows %2 to %3</source>
        <translation>%1 には %2 から %3 の行がありません</translation>
    </message>
    <message>
        <source>the frames of %1 cannot be aligned: %2</source>
        <translation>%1 のフレームを位置合わせできません: %2</translation>
    </message>
    <message>
        <source>the frames are aligned to frame %1 (%2 eV); the largest shift is %3 pixels</source>
        <translation>フレームをフレーム %1 (%2 eV) に位置合わせしました。最大のずれは %3 画素です</translation>
    </message>
    <message>
        <source>%1 of %2 defective pixels are repaired in every frame; the others have no valid neighbour and are missing</source>
        <translation>欠陥画素 %2 個のうち %1 個を全フレームで補修します。残りは有効な隣接画素がないため欠損です</translation>
    </message>
    <message>
        <source>%1 defective pixels are repaired in every frame</source>
        <translation>欠陥画素 %1 個を全フレームで補修します</translation>
    </message>
    <message>
        <source>%1 holds samples of %2 bits; only 16 bits or fewer are kept in memory</source>
        <translation>%1 のサンプルは %2 ビットです。メモリに保持するのは 16 ビット以下だけです</translation>
    </message>
    <message>
        <source>the %1 MB of samples of %2 would take more than half the memory</source>
        <translation>%2 のサンプル %1 MB はメモリの半分を超えます</translation>
    </message>
    <message>
        <source>there is not enough memory for the %1 MB of samples of %2</source>
        <translation>%2 のサンプル %1 MB に必要なメモリが足りません</translation>
    </message>
</context>
<context>
    <name>StackSpectrum</name>
    <message>
        <source>the region holds no pixel of the stack&apos;s %1 x %2</source>
        <translation>領域にスタックの %1 x %2 のピクセルが含まれていません</translation>
    </message>
</context>
<context>
    <name>StackWindow</name>
    <message>
        <source>Stack</source>
        <translation>スタック</translation>
    </message>
    <message>
        <source>No stack</source>
        <translation>スタックなし</translation>
    </message>
    <message>
        <source>Analysis</source>
        <translation>解析</translation>
    </message>
    <message>
        <source>Pre-edge (eV)</source>
        <translation>プレエッジ (eV)</translation>
    </message>
    <message>
        <source>auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Lowest energy of the pre-edge window; empty: the default</source>
        <translation>プレエッジ範囲の下限エネルギー。空欄: 既定値</translation>
    </message>
    <message>
        <source>Highest energy of the pre-edge window; empty: the default</source>
        <translation>プレエッジ範囲の上限エネルギー。空欄: 既定値</translation>
    </message>
    <message>
        <source>Post-edge (eV)</source>
        <translation>ポストエッジ (eV)</translation>
    </message>
    <message>
        <source>Lowest energy of the post-edge window; empty: the default</source>
        <translation>ポストエッジ範囲の下限エネルギー。空欄: 既定値</translation>
    </message>
    <message>
        <source>Highest energy of the post-edge window; empty: the default</source>
        <translation>ポストエッジ範囲の上限エネルギー。空欄: 既定値</translation>
    </message>
    <message>
        <source>Fit (eV)</source>
        <translation>フィット (eV)</translation>
    </message>
    <message>
        <source>Lowest energy of the fit; empty: the edge - 20 eV</source>
        <translation>フィットの下限エネルギー。空欄: エッジ - 20 eV</translation>
    </message>
    <message>
        <source>Highest energy of the fit; empty: the edge + 50 eV</source>
        <translation>フィットの上限エネルギー。空欄: エッジ + 50 eV</translation>
    </message>
    <message>
        <source>PCA (eV)</source>
        <translation>PCA (eV)</translation>
    </message>
    <message>
        <source>Lowest energy of the components; empty: the fit window&apos;s</source>
        <translation>主成分の下限エネルギー。空欄: フィット範囲と同じ</translation>
    </message>
    <message>
        <source>Highest energy of the components; empty: the fit window&apos;s</source>
        <translation>主成分の上限エネルギー。空欄: フィット範囲と同じ</translation>
    </message>
    <message>
        <source>Lines</source>
        <translation>バックグラウンド</translation>
    </message>
    <message>
        <source>Straight</source>
        <translation>直線</translation>
    </message>
    <message>
        <source>Victoreen</source>
        <translation>Victoreen</translation>
    </message>
    <message>
        <source>Sum to one</source>
        <translation>和を1に</translation>
    </message>
    <message>
        <source>Fractions &gt;= 0</source>
        <translation>分率 &gt;= 0</translation>
    </message>
    <message>
        <source>Components</source>
        <translation>主成分</translation>
    </message>
    <message>
        <source>Scores</source>
        <translation>スコア数</translation>
    </message>
    <message>
        <source>Clusters</source>
        <translation>クラスター数</translation>
    </message>
    <message>
        <source>Analyse</source>
        <translation>解析</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>中止</translation>
    </message>
    <message>
        <source>Use in the Panel</source>
        <translation>パネルで使う</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>エクスポート</translation>
    </message>
    <message>
        <source>Map...</source>
        <translation>マップ...</translation>
    </message>
    <message>
        <source>Spectra...</source>
        <translation>スペクトル...</translation>
    </message>
    <message>
        <source>Graph...</source>
        <translation>グラフ...</translation>
    </message>
    <message>
        <source>Results File...</source>
        <translation>結果ファイル...</translation>
    </message>
    <message>
        <source>Frame</source>
        <translation>フレーム</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>マップ</translation>
    </message>
    <message>
        <source>Normalised</source>
        <translation>規格化</translation>
    </message>
    <message>
        <source>the %1 is not two numbers in eV, the lower first (leave both empty for the default)</source>
        <translation>%1 が eV の2つの数 (小さい方が先) ではありません (既定値には両方を空欄に)</translation>
    </message>
    <message>
        <source>Spectrum</source>
        <translation>スペクトル</translation>
    </message>
    <message>
        <source>Energy (eV)</source>
        <translation>エネルギー (eV)</translation>
    </message>
    <message>
        <source>Absorbance</source>
        <translation>吸光度</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation>ヒストグラム</translation>
    </message>
    <message>
        <source>PC</source>
        <translation>主成分</translation>
    </message>
    <message>
        <source>Variance</source>
        <translation>寄与率</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>値</translation>
    </message>
    <message>
        <source>Pixels</source>
        <translation>ピクセル数</translation>
    </message>
    <message>
        <source>There is no map to export: analyse the stack first.</source>
        <translation>エクスポートするマップがありません: 先にスタックを解析してください。</translation>
    </message>
    <message>
        <source>Export Map</source>
        <translation>マップのエクスポート</translation>
    </message>
    <message>
        <source>Pictures (*.png);;Float TIFF (*.tif);;CSV tables (*.csv)</source>
        <translation>画像 (*.png);;浮動小数点 TIFF (*.tif);;CSV 表 (*.csv)</translation>
    </message>
    <message>
        <source>Export Spectra</source>
        <translation>スペクトルのエクスポート</translation>
    </message>
    <message>
        <source>CSV tables (*.csv)</source>
        <translation>CSV 表 (*.csv)</translation>
    </message>
    <message>
        <source>Export Results File</source>
        <translation>結果ファイルのエクスポート</translation>
    </message>
    <message>
        <source>HDF5 files (*.h5)</source>
        <translation>HDF5 ファイル (*.h5)</translation>
    </message>
    <message>
        <source>The stack [%1] was not opened: an analysis is running; cancel it first.</source>
        <translation>スタック [%1] は開かれませんでした: 解析の実行中です。先に中止してください。</translation>
    </message>
    <message>
        <source>The stack [%1] was not opened: %2</source>
        <translation>スタック [%1] は開かれませんでした: %2</translation>
    </message>
    <message>
        <source>The stack [%1] was not opened: it holds one frame; the panel&apos;s rows take single frames.</source>
        <translation>スタック [%1] は開かれませんでした: フレームが1枚だけです。単一のフレームはパネルの行で読み込みます。</translation>
    </message>
    <message>
        <source>Stack: %1</source>
        <translation>スタック: %1</translation>
    </message>
    <message>
        <source>Stack [%1]: %2 frames of %3 x %4 pixels, energies from %5</source>
        <translation>スタック [%1]: %3 x %4 ピクセルのフレーム %2 枚、エネルギーは %5 から</translation>
    </message>
    <message>
        <source>Frame %1 of [%2] was not read: %3</source>
        <translation>[%2] のフレーム %1 は読み込まれませんでした: %3</translation>
    </message>
    <message>
        <source>%1 of %2: %3 eV</source>
        <translation>%1 / %2: %3 eV</translation>
    </message>
    <message>
        <source>Frame %1</source>
        <translation>フレーム %1</translation>
    </message>
    <message>
        <source>pre-edge window</source>
        <translation>プレエッジ範囲</translation>
    </message>
    <message>
        <source>post-edge window</source>
        <translation>ポストエッジ範囲</translation>
    </message>
    <message>
        <source>fit window</source>
        <translation>フィット範囲</translation>
    </message>
    <message>
        <source>PCA window</source>
        <translation>PCA 範囲</translation>
    </message>
    <message>
        <source>one cluster is no clustering: choose 2 to 12 clusters, or 0 for none</source>
        <translation>クラスター1つでは分類になりません: 2 から 12、または分類しないなら 0 を選んでください</translation>
    </message>
    <message>
        <source>There is no stack to analyse: File &gt; Open Stack... opens one.</source>
        <translation>解析するスタックがありません: ファイル &gt; スタックを開く... で開いてください。</translation>
    </message>
    <message>
        <source>The stack analysis refused to run: %1</source>
        <translation>スタック解析は実行されませんでした: %1</translation>
    </message>
    <message>
        <source>there is not enough memory for the maps of %1 x %2 pixels</source>
        <translation>%1 x %2 ピクセルのマップに必要なメモリが足りません</translation>
    </message>
    <message>
        <source>The stack analysis refused to run: no thread could be started for it</source>
        <translation>スタック解析は実行されませんでした: スレッドを開始できません</translation>
    </message>
    <message>
        <source>Analysing the stack...</source>
        <translation>スタックを解析中...</translation>
    </message>
    <message>
        <source>Stack: %1 pixels analysed, %2 masked</source>
        <translation>スタック: %1 ピクセルを解析、%2 ピクセルはマスク</translation>
    </message>
    <message>
        <source>The stack analysis was cancelled; the results before it are kept.</source>
        <translation>スタック解析は中止されました。それ以前の結果を残しています。</translation>
    </message>
    <message>
        <source>Map: %1</source>
        <translation>マップ: %1</translation>
    </message>
    <message>
        <source>The spectrum was not read: %1</source>
        <translation>スペクトルは読み込まれませんでした: %1</translation>
    </message>
    <message>
        <source>Pixel (%1, %2)</source>
        <translation>ピクセル (%1, %2)</translation>
    </message>
    <message>
        <source>Mean of %1 x %2 pixels from (%3, %4)</source>
        <translation>(%3, %4) から %1 x %2 ピクセルの平均</translation>
    </message>
    <message>
        <source>; E0 %1 eV, white line %2 eV</source>
        <translation>; E0 %1 eV、ホワイトライン %2 eV</translation>
    </message>
    <message>
        <source>; valence %1</source>
        <translation>; 価数 %1</translation>
    </message>
    <message>
        <source>; not normalised: %1</source>
        <translation>; 規格化なし: %1</translation>
    </message>
    <message>
        <source>There is no stack to take frames from: File &gt; Open Stack... opens one.</source>
        <translation>フレームを取るスタックがありません: ファイル &gt; スタックを開く... で開いてください。</translation>
    </message>
    <message>
        <source>The analysis computed no %1 to export.</source>
        <translation>解析はエクスポートする %1 を計算していません。</translation>
    </message>
    <message>
        <source>[%1]: a map is exported as .png, .tif or .csv</source>
        <translation>[%1]: マップは .png、.tif、.csv でエクスポートします</translation>
    </message>
    <message>
        <source>The %1 map was written to [%2].</source>
        <translation>%1 のマップを [%2] に書き出しました。</translation>
    </message>
    <message>
        <source>There is no spectrum to export: click a pixel or draw a rectangle on a map.</source>
        <translation>エクスポートするスペクトルがありません: マップ上のピクセルをクリックするか、長方形を描いてください。</translation>
    </message>
    <message>
        <source>[%1] was not written: %2</source>
        <translation>[%1] は書き出されませんでした: %2</translation>
    </message>
    <message>
        <source>The spectra were written to [%1].</source>
        <translation>スペクトルを [%1] に書き出しました。</translation>
    </message>
    <message>
        <source>There are no results to write: analyse the stack first.</source>
        <translation>書き出す結果がありません: 先にスタックを解析してください。</translation>
    </message>
    <message>
        <source>The results were written to [%1].</source>
        <translation>結果を [%1] に書き出しました。</translation>
    </message>
    <message>
        <source>no value</source>
        <translation>値なし</translation>
    </message>
    <message>
        <source>LCF fit</source>
        <translation>LCF フィット</translation>
    </message>
    <message>
        <source>Residual</source>
        <translation>残差</translation>
    </message>
    <message>
        <source>E0 (half step)</source>
        <translation>E0 (半分の高さ)</translation>
    </message>
    <message>
        <source>White line</source>
        <translation>ホワイトライン</translation>
    </message>
    <message>
        <source>Keeping the samples of %1 in memory</source>
        <translation>%1 のサンプルをメモリに保持しています</translation>
    </message>
    <message>
        <source>Samples in memory: %1 MB</source>
        <translation>メモリ上のサンプル: %1 MB</translation>
    </message>
    <message>
        <source>The samples of [%1] are kept in memory (%2 MB): its frames are compressed, and a pixel&apos;s spectrum would decode every one of them.</source>
        <translation>[%1] のサンプルをメモリに保持しています (%2 MB): フレームが圧縮されており、ピクセルのスペクトルごとにすべてのフレームを展開することになるためです。</translation>
    </message>
    <message>
        <source>The samples of [%1] are read from the file for every spectrum: %2</source>
        <translation>[%1] のサンプルはスペクトルごとにファイルから読み込みます: %2</translation>
    </message>
    <message>
        <source>Cluster %1</source>
        <translation>クラスター %1</translation>
    </message>
    <message>
        <source>Maps of the standard deviation of the LCF&apos;s valence and fractions, from each pixel&apos;s fit residual</source>
        <translation>各ピクセルのフィット残差から求めた、LCF の価数と各成分比の標準偏差のマップ</translation>
    </message>
    <message>
        <source>Standard deviations</source>
        <translation>標準偏差</translation>
    </message>
    <message>
        <source>Use planned energies...</source>
        <translation>計画したエネルギーを使う...</translation>
    </message>
    <message>
        <source>No energies were planned: %1</source>
        <translation>エネルギーは計画されませんでした: %1</translation>
    </message>
    <message>
        <source>Plans energies for the panel&apos;s references and method, as many as it uses rows (at least as many as the method takes), then fills the rows with the frames nearest them</source>
        <translation>パネルの参照スペクトルと手法に合わせて、使用中の行の数（手法が必要とする数以上）だけエネルギーを計画し、各行にそのエネルギーに最も近いフレームを入れます</translation>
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
    <name>TargetCalc</name>
    <message>
        <source>Fit quality: residual RMS = %1, R-factor = %2</source>
        <translation>フィットの質: 残差 RMS = %1, R 因子 = %2</translation>
    </message>
    <message>
        <source>Fit quality: not defined: the fit has %1 energy points for its %2 coefficients, and a residual needs more points than coefficients.</source>
        <translation>フィットの質: 定義されません: フィットのエネルギー点は %1 個で係数は %2 個です。残差には係数より多くの点が必要です。</translation>
    </message>
    <message>
        <source>Valence = %1 +- %2</source>
        <translation>価数 = %1 +- %2</translation>
    </message>
    <message>
        <source>Ratio of Ref %1 = %2 +- %3</source>
        <translation>標準%1 の割合 = %2 +- %3</translation>
    </message>
    <message>
        <source> (from the fit&apos;s residual; %1 reference(s) held at 0)</source>
        <translation> (フィットの残差から。%1 個の参照を 0 に固定)</translation>
    </message>
    <message>
        <source> (from the fit&apos;s residual)</source>
        <translation> (フィットの残差から)</translation>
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
    <message>
        <source>the file ends inside the link to the next frame</source>
        <translation>次のフレームへのリンクの途中でファイルが終わっています</translation>
    </message>
    <message>
        <source>the next frame lies beyond the end of the file, at byte %1 of %2</source>
        <translation>次のフレームはファイルの終わりより先 (%2 バイト中の %1 バイト目) にあります</translation>
    </message>
    <message>
        <source>%1: frame %2 is %3 x %4 pixels, frame %5 is %6 x %7</source>
        <translation>%1: フレーム %2 は %3 x %4 画素ですが、フレーム %5 は %6 x %7 画素です</translation>
    </message>
    <message>
        <source>%1: frame %2 holds %3 samples, frame %4 %5</source>
        <translation>%1: フレーム %2 は%3サンプルですが、フレーム %4 は%5サンプルです</translation>
    </message>
    <message>
        <source>%1: the frames from %2 on cannot be read (%3)</source>
        <translation>%1: フレーム %2 以降は読めません (%3)</translation>
    </message>
    <message>
        <source>%1 has no rows %2 to %3; its frames have %4</source>
        <translation>%1 には %2 から %3 の行がありません。フレームの行数は %4 です</translation>
    </message>
    <message>
        <source>%1: frame %2 has a strip beyond the file&apos;s end</source>
        <translation>%1: フレーム %2 にファイルの末尾を越えるストリップがあります</translation>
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
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1に書き込めません: %2</translation>
    </message>
</context>
<context>
    <name>ToolsMenu</name>
    <message>
        <source>&amp;Tools</source>
        <translation>ツール(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Plan Energies...</source>
        <translation>エネルギーの計画(&amp;P)...</translation>
    </message>
</context>
<context>
    <name>ViewMenu</name>
    <message>
        <source>&amp;View</source>
        <translation>表示(&amp;V)</translation>
    </message>
    <message>
        <source>Show &amp;Graphs</source>
        <translation>グラフを表示(&amp;G)</translation>
    </message>
    <message>
        <source>Show &amp;Result Map</source>
        <translation>結果マップを表示(&amp;R)</translation>
    </message>
    <message>
        <source>Show &amp;Data Map</source>
        <translation>データマップを表示(&amp;D)</translation>
    </message>
</context>
<context>
    <name>WidgetExport</name>
    <message>
        <source>There is nothing to export.</source>
        <translation>エクスポートするものがありません。</translation>
    </message>
    <message>
        <source>%1: the name must end in .png, .svg or .pdf</source>
        <translation>%1: ファイル名の末尾は .png、.svg、.pdf のいずれかにしてください</translation>
    </message>
    <message>
        <source>%1 cannot be written</source>
        <translation>%1に書き込めません</translation>
    </message>
    <message>
        <source>PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)</source>
        <translation>PNG 画像 (*.png);;SVG 図形 (*.svg);;PDF 文書 (*.pdf)</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>エクスポート</translation>
    </message>
    <message>
        <source>Export...</source>
        <translation>エクスポート...</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1に書き込めません: %2</translation>
    </message>
</context>
<context>
    <name>WriteGuard</name>
    <message>
        <source>Nothing is written: %1 is an input of this session (%2)</source>
        <translation>何も書き込みません: %1はこのセッションの入力です (%2)</translation>
    </message>
</context>
</TS>
