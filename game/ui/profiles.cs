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
   modal = true;
   tab = true;
   canKeyFocus = true;
   justify = "center";
};

new GuiCursor(DefaultCursor)
{
   bitmapName = "./cursor";
   hotSpot = "1 1";
   renderOffset = "0 0";
};
