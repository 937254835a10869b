// The world editor's two side panels (F11 while playing). "Mission area":
// the overhead map of the terrain in grey, the larger objects' footprints in
// green, water in blue, the mission area in red with its eight handles and
// the view's wedge; dragging a handle resizes the area and dragging inside
// it moves it, snapped to the terrain's squares. With "Edit area" off a
// click on the map moves the view there, 10 units above the ground where the
// ground is higher. "Center world" moves the terrain and every mission
// object so that the area's middle becomes the world's origin. "Create":
// the game's shapes by folder, variants of one shape (pillar, pillar_parts)
// under the shortest name; a click on a shape makes it in the mission at the
// view's drop point.

new GuiCursor(EditorUpDownCursor) { bitmapName = "common/editor/upDownCursor"; hotSpot = "8 8"; renderOffset = "0 0"; };
new GuiCursor(EditorLeftRightCursor) { bitmapName = "common/editor/leftRightCursor"; hotSpot = "8 8"; renderOffset = "0 0"; };
new GuiCursor(EditorDiagRightCursor) { bitmapName = "common/editor/diagRightCursor"; hotSpot = "8 8"; renderOffset = "0 0"; };
new GuiCursor(EditorDiagLeftCursor) { bitmapName = "common/editor/diagLeftCursor"; hotSpot = "8 8"; renderOffset = "0 0"; };

new GuiControlProfile(CreatorTreeProfile)
{
   fontType = "DejaVu Sans";
   fontSize = 12;
   fontColor = "230 230 240 255";
   fontColorHL = "255 220 80 255";
   fillColor = "60 80 140 255";
   modal = true;
};

new GuiControlProfile(AreaMapProfile)
{
   modal = true;
   border = 1;
   borderColor = "150 160 200 255";
};

WorldEditorGui.add(new GuiWindowCtrl(AreaEditorPanel)
{
   Profile = "GuiWindowProfile";
   HorizSizing = "left";
   Position = "584 8";
   Extent = "208 276";
   text = "Mission area";
   canMove = false;
   canClose = false;
   canMinimize = false;
   canMaximize = false;
   resizeWidth = false;
   resizeHeight = false;
   new GuiTextCtrl(AreaEditorNote)
   {
      Profile = "GuiTextProfile";
      Position = "12 100";
      Extent = "184 20";
      text = "Host a game to edit the area.";
   };
   new GuiCheckBoxCtrl(AreaEditorEditing)
   {
      Profile = "GuiCheckBoxProfile";
      Position = "8 240";
      Extent = "92 24";
      text = "Edit area";
      Command = "areaEditorSetEditing($ThisControl.getValue());";
   };
   new GuiButtonCtrl(AreaEditorCenter)
   {
      Profile = "GuiButtonProfile";
      Position = "104 238";
      Extent = "96 28";
      text = "Center world";
      Command = "areaEditorCenterWorld();";
   };
});

WorldEditorGui.add(new GuiWindowCtrl(CreatorPanel)
{
   Profile = "GuiWindowProfile";
   HorizSizing = "left";
   VertSizing = "height";
   Position = "584 292";
   Extent = "208 300";
   text = "Create";
   canMove = false;
   canClose = false;
   canMinimize = false;
   canMaximize = false;
   resizeWidth = false;
   resizeHeight = false;
   new GuiScrollCtrl(CreatorScroll)
   {
      Profile = "GuiScrollProfile";
      VertSizing = "height";
      Position = "8 28";
      Extent = "192 264";
      hScrollBar = "dynamic";
      vScrollBar = "dynamic";
      new CreatorTree(AreaCreatorTree)
      {
         Profile = "CreatorTreeProfile";
         Position = "1 1";
         Command = "creatorTreeClicked();";
      };
   };
});
AreaEditorEditing.setValue(true);

// The map wakes only beside the server's mission area (it is deleted
// otherwise): it is made when the editor opens on a hosting game.
function AreaEditorPanel::onWake(%this)
{
   if (!isObject(AreaMap) && isObject(MissionArea) && $Net::hosting)
      AreaEditorPanel.add(new MissionAreaEditor(AreaMap)
      {
         Profile = "AreaMapProfile";
         Position = "9 30";
         Extent = "190 190";
         enableEditing = AreaEditorEditing.getValue();
      });
   AreaEditorNote.setVisible(!isObject(AreaMap));
   if (isObject(AreaMap))
      echo("Mission area editor: area " @ AreaMap.getArea() @ ", " @
           (AreaMap.enableEditing ? "drag a handle or the inside" : "click to move the view"));
   fillCreatorTree();
}

function AreaMap::onUpdate(%this, %area)
{
   echo("Mission area: " @ %area);
}

function AreaMap::onWorldOffset(%this, %offset)
{
   // The area follows at once (its "onUpdate").
   echo("Mission area editor: the world moved by " @ %offset);
}

function areaEditorSetEditing(%on)
{
   if (isObject(AreaMap))
      AreaMap.enableEditing = %on;
   echo("Mission area editor: " @ (%on ? "dragging edits the area" : "a click moves the view"));
}

function areaEditorCenterWorld()
{
   if (!isObject(AreaMap))
      return;
   // The ground belongs to the mission that moves.
   if (isObject(Terrain) && isObject(MissionGroup) && !MissionGroup.isMember(Terrain))
      MissionGroup.add(Terrain);
   AreaMap.centerWorld();
}

// The creator: one group per folder of shapes, a shape whose name extends a
// shorter one's (the world letter, then the rest of that name) under it.
function fillCreatorTree()
{
   %tree = AreaCreatorTree;
   %tree.clear();
   %count = 0;
   for (%file = findFirstFile("*.dts"); %file !$= ""; %file = findNextFile("*.dts"))
   {
      %files[%count] = %file;
      %count++;
   }
   for (%i = 0; %i < %count; %i++)
   {
      %file = %files[%i];
      %name = fileBase(%file);
      %folder = %tree.addGroup(0, filePath(%file));
      // The shortest other shape of the folder whose name this one extends.
      %family = "";
      for (%j = 0; %j < %count; %j++)
      {
         %other = fileBase(%files[%j]);
         if (%j == %i || filePath(%files[%j]) !$= filePath(%file) || strlen(%other) < 2)
            continue;
         if (%tree.fileNameMatch(%other, getSubStr(%other, 1, 255), %name) &&
             (%family $= "" || strlen(%other) < strlen(%family)))
            %family = %other;
      }
      %parent = %folder;
      if (%family !$= "")
         %parent = %tree.addGroup(%folder, %family);
      else
      {
         // A shape others extend heads their group.
         for (%j = 0; %j < %count; %j++)
            if (%j != %i && filePath(%files[%j]) $= filePath(%file) &&
                %tree.fileNameMatch(%name, getSubStr(%name, 1, 255), fileBase(%files[%j])))
               %parent = %tree.addGroup(%folder, %name);
      }
      %tree.addItem(%parent, %name, "creatorMakeShape(\"" @ %file @ "\");");
   }
   echo("Creator: " @ %count @ " shapes");
}

function creatorTreeClicked()
{
   %id = AreaCreatorTree.getSelected();
   if (%id < 0 || AreaCreatorTree.isGroup(%id))
      return;
   eval(AreaCreatorTree.getValue(%id));
}

function creatorMakeShape(%file)
{
   if (!isObject(MissionGroup) || !isFile(%file))
      return;
   %shape = new TSStatic() { shapeName = %file; };
   MissionGroup.add(%shape);
   WorldEditorView.clearSelection();
   WorldEditorView.selectObject(%shape);
   WorldEditorView.dropSelection();
   echo("Creator: made " @ %file @ " as " @ %shape.getId() @ " at " @ %shape.getPosition());
}
