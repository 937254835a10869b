// The interface's profiles and cursor. Every profile made after
// GuiDefaultProfile starts as a copy of it and changes what it sets.
new GuiControlProfile(GuiDefaultProfile)
{
   fontType = "DejaVu Sans";
   fontSize = 16;
   fontColor = "230 230 240 255";
   fontColorHL = "255 255 255 255";
   fontColorNA = "120 120 130 255";
   fillColor = "20 30 60 255";
   fillColorHL = "40 60 110 255";
   borderColor = "150 160 200 255";
   opaque = false;
   // Every profile names a bitmap, so none fails to load: those without a
   // picture of their own copy this empty one.
   bitmap = "./none";
};

new GuiControlProfile(GuiScreenProfile)
{
   opaque = true;
   fillColor = "16 24 48 255";
};

new GuiControlProfile(GuiTitleProfile)
{
   fontSize = 24;
   justify = "center";
};

new GuiControlProfile(GuiPanelProfile)
{
   opaque = true;
   fillColor = "36 48 90 255";
   border = -2;
   bitmap = "./frame";
};

new GuiControlProfile(GuiButtonProfile)
{
   opaque = true;
   fillColor = "60 80 140 255";
   fillColorHL = "90 110 180 255";
   border = 1;
   borderColorHL = "255 220 80 255";
   modal = true;
   tab = true;
   canKeyFocus = true;
   justify = "center";
};

// Labels: the class-named profile of every GuiTextCtrl.
new GuiControlProfile(GuiTextProfile)
{
   fontColor = "200 210 240 255";
};

// A caption inside another control: not hit by the mouse, so clicks reach
// the control below.
new GuiControlProfile(GuiCaptionProfile)
{
   justify = "center";
   modal = false;
};

new GuiControlProfile(GuiCheckBoxProfile)
{
   bitmap = "./checkBox";
   fontColorHL = "255 220 80 255";
   modal = true;
};

new GuiControlProfile(GuiRadioProfile)
{
   bitmap = "./radio";
   fontColorHL = "255 220 80 255";
   modal = true;
};

new GuiControlProfile(GuiBorderButtonProfile)
{
   fontColorHL = "255 220 80 255";
   modal = true;
};

new GuiControlProfile(GuiBitmapButtonProfile)
{
   modal = true;
   tab = true;
   canKeyFocus = true;
   justify = "center";
};

new GuiControlProfile(GuiBitmapProfile)
{
   borderColor = "150 160 200 255";
};

new GuiCursor(DefaultCursor)
{
   bitmapName = "./cursor";
   hotSpot = "1 1";
   renderOffset = "0 0";
};

// The border styles, one profile each, shown in a row on the start screen:
// outline (1), three bevels (2 to 4), filled (5), and frames cut from
// bitmaps: eight pieces (-1), nine pieces (-2) and a three-piece bar (-3).
new GuiControlProfile(GuiBorderSampleProfile)
{
   modal = true;
   fillColor = "40 56 100 255";
   borderColor = "220 220 240 255";
   borderColorNA = "70 80 120 255";
   bevelColorHL = "200 210 250 255";
   bevelColorLL = "10 14 30 255";
};
for (%border = 1; %border <= 5; %border++)
   eval("new GuiControlProfile(GuiBorder" @ %border @ "Profile : GuiBorderSampleProfile) { border = " @ %border @ "; };");
new GuiControlProfile(GuiBorderEightProfile : GuiBorderSampleProfile) { border = -1; bitmap = "./frame8"; };
new GuiControlProfile(GuiBorderNineProfile : GuiBorderSampleProfile) { border = -2; bitmap = "./frame"; };
new GuiControlProfile(GuiBorderBarProfile : GuiBorderSampleProfile) { border = -3; bitmap = "./bar"; };

new GuiControlProfile(GuiTooltipProfile)
{
   fontSize = 14;
   fillColor = "250 240 160 255";
   borderColor = "40 30 10 255";
   fontColor = "20 20 20 255";
};

new GuiControlProfile(GuiDialogProfile)
{
   modal = true;
   opaque = true;
   fillColor = "150 60 40 255";
   border = 5;
   borderColor = "250 220 200 255";
};

new GuiControlProfile(GuiBorderLabelProfile)
{
   fontSize = 14;
   justify = "center";
};

// Scrolls and tab-column lists: the file browser's, and the join screen's
// server list, which is made before the file browser.
new GuiControlProfile(GuiScrollProfile)
{
   opaque = true;
   fillColor = "10 14 30 255";
   border = 1;
   borderColor = "90 110 170 255";
   bitmap = "./scroll";
};

new GuiControlProfile(GuiFileListProfile)
{
   fontSize = 14;
   modal = true;
   tab = true;
   canKeyFocus = true;
   mouseOverSelected = false;
   fontColorHL = "255 255 255 255";
   fillColorHL = "60 90 170 255";
   borderColorHL = "150 180 250 255";
   border = 1;
   borderColor = "60 70 110 255";
};
