// The mission's place-markers and volumes: the playable area (a MissionArea
// of the default 512 x 512 square), a trigger box on the ground ahead of the
// start (the server prints "onEnterTrigger" and "onLeaveTrigger" as the mover
// drives through it), a physical zone beside it that halves gravity and
// pushes upward, two way points and a spawn sphere. F6 (paths.cs) sets the
// editor flag: the trigger is then sent to the client and drawn as its
// edges, and the markers show as yellow wire boxes.

function GroundTrigger::onEnterTrigger(%this, %trigger, %object)
{
   echo("onEnterTrigger " @ %trigger.getName() @ " " @ %object.getId());
}

function GroundTrigger::onLeaveTrigger(%this, %trigger, %object)
{
   echo("onLeaveTrigger " @ %trigger.getName() @ " " @ %object.getId());
}

if (!$Net::clientOnly)
{
   datablock TriggerData(GroundTrigger) { tickPeriodMS = 100; };
   datablock MissionMarkerData(WayPointMarker) { category = "Misc"; };
   datablock MissionMarkerData(SpawnSphereMarker) { category = "Misc"; };

   MissionGroup.add(new MissionArea(MissionArea) { area = "-256 -256 512 512"; flightCeiling = 300; });
   MissionGroup.add(new Trigger(GroundBox)
      { dataBlock = GroundTrigger; position = "-2 -9 -20"; polyhedron = "0 0 0 4 0 0 0 3 0 0 0 40"; });
   MissionGroup.add(new PhysicalZone(LowGravity)
      { position = "8 -9 -20"; polyhedron = "0 0 0 4 0 0 0 4 0 0 0 40"; gravityMod = 0.5; appliedForce = "0 0 200"; });
   MissionGroup.add(new WayPoint(NorthGate) { dataBlock = WayPointMarker; position = "0 12 -2"; name = "North gate"; team = 1; });
   MissionGroup.add(new WayPoint(SouthGate) { dataBlock = WayPointMarker; position = "0 -20 -2"; name = "South gate"; team = 2; });
   MissionGroup.add(new SpawnSphere(StartSpawn) { dataBlock = SpawnSphereMarker; position = "0 -14 -2"; radius = 6; });
   echo("Mission objects: area " @ MissionArea.getArea() @ ", trigger " @ GroundBox.getId() @
        ", physical zone, way points \"" @ NorthGate.name @ "\" and \"" @ SouthGate.name @ "\", a spawn sphere.");
}
