// Projectiles. The mover's gun (shapeDemo.cs) fires a "DemoBullet" with the
// left button: a fast straight shot that flies 2 s, explodes where it first
// hits the ground or a building (the boom of explosions.cs) and leaves a
// glowing mark there; shots across water splash where they cross it. "alt
// g" lobs a "DemoGrenade" ahead of the mover: it falls under gravity,
// bounces on the ground for a second and a half until it arms, then
// explodes at its next touch with a scorch mark; the right button does the
// same through the mover's launcher, a second image on trigger 1. The
// server prints each explosion's place ("onExplode").

if (!$Net::clientOnly)
{
   datablock ProjectileData(DemoBullet)
   {
      muzzleVelocity = 80;
      lifetime = 2000;
      fadeDelay = 1500;
      explosion = isObject(MoverBoom) ? MoverBoom : "";
      splash = isObject(WaterSplash) ? WaterSplash : "";
      decals[0] = isObject(GlowDecal) ? GlowDecal : "";
      hasLight = true;
      lightRadius = 3;
      lightColor = "1 0.8 0.3 1";
   };
   datablock ProjectileData(DemoGrenade)
   {
      muzzleVelocity = 18;
      lifetime = 8000;
      fadeDelay = 7500;
      armingDelay = 1500;
      isBallistic = true;
      gravityMod = 1;
      bounceElasticity = 0.5;
      bounceFriction = 0.3;
      explosion = isObject(MoverBoom) ? MoverBoom : "";
      splash = isObject(WaterSplash) ? WaterSplash : "";
      decals[0] = isObject(TrailDecal) ? TrailDecal : "";
   };
}

/// A projectile of %data from %obj's muzzle in image slot %slot, along the
/// muzzle at the datablock's muzzle speed (a little upwards for a lob).
function fireDemoShot(%obj, %slot, %data, %lift)
{
   if (!isObject(%data) || !isObject(%obj))
      return 0;
   %direction = VectorNormalize(VectorAdd(%obj.getMuzzleVector(%slot), "0 0 " @ %lift));
   %shot = new Projectile()
   {
      dataBlock = %data;
      initialPosition = %obj.getMuzzlePoint(%slot);
      initialVelocity = VectorScale(%direction, %data.muzzleVelocity);
      sourceObject = %obj.getId();
      sourceSlot = %slot;
   };
   return %shot;
}

function ProjectileData::onExplode(%data, %shot, %position, %fade)
{
   echo(%data.getName() @ " onExplode at " @ %position);
}

function serverCmdLobGrenade(%client)
{
   if (isObject(%client.mover))
      fireDemoShot(%client.mover, 0, DemoGrenade, 0.6);
}

function lobGrenade(%val)
{
   if (%val)
      commandToServer('LobGrenade');
}

screenKeyHold("Play", "alt g", lobGrenade, "lob a grenade ahead of the mover: it bounces, arms and explodes");

// The launcher sits where the gun does (image slot 1): trigger 1 going down
// lobs a grenade, and it waits for the trigger to come up again.
if (!$Net::clientOnly && isFile("shapes/gun.dts"))
   datablock ShapeBaseImageData(DemoLauncherImage)
   {
      shapeFile = "shapes/gun.dts";
      mountPoint = 0;
      stateName[0] = "Ready";
      stateTransitionOnTriggerDown[0] = "Fire";
      stateName[1] = "Fire";
      stateFire[1] = true;
      stateScript[1] = "onFire";
      stateTimeoutValue[1] = 0.5;
      stateTransitionOnTimeout[1] = "Reload";
      stateName[2] = "Reload";
      stateTransitionOnTriggerUp[2] = "Ready";
   };

function DemoLauncherImage::onFire(%data, %obj, %slot)
{
   echo("Launcher of " @ %obj @ " lobs a grenade");
   fireDemoShot(%obj, %slot, DemoGrenade, 0.6);
}

// Trigger 1 is held while its count is odd.
function launcherTrigger(%val)
{
   $mvTriggerCount1++;
}

DriveMap.bind(mouse, button1, launcherTrigger);
