// The shape viewer (alt v on the start screen) on the world's shape
// (shapes/demo.dts): its camera orbits the shape; W and S bring it nearer
// and farther, A and D and E and C turn it round the shape. The viewer runs a shape's script first (shapes/demo.cs
// for shapes/demo.dts, when there is one), so that a shape can declare its
// own constructor datablocks.
exec("ui/showTool.gui");

new ActionMap(ShowToolMap);
ShowToolMap.bind(keyboard, w, showToolForward);
ShowToolMap.bind(keyboard, s, showToolBackward);
ShowToolMap.bind(keyboard, a, showToolLeft);
ShowToolMap.bind(keyboard, d, showToolRight);
ShowToolMap.bind(keyboard, e, showToolUp);
ShowToolMap.bind(keyboard, c, showToolDown);
function showToolForward(%val) { $showForwardAction = %val; }
function showToolBackward(%val) { $showBackwardAction = %val; }
function showToolLeft(%val) { $showLeftAction = %val; }
function showToolRight(%val) { $showRightAction = %val; }
function showToolUp(%val) { $showUpAction = %val; }
function showToolDown(%val) { $showDownAction = %val; }

function toggleShowTool()
{
   if (ShowToolGui.isAwake())
   {
      ShowToolMap.pop();
      Canvas.popDialog(ShowToolGui);
      return;
   }
   Canvas.pushDialog(ShowToolGui, 85);
   ShowToolMap.push();
   if (!isObject(showSet) || showSet.getCount() == 0)
   {
      showShapeLoad("shapes/demo.dts");
      showSetCamera("t");
      showSetDetailSlider();
   }
   showUpdateThreadControl();
   echo("Shape viewer: " @ (isObject(showSet) ? showSet.getCount() : 0) @ " shape(s); alt v closes it.");
}
screenKey("MainMenu", "alt v", "toggleShowTool();", "the shape viewer on the world's shape (W S A D E C orbit it)");
