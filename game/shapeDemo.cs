// The driven mover as a shape-based object (drive.cs makes it): its datablock
// names shapes/mover.dts, and on the Play screen "ctrl x" damages it by 0.25
// on the server and "alt c" toggles its cloak (both listed on Help). The server's console prints
// each callback: "onDamage" with the change, "onDisabled" once the damage
// reaches half, "onDestroyed" at the full damage (then, three seconds later,
// the mover is repaired and "onEnabled" follows). The client draws its mover
// redder with damage, grey when destroyed and see-through while cloaked.

if (!$Net::clientOnly && isFile("shapes/mover.dts"))
   datablock DemoMoverData(DriveData)
   {
      shapeFile = "shapes/mover.dts";
      maxDamage = 1.0;
      disabledLevel = 0.5;
      destroyedLevel = 1.0;
   };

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
