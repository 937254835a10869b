// The list-box dialog ("ctrl l" on the start screen): the game folder's
// script, interface and bitmap files in a directory file list (a double click
// echoes the name), named colours with swatches in a list box that paint a
// "Pallet" picker, and a hue bar whose pick becomes the base colour of a
// blend picker, whose own pick a label shows.
new GuiControlProfile(GuiListBoxDemoProfile)
{
   fontSize = 14;
   modal = true;
   fontColor = "230 230 240 255";
   fillColor = "60 90 170 255";
};

new GuiControlProfile(GuiPickerProfile)
{
   modal = true;
   border = 1;
   borderColor = "150 170 230 255";
};

exec("ui/listBoxes.gui");

DemoFileList.setPath("/", "*.cs *.gui *.ml *.png");

function DemoFileList::onDoubleClick(%this)
{
   echo("File list: double click on " @ %this.getSelectedFile());
   ListBoxDemoLabel.setText("Double click: " @ %this.getSelectedFile());
}

// Named colours, each with its swatch; a pick paints the "Pallet" picker.
$DemoColourNames = "red orange yellow green cyan blue purple white";
$DemoColourValues[0] = "1 0 0";
$DemoColourValues[1] = "1 0.5 0";
$DemoColourValues[2] = "1 1 0";
$DemoColourValues[3] = "0 1 0";
$DemoColourValues[4] = "0 1 1";
$DemoColourValues[5] = "0 0 1";
$DemoColourValues[6] = "0.5 0 1";
$DemoColourValues[7] = "1 1 1";
for (%i = 0; %i < getWordCount($DemoColourNames); %i++)
   DemoColourList.addItem(getWord($DemoColourNames, %i), $DemoColourValues[%i]);

function DemoColourList::onSelect(%this, %index, %text)
{
   DemoPallet.setValue($DemoColourValues[%index] @ " 1");
   ListBoxDemoLabel.setText("Colour " @ %text @ ": " @ DemoPallet.getValue());
}

// The hue bar's pick (after its frame) is the blend picker's base colour.
function pickHue()
{
   DemoBlendPicker.BaseColor = DemoHuePicker.getValue();
   DemoBlendPicker.updateColor();
   ListBoxDemoLabel.setText("Hue " @ DemoHuePicker.getValue());
}

function pickBlend()
{
   ListBoxDemoLabel.setText("Blend " @ DemoBlendPicker.getValue());
}

ListBoxDemoCloseKey.setActive(true);
ListBoxDemoQuitKey.setActive(true);
