// The car: a WheeledVehicle on shapes/car.dts with four tires
// (shapes/tire.dts) on springs, which tools/run-engine.sh writes from their
// descriptions. The serving copy parks it in the car park beside the mover
// ("Car: parked at"). On the play screen "alt d" gives the local client the
// car to drive (and back to the mover): W and S are throttle forward and
// back, the mouse steers (the steering stays where it is left), space
// brakes while held.
// Every client sees it drive: its wheels come with its ghost. The serving
// copy prints when the car starts to move ("Car: moving at") and when it
// has stopped again ("Car: stopped at").

$Car::place = "6 -4";

if (!$Net::clientOnly && isFile("shapes/car.dts"))
{
   datablock WheeledVehicleTire(DemoCarTire)
   {
      shapeFile = isFile("shapes/tire.dts") ? "shapes/tire.dts" : "";
      radius = 0.5;
      staticFriction = 4;
      kineticFriction = 1.25;
      lateralForce = 18000;
      lateralDamping = 4000;
      longitudinalForce = 18000;
      longitudinalDamping = 4000;
   };
   datablock WheeledVehicleSpring(DemoCarSpring)
   {
      length = 0.5;
      force = 2800;
      damping = 300;
      antiSwayForce = 3;
   };
   datablock WheeledVehicleData(DemoCar)
   {
      category = "Vehicles";
      shapeFile = "shapes/car.dts";
      mass = 200;
      integration = 4;
      maxSteeringAngle = 0.6;
      maxWheelSpeed = 30;
      engineCrelix = 4000;
      engineBrake = 2400;
      brakeCrelix = 8000;
      bodyFriction = 0.5;
      bodyRestitution = 0.2;
      cameraMaxDist = 8;
   };
}

function startCar()
{
   if (!isObject(DemoCar))
   {
      echo("Car: shapes/car.dts is missing (tools/run-engine.sh writes it); no car.");
      return;
   }
   %x = getWord($Car::place, 0);
   %y = getWord($Car::place, 1);
   %ground = isObject(Terrain) ? getTerrainHeight(%x SPC %y) : 0;
   // Facing south, away from the terrain's hole north of the car park.
   %car = new WheeledVehicle(Car)
      { dataBlock = DemoCar; position = %x SPC %y SPC (%ground + 1.2); rotation = "0 0 1 180"; };
   MissionGroup.add(%car);
   for (%i = 0; %i < %car.getWheelCount(); %i++)
   {
      %car.setWheelTire(%i, DemoCarTire);
      %car.setWheelSpring(%i, DemoCarSpring);
   }
   echo("Car: parked at " @ %car.getPosition() @ " on " @ %car.getWheelCount() @ " wheels; alt d drives it.");
   carWatch(false);
}

/// Server: prints each start and stop of the car.
function carWatch(%moving)
{
   if (!isObject(Car))
      return;
   %speed = VectorLen(Car.getVelocity());
   if (!%moving && %speed > 2)
   {
      echo("Car: moving at " @ Car.getPosition());
      %moving = true;
   }
   else if (%moving && %speed < 0.5)
   {
      echo("Car: stopped at " @ Car.getPosition());
      %moving = false;
   }
   schedule(100, 0, carWatch, %moving);
}

function carIsDriven()
{
   return isObject(Car) && isObject(LocalClientConnection) && LocalClientConnection.getControlObject() == Car.getId();
}

function toggleCar()
{
   if (!isObject(Car) || !isObject(LocalClientConnection))
      return;
   %drive = !carIsDriven();
   LocalClientConnection.setControlObject(%drive ? Car : LocalClientConnection.mover);
   echo(%drive ? "Driving the car: W S throttle, the mouse steers, space brakes." : "Driving the mover again.");
}
screenKey("Play", "alt d", "toggleCar();", "drive the car (W S throttle, the mouse steers, space brakes), or the mover");

package CarKeys
{
   // Space brakes the car while it is held (an odd count is held).
   function observerFast(%val)
   {
      if (carIsDriven())
         $mvTriggerCount2++;
      else
         Parent::observerFast(%val);
   }
};
activatePackage(CarKeys);

if ($Net::hosting)
   startCar();
