// The world editor (F11 while playing opens and closes it): the mission seen
// from an editor camera south of two crates. A click selects an object (a
// red box, its handle turns orange, its label reads "id: name"), the axis
// gizmo's arms drag it along x, y or z, a drag on the object itself slides
// it across the ground; Alt held while dragging turns it, Alt and Ctrl
// scale it; a drag in empty space draws a yellow band that selects what
// lies inside. ctrl z and ctrl y undo and redo, ctrl c and ctrl v copy and
// paste (the copy lands in the middle of the view), Delete deletes the
// selection and ctrl s saves the mission to saved/mission.mis, whose
// placements a later run puts back.

$WorldEditor::missionFile = "saved/mission.mis";

new GuiCursor(EditorHandCursor) { bitmapName = "common/editor/handCursor"; hotSpot = "7 2"; renderOffset = "0 0"; };
new GuiCursor(EditorRotateCursor) { bitmapName = "common/editor/rotateCursor"; hotSpot = "8 8"; renderOffset = "0 0"; };
new GuiCursor(EditorMoveCursor) { bitmapName = "common/editor/moveCursor"; hotSpot = "8 8"; renderOffset = "0 0"; };
new GuiCursor(EditorArrowCursor) { bitmapName = "common/editor/arrowCursor"; hotSpot = "1 1"; renderOffset = "0 0"; };

new GuiControlProfile(WorldEditorProfile)
{
   opaque = false;
   canKeyFocus = true;
   modal = true;
   fontType = "DejaVu Sans";
   fontSize = 14;
   fontColor = "255 255 255 255";
   fontColorHL = "255 255 0 255";
   fillColor = "40 40 60 255";
};

new GuiControl(WorldEditorGui)
{
   Profile = "GuiScreenProfile";
   HorizSizing = "width";
   VertSizing = "height";
   Position = "0 0";
   Extent = "800 600";
   new EditManager(WorldEditorManager) { Profile = "GuiScreenProfile"; Extent = "0 0"; };
   new WorldEditor(WorldEditorView)
   {
      Profile = "WorldEditorProfile";
      HorizSizing = "width";
      VertSizing = "height";
      Position = "0 0";
      Extent = "800 600";
      renderMissionArea = false;
      renderPlane = false;
      dropType = "screenCenter";
   };
};

// The ground, the sky and the weather are not edited here: a press on them
// starts a rubber band.
WorldEditorView.ignoreObjClass(TerrainBlock, Sky, Sun, Lightning, WeatherLightning, Precipitation, WaterBlock);

// The editor's keys answer while it shows (its map is pushed over the play
// screen's); Help lists them with the play screen's.
new ActionMap(WorldEditorMap);
function worldEditorKey(%key, %command, %description)
{
   screenKeyNote("Play", %key, "in the world editor: " @ %description);
   WorldEditorMap.bindCmd(keyboard, %key, %command, "");
}
worldEditorKey("ctrl z", "worldEditorUndo();", "undo the last move, turn or scale");
worldEditorKey("ctrl y", "worldEditorRedo();", "redo it");
worldEditorKey("ctrl c", "worldEditorCopy();", "copy the selection");
worldEditorKey("ctrl v", "worldEditorPaste();", "paste it where the view's middle looks");
worldEditorKey("delete", "worldEditorDelete();", "delete the selection");
worldEditorKey("ctrl s", "worldEditorSave();", "save the mission to saved/mission.mis");
screenKeyNote("Play", "alt drag", "in the world editor: turn the selection (alt ctrl drag: scale it)");

// The crates the editor demonstrates on, on the ground south-east of the
// start, and the camera that looks at them from the south.
function worldEditorGround(%x, %y)
{
   %height = isFunction("getTerrainHeight") ? getTerrainHeight(%x SPC %y) : 0;
   return %height $= "" ? 0 : %height;
}

function startWorldEditorCrates()
{
   if (!isObject(MissionGroup) || !isFile("shapes/block.dts") || isObject(EditorCrateA))
      return;
   %z = worldEditorGround(20, -4);
   MissionGroup.add(new TSStatic(EditorCrateA) { shapeName = "shapes/block.dts"; position = "18 -4" SPC %z; });
   MissionGroup.add(new TSStatic(EditorCrateB) { shapeName = "shapes/block.dts"; position = "22 -4" SPC %z; });
   echo("World editor crates: " @ EditorCrateA.getPosition() @ ", " @ EditorCrateB.getPosition());
}

/// The placements of saved/mission.mis put back on the objects of the same
/// names: each "new Class(Name) {" line's position, rotation and scale
/// fields, applied at its "};".
function worldEditorLoadPlacements()
{
   if (!isFile($WorldEditor::missionFile))
      return;
   %file = new FileObject();
   if (!%file.openForRead($WorldEditor::missionFile))
   {
      %file.delete();
      return;
   }
   %name = "";
   %count = 0;
   while (!%file.isEOF())
   {
      %line = trim(%file.readLine());
      if (strpos(%line, "new ") == 0)
      {
         %open = strpos(%line, "(");
         %close = strpos(%line, ")");
         %name = %open >= 0 && %close > %open ? getSubStr(%line, %open + 1, %close - %open - 1) : "";
         %position = %rotation = %scale = "";
         continue;
      }
      if (%name $= "")
         continue;
      if (%line $= "};")
      {
         if (%position !$= "" && isObject(%name) && %name.getClassName() !$= "SimGroup")
         {
            %name.setTransform(%position SPC (%rotation $= "" ? "1 0 0 0" : %rotation));
            if (%scale !$= "")
               %name.setScale(%scale);
            %count++;
         }
         %name = "";
         continue;
      }
      for (%f = 0; %f < 3; %f++)
      {
         %field = getWord("position rotation scale", %f);
         %start = %field @ " = \"";
         if (strpos(strlwr(%line), %start) == 0)
         {
            %value = getSubStr(%line, strlen(%start), strlen(%line) - strlen(%start) - 2);
            if (%f == 0)
               %position = %value;
            else if (%f == 1)
               %rotation = %value;
            else
               %scale = %value;
         }
      }
   }
   %file.close();
   %file.delete();
   echo("World editor: " @ %count @ " placements read back from " @ $WorldEditor::missionFile);
   if (isObject(EditorCrateA))
      echo("World editor crate A at " @ EditorCrateA.getPosition() @ ", scale " @ EditorCrateA.getScale());
}

if ($Net::hosting)
{
   startWorldEditorCrates();
   worldEditorLoadPlacements();
}

// Server side: the editor camera for the local client, and back to its mover.
function serverCmdWorldEditorCamera(%client, %on)
{
   if (!%on)
   {
      if (isObject(%client.mover))
         %client.setControlObject(%client.mover);
      return;
   }
   if (!isObject(%client.editorCamera))
      %client.editorCamera = new Camera() { dataBlock = ObserverCamera; };
   // A unit above the crates' middles: the gizmo's y arm must not point
   // straight at the eye.
   %z = worldEditorGround(18, -4) + 1.5;
   %client.editorCamera.setTransform("20 -14" SPC %z SPC "0 0 1 0");
   %client.setControlObject(%client.editorCamera);
   echo("World editor camera at " @ %client.editorCamera.getPosition());
}

function toggleWorldEditor(%val)
{
   if (!%val)
      return;
   if (WorldEditorGui.isAwake())
   {
      WorldEditorMap.pop();
      Canvas.popDialog(WorldEditorGui);
      commandToServer('WorldEditorCamera', false);
      if ($Screen::current $= "Play")
      {
         Canvas.cursorOff();
         lockMouse(true);
      }
      echo("World editor closed.");
      return;
   }
   if (isObject(ObserverCamera))
      commandToServer('WorldEditorCamera', true);
   Canvas.pushDialog(WorldEditorGui, 80);
   WorldEditorMap.push();
   Canvas.cursorOn();
   lockMouse(false);
   WorldEditorView.setFirstResponder();
   echo("World editor: click to select, drag the gizmo, Alt turns, Alt+Ctrl scales; F11 leaves.");
}
screenKeyHold("Play", "F11", toggleWorldEditor, "the world editor: select, move, turn and scale the mission's objects");

function WorldEditorView::onSelect(%this, %id)
{
   echo("World editor: selected " @ %id @ " (" @ %id.getName() @ ")");
}

function WorldEditorView::onClearSelection(%this)
{
   echo("World editor: selection cleared");
}

function WorldEditorView::onEndDrag(%this, %id)
{
   %ghost = "";
   if (isObject(LocalClientConnection) && isObject(ServerConnection))
   {
      %index = LocalClientConnection.getGhostID(%id);
      if (%index >= 0)
         %ghost = ServerConnection.resolveGhostID(%index);
   }
   echo("World editor: moved " @ %id.getName() @ " to " @ %id.getPosition() @ " scale " @ %id.getScale() @
        ", its ghost at " @ (isObject(%ghost) ? %ghost.getPosition() : "(none)"));
}

function worldEditorReport(%what)
{
   echo("World editor: " @ %what @ "; " @ WorldEditorView.getSelectionSize() @ " selected" @
        (isObject(EditorCrateA) ? ", crate A at " @ EditorCrateA.getPosition() : ""));
}

function worldEditorCopy()
{
   WorldEditorView.copySelection();
   echo("World editor: copied " @ WorldEditorView.getSelectionSize() @ " objects");
}

function worldEditorPaste()
{
   if (!WorldEditorView.canPasteSelection())
      return;
   WorldEditorView.pasteSelection();
   // The copies join the mission, so that saving keeps them, without the
   // names of their originals.
   for (%i = 0; %i < WorldEditorView.getSelectionSize(); %i++)
   {
      %copy = WorldEditorView.getSelectedObject(%i);
      %copy.setName("");
      MissionGroup.add(%copy);
   }
   worldEditorReport("pasted");
}

function worldEditorDelete()
{
   %count = WorldEditorView.getSelectionSize();
   WorldEditorView.deleteSelection();
   echo("World editor: deleted " @ %count @ " objects");
}

function worldEditorSave()
{
   if (MissionGroup.save($WorldEditor::missionFile))
      echo("World editor: mission saved to " @ $WorldEditor::missionFile);
   else
      echo("World editor: the mission could not be saved; " @ $WorldEditor::missionFile @ " is unchanged");
}

function worldEditorUndo()
{
   WorldEditorView.undo();
   worldEditorReport("undone");
}

function worldEditorRedo()
{
   WorldEditorView.redo();
   worldEditorReport("redone");
}
