// The file browser's frame profile, its rows and what a picked row does (its
// scroll and list profiles are in profiles.cs); the dialog is in
// fileBrowser.gui, opened from the gallery with "ctrl f".

new GuiControlProfile(GuiFileBrowserProfile)
{
   modal = true;
   opaque = true;
   fillColor = "24 34 70 255";
   border = 5;
   borderColor = "150 170 230 255";
};

new GuiControlProfile(GuiFileLabelProfile)
{
   fontSize = 14;
};

// What a file is, by its extension.
function fileKind(%file)
{
   switch$ (fileExt(%file))
   {
   case ".cs":
      return "script";
   case ".gui":
      return "interface";
   case ".png":
      return "bitmap";
   case ".uft":
      return "font cache";
   case ".dso":
      return "compiled";
   }
   return "file";
}

// One row per file of the game folder: name, size in bytes and kind,
// separated by tabs; sorted by name to start with.
function fillFileList()
{
   FileList.clear();
   %id = 0;
   for (%file = findFirstFile("*"); %file !$= ""; %file = findNextFile("*"))
   {
      %size = fileSize(%file);
      FileList.addRow(%id++, %file TAB (%size < 0 ? "?" : %size) TAB fileKind(%file));
   }
   FileList.sort(0);
   echo("File browser: " @ FileList.rowCount() @ " files of the game folder.");
}

function showFileRow()
{
   %text = FileList.getRowTextById(FileList.getSelectedId());
   if (%text $= "")
      return;
   %shown = getField(%text, 0) @ ": " @ getField(%text, 1) @ " bytes, " @ getField(%text, 2);
   FileRowLabel.setText(%shown);
   echo("File row shown: " @ %shown);
}

// A picked row also gives the list the keys, so that Return, the arrows,
// Home and End reach it.
function FileList::onSelect(%this, %id, %text)
{
   %this.makeFirstResponder(true);
   FileRowLabel.setText("Selected " @ getField(%text, 0) @ " (Return or a double click shows it)");
}

exec("ui/fileBrowser.gui");
// The keys act only while their controls are active.
FileBrowserCloseKey.setActive(true);
FileBrowserQuitKey.setActive(true);
fillFileList();
