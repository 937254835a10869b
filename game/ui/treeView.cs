// The tree dialog's profile, icons and items; the controls are in
// treeView.gui. The "Controls" page lists the canvas's control tree (each
// item's text is the control's name, or its class when it has none, and its
// value the control's id), filled again every time the page wakes. The
// "10,000 items" page holds a generated tree ten deep, made once; the
// "Folders" page the directory tree of the mod paths; the "Inspector" page
// the objects of DemoGroup (built in main.cs) with the engine's default
// icons from common/ui.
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

// Shows one page's scroll control (and the inspector's list and button with
// its own), hiding the others.
function showTreeScroll(%scroll)
{
   %pages = "TreeScroll BigTreeScroll FolderScroll InspectorScroll";
   for (%i = 0; %i < getWordCount(%pages); %i++)
      getWord(%pages, %i).setVisible(getWord(%pages, %i) $= %scroll);
   InspectorMembersScroll.setVisible(%scroll $= "InspectorScroll");
   InspectorLock.setVisible(%scroll $= "InspectorScroll");
}

function showTreePage(%big)
{
   showTreeScroll(%big ? "BigTreeScroll" : "TreeScroll");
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
   showTreeScroll("FolderScroll");
   FolderTree.makeFirstResponder(true);
   TreeValueLabel.setText("Folders of the mod paths: " @ getModPaths());
}

function FolderTree::onSelectPath(%this, %path)
{
   %this.makeFirstResponder(true);
   TreeValueLabel.setText("Folder: " @ %path @ " (its files are in the list dialog, ctrl l)");
   echo("Folder selected: " @ %path);
   showFolderInFileList(%path);
}

// The "Inspector" page: DemoGroup opened editable, its top row open. Rows
// are dragged to reorder or regroup the objects, Alt with the arrow keys
// moves the selected one, Delete deletes it and "Lock" locks (or unlocks) it;
// the list beside the tree shows the group's members in their order, read
// again every 100 ms while the page shows, and echoes each new order.
function showInspectorPage()
{
   showTreeScroll("InspectorScroll");
   if (InspectorTree.getItemCount() == 0 && isObject(DemoGroup))
   {
      InspectorTree.open(DemoGroup, true);
      InspectorTree.expandItem(InspectorTree.getFirstRootItem());
   }
   // A tree with no single selected row keeps every key (Escape included).
   if (InspectorTree.getSelectedItemsCount() == 0)
      InspectorTree.selectItem(InspectorTree.getFirstRootItem());
   InspectorTree.makeFirstResponder(true);
   TreeValueLabel.setText("Drag rows, Alt+arrows move, Delete deletes, Lock locks.");
   watchInspectorMembers();
}

// The tree is kept while the dialog is away; when it comes back on this
// page, the tree takes the keys again and the list is watched again.
function InspectorTree::onWake(%this)
{
   if (InspectorScroll.isVisible())
      $InspectorWatch = schedule(0, 0, showInspectorPage);
}

function InspectorTree::onSelect(%this, %id)
{
   %this.makeFirstResponder(true);
   if (isObject(%id))
      TreeValueLabel.setText("Selected object " @ %id @ ": " @ inspectorName(%id) @
                             (%id.locked ? " (locked)" : ""));
}

// Delete (or deleteSelection): the objects of the selected rows go with
// their rows; each is echoed with whether it still exists.
function InspectorTree::onDeleteSelection(%this)
{
   $InspectorDoomed = 0;
   %items = %this.getSelectedItemList();
   for (%i = 0; %i < getWordCount(%items); %i++)
   {
      %object = %this.getItemValue(getWord(%items, %i));
      if (isObject(%object))
      {
         $InspectorDoomed[$InspectorDoomed, 0] = %object;
         $InspectorDoomed[$InspectorDoomed, 1] = inspectorName(%object);
         $InspectorDoomed++;
      }
   }
}

function InspectorTree::onObjectDeleteCompleted(%this)
{
   // The selection went with the rows: the top row takes it, so that the
   // keys reach the dialog again.
   if (%this.getSelectedItemsCount() == 0)
      %this.selectItem(%this.getFirstRootItem());
   for (%i = 0; %i < $InspectorDoomed; %i++)
   {
      %name = $InspectorDoomed[%i, 1];
      echo("Inspector deleted " @ %name @ ": isObject " @ isObject($InspectorDoomed[%i, 0]));
      TreeValueLabel.setText("Deleted " @ %name);
   }
   $InspectorDoomed = 0;
}

function lockInspectorSelection()
{
   %object = InspectorTree.getSelectedObject();
   if (!isObject(%object))
   {
      TreeValueLabel.setText("Select an object to lock it.");
      return;
   }
   %lock = !%object.locked;
   InspectorTree.lockSelection(%lock);
   echo("Inspector " @ (%lock ? "locked " : "unlocked ") @ inspectorName(%object));
   TreeValueLabel.setText((%lock ? "Locked " : "Unlocked ") @ inspectorName(%object));
   InspectorTree.makeFirstResponder(true);
}

// An object as the list shows it: its name, else its internal name in
// brackets, else its class.
function inspectorName(%object)
{
   if (%object.getName() !$= "")
      return %object.getName();
   if (%object.getInternalName() !$= "")
      return "[" @ %object.getInternalName() @ "]";
   return %object.getClassName();
}

// The members below %set in set order, each set's own in parentheses after
// it: "Lights(Lamp1 Lamp2 Lamp3) [door] SimSet".
function inspectorOrder(%set)
{
   %order = "";
   for (%i = 0; %i < %set.getCount(); %i++)
   {
      %member = %set.getObject(%i);
      %order = %order @ (%i > 0 ? " " : "") @ inspectorName(%member);
      if (%member.isMemberOfClass("SimSet") && %member.getCount() > 0)
         %order = %order @ "(" @ inspectorOrder(%member) @ ")";
   }
   return %order;
}

// One list row per member below %set, indented by depth, in set order.
function addInspectorRows(%set, %indent)
{
   for (%i = 0; %i < %set.getCount(); %i++)
   {
      %member = %set.getObject(%i);
      InspectorMembers.addRow(%member.getId(), %indent @ inspectorName(%member));
      if (%member.isMemberOfClass("SimSet"))
         addInspectorRows(%member, %indent @ "    ");
   }
}

function watchInspectorMembers()
{
   cancel($InspectorWatch);
   if (!InspectorScroll.isVisible() || !InspectorScroll.isAwake())
      return;
   %order = isObject(DemoGroup) ? inspectorOrder(DemoGroup) : "DemoGroup is gone";
   if (%order !$= $InspectorOrder || !$InspectorListed)
   {
      $InspectorOrder = %order;
      $InspectorListed = true;
      InspectorMembers.clear();
      if (isObject(DemoGroup))
         addInspectorRows(DemoGroup, "");
      echo("Inspector order: " @ %order);
   }
   $InspectorWatch = schedule(100, 0, watchInspectorMembers);
}
