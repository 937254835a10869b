<tag:0><font:DejaVu Sans:24><color:ffd070><shadowcolor:00000099><shadow:2:2>Crelix Help<shadow:0:0><font:DejaVu Sans:14><color:e0e6f0>
<linkcolor:80c0ff><linkcolorhl:ffffff>Contents: <a:gamelink1>Keys</a>   <a:gamelink2>A table</a>   <a:gamelink3>Text styles</a>   <a:gamelink4>Links</a>   <a:www.crelix.example/help>Crelix site</a>

<bitmap:ui/helpEmblem>This page is one rich text control (GuiMLTextCtrl) inside a scroll. Its text is CrelixML, read from ui/help.ml: tags in angle brackets switch fonts and colours, place bitmaps, set margins and tab stops. The amber emblem is a generated bitmap; the words flow round it on its right and carry on below it once the layout passes its bottom. Drag over any words to select them and press ctrl c to copy them to the desktop's clipboard.
<sbreak>
<tag:1><font:DejaVu Sans:18><color:ffd070>Keys<font:DejaVu Sans:14><color:e0e6f0>
@keys@

<tag:2><font:DejaVu Sans:18><color:ffd070>A table<font:DejaVu Sans:14><color:e0e6f0>
<tab:24,170,300><div:1>	Control	Shows	Input
<div:0>	GuiMLTextCtrl	rich text	mouse, ctrl c
<div:1>	GuiTextEditCtrl	one line	keys, clipboard
<div:0>	GuiListBoxCtrl	items	mouse
<div:1>	GuiScrollCtrl	a child	bars, wheel
<div:0>
<tag:3><font:DejaVu Sans:18><color:ffd070>Text styles<font:DejaVu Sans:14><color:e0e6f0>
Colours: <color:ff5050>red<color:e0e6f0>, <color:60e060>green<color:e0e6f0>, <color:6090ff>blue<color:e0e6f0>, <color:ffffff80>half see-through<color:e0e6f0>.
Fonts: <font:DejaVu Sans:20>larger<font:DejaVu Sans:14>, <font:DejaVu Sans:10>smaller<font:DejaVu Sans:14>, <spush><color:ffd070><font:DejaVu Sans:16>pushed and<spop> popped back.
Shadow: <shadowcolor:000000c0><shadow:1:2>letters with a shadow<shadow:0:0>.
<just:center>This line is centred.
<just:right>This one is set to the right.
<just:left><lmargin:40><rmargin%:80>A paragraph between margins: the left margin is 40 pixels in and the right one at 80 percent of the width, so the words wrap before they reach the scroll bar.
<lmargin:0><rmargin%:100>Clipped: <clip:170>this sentence is far too long for its clip region</clip> and the text goes on after it.

<tag:4><font:DejaVu Sans:18><color:ffd070>Links<font:DejaVu Sans:14><color:e0e6f0>
Contents links (gamelink...) have no underline and scroll to their heading. An outside link such as <a:www.crelix.example/help>the Crelix site</a> is underlined; clicking it echoes "link: " and its target on the console.
Back to the <a:gamelink0>top</a>.
