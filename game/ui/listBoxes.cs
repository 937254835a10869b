// The list-box dialog ("ctrl l" on the start screen): the script, interface
// and bitmap files of the game folder, or of the folder last picked on the
// tree dialog's "Folders" page, in a directory file list (a double click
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

// The folder the file list shows: the game folder until a folder is picked
// on the tree dialog's "Folders" page. The list resets its path as it wakes
// (after this script's onWake), so the folder comes back just after.
$DemoFileFolder = "/";

function showDemoFiles()
{
   DemoFileList.setPath($DemoFileFolder, "*.cs *.gui *.ml *.png");
   %names = "";
   for (%i = 0; %i < DemoFileList.getItemCount() && %i < 8; %i++)
      %names = %names @ (%i ? " " : "") @ DemoFileList.getItemText(%i);
   ListBoxDemoLabel.setText("Files of " @ ($DemoFileFolder $= "/" ? "the game folder" : $DemoFileFolder));
   echo("File list: " @ DemoFileList.getItemCount() @ " files in " @ $DemoFileFolder @ ": " @ %names);
}

function DemoFileList::onWake(%this)
{
   schedule(0, 0, showDemoFiles);
}

// Picked on the tree dialog's "Folders" page.
function showFolderInFileList(%path)
{
   $DemoFileFolder = %path;
   if (DemoFileList.isAwake())
      showDemoFiles();
}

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
