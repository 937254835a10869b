// The world screen ("ctrl g" in the controls gallery): the client's scene
// through a camera circling the quads and the shape (world.cs makes them),
// with keys for the shape.
exec("./worldView.gui");
addScreen("World", WorldViewGui, "World view");
galleryDialog("ctrl g", "World", "showWorld();", "the world view: quads, a shape and the glider's path");
screenKey("World", "ctrl g", "showScreen(Gallery);", "back to the gallery");
screenKey("World", "escape", "showScreen(Gallery);", "back to the gallery");
screenKey("World", "ctrl k", "toggleShapeSkin();", "the shape's skin: base or blue");
screenKey("World", "ctrl f", "toggleShapeFog();", "the shape's fog");
screenKey("World", "ctrl d", "toggleViewDistance();", "the camera near or far (the far detail level is plainer)");
screenKey("World", "ctrl b", "toggleShapeSequence();", "blend the shape's animation: spin, wave, dance (when added)");

function toggleShapeSkin()
{
   $Demo::shapeSkin = $Demo::shapeSkin $= "blue" ? "base" : "blue";
   DemoBlock.setSkin($Demo::shapeSkin);
   echo("Shape skin: " @ $Demo::shapeSkin);
}

function toggleShapeSequence()
{
   // spin, wave, then dance when a shape constructor added it.
   %current = DemoBlock.getSequence();
   %next = %current $= "spin" ? "wave" : (%current $= "wave" ? "dance" : "spin");
   if (%next $= "dance" && !DemoBlock.blendTo(%next, 0.5))
      %next = "spin";
   else if (%next $= "dance")
   {
      echo("Shape animation: blending to dance in 0.5 s");
      return;
   }
   if (DemoBlock.blendTo(%next, 0.5))
      echo("Shape animation: blending to " @ %next @ " in 0.5 s");
}

function toggleShapeFog()
{
   DemoBlock.fog = DemoBlock.fog > 0 ? 0 : 0.6;
   echo("Shape fog: " @ DemoBlock.fog);
}

function toggleViewDistance()
{
   WorldView.orbitRadius = WorldView.orbitRadius > 20 ? 16 : 70;
   echo("Camera distance: " @ WorldView.orbitRadius);
   // The level the shape chose, once a frame has been drawn from there.
   schedule(300, 0, reportShapeDetail);
}

function reportShapeDetail()
{
   echo("Shape detail level: " @ DemoBlock.getDetail());
}

function showWorld()
{
   showScreen(World);
   echo("World shown: the camera circles the quads and the shape; ctrl k skin, ctrl f fog, ctrl d distance," @
        " ctrl b the shape's animation;" @
        " an orange glider follows the mission path, leaving glowing marks; F2 drives the mover (it leaves" @
        " marks too), F5 switches decals, F6 shows the path's markers; ctrl g returns to the gallery.");
}
