// The mission's sky and sun (on the serving copy; every client receives
// them): a sky box from data/skies/demo.dml (tools/make-sky-textures.py
// writes it), two cloud layers drifting with the wind, a fog band hiding the
// horizon and two low fog volumes that storm fog thickens, and a low sun a
// little east of north, ahead of the start (the sun flare of fxLights.cs
// follows it). On the play screen "ctrl g" sweeps the
// clouds in or out and "ctrl f" thickens or clears the fog, over
// $Sky::stormSeconds on the server, so that every joined copy sees the same
// storm; "ctrl j" prints the fog this copy's scene holds and its sun.

$Sky::stormSeconds = 10;

function startSky()
{
   if (isObject(Sky))
      return;
   if (!isFile("data/skies/demo.dml"))
   {
      echo("Sky: data/skies/demo.dml is missing (tools/make-sky-textures.py writes it); no sky.");
      return;
   }
   %sky = new Sky(Sky)
   {
      materialList = "data/skies/demo.dml";
      cloudHeightPer[0] = 0.35;
      cloudHeightPer[1] = 0.25;
      cloudSpeed1 = 0.0008;
      cloudSpeed2 = 0.0014;
      windVelocity = "1 0.6 0";
      visibleDistance = 900;
      fogDistance = 450;
      fogColor = "0.66 0.72 0.78 1";
      SkySolidColor = "0.66 0.72 0.78 1";
      fogVolume1 = "250 0 25";
      fogVolumeColor1 = "0.7 0.74 0.78 1";
      fogStorm1 = true;
      fogVolume2 = "120 0 8";
      fogVolumeColor2 = "0.72 0.75 0.78 1";
      fogStorm2 = true;
   };
   %sun = new Sun(Sun) { azimuth = 15; elevation = 10; color = "0.85 0.82 0.74 1"; ambient = "0.32 0.33 0.36 1"; };
   if (isObject(MissionGroup))
   {
      MissionGroup.add(%sky);
      MissionGroup.add(%sun);
   }
   echo("Sky: clouds drift with the wind " @ %sky.getWindVelocity() @ "; the sun's light travels along " @
        %sun.getDirection() @ ".");
}

$Sky::cloudsShown = false;
$Sky::fogThick = false;

function serverCmdStormClouds(%client)
{
   $Sky::cloudsShown = !$Sky::cloudsShown;
   Sky.stormClouds($Sky::cloudsShown, $Sky::stormSeconds);
   echo("Storm clouds: " @ ($Sky::cloudsShown ? "sweeping in" : "sweeping out") @ " over " @ $Sky::stormSeconds @ " s.");
}

function serverCmdStormFog(%client)
{
   $Sky::fogThick = !$Sky::fogThick;
   Sky.stormFog($Sky::fogThick ? 1 : 0, $Sky::stormSeconds);
   echo("Storm fog: " @ ($Sky::fogThick ? "thickening" : "clearing") @ " over " @ $Sky::stormSeconds @ " s.");
}

function reportSky()
{
   %sun = "";
   for (%i = 0; isObject(ServerConnection) && %i < ServerConnection.getCount(); %i++)
      if (ServerConnection.getObject(%i).getClassName() $= "Sun")
         %sun = ServerConnection.getObject(%i).getDirection();
   echo("Sky here: fog " @ getSceneFog() @ "; sun " @ %sun);
}

screenKey("Play", "ctrl g", "commandToServer('StormClouds');", "storm clouds: the cloud layers sweep in, or out");
screenKey("Play", "ctrl f", "commandToServer('StormFog');", "storm fog: the low fog thickens, or clears");
screenKey("Play", "ctrl j", "reportSky();", "print the fog this copy's scene holds and its sun's direction");

if ($Net::hosting)
   startSky();
