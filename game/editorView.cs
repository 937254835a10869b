// The editing mode's view (ctrl F11 opens and closes it): an edit manager wakes,
// so the mission's markers and editor icons show as with F6, and the
// mission fills the window through the editor's 3D view: the mission
// area's red walls, and the decorations that three mission objects draw
// from their "onEditorRender" (a sphere over the start, a circle on the
// ground round it and a line up from it). Holding the right button locks
// and hides the pointer (mouse look); releasing it frees the pointer. A
// graph in the top left plots the frames per second, and the "Edit curve"
// window holds a curve whose points the mouse drags up and down.

new GuiControlProfile(EditorViewProfile)
{
   opaque = false;
   canKeyFocus = true;
};

new GuiControlProfile(EditCurveProfile : GuiDefaultProfile)
{
   modal = true;
};

new GuiControlProfile(EditorGraphProfile)
{
   border = 1;
   borderColor = "0 0 0 255";
};

new GuiControl(EditorViewGui)
{
   Profile = "GuiScreenProfile";
   HorizSizing = "width";
   VertSizing = "height";
   Position = "0 0";
   Extent = "800 600";
   new EditManager(EditorViewManager) { Profile = "GuiScreenProfile"; Extent = "0 0"; };
   new EditTSCtrl(EditorView)
   {
      Profile = "EditorViewProfile";
      HorizSizing = "width";
      VertSizing = "height";
      Position = "0 0";
      Extent = "800 600";
   };
   new GuiGraphCtrl(EditorFrameGraph)
   {
      Profile = "EditorGraphProfile";
      Position = "8 8";
      Extent = "200 80";
   };
   new GuiWindowCtrl(EditCurveWindow)
   {
      Profile = "GuiWindowProfile";
      HorizSizing = "left";
      Position = "560 8";
      Extent = "232 180";
      text = "Edit curve";
      minSize = "120 80";
      new GuiFilterCtrl(EditCurve)
      {
         Profile = "EditCurveProfile";
         Position = "8 28";
         Extent = "216 144";
         Command = "editCurveChanged($ThisControl);";
      };
   };
};

// The mission's decorations, drawn while the editor view shows.
function EditorDemoSphere::onEditorRender(%this, %editor, %selected, %expanded)
{
   %editor.renderSphere(%this.position, 2);
}

function EditorDemoCircle::onEditorRender(%this, %editor, %selected, %expanded)
{
   %editor.renderCircle(%this.position, "0 0 1", 4);
}

function EditorDemoLine::onEditorRender(%this, %editor, %selected, %expanded)
{
   %editor.renderLine(%this.position, VectorAdd(%this.position, "0 0 8"), 3);
}

function addEditorDecorations()
{
   if (!isObject(MissionGroup) || isObject(EditorDecorations))
      return;
   MissionGroup.add(new SimGroup(EditorDecorations)
   {
      new ScriptObject(EditorSphereMark) { class = EditorDemoSphere; position = "0 -4 2"; };
      new ScriptObject(EditorCircleMark) { class = EditorDemoCircle; position = "0 -4 -2.5"; };
      new ScriptObject(EditorLineMark) { class = EditorDemoLine; position = "4 -4 -2.5"; };
   });
}

function editCurveChanged(%curve)
{
   echo("Edit curve: " @ %curve.getValue());
}

function editorFrameSample()
{
   if (!EditorViewGui.isAwake())
      return;
   EditorFrameGraph.addDatum(0, $fps::real);
   $EditorView::sampler = schedule(250, 0, editorFrameSample);
}

function toggleEditorView(%val)
{
   if (!%val)
      return;
   if (EditorViewGui.isAwake())
   {
      cancel($EditorView::sampler);
      Canvas.popDialog(EditorViewGui);
      if ($Screen::current $= "Play")
      {
         Canvas.cursorOff();
         lockMouse(true);
      }
      echo("Editor view closed.");
      return;
   }
   addEditorDecorations();
   // The walls show again each time the view opens; the view switches them
   // off where the mission has no area or terrain.
   EditorView.renderMissionArea = true;
   Canvas.pushDialog(EditorViewGui, 90);
   Canvas.cursorOn();
   lockMouse(false);
   editorFrameSample();
   echo("Editor view: the mission area's walls and the mission's decorations; hold the right button to look " @
        "with the mouse; drag the points of the Edit curve; ctrl F11 leaves.");
}
screenKeyHold("Everywhere", "ctrl F11", toggleEditorView,
              "the editor view: mission area walls, editor decorations, a frame-rate graph and a curve to edit");
