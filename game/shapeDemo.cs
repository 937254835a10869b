// The driven mover as a shape-based object (drive.cs makes it): its datablock
// names shapes/mover.dts, and on the Play screen "ctrl x" damages it by 0.25
// on the server and "alt c" toggles its cloak (both listed on Help). The server's console prints
// each callback: "onDamage" with the change, "onDisabled" once the damage
// reaches half, "onDestroyed" at the full damage (then, three seconds later,
// the mover is repaired and "onEnabled" follows). The client draws its mover
// redder with damage, grey when destroyed and see-through while cloaked.
// Every mover carries the gun image "DemoGunImage" (shapes/gun.dts) in image
// slot 0, drawn on its top; the left button fires it (the server prints
// "onFire" and the shot's count); two movers that touch print one
// "onCollision" pair a 250 ms; "alt z" plays its "wave" sequence on script thread 0 with the chime
// in sound slot 0, and the server prints each result and "onEndSequence".

if (!$Net::clientOnly && isFile("shapes/mover.dts"))
   datablock DemoMoverData(DriveData)
   {
      shapeFile = "shapes/mover.dts";
      maxDamage = 1.0;
      disabledLevel = 0.5;
      destroyedLevel = 1.0;
   };

// The gun: its "mountPoint" sits on the mover's mount node 0; it waits in
// "Ready" (the "ambient" wobble), fires in "Fire" when trigger 0 (the left
// button) goes down, the server calling "onFire" and clients playing its
// "fire" kick and flash, and reloads in "Reload" until the trigger is up.
if (!$Net::clientOnly && isFile("shapes/gun.dts"))
   datablock ShapeBaseImageData(DemoGunImage)
   {
      shapeFile = "shapes/gun.dts";
      mountPoint = 0;
      stateName[0] = "Ready";
      stateSequence[0] = "ambient";
      stateTransitionOnTriggerDown[0] = "Fire";
      stateName[1] = "Fire";
      stateFire[1] = true;
      stateScript[1] = "onFire";
      stateSequence[1] = "fire";
      stateSequenceRandomFlash[1] = true;
      stateTimeoutValue[1] = 0.25;
      stateTransitionOnTimeout[1] = "Reload";
      stateName[2] = "Reload";
      stateTimeoutValue[2] = 0.25;
      stateTransitionOnTriggerUp[2] = "Ready";
   };

function DemoGunImage::onFire(%data, %obj, %slot)
{
   echo("onFire " @ %obj @ " slot " @ %slot @ ": shot " @ %obj.getGunShots());
   if (isFunction("fireDemoShot"))
      fireDemoShot(%obj, %slot, DemoBullet, 0);
}

function DemoMoverData::onCollision(%data, %obj, %other, %velocity, %speed)
{
   echo("onCollision " @ %obj @ " " @ %other @ " at " @ %speed);
}

// Each mover takes the gun as it is made (drive.cs).
function moverTakeGun(%mover)
{
   if (isObject(DemoGunImage) && %mover.mountImage(DemoGunImage, 0))
      echo("Mover " @ %mover.getId() @ " carries " @ %mover.getMountedImage(0).getName() @ " in slot 0 (state " @
           %mover.getImageState(0) @ ")");
   if (isObject(DemoLauncherImage))
      %mover.mountImage(DemoLauncherImage, 1);
}

function DemoMoverData::onDamage(%data, %obj, %delta)
{
   echo("onDamage " @ %obj @ " by " @ %delta @ ": damage " @ %obj.getDamageLevel() @ " of " @ %data.maxDamage);
   if (%obj.getDamageLevel() >= %data.destroyedLevel)
      %obj.setDamageState("Destroyed");
   else if (%obj.getDamageLevel() >= %data.disabledLevel)
      %obj.setDamageState("Disabled");
   else
      %obj.setDamageState("Enabled");
}

function DemoMoverData::onDisabled(%data, %obj, %lastState)
{
   echo("onDisabled " @ %obj @ " (was " @ %lastState @ ")");
}

function DemoMoverData::onDestroyed(%data, %obj, %lastState)
{
   echo("onDestroyed " @ %obj @ " (was " @ %lastState @ "): repaired in 3 s");
   %obj.schedule(3000, setDamageLevel, 0);
}

function DemoMoverData::onEnabled(%data, %obj, %lastState)
{
   echo("onEnabled " @ %obj @ " (was " @ %lastState @ ")");
}

function serverCmdDamageMover(%client)
{
   if (isObject(%client.mover))
   {
      %client.mover.setDamageFlash(0.5);
      %client.mover.applyDamage(0.25);
   }
}

function serverCmdToggleMoverCloak(%client)
{
   if (isObject(%client.mover))
   {
      %client.mover.setCloaked(!%client.mover.isCloaked());
      echo("Mover " @ %client.mover.getId() @ (%client.mover.isCloaked() ? " cloaked" : " uncloaked"));
   }
}

// "ctrl n" mounts a second mover on the mover's top node ("mount0"), or
// takes it off again (deleted, it unmounts).
function serverCmdToggleRider(%client)
{
   if (!isObject(%client.mover))
      return;
   if (isObject(%client.rider))
   {
      %client.rider.delete();
      return;
   }
   %client.rider = new DemoMover() { dataBlock = DriveData; };
   moverTakeGun(%client.rider);
   %client.mover.mountObject(%client.rider, 0);
}

function DemoMoverData::onMount(%data, %obj, %mount, %node)
{
   echo("onMount " @ %obj @ " on " @ %mount @ " at node " @ %node);
}

function DemoMoverData::onUnmount(%data, %obj, %mount, %node)
{
   echo("onUnmount " @ %obj @ " from " @ %mount @ " at node " @ %node);
}

// "alt z": the mover waves (its "wave" sequence, not cyclic) and chimes.
function serverCmdWaveMover(%client)
{
   %mover = %client.mover;
   if (!isObject(%mover))
      return;
   %played = %mover.playThread(0, "wave");
   if (!%played)
   {
      // Already waving or waved: from the start again.
      %mover.stopThread(0);
      %played = %mover.playThread(0);
   }
   echo("playThread wave: " @ %played);
   echo("playAudio chime: " @ %mover.playAudio(0, ChimeSound));
}

function DemoMoverData::onEndSequence(%data, %obj, %slot)
{
   echo("onEndSequence " @ %obj @ " thread " @ %slot);
}

function moverWave(%val)
{
   if (%val)
      commandToServer('WaveMover');
}

function moverRider(%val)
{
   if (%val)
      commandToServer('ToggleRider');
}

function moverDamage(%val)
{
   if (%val)
      commandToServer('DamageMover');
}

function moverCloak(%val)
{
   if (%val)
      commandToServer('ToggleMoverCloak');
}

screenKeyHold("Play", "ctrl x", moverDamage, "damage the mover by a quarter (the server prints its callbacks)");
screenKeyHold("Play", "alt c", moverCloak, "cloak or uncloak the mover");
screenKeyHold("Play", "ctrl n", moverRider, "mount a second mover on the mover's top, or take it off");
screenKeyHold("Play", "alt z", moverWave, "the mover waves and chimes (the server prints the results)");
