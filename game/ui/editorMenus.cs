// The editors' menu bar, on the world screen and across the top of the
// terrain window: File (Save Mission ctrl s, Quit), Edit (Undo ctrl z, Redo
// ctrl y, Copy, Paste, Delete), Window (World, Terrain, GUI Editor: one of
// them checked) and Terrain (the terrain editor's actions as a submenu, the
// chosen one checked). The world and terrain editors are not built yet:
// their items say so on the console; Window switches between the world
// screen and the terrain window that stand in for them, and lays the GUI
// editor over the screen.

new GuiControlProfile(GuiMenuBarProfile)
{
   fontType = "DejaVu Sans";
   fontSize = 14;
   opaque = true;
   fillColor = "36 44 70 255";
   fillColorHL = "70 100 170 255";
   borderColor = "60 72 110 255";
   borderColorHL = "150 175 230 255";
   fontColor = "225 230 240 255";
   fontColorHL = "255 255 255 255";
   fontColorNA = "120 128 150 255";
   border = 1;
   canKeyFocus = true;
   modal = true;
   bitmap = "./menuCheck";
};

$EditorMenu::actions = "Raise Height" TAB "Lower Height" TAB "Smooth" TAB "Flatten" TAB "Set Height" TAB
                       "Paint Material" TAB "Clear Empty";

// Fills a bar with the editors' menus.
function buildEditorMenuBar(%bar)
{
   %bar.addMenu("File", 1);
   %bar.addMenuItem("File", "Save Mission", 101, "ctrl s");
   %bar.addMenuItem("File", "-", 102);
   %bar.addMenuItem("File", "Quit", 103);
   %bar.addMenu("Edit", 2);
   %bar.addMenuItem("Edit", "Undo", 201, "ctrl z");
   %bar.addMenuItem("Edit", "Redo", 202, "ctrl y");
   %bar.addMenuItem("Edit", "-", 203);
   %bar.addMenuItem("Edit", "Copy", 204);
   %bar.addMenuItem("Edit", "Paste", 205);
   %bar.addMenuItem("Edit", "Delete", 206);
   %bar.addMenu("Window", 3);
   %bar.addMenuItem("Window", "World", 301, "", 1);
   %bar.addMenuItem("Window", "Terrain", 302, "", 1);
   %bar.addMenuItem("Window", "GUI Editor", 303, "", 1);
   %bar.addMenu("Terrain", 4);
   %bar.addMenuItem("Terrain", "Actions", 401);
   %bar.setMenuItemSubmenuState("Terrain", "Actions", true);
   for (%i = 0; %i < getFieldCount($EditorMenu::actions); %i++)
      %bar.addSubmenuItem("Terrain", "Actions", getField($EditorMenu::actions, %i), 410 + %i, "", 1);
   %bar.setSubmenuItemChecked("Terrain", "Actions", "Raise Height", true);
   %bar.addMenuItem("Terrain", "-", 402);
   %bar.addMenuItem("Terrain", "Relight", 403);
}

// On the world view, like its caption: the view holds what it draws over.
WorldView.add(new GuiMenuBar(WorldMenuBar)
{
   class = "EditorMenuBar";
   Profile = "GuiMenuBarProfile";
   HorizSizing = "width";
   Position = "0 0";
   Extent = "800 22";
   Padding = 4;
});
buildEditorMenuBar(WorldMenuBar);
WorldMenuBar.setMenuItemChecked("Window", "World", true);

TerrainDialog.add(new GuiMenuBar(TerrainMenuBar)
{
   class = "EditorMenuBar";
   Profile = "GuiMenuBarProfile";
   HorizSizing = "width";
   Position = "0 0";
   Extent = "800 22";
   Padding = 4;
});
buildEditorMenuBar(TerrainMenuBar);
TerrainMenuBar.setMenuItemChecked("Window", "Terrain", true);

screenKeyNote("World", "ctrl s", "the menu bar's File > Save Mission (waits for the world editor)");
screenKeyNote("World", "ctrl z", "the menu bar's Edit > Undo (waits for the world editor)");
screenKeyNote("World", "ctrl y", "the menu bar's Edit > Redo (waits for the world editor)");

function EditorMenuBar::onMenuItemSelect(%this, %menuId, %menu, %itemId, %item)
{
   echo("Menu: " @ %menu @ " > " @ %item @ " (menu " @ %menuId @ ", item " @ %itemId @ ")");
   switch$ (%menu TAB %item)
   {
   case "File" TAB "Save Mission":
      echo("Save Mission waits for the world editor: the mission is not saved.");
   case "File" TAB "Quit":
      quit();
   case "Window" TAB "World":
      if (TerrainDialog.isAwake())
         hideTerrainWindow();
      showWorld();
   case "Window" TAB "Terrain":
      if (!TerrainDialog.isAwake())
         showTerrainWindow();
   case "Window" TAB "GUI Editor":
      // The GUI editor over the screen that shows (shift F11 too).
      if (isFunction("toggleGuiEditor"))
         toggleGuiEditor();
   case "Terrain" TAB "Relight":
      if (TerrainDialog.isAwake())
         hideTerrainWindow();
      showTerrainWindow();
   default:
      if (%menu $= "Edit")
         echo("Edit > " @ %item @ " waits for the world editor's selection and undo.");
      else if (%menu $= "Terrain")
      {
         %this.setSubmenuItemChecked("Terrain", "Actions", %item, true);
         echo("Terrain action " @ %item @ " chosen; it waits for the terrain editor.");
      }
   }
}

function EditorMenuBar::onSubmenuSelect(%this, %itemId, %item)
{
   echo("Submenu: " @ %item);
}
