// The mission's lake (on the serving copy; every client receives it): a
// WaterBlock of ocean water 3 units deep over the plain south of the start,
// spanning the two southern hills, whose tops stand out of it as islands.
// The surface waves and its layers drift; it fades to clear water towards
// the hills' shores by its depth maps, takes the sky's fog with distance and
// glints in the sun. The pictures come from tools/make-water-textures.py.
//
// On the play screen "alt u" takes the mover into the lake and back: at the
// mover's eye (V) the view is below the surface and the screen takes the
// water's tint. "alt k" (play or world screen) shows the surface's mesh as
// yellow lines, finer near the camera.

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
      position = "-40 -88 -2";
      scale = "96 64 5";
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
   %mover = %client.mover;
   if (!isObject(%mover))
      return;
   %client.inLake = !%client.inLake;
   %mover.setTransform(%client.inLake ? "4 -56 0 0 0 1 0" : "0 -14 0 0 0 1 0");
   echo("Mover " @ (%client.inLake ? "into the lake" : "back out of the lake") @ " at " @ %mover.getPosition() @ ".");
}

// The lake this copy draws: the client's ghost of it.
function toggleLakeWireFrame()
{
   for (%i = 0; isObject(ServerConnection) && %i < ServerConnection.getCount(); %i++)
      if (ServerConnection.getObject(%i).getClassName() $= "WaterBlock")
         ServerConnection.getObject(%i).toggleWireFrame();
}

screenKey("Play", "alt u", "commandToServer('MoverToLake');", "the mover into the lake (its eye below the surface) and back");
screenKey("Play", "alt k", "toggleLakeWireFrame();", "the lake's mesh as yellow lines");
screenKey("World", "alt k", "toggleLakeWireFrame();", "the lake's mesh as yellow lines");

if ($Net::hosting)
   startWater();
