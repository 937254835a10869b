// The mission's lake (on the serving copy; every client receives it): a
// WaterBlock of ocean water 3 units deep east of the start, in the valley
// between the two eastern hills, whose flanks are its western shores. The
// surface waves and its layers drift; it fades to clear water towards the
// shores by its depth maps, takes the sky's fog with distance and glints in
// the sun. The pictures come from tools/make-water-textures.py.
//
// On the play screen "alt u" takes what the client controls (the mover, or
// the walking player of ctrl w) into the lake and back. At the mover's eye
// (V) the view is below the surface and the screen takes the water's tint;
// the player wades slower, and the serving copy prints when it enters and
// leaves the water. "alt k" (play or world screen) shows the surface's mesh
// as yellow lines, finer near the camera.

$Water::inLake = "96 0";

function startWater()
{
   if (isObject(Lake))
      return;
   if (!isFile("data/water/surface.png"))
   {
      echo("Water: data/water/surface.png is missing (tools/make-water-textures.py writes it); no lake.");
      return;
   }
   %lake = new WaterBlock(Lake)
   {
      position = "48 -32 -2";
      scale = "64 64 5";
      liquidType = "OceanWater";
      surfaceTexture = "data/water/surface";
      ShoreTexture = "data/water/shore";
      envMapOverTexture = "data/water/envOver";
      envMapUnderTexture = "data/water/envUnder";
      specularMaskTex = "data/water/specular";
      submergeTexture[0] = "data/water/submerge0";
      submergeTexture[1] = "data/water/submerge1";
      waveMagnitude = 0.6;
      surfaceOpacity = 0.8;
      ShoreDepth = 8;
      envMapIntensity = 0.3;
      MinAlpha = 0.1;
      FlowAngle = 30;
      FlowRate = 0.02;
      TessSurface = 8;
      TessShore = 10;
   };
   if (isObject(MissionGroup))
      MissionGroup.add(%lake);
   echo("Water: a lake from " @ %lake.getPosition() @ ", its surface at " @ (getWord(%lake.getPosition(), 2) + 5) @
        ".");
}

function serverCmdMoverToLake(%client)
{
   %object = %client.getControlObject();
   if (!isObject(%object))
      return;
   if (%object.beforeLake $= "")
   {
      %object.beforeLake = %object.getTransform();
      %ground = isObject(Terrain) ? getTerrainHeight($Water::inLake) : 0;
      %object.setTransform($Water::inLake SPC %ground SPC "0 0 1 0");
      echo("Into the lake at " @ %object.getPosition() @ ".");
   }
   else
   {
      %object.setTransform(%object.beforeLake);
      %object.beforeLake = "";
      echo("Back out of the lake at " @ %object.getPosition() @ ".");
   }
}

function DemoPlayer::onEnterLiquid(%data, %player, %coverage, %type)
{
   echo("Server: " @ %player.getName() @ " enters the water (liquid type " @ %type @ ", " @ %coverage @
        " of it covered).");
}

function DemoPlayer::onLeaveLiquid(%data, %player, %type)
{
   echo("Server: " @ %player.getName() @ " leaves the water.");
}

// The lake this copy draws: the client's ghost of it.
function toggleLakeWireFrame()
{
   for (%i = 0; isObject(ServerConnection) && %i < ServerConnection.getCount(); %i++)
      if (ServerConnection.getObject(%i).getClassName() $= "WaterBlock")
         ServerConnection.getObject(%i).toggleWireFrame();
}

screenKey("Play", "alt u", "commandToServer('MoverToLake');",
          "the mover or the walking player into the lake (the eye below the surface) and back");
screenKey("Play", "alt k", "toggleLakeWireFrame();", "the lake's mesh as yellow lines");
screenKey("World", "alt k", "toggleLakeWireFrame();", "the lake's mesh as yellow lines");

if ($Net::hosting)
   startWater();
