<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>AEPoint</name>
    <message>
        <source>Frame</source>
        <translation>フレーム</translation>
    </message>
    <message>
        <source>No. </source>
        <translation>No. </translation>
    </message>
    <message>
        <source>  Energy(eV)</source>
        <translation>  エネルギー[eV]</translation>
    </message>
    <message>
        <source>  mut(Ref 1)</source>
        <translation>  mut(標準1)</translation>
    </message>
    <message>
        <source>  mut(Ref 2)</source>
        <translation>  mut(標準2)</translation>
    </message>
    <message>
        <source>mut(Ref 3)</source>
        <translation>mut(標準3)</translation>
    </message>
    <message>
        <source>mut(Ref 4)</source>
        <translation>mut(標準4)</translation>
    </message>
    <message>
        <source>  mut(Target)</source>
        <translation>  mut(未知試料)</translation>
    </message>
    <message>
        <source>   2D </source>
        <translation>   2D </translation>
    </message>
</context>
<context>
    <name>AFileSelect</name>
    <message>
        <source>Frame</source>
        <translation>フレーム</translation>
    </message>
    <message>
        <source>File</source>
        <translation>ファイル</translation>
    </message>
    <message>
        <source>Sel.</source>
        <translation>選択</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>クリア</translation>
    </message>
    <message>
        <source>dE[eV]</source>
        <translation>ΔE0[eV]</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
</context>
<context>
    <name>ARefFile</name>
    <message>
        <source>Frame</source>
        <translation>フレーム</translation>
    </message>
    <message>
        <source>Ref 1</source>
        <translation>標準1</translation>
    </message>
    <message>
        <source>Use</source>
        <translation>使用</translation>
    </message>
    <message>
        <source>Valence</source>
        <translation>価数</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>Ratio</source>
        <translation>比率</translation>
    </message>
    <message>
        <source>dMut</source>
        <translation>dMut</translation>
    </message>
</context>
<context>
    <name>AXafsFileSelect</name>
    <message>
        <source>Eng.[eV]</source>
        <translation>エネルギー[eV]</translation>
    </message>
    <message>
        <source>mut</source>
        <translation>mut</translation>
    </message>
    <message>
        <source>Edge Jump : %1</source>
        <translation>エッジジャンプ : %1</translation>
    </message>
    <message>
        <source>Can't open a XAFS file</source>
        <translation>XAFSファイルが開けません</translation>
    </message>
</context>
<context>
    <name>Body</name>
    <message>
        <source>MainWindow</source>
        <translation>メインウィンドウ</translation>
    </message>
</context>
<context>
    <name>cBar</name>
    <message>
        <source>Frame</source>
        <translation>フレーム</translation>
    </message>
</context>
<context>
    <name>DispABase</name>
    <message>
        <source>Frame</source>
        <translation>フレーム</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source> x:</source>
        <translation> x:</translation>
    </message>
    <message>
        <source>x-title</source>
        <translation>x軸</translation>
    </message>
    <message>
        <source>y:</source>
        <translation>y:</translation>
    </message>
    <message>
        <source>y-title</source>
        <translation>y軸</translation>
    </message>
    <message>
        <source>P/D</source>
        <translation>P/D</translation>
    </message>
</context>
<context>
    <name>DispArea</name>
    <message>
        <source>Frame</source>
        <translation>フレーム</translation>
    </message>
</context>
<context>
    <name>Displays</name>
    <message>
        <source>Frame</source>
        <translation>フレーム</translation>
    </message>
    <message>
        <source>Ref1</source>
        <translation>標準1</translation>
    </message>
    <message>
        <source>Ref2</source>
        <translation>標準2</translation>
    </message>
    <message>
        <source>Ref3</source>
        <translation>標準3</translation>
    </message>
    <message>
        <source>Ref4</source>
        <translation>標準4</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>未知試料</translation>
    </message>
    <message>
        <source>Muts</source>
        <translation>全スペクトル</translation>
    </message>
    <message>
        <source>LCF vs 4PS</source>
        <translation>LCF対4点法</translation>
    </message>
    <message>
        <source>Histgram of a</source>
        <translation>価数分布</translation>
    </message>
    <message>
        <source>Histgram of dMut</source>
        <translation>dMut分布</translation>
    </message>
    <message>
        <source>dMut/v or a</source>
        <translation>dMut/価数</translation>
    </message>
    <message>
        <source>M2/M3</source>
        <translation>M2/M3</translation>
    </message>
</context>
<context>
    <name>DispMBase</name>
    <message>
        <source>Frame</source>
        <translation>フレーム</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>  x:</source>
        <translation>  x:</translation>
    </message>
    <message>
        <source>  y:</source>
        <translation>  y:</translation>
    </message>
    <message>
        <source>  Val:</source>
        <translation>  値:</translation>
    </message>
    <message>
        <source>P/D</source>
        <translation>P/D</translation>
    </message>
</context>
<context>
    <name>FourPs</name>
    <message>
        <source>Frame</source>
        <translation>フレーム</translation>
    </message>
    <message>
        <source>XAFS spectra</source>
        <translation>XAFSスペクトル</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>未知試料</translation>
    </message>
    <message>
        <source>Amount dMut</source>
        <translation>総量dMut</translation>
    </message>
    <message>
        <source>Disp. Only</source>
        <translation>表示のみ</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>When drawing all mut</source>
        <translation>全mut表示時</translation>
    </message>
    <message>
        <source>No normalize</source>
        <translation>規格化なし</translation>
    </message>
    <message>
        <source>Sub pre Vic.</source>
        <translation>プレVic.差引</translation>
    </message>
    <message>
        <source>Normalized by edge jump</source>
        <translation>エッジジャンプで規格化</translation>
    </message>
    <message>
        <source>Normalized by 2 Vics </source>
        <translation>2本のVic.で規格化</translation>
    </message>
    <message>
        <source>Full Range</source>
        <translation>全範囲</translation>
    </message>
    <message>
        <source>Data Processing</source>
        <translation>データ処理</translation>
    </message>
    <message>
        <source>with Grid</source>
        <translation>グリッド</translation>
    </message>
    <message>
        <source>Show Data Map</source>
        <translation>データマップ</translation>
    </message>
    <message>
        <source>Show Res. Map</source>
        <translation>結果マップ</translation>
    </message>
    <message>
        <source>Show Graphs</source>
        <translation>グラフ</translation>
    </message>
    <message>
        <source>Exec. and Results</source>
        <translation>実行と結果</translation>
    </message>
    <message>
        <source>Params for Vic. Lines</source>
        <translation>Vic.線のパラメータ</translation>
    </message>
    <message>
        <source>Edge[eV]</source>
        <translation>吸収端[eV]</translation>
    </message>
    <message>
        <source>8350</source>
        <translation>8350</translation>
    </message>
    <message>
        <source>Pre Edge End [eV]</source>
        <translation>プレエッジ終点[eV]</translation>
    </message>
    <message>
        <source>-50</source>
        <translation>-50</translation>
    </message>
    <message>
        <source>Post Edge Start [eV]</source>
        <translation>ポストエッジ始点[eV]</translation>
    </message>
    <message>
        <source>100</source>
        <translation>100</translation>
    </message>
    <message>
        <source>LCF</source>
        <translation>LCF</translation>
    </message>
    <message>
        <source>Calc.</source>
        <translation>計算</translation>
    </message>
    <message>
        <source>multi points</source>
        <translation>多点法</translation>
    </message>
    <message>
        <source>Non Equiv. Meth.</source>
        <translation>非等吸収点法</translation>
    </message>
    <message>
        <source>More Conds</source>
        <translation>詳細条件</translation>
    </message>
    <message>
        <source>Refs/Target XAFS Spectra</source>
        <translation>標準/未知試料スペクトル</translation>
    </message>
    <message>
        <source>Refs: Sub.</source>
        <translation>標準: 差引</translation>
    </message>
    <message>
        <source>Pre E. Line</source>
        <translation>プレエッジ線</translation>
    </message>
    <message>
        <source>Post E. Line</source>
        <translation>ポストエッジ線</translation>
    </message>
    <message>
        <source>Target: Sub.</source>
        <translation>未知試料: 差引</translation>
    </message>
    <message>
        <source>4 Points Meth.</source>
        <translation>4点法</translation>
    </message>
    <message>
        <source>Calc. Type for t, mu0, and k: </source>
        <translation>t, mu0, k の計算法: </translation>
    </message>
    <message>
        <source>Exact 4 points</source>
        <translation>厳密4点</translation>
    </message>
    <message>
        <source>Least Square</source>
        <translation>最小二乗</translation>
    </message>
    <message>
        <source>  Non Equiv. Meth.</source>
        <translation>  非等吸収点法</translation>
    </message>
    <message>
        <source>B.G.Line Type: </source>
        <translation>バックグラウンド線: </translation>
    </message>
    <message>
        <source>Linear</source>
        <translation>直線</translation>
    </message>
    <message>
        <source>Vic.</source>
        <translation>Vic.</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>作成</translation>
    </message>
    <message>
        <source>Map Select</source>
        <translation>マップ選択</translation>
    </message>
    <message>
        <source>Valence</source>
        <translation>価数</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>総量</translation>
    </message>
    <message>
        <source>Ratio 1</source>
        <translation>比率1</translation>
    </message>
    <message>
        <source>Ratio2</source>
        <translation>比率2</translation>
    </message>
    <message>
        <source>Ratio 3</source>
        <translation>比率3</translation>
    </message>
    <message>
        <source>Ratio 4</source>
        <translation>比率4</translation>
    </message>
    <message>
        <source>dMut 1</source>
        <translation>dMut 1</translation>
    </message>
    <message>
        <source>dMut 2</source>
        <translation>dMut 2</translation>
    </message>
    <message>
        <source>dMut 3</source>
        <translation>dMut 3</translation>
    </message>
    <message>
        <source>dMut 4</source>
        <translation>dMut 4</translation>
    </message>
    <message>
        <source>mu0</source>
        <translation>mu0</translation>
    </message>
    <message>
        <source>C1</source>
        <translation>C1</translation>
    </message>
    <message>
        <source>C2</source>
        <translation>C2</translation>
    </message>
    <message>
        <source>Disp Select : </source>
        <translation>表示選択 : </translation>
    </message>
    <message>
        <source>Ratio 2</source>
        <translation>比率2</translation>
    </message>
    <message>
        <source>Amouont</source>
        <translation>総量</translation>
    </message>
    <message>
        <source>mut0</source>
        <translation>mut0</translation>
    </message>
    <message>
        <source>Record Select :</source>
        <translation>記録選択 :</translation>
    </message>
    <message>
        <source>Hist Grams</source>
        <translation>ヒストグラム</translation>
    </message>
    <message>
        <source>From</source>
        <translation>下限</translation>
    </message>
    <message>
        <source>To</source>
        <translation>上限</translation>
    </message>
    <message>
        <source>Boxes</source>
        <translation>区間数</translation>
    </message>
    <message>
        <source>1.5</source>
        <translation>1.5</translation>
    </message>
    <message>
        <source>3.5</source>
        <translation>3.5</translation>
    </message>
    <message>
        <source>51</source>
        <translation>51</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>dMut</source>
        <translation>dMut</translation>
    </message>
    <message>
        <source>-0.2</source>
        <translation>-0.2</translation>
    </message>
    <message>
        <source>1.2</source>
        <translation>1.2</translation>
    </message>
    <message>
        <source>Ref %1</source>
        <translation>標準%1</translation>
    </message>
    <message>
        <source>Result Map</source>
        <translation>解析結果マップ</translation>
    </message>
    <message>
        <source>Data Map</source>
        <translation>データマップ</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Use</source>
        <translation>使用</translation>
    </message>
    <message>
        <source>Non</source>
        <translation>非等</translation>
    </message>
    <message>
        <source>Equiv.</source>
        <translation>吸収点</translation>
    </message>
    <message>
        <source>F.P.</source>
        <translation>範囲</translation>
    </message>
    <message>
        <source>Eng.</source>
        <translation>エネルギー</translation>
    </message>
    <message>
        <source>[eV]</source>
        <translation>[eV]</translation>
    </message>
    <message>
        <source>mut</source>
        <translation>mut</translation>
    </message>
    <message>
        <source>Ref.1</source>
        <translation>標準1</translation>
    </message>
    <message>
        <source>Ref.2</source>
        <translation>標準2</translation>
    </message>
    <message>
        <source>Ref.3</source>
        <translation>標準3</translation>
    </message>
    <message>
        <source>Ref.4</source>
        <translation>標準4</translation>
    </message>
    <message>
        <source>Select 2D Map Data</source>
        <translation>2Dマップデータ選択</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>表示</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>マップ</translation>
    </message>
    <message>
        <source>V Point is not selected.</source>
        <translation>V点が選択されていません。</translation>
    </message>
    <message>
        <source>V Point is not selected</source>
        <translation>V点が選択されていません</translation>
    </message>
    <message>
        <source>Number of valied Ref Files is %1, which is less than 2.</source>
        <translation>有効な標準ファイルが%1個で、2個未満です。</translation>
    </message>
    <message>
        <source>The 1st Ref File is not valid.</source>
        <translation>1番目の標準ファイルが無効です。</translation>
    </message>
    <message>
        <source>The 2nd Ref File is not valid.</source>
        <translation>2番目の標準ファイルが無効です。</translation>
    </message>
    <message>
        <source>Target File1 is not valid.</source>
        <translation>未知試料ファイルが無効です。</translation>
    </message>
    <message>
        <source>Ref File %1 is not valid.</source>
        <translation>標準ファイル%1が無効です。</translation>
    </message>
    <message>
        <source>Number of selected data sets %1 is not %2.</source>
        <translation>選択データ数%1が%2ではありません。</translation>
    </message>
    <message>
        <source>Number of selected data sets %1 is less than %2.</source>
        <translation>選択データ数%1が%2未満です。</translation>
    </message>
    <message>
        <source>3ps: a = %1, Valence = %2</source>
        <translation>3点法: a = %1, 価数 = %2</translation>
    </message>
    <message>
        <source>a = %1, Valence = %2, t/ts = %3</source>
        <translation>a = %1, 価数 = %2, t/ts = %3</translation>
    </message>
    <message>
        <source>4ps2: a = %1, Valence = %2, t/ts = %3</source>
        <translation>4点法2: a = %1, 価数 = %2, t/ts = %3</translation>
    </message>
    <message>
        <source>Energy Range is not selected, which should by selected by CB of TR.</source>
        <translation>エネルギー範囲が未選択です。表のLCF欄で選んでください。</translation>
    </message>
    <message>
        <source>Number of Valid Reference files is %1, which is less than 2</source>
        <translation>有効な標準ファイルが%1個で、2個未満です</translation>
    </message>
    <message>
        <source>, Valence = %1, Base = %2</source>
        <translation>, 価数 = %1, ベース = %2</translation>
    </message>
    <message>
        <source>Result of LCF :: </source>
        <translation>LCF結果 :: </translation>
    </message>
    <message>
        <source>, Valence = %1, t = %2</source>
        <translation>, 価数 = %1, t = %2</translation>
    </message>
    <message>
        <source>Result of NEQ :: </source>
        <translation>非等吸収点法結果 :: </translation>
    </message>
    <message>
        <source>Can't open the file [%1]</source>
        <translation>ファイル[%1]が開けません。</translation>
    </message>
    <message>
        <source>Eng.[eV]</source>
        <translation>エネルギー[eV]</translation>
    </message>
    <message>
        <source>MPs</source>
        <translation>多点法</translation>
    </message>
    <message>
        <source>Thick.</source>
        <translation>厚さ</translation>
    </message>
    <message>
        <source>Num.</source>
        <translation>個数</translation>
    </message>
    <message>
        <source>%1</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>Over Write</source>
        <translation>上書き</translation>
    </message>
    <message>
        <source>The file %1 is already there.</source>
        <translation>ファイル%1は既にあります。</translation>
    </message>
</context>
<context>
    <name>PopBase</name>
    <message>
        <source>Frame</source>
        <translation>フレーム</translation>
    </message>
</context>
</TS>
