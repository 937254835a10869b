// The terrain editor: the "Terrain" button at the world editor's top left
// opens it, with the editor camera lifted to look down on the plain north
// of the start. A frame of red squares (blue where
// it reaches past the terrain's edge) follows the mouse over the ground,
// inside green walls round the terrain's border; the first pop-up chooses
// the action by name (raiseHeight, lowerHeight, paintMaterial ...), the
// second the brush's shape, and the two fields its width and height in
// squares (Return takes them). Holding the left button runs the action
// under the brush every 30 ms: raiseHeight lifts the ground while it is
// held. ctrl z and ctrl y undo and redo, alt e reports the ground under
// the brush, ctrl s saves the terrain to saved/hills.ter (which the next
// run loads) and the mission to saved/mission.mis; "World" goes back to
// the world editor, F11 leaves both.

$TerrainEditor::terrainFile = "saved/hills.ter";

new GuiControl(TerrainEditorGui)
{
   Profile = "GuiScreenProfile";
   HorizSizing = "width";
   VertSizing = "height";
   Position = "0 0";
   Extent = "800 600";
   new TerrainEditor(TerrainEditorView)
   {
      Profile = "WorldEditorProfile";
      HorizSizing = "width";
      VertSizing = "height";
      Position = "0 0";
      Extent = "800 600";
      renderMissionArea = false;
      borderHeight = 40;
      adjustHeightVal = 15;
      paintMaterial = "rock";
   };
   new GuiButtonCtrl(TerrainEditorWorldButton)
   {
      Profile = "GuiButtonProfile";
      Position = "10 10";
      Extent = "80 24";
      text = "World";
      Command = "terrainEditorClose(true);";
   };
   new GuiPopUpMenuCtrl(TerrainEditorActionMenu)
   {
      Profile = "GuiPopUpProfile";
      Position = "100 12";
      Extent = "150 20";
   };
   new GuiPopUpMenuCtrl(TerrainEditorBrushMenu)
   {
      Profile = "GuiPopUpProfile";
      Position = "260 12";
      Extent = "90 20";
   };
   new GuiTextEditCtrl(TerrainEditorBrushWidth)
   {
      Profile = "GuiTextEditProfile";
      Position = "360 10";
      Extent = "40 24";
      maxLength = 2;
   };
   new GuiTextEditCtrl(TerrainEditorBrushHeight)
   {
      Profile = "GuiTextEditProfile";
      Position = "405 10";
      Extent = "40 24";
      maxLength = 2;
   };
};

WorldEditorGui.add(new GuiButtonCtrl(WorldEditorTerrainButton)
{
   Profile = "GuiButtonProfile";
   Position = "10 10";
   Extent = "80 24";
   text = "Terrain";
   Command = "terrainEditorOpen();";
});

for (%i = 0; %i < TerrainEditorView.getNumActions(); %i++)
   TerrainEditorActionMenu.add(TerrainEditorView.getActionName(%i), %i);
TerrainEditorBrushMenu.add("box", 0);
TerrainEditorBrushMenu.add("ellipse", 1);
TerrainEditorBrushMenu.add("selection", 2);

function TerrainEditorActionMenu::onSelect(%this, %id, %text)
{
   TerrainEditorView.setAction(%text);
   echo("Terrain editor: action " @ TerrainEditorView.getCurrentAction());
}

function TerrainEditorBrushMenu::onSelect(%this, %id, %text)
{
   TerrainEditorView.setBrushType(%text);
   terrainEditorSetBrushSize();
   echo("Terrain editor: brush " @ %text);
}

function terrainEditorSetBrushSize()
{
   %w = TerrainEditorBrushWidth.getText();
   %h = TerrainEditorBrushHeight.getText();
   TerrainEditorView.setBrushSize(%w, %h);
   echo("Terrain editor: brush size " @ %w @ " x " @ %h);
}

function TerrainEditorBrushWidth::onReturn(%this)
{
   terrainEditorSetBrushSize();
}

function TerrainEditorBrushHeight::onReturn(%this)
{
   terrainEditorSetBrushSize();
}

TerrainEditorBrushWidth.setText("5");
TerrainEditorBrushHeight.setText("5");
TerrainEditorActionMenu.setSelected(4);   // raiseHeight
TerrainEditorBrushMenu.setSelected(0);

// The editor's keys answer while it shows; Help lists them with the play
// screen's.
new ActionMap(TerrainEditorMap);
function terrainEditorKey(%key, %command, %description)
{
   screenKeyNote("Play", %key, "in the terrain editor: " @ %description);
   TerrainEditorMap.bindCmd(keyboard, %key, %command, "");
}
// ctrl z, y and s do in the terrain editor what they do in the world
// editor (whose Help lines name them): one line of Help for the three.
TerrainEditorMap.bindCmd(keyboard, "ctrl z", "terrainEditorUndo();", "");
TerrainEditorMap.bindCmd(keyboard, "ctrl y", "terrainEditorRedo();", "");
TerrainEditorMap.bindCmd(keyboard, "ctrl s", "terrainEditorSave();", "");
screenKeyNote("Play", "ctrl z, y, s", "in the terrain editor: undo and redo a stroke, save the terrain and the mission");
terrainEditorKey("alt e", "terrainEditorReport(\"brush\");", "report the ground under the brush");
TerrainEditorMap.bindCmd(keyboard, "F11", "terrainEditorClose(false);", "");

function terrainEditorOpen()
{
   if (!isObject(Terrain))
   {
      echo("Terrain editor: there is no terrain to edit.");
      return;
   }
   TerrainEditorView.attachTerrain(Terrain);
   commandToServer('TerrainEditorCamera');
   WorldEditorMap.pop();
   Canvas.pushDialog(TerrainEditorGui, 81);
   TerrainEditorMap.push();
   TerrainEditorView.setFirstResponder();
   echo("Terrain editor: open; hold the left button to " @ TerrainEditorView.getCurrentAction() @ ".");
}

// Back to the world editor, or (F11) out of both.
function terrainEditorClose(%toWorldEditor)
{
   TerrainEditorMap.pop();
   Canvas.popDialog(TerrainEditorGui);
   echo("Terrain editor closed.");
   if (%toWorldEditor)
   {
      commandToServer('WorldEditorCamera', true);
      WorldEditorMap.push();
      WorldEditorView.setFirstResponder();
   }
   else
      toggleWorldEditor(1);
}

// Server side: the local client's editor camera 60 units up, 60 south of
// (20, 0), looking north and down at 45 degrees.
function serverCmdTerrainEditorCamera(%client)
{
   if (!isObject(%client.editorCamera))
      return;
   %client.editorCamera.setTransform("20 -60 60 1 0 0 0.7854");
   %client.setControlObject(%client.editorCamera);
   echo("Terrain editor camera at " @ %client.editorCamera.getPosition());
}

function terrainEditorReport(%what)
{
   %pos = TerrainEditorView.getBrushPos();
   %x = (getWord(%pos, 0) - 128) * Terrain.getSquareSize();
   %y = (getWord(%pos, 1) - 128) * Terrain.getSquareSize();
   echo("Terrain editor: " @ %what @ " at square " @ %pos @ ", ground height " @ getTerrainHeight(%x SPC %y));
}

function terrainEditorUndo()
{
   TerrainEditorView.undo();
   terrainEditorReport("undone");
}

function terrainEditorRedo()
{
   TerrainEditorView.redo();
   terrainEditorReport("redone");
}

function terrainEditorSave()
{
   if (Terrain.save($TerrainEditor::terrainFile))
      echo("Terrain editor: terrain saved to " @ $TerrainEditor::terrainFile);
   else
      echo("Terrain editor: the terrain could not be saved; " @ $TerrainEditor::terrainFile @ " is unchanged");
   worldEditorSave();
}
