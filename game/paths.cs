// A path in the mission: four markers on a square round the world's middle,
// 1.5 seconds apart. After the mission is loaded the server numbers its paths
// ("pathOnMissionLoadDone") and sends them to the client ("transmitPaths");
// an orange quad glides along the client's copy of the knots and leaves
// glowing marks (decals.cs). F6 sets the editor flag: the markers are then
// ghosted to the client and drawn as small green frames.

$Paths::updateTime = 16;   // ms between the glider's moves

new SimGroup(MissionGroup)
{
   new Path(DemoPath)
   {
      isLooping = true;
      new Marker() { position = "8 8 -2"; msToNext = 1500; };
      new Marker() { position = "-8 8 -2"; msToNext = 1500; };
      new Marker() { position = "-8 -8 -2"; msToNext = 1500; };
      new Marker() { position = "8 -8 -2"; msToNext = 1500; };
   };
};

// The server's paths, once the mission is in, and the client's copy.
function startPaths(%connection)
{
   pathOnMissionLoadDone();
   %connection.transmitPaths();
   echo("Mission path " @ DemoPath.getPathId() @ ": " @ DemoPath.getCount() @ " markers sent to the client.");
   $Paths::start = getSimTime();
   new DemoQuad(PathGlider) { position = "8 8 -2"; size = "2 2"; color = "255 140 30 255"; };
   pathGlide();
}

function pathGlide()
{
   %point = getDemoPathPoint(DemoPath.getPathId(), getSimTime() - $Paths::start);
   if (%point !$= "")
   {
      PathGlider.setTransform(%point);
      decalTrail("glider", GlowDecal, %point);
   }
   schedule($Paths::updateTime, 0, pathGlide);
}

// The client's paths as a demo holds them: one line per path, "<what> path
// <n>: x y z ms, ..." (ms to the next marker). A recording writes these into
// its start, a playback reads them back from there.
function echoDemoPaths(%what)
{
   for (%i = 0; (%knots = getDemoPathKnots(%i)) !$= ""; %i++)
      echo(%what @ " path " @ %i @ ": " @ %knots);
}

function toggleEditing(%val)
{
   if (!%val)
      return;
   // Editing mode lasts while an edit manager is awake on the canvas.
   if (!isObject(EditorFlagManager))
      new EditManager(EditorFlagManager);
   $Paths::editing = !EditorFlagManager.isAwake();
   if ($Paths::editing)
      Canvas.pushDialog(EditorFlagManager, 99);
   else
      Canvas.popDialog(EditorFlagManager);
   echo($Paths::editing ? "Editor flag set: the path's markers show (F6 hides them)."
                        : "Editor flag cleared: the markers are hidden.");
}
screenKeyHold("Everywhere", "F6", toggleEditing, "the mission's markers and trigger, the icons of lights without a flare");
