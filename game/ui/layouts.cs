// The layout window ("ctrl t" on the start screen): a tab book whose pages
// hold a stack, a control array, stacked panes and a frame set. Its profiles
// come first; the colours of the tabs tell the active one (fillColor), the
// one under the pointer (fillColorHL) and the others (fillColorNA).
new GuiControlProfile(GuiLayoutDialogProfile)
{
   opaque = false;
};

new GuiControlProfile(GuiTabBookProfile)
{
   modal = true;
   opaque = true;
   fontType = "DejaVu Sans";
   fontSize = 14;
   fontColor = "240 240 250 255";
   justify = "center";
   fillColor = "60 110 210 255";
   fillColorHL = "200 140 40 255";
   fillColorNA = "40 50 80 255";
};

new GuiControlProfile(GuiTabPageProfile)
{
   modal = true;
   opaque = true;
   fillColor = "24 34 64 255";
   border = 1;
   borderColor = "60 110 210 255";
};

new GuiControlProfile(GuiLayoutButtonProfile : GuiButtonProfile)
{
   canKeyFocus = true;
   tab = true;
};

new GuiControlProfile(GuiPaneProfile)
{
   modal = true;
   fontType = "DejaVu Sans";
   fontSize = 14;
   fontColor = "230 230 240 255";
   fontColorHL = "255 220 120 255";
   bitmap = "./pane";
};

new GuiControlProfile(GuiFrameSetProfile)
{
   modal = true;
   opaque = true;
   fillColor = "10 10 10 255";
};

new GuiControlProfile(GuiLayoutBoxOneProfile) { opaque = true; fillColor = "200 60 60 255"; };
new GuiControlProfile(GuiLayoutBoxTwoProfile) { opaque = true; fillColor = "60 170 80 255"; };
new GuiControlProfile(GuiLayoutBoxThreeProfile) { opaque = true; fillColor = "220 200 60 255"; };
new GuiControlProfile(GuiLayoutBoxFourProfile) { opaque = true; fillColor = "150 80 200 255"; };
new GuiControlProfile(GuiLayoutNoteProfile)
{
   fontType = "DejaVu Sans";
   fontSize = 14;
   fontColor = "200 205 225 255";
};

exec("ui/layouts.gui");

// The grid's cells: three rows of three, laid out by the array's columns
// (the third column, after the one that takes the rest, is empty).
for (%i = 0; %i < 9; %i++)
   LayoutGrid.add(new GuiButtonCtrl() { Profile = "GuiLayoutButtonProfile"; text = "cell " @ %i;
                                         Command = "echo(\"Layout: cell " @ %i @ "\");"; });
LayoutGrid.setExtent(440, 200);

// The frames' left column keeps 40 pixels: its divider stops at 44.
LayoutFrames.frameMinExtent(0, 40, 40);
LayoutFrames.frameMinExtent(2, 40, 40);

function toggleLayoutStackButton()
{
   LayoutStackTwo.setVisible(!LayoutStackTwo.isVisible());
   LayoutStackHide.setText(LayoutStackTwo.isVisible() ? "Hide the next button" : "Show the next button");
   echo("Layout: the stack is " @ getWord(LayoutStack.getExtent(), 1) @ " high");
}

function LayoutBook::onTabSelected(%this, %text)
{
   echo("onTabSelected " @ %text);
}

LayoutBook.selectPage(0);
LayoutDemoCloseKey.setActive(true);
LayoutDemoQuitKey.setActive(true);
