// The AI car: an AIWheeledVehicle on the car's datablock (car.cs) that the
// serving copy sets driving a loop of four corners east of the car, round
// and round. It steers itself toward each corner in turn and the server
// prints each one it reaches ("AI car: corner <n> reached at <place>"); a
// car that gets stuck says so and heads for the next corner.

$AICar::corner[0] = "40 -80 0";
$AICar::corner[1] = "70 -80 0";
$AICar::corner[2] = "70 -115 0";
$AICar::corner[3] = "40 -115 0";
$AICar::tolerance = 4;   // units on each axis that count as reaching a corner
$AICar::speed = 0.6;     // share of full throttle

function startAICar()
{
   if (!isObject(DemoCar) || isObject(LoopCar))
      return;
   %start = $AICar::corner[3];
   %ground = isObject(Terrain) ? getTerrainHeight(%start) : 0;
   %car = new AIWheeledVehicle(LoopCar)
      { dataBlock = DemoCar; position = getWord(%start, 0) SPC getWord(%start, 1) SPC (%ground + 1.2); };
   MissionGroup.add(%car);
   for (%i = 0; %i < %car.getWheelCount(); %i++)
   {
      %car.setWheelTire(%i, DemoCarTire);
      %car.setWheelSpring(%i, DemoCarSpring);
   }
   %car.setMoveTolerance($AICar::tolerance);
   %car.setMoveSpeed($AICar::speed);
   echo("AI car: drives the loop from " @ %car.getPosition());
   aiCarHeadFor(0);
}

function aiCarHeadFor(%corner)
{
   $AICar::next = %corner;
   LoopCar.setMoveDestination($AICar::corner[%corner]);
}

function DemoCar::onReachDestination(%data, %car)
{
   if (!isObject(LoopCar) || %car != LoopCar.getId())
      return;
   echo("AI car: corner " @ $AICar::next @ " reached at " @ %car.getPosition());
   aiCarHeadFor(($AICar::next + 1) % 4);
}

function DemoCar::onMoveStuck(%data, %car)
{
   if (!isObject(LoopCar) || %car != LoopCar.getId())
      return;
   echo("AI car: stuck at " @ %car.getPosition() @ "; on to the next corner");
   aiCarHeadFor(($AICar::next + 1) % 4);
}

if ($Net::hosting)
   startAICar();
