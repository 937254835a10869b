// The tree dialog's profile, icons and items; the controls are in
// treeView.gui. The "Controls" page lists the canvas's control tree (each
// item's text is the control's name, or its class when it has none, and its
// value the control's id), filled again every time the page wakes. The
// "10,000 items" page holds a generated tree ten deep, made once; the
// "Folders" page the directory tree of the mod paths.
new GuiControlProfile(GuiTreeViewProfile)
{
   fontSize = 14;
   modal = true;
   canKeyFocus = true;
   bitmap = "./tree";
   fontColor = "220 225 240 255";
   fontColorHL = "255 255 255 255";
   fontColorNA = "50 60 100 255";
   fontColorSEL = "255 240 120 255";
   fillColorHL = "60 90 170 255";
};

// Icons 1 to 3: a closed folder, an open one and a leaf.
$TreeIcons = "ui/treeIcon_leaf:ui/treeIcon_folder:ui/treeIcon_open:ui/treeIcon_leaf";

exec("ui/treeView.gui");
TreeDialogKey.setActive(true);
TreeDialogCloseKey.setActive(true);
TreeDialogQuitKey.setActive(true);

// One item per control below %control, under %item.
function addControlItems(%tree, %item, %control)
{
   for (%i = 0; %i < %control.getCount(); %i++)
   {
      %child = %control.getObject(%i);
      %text = %child.getName() !$= "" ? %child.getName() : %child.getClassName();
      %leaf = %child.getCount() == 0;
      %childItem = %tree.insertItem(%item, %text, %child.getId(), "", %leaf ? 3 : 1, %leaf ? 3 : 2);
      addControlItems(%tree, %childItem, %child);
   }
}

function fillControlTree()
{
   DemoTree.clear();
   %top = DemoTree.insertItem(0, "Canvas", Canvas.getId(), "", 1, 2);
   addControlItems(DemoTree, %top, Canvas);
   DemoTree.expandItem(%top);
   echo("Tree: " @ DemoTree.getItemCount() @ " controls under the canvas.");
}

function DemoTree::onDefineIcons(%this)
{
   %this.buildIconTable($TreeIcons);
   return true;
}

// The items go when the page sleeps and come back when it wakes.
function DemoTree::onWake(%this)
{
   if (%this.getItemCount() == 0)
      fillControlTree();
}

function fillBigTree()
{
   BigTree.clear();
   for (%top = 0; %top < 1000; %top++)
   {
      %item = BigTree.insertItem(0, "Item " @ %top, %top, "", 1, 2);
      for (%depth = 1; %depth < 10; %depth++)
         %item = BigTree.insertItem(%item, "Item " @ %top @ "." @ %depth, %top * 10 + %depth, "", %depth == 9 ? 3 : 1, %depth == 9 ? 3 : 2);
   }
   echo("Tree: " @ BigTree.getItemCount() @ " generated items, ten deep.");
}

function BigTree::onWake(%this)
{
   %this.buildIconTable($TreeIcons);
   if (%this.getItemCount() == 0)
      fillBigTree();
}

function showTreePage(%big)
{
   FolderScroll.setVisible(false);
   TreeScroll.setVisible(!%big);
   BigTreeScroll.setVisible(%big);
   (%big ? BigTree : DemoTree).makeFirstResponder(true);
}

function DemoTree::onSelect(%this, %id)
{
   %this.makeFirstResponder(true);
   TreeValueLabel.setText("Selected " @ %this.getItemText(%id) @ ": value " @ %this.getItemValue(%id));
}

function BigTree::onSelect(%this, %id)
{
   %this.makeFirstResponder(true);
   TreeValueLabel.setText("Selected " @ %this.getTextToRoot(%id, " / ") @ ": value " @ %this.getItemValue(%id));
}

// Return or a double click on the text.
function showTreeItem(%tree)
{
   %id = %tree.getSelectedItem();
   if (%id == 0)
      return;
   %shown = %tree.getItemText(%id) @ " = " @ %tree.getItemValue(%id);
   echo("Tree item shown: " @ %shown);
   TreeValueLabel.setText("Shown: " @ %shown);
}

// The "Folders" page: the game's folder "common" is its mod path (set at
// the tree's first wake, which then lists it); each wake lists the mod
// path's folders and a folder lists its own the first time its box opens.
function FolderTree::onWake(%this)
{
   if (getModPaths() $= "")
      setModPaths("common");
}

function showFolderPage()
{
   TreeScroll.setVisible(false);
   BigTreeScroll.setVisible(false);
   FolderScroll.setVisible(true);
   FolderTree.makeFirstResponder(true);
   TreeValueLabel.setText("Folders of the mod paths: " @ getModPaths());
}

function FolderTree::onSelectPath(%this, %path)
{
   %this.makeFirstResponder(true);
   TreeValueLabel.setText("Folder: " @ %path);
   echo("Folder selected: " @ %path);
}
