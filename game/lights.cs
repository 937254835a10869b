// Light objects by the start and in the house: a static lamp in the house
// lights what its light maps hold (and the mover as it drives in), a spot
// lamp rides on each mover and sweeps the floor ahead of it, a campfire
// light by the smoke stack takes its colour from the smoke's live particles,
// a shaft of light falls through the house's window, and a projector above
// the start puts a logo on the ground. The mover casts shadows from the sun
// and from the lamps, which swing as it drives past them.

$Lights::shaftTexture = "lightsShaft";
// Dynamic shadows start off ("alt q" turns them on): one shadow per object,
// between its two best lights (it swings as the object passes a lamp), in
// small masks.
$pref::LightManager::qnUseDynamicShadows = false;
$pref::LightManager::qnMultipleDynamicShadows = false;
$pref::LightManager::qnDynamicShadowQuality = 4;
$Lights::logoTexture = "lightsLogo";

// The lights stand by the house (its file comes from tools/run-engine.sh).
if (!$Net::clientOnly && isFile($Interior::houseFile))
{
   // The mover casts dynamic shadows.
   DriveData.shadowEnable = true;
   DriveData.shadowCanMove = true;
   DriveData.shadowCanAnimate = true;

   datablock qnLightObjectData(HouseLampLight)
   {
      LightOn = true;
      Radius = 6;
      Colour = "1 0.85 0.6 1";
   };
   datablock qnLightObjectData(MoverLampLight)
   {
      LightOn = true;
      SpotLight = true;
      SpotAngle = 50;
      Radius = 12;
      Colour = "1 1 0.7 1";
      MountPoint = -1;
      MountPosition = "0 1 2";
      MountRotation = "1 0 0 -150";
   };
   datablock qnLightObjectData(CampfireLight) { LightOn = true; Radius = 6; Colour = "1 0.5 0.2 1"; };
   datablock qnLightObjectData(ShaftLight) { LightOn = true; Radius = 4; Colour = "0.9 0.85 0.7 1"; };
   datablock DecalData(LightsLogoDecal) { sizeX = 1.5; sizeY = 1.5; textureName = $Lights::logoTexture; LifeSpan = "2000000000"; };

   %corner = $House::corner;
   %x = getWord(%corner, 0);
   %y = getWord(%corner, 1);
   %floor = getTerrainHeight((%x + 6) SPC (%y + 3));
   MissionGroup.add(new qnLightObject(HouseLamp)
      { dataBlock = HouseLampLight; position = (%x + 6) SPC (%y + 3) SPC (%floor + 2.5); });
   MissionGroup.add(new qnLightObject(Campfire)
   {
      dataBlock = CampfireLight;
      position = "-5 -10 -1.5";
      ParticleEmitterName = "SmokeStack";
      ParticleColorAttenuation = 1.5;
   });
   // Shining down: the shaft runs along its local +z.
   MissionGroup.add(new volumeLight(WindowShaft)
   {
      dataBlock = ShaftLight;
      position = (%x + 3) SPC (%y + 1) SPC (%floor + 4);
      rotation = "1 0 0 180";
      Texture = $Lights::shaftTexture;
      Xextent = 1.5;
      Yextent = 1;
      ShootDistance = 4;
      lpDistance = 8;
      SubdivideU = 8;
      SubdivideV = 8;
      FootColour = "1 0.95 0.8 0.3";
      TailColour = "0 0 0 0";
   });
   // The logo needs ground under it (the terrain file, tools/run-engine.sh).
   %above = "3 -10" SPC (getTerrainHeight("3 -10") + 4);
   if (containerRayCast(%above, VectorSub(%above, "0 0 100"), 12) !$= "0")
      MissionGroup.add(new qnDecalProjector(LogoProjector)
         { dataBlock = LightsLogoDecal; position = %above; rotation = "1 0 0 180"; });
   echo("Lights: a lamp in the house, a spot lamp on each mover, a campfire light coloured by the smoke, " @
        "a light shaft through the window and a logo on the ground.");
}

// Each mover carries a spot lamp.
function lightsMountLamp(%mover)
{
   if (!isObject(%mover) || isObject(%mover.lamp) || !isObject(MoverLampLight))
      return;
   %mover.lamp = new qnLightObject() { dataBlock = MoverLampLight; position = %mover.getPosition(); };
   MissionGroup.add(%mover.lamp);
   %mover.lamp.attachToObject(%mover);
}

package LightsLayer
{
   // The textures are made once GL is up, with the decals'.
   function startDecals()
   {
      Parent::startDecals();
      makeDemoDecalTexture($Lights::shaftTexture, "255 240 200");
      makeDemoDecalTexture($Lights::logoTexture, "60 120 255");
   }

   function startDriving()
   {
      Parent::startDriving();
      lightsMountLamp(Driver);
   }

   function joinDriving(%client)
   {
      Parent::joinDriving(%client);
      lightsMountLamp(%client.mover);
   }

   function GameConnection::onDrop(%client, %reason)
   {
      if (isObject(%client.mover) && isObject(%client.mover.lamp))
         %client.mover.lamp.delete();
      Parent::onDrop(%client, %reason);
   }
};
activatePackage(LightsLayer);

// "alt o" has the server move the logo's projector 2 units east (every
// client's logo follows); "alt a" prints where this copy sees its mover's
// lamp and the logo.
function serverCmdLightsMoveLogo(%client)
{
   if (!isObject(LogoProjector))
      return;
   %at = LogoProjector.getPosition();
   LogoProjector.setTransform(VectorAdd(%at, "2 0 0"));
   echo("Lights: the logo projector moved to " @ LogoProjector.getPosition() @ ".");
}

function lightsReport()
{
   %mover = isObject(ServerConnection) ? ServerConnection.getControlObject() : 0;
   if (!isObject(%mover))
      return;
   %lamp = 0;
   %best = 1e9;
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
   {
      %ghost = ServerConnection.getObject(%i);
      if (%ghost.getClassName() !$= "qnLightObject")
         continue;
      %distance = VectorDist(%ghost.getPosition(), %mover.getPosition());
      if (%distance < %best)
      {
         %best = %distance;
         %lamp = %ghost;
      }
   }
   echo("Lights: the mover at " @ %mover.getPosition() @ ", its lamp at " @
        (isObject(%lamp) ? %lamp.getPosition() : "none") @ ".");
   %logos = 0;
   for (%i = 0; %i < getDemoDecalCount(); %i++)
      if (getDemoDecalTexture(%i) $= $Lights::logoTexture)
      {
         %logos++;
         %centre = getDemoDecalCentre(%i);
      }
   echo("Lights: " @ %logos @ " logo decal(s)" @ (%logos ? ", the last at " @ %centre : "") @ ".");
}

function lightsToggleShadows()
{
   $pref::LightManager::qnUseDynamicShadows = !$pref::LightManager::qnUseDynamicShadows;
   echo("Lights: dynamic shadows " @ ($pref::LightManager::qnUseDynamicShadows ? "on" : "off") @ ".");
}

screenKey("Play", "alt q", "lightsToggleShadows();",
          "the dynamic shadows of the movers, items and the car on or off (off at start)");
screenKey("Play", "alt o", "commandToServer('LightsMoveLogo');",
          "the logo's projector moves 2 units east (the server moves it; every client's logo follows)");
screenKey("Play", "alt a", "lightsReport();", "prints where this copy sees its mover's lamp and the logo");
