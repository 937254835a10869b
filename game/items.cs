// Items and static shapes. Around the start the mission gains scenery
// placed straight from shape files (TSStatic): a blue landing pad under
// the start, a white ramp the mover drives up and two orange pillars that
// stop it; a red "generator" (a StaticShape) whose vane turns while it is
// powered ("ctrl p" switches the power; clients hear of it with the
// generator's next update, which the vane's thread brings); a magenta
// beacon mast far away (a ScopeAlwaysShape, sent to every client wherever
// it stands); and ten yellow pickups (static, rotating and pulsing items)
// ahead of the start. Driving into a pickup makes the server's
// "onCollision" delete it and print "Picked up an item". "alt i" makes the
// mover throw an item ahead: it falls, bounces and rests, and the server
// prints where ("Server: thrown item rests at"), as does every client
// ("Client: thrown item rests at"). An item dropped into the physical zone
// (missionObjects.cs) at the start falls at half gravity. A third pillar
// just ahead of the start breaks: "ctrl k" destroys it on the server, and every
// client blows it up into its three blocks (shapes/pillar_parts), which fly,
// bounce and fade; five seconds later it stands again.
//
// The shapes are shapes/pad, ramp, pillar, pillar_parts, pickup, generator and beacon
// (their descriptions are written by tools/itemShapes.py; tools/run-engine.sh
// makes the .dts files); a missing one leaves its objects out.

$Items::restTime = 500;   // ms an item must keep still to count as resting

function itemsGround(%x, %y)
{
   return getTerrainHeight(%x SPC %y);
}

if (!$Net::clientOnly && isFile("shapes/pickup.dts"))
{
   datablock ItemData(PickupData)
   {
      category = "Items";
      shapeFile = "shapes/pickup.dts";
      pickUpName = "a yellow block";
      lightType = "PulsingLight";
      lightColor = "1 0.9 0.2 1";
      lightTime = 1000;
      lightRadius = 3;
   };
   datablock ItemData(ThrownData)
   {
      category = "Items";
      shapeFile = "shapes/pickup.dts";
      pickUpName = "a thrown block";
      elasticity = 0.25;
      friction = 0.4;
      maxVelocity = 40;
   };
}
if (!$Net::clientOnly && isFile("shapes/generator.dts"))
   datablock StaticShapeData(GeneratorData) { category = "Items"; shapeFile = "shapes/generator.dts"; };
if (!$Net::clientOnly && isFile("shapes/pillar.dts") && isFile("shapes/pillar_parts.dts"))
{
   datablock DebrisData(PillarChunks)
   {
      velocity = 5; velocityVariance = 2;
      elasticity = 0.4; friction = 0.5;
      numBounces = 3; lifetime = 4;
      minSpinSpeed = 60; maxSpinSpeed = 240;
   };
   datablock StaticShapeData(BreakablePillarData)
   {
      category = "Items";
      shapeFile = "shapes/pillar.dts";
      debrisShapeName = "shapes/pillar_parts.dts";
      debris = PillarChunks;
      explosion = isObject(MoverBoom) ? MoverBoom : "";
      renderWhenDestroyed = false;
      maxDamage = 1;
      destroyedLevel = 1;
   };
}
if (!$Net::clientOnly && isFile("shapes/beacon.dts"))
   datablock ScopeAlwaysShapeData(BeaconData) { category = "Items"; shapeFile = "shapes/beacon.dts"; };

function PickupData::onCollision(%data, %obj, %col, %velocity, %speed)
{
   if (%obj.pickedUp)
      return;
   %obj.pickedUp = true;
   echo("Picked up an item: " @ %data.pickUpName @ " at " @ %obj.getPosition());
   %obj.schedule(0, delete);
}

function ThrownData::onCollision(%data, %obj, %col, %velocity, %speed)
{
}

/// A scenery shape standing on the ground at (x, y).
function itemsScenery(%name, %shape, %x, %y)
{
   if (!isFile("shapes/" @ %shape @ ".dts"))
      return;
   MissionGroup.add(new TSStatic(%name)
      { shapeName = "shapes/" @ %shape @ ".dts"; position = %x SPC %y SPC itemsGround(%x, %y); });
}

function startItems()
{
   itemsScenery(LandingPad, "pad", 2, -12);
   itemsScenery(Ramp, "ramp", -13, -20);
   itemsScenery(WestPillar, "pillar", -5, -3);
   itemsScenery(EastPillar, "pillar", 5, -3);
   if (isObject(BreakablePillarData))
      MissionGroup.add(new StaticShape(BreakablePillar)
         { dataBlock = BreakablePillarData; position = "-2.5 -6" SPC itemsGround(-2.5, -6); });
   if (isObject(GeneratorData))
      MissionGroup.add(new StaticShape(Generator)
         { dataBlock = GeneratorData; position = "6 -19" SPC itemsGround(6, -19); });
   if (isObject(BeaconData))
      MissionGroup.add(new ScopeAlwaysShape(FarBeacon)
         { dataBlock = BeaconData; position = "200 200" SPC itemsGround(200, 200); });
   if (!isObject(PickupData))
      return;
   // Nine in a row ahead of the start and one behind it, on the pad.
   for (%i = 0; %i < 10; %i++)
   {
      %x = %i < 9 ? (%i - 4) * 1.5 : -4;
      %y = %i < 9 ? -10.5 : -18;
      MissionGroup.add(new Item()
         { dataBlock = PickupData; static = true; rotate = true; position = %x SPC %y SPC itemsGround(2, -12); });
   }
   // One falls through the low-gravity zone.
   %drop = new Item(ZoneDrop) { dataBlock = ThrownData; position = "9.5 -7" SPC itemsGround(2, -12) + 8; };
   MissionGroup.add(%drop);
   %drop.setVelocity("0 0 0");
   watchThrownItem(%drop, getSimTime());
   echo("Items: scenery, a generator, a far beacon and ten pickups; an item falls in the physical zone.");
}

/// Server: prints where the item came to rest (and after how long).
function watchThrownItem(%item, %start)
{
   if (!isObject(%item))
      return;
   %position = %item.getPosition();
   if (%item.getVelocity() $= "0 0 0" && %position $= %item.lastPosition)
   {
      if (getSimTime() - %item.stillSince >= $Items::restTime)
      {
         echo("Server: thrown item rests at " @ %position @ " after " @ (%item.stillSince - %start) @ " ms");
         return;
      }
   }
   else
      %item.stillSince = getSimTime();
   %item.lastPosition = %position;
   schedule(50, 0, watchThrownItem, %item, %start);
}

function serverCmdThrowItem(%client)
{
   if (!isObject(%client.mover) || !isObject(ThrownData))
      return;
   %mover = %client.mover;
   %forward = %mover.getForwardVector();
   %start = VectorAdd(%mover.getPosition(), VectorAdd(VectorScale(%forward, 1.5), "0 0 1.5"));
   %item = new Item() { dataBlock = ThrownData; position = %start; };
   MissionGroup.add(%item);
   %item.setCollisionTimeout(%mover);
   %item.setVelocity(VectorAdd(VectorScale(%forward, 6), "0 0 5"));
   echo("Server: the mover threw an item from " @ %start);
   watchThrownItem(%item, getSimTime());
}

function serverCmdTogglePower(%client)
{
   if (!isObject(Generator))
      return;
   %on = !Generator.getPoweredState();
   Generator.setPoweredState(%on);
   if (%on)
      Generator.playThread(0, "hum");
   else
      Generator.stopThread(0);
   echo("Server: the generator is " @ (%on ? "powered" : "off"));
}

// Clients print where each item that moved came to rest.
function watchClientItems()
{
   if (!isObject(ServerConnection))
   {
      schedule(250, 0, watchClientItems);
      return;
   }
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
   {
      %ghost = ServerConnection.getObject(%i);
      if (!isObject(%ghost) || %ghost.getClassName() !$= "Item" || %ghost.isStatic() || %ghost.restReported)
         continue;
      %position = %ghost.getPosition();
      if (%position $= %ghost.lastPosition)
      {
         if (getSimTime() - %ghost.stillSince >= $Items::restTime && %ghost.moved)
         {
            %ghost.restReported = true;
            echo("Client: thrown item rests at " @ %position);
         }
      }
      else
      {
         if (%ghost.lastPosition !$= "")
            %ghost.moved = true;
         %ghost.stillSince = getSimTime();
      }
      %ghost.lastPosition = %position;
   }
   schedule(50, 0, watchClientItems);
}

function itemsThrow(%val)
{
   if (%val)
      commandToServer('ThrowItem');
}

function itemsPower(%val)
{
   if (%val)
      commandToServer('TogglePower');
}

screenKeyHold("Play", "alt i", itemsThrow, "the mover throws an item: it falls, bounces and rests");
screenKeyHold("Play", "ctrl p", itemsPower, "switch the generator's power (its vane turns while powered)");

if ($Net::hosting)
   startItems();
schedule(100, 0, watchClientItems);

// The breakable pillar: destroyed on demand, standing again five seconds on.
function serverCmdBreakPillar(%client)
{
   if (!isObject(BreakablePillar) || BreakablePillar.getDamageState() $= "Destroyed")
      return;
   BreakablePillar.setDamageState("Destroyed");
   echo("Server: the pillar breaks");
   BreakablePillar.schedule(5000, setDamageState, "Enabled");
}
screenKey("Play", "ctrl k", "commandToServer('BreakPillar');", "break the pillar ahead of the start into its blocks");
