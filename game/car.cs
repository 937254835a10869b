// The car: a WheeledVehicle on shapes/car.dts with four tires
// (shapes/tire.dts) on springs, which tools/run-engine.sh writes from their
// descriptions. The serving copy parks it in the car park beside the mover
// ("Car: parked at"). On the play screen E gets the walking player (ctrl w)
// in when it stands within $Car::reach of the car, and out again beside it;
// "alt d" gives the car to the client straight from the mover (and back).
// While driving: W and S are throttle forward and back, A and D steer (the
// wheels turn while held and come back when released), the mouse steers
// too, space brakes while held (the brake light shows). "-atCar" on the
// command line starts the player beside the car.
// Every client sees it drive: its wheels come with its ghost. The serving
// copy prints when the car starts to move ("Car: moving at") and when it
// has stopped again ("Car: stopped at").

$Car::place = "16 -66";
$Car::limit = 0.6;        // the car's largest steering angle, radians
$Car::reach = 6;          // how near the player must stand to get in
$Car::steerRate = 0.06;   // radians of steering a tick while A or D is held
$Car::steerTime = 32;     // ms between steering steps (a tick)

for (%i = 1; %i < $Game::argc; %i++)
   if ($Game::argv[%i] $= "-atCar")
      $Car::walkerBeside = true;

if (!$Net::clientOnly && isFile("shapes/car.dts"))
{
   datablock WheeledVehicleTire(DemoCarTire)
   {
      shapeFile = isFile("shapes/tire.dts") ? "shapes/tire.dts" : "";
      radius = 0.5;
      staticFriction = 1.5;
      kineticFriction = 1;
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
      // Low, so that it leans in a hard turn rather than rolling over.
      massCenter = "0 0 -0.4";
      integration = 4;
      maxSteeringAngle = $Car::limit;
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

/// Client: whether this copy's control object is a car.
function carDrivenHere()
{
   %own = isObject(ServerConnection) ? ServerConnection.getControlObject() : 0;
   return isObject(%own) && (%own.getClassName() $= "WheeledVehicle" || %own.getClassName() $= "AIWheeledVehicle");
}

/// Server: the client's player gets in when it stands near the car, or out
/// of the car it drives.
function serverCmdCarDoor(%client)
{
   if (!isObject(Car))
      return;
   %control = %client.getControlObject();
   if (%control == Car.getId())
   {
      %driver = %client.carDriver;
      %client.carDriver = "";
      if (!isObject(%driver))
         return;
      %driver.unmount();
      %place = VectorAdd(Car.getPosition(), "3 0 0");
      %ground = isObject(Terrain) ? getTerrainHeight(%place) : 0;
      %driver.setTransform(getWord(%place, 0) SPC getWord(%place, 1) SPC %ground);
      %client.setControlObject(%driver);
      echo("Car: the player got out at " @ %driver.getPosition());
      return;
   }
   if (!isObject(%control) || %control.getClassName() !$= "Player")
      return;
   %distance = VectorDist(%control.getPosition(), Car.getPosition());
   if (%distance > $Car::reach || Car.getMountedObjectCount() > 0)
   {
      echo("Car: too far to get in (" @ %distance @ " units)");
      return;
   }
   Car.mountObject(%control, 0);
   %client.carDriver = %control;
   %client.setControlObject(Car);
   echo("Car: the player got in; W S throttle, A D steer, space brakes, E gets out.");
}

function carDoor()
{
   if (isObject(ServerConnection))
      commandToServer('CarDoor');
}
screenKey("Play", "e", "carDoor();", "get the walking player into the car standing near, or out of it");

/// Client: one steering step a tick while A or D is held, then back to
/// straight once both are up. $Car::steer keeps the steering sent, within
/// the car's limit as the car keeps it.
function carSteerStep()
{
   $Car::steering = false;
   %held = $Car::left || $Car::right;
   if (!carDrivenHere())
   {
      // The car may not be this copy's yet (getting in takes a packet):
      // a held key steers once it is.
      if (%held)
      {
         $Car::steering = true;
         schedule($Car::steerTime, 0, carSteerStep);
      }
      return;
   }
   %want = ($Car::right - $Car::left) * $Car::limit;
   %change = %want - $Car::steer;
   if (%change > $Car::steerRate)
      %change = $Car::steerRate;
   else if (%change < -$Car::steerRate)
      %change = -$Car::steerRate;
   if (%change == 0 && !%held)
      return;
   $Car::steer += %change;
   $mvYaw += %change;
   $Car::steering = true;
   schedule($Car::steerTime, 0, carSteerStep);
}

function carSteer(%side, %val)
{
   if (%side < 0)
      $Car::left = %val ? 1 : 0;
   else
      $Car::right = %val ? 1 : 0;
   if (!$Car::steering)
      carSteerStep();
}

function toggleCar()
{
   if (!isObject(Car) || !isObject(LocalClientConnection))
      return;
   %drive = !carIsDriven();
   LocalClientConnection.setControlObject(%drive ? Car : LocalClientConnection.mover);
   $Car::steer = 0;
   echo(%drive ? "Driving the car: W S throttle, A D or the mouse steer, space brakes." : "Driving the mover again.");
}
screenKey("Play", "alt d", "toggleCar();", "drive the car (W S throttle, A D or the mouse steer, space brakes), or the mover");

/// Server: a joined copy started with -atCar asks for its player beside the
/// car (on the side away from the host's), once it walks one.
function serverCmdCarBeside(%client, %tries)
{
   %player = %client.getControlObject();
   if (!isObject(Car) || !isObject(%client))
      return;
   if (!isObject(%player) || %player.getClassName() !$= "Player")
   {
      if (%tries < 50)
         schedule(100, 0, serverCmdCarBeside, %client, %tries + 1);
      return;
   }
   %place = VectorAdd(Car.getPosition(), "-3 0 0");
   %ground = isObject(Terrain) ? getTerrainHeight(%place) : 0;
   %player.setTransform(getWord(%place, 0) SPC getWord(%place, 1) SPC %ground);
   echo("Car: client " @ %client @ "'s player stands beside the car; E gets in.");
}

/// The state both sides compare once the car stands still: the bits of its
/// rigid body's x and y and of its heading (the orientation's z and w).
/// Held by its springs, the body never comes to rest: its height, roll,
/// pitch and momentum go on flickering in their last bits, the rest does
/// not. The height follows as a number.
function carState(%car)
{
   %bits = vehicleStateBits(%car);
   return getWords(%bits, 0, 1) SPC getWords(%bits, 5, 6);
}

new ScriptObject(CarClientState);
new ScriptObject(CarServerState);

/// Each copy prints the state of the car it drives once it rests ("Car
/// stopped, state ... (the client's prediction)"), the server the car's
/// ("Server: the car stopped, state"): the two agree bit for bit.
function carStateWatch()
{
   if (carDrivenHere() && driveStopped(CarClientState, carState(ServerConnection.getControlObject())))
      echo("Car stopped, state " @ CarClientState.driveState @ " height " @
           getWord(ServerConnection.getControlObject().getPosition(), 2) @ " (the client's prediction)");
   if (!$Net::clientOnly && isObject(Car) && driveStopped(CarServerState, carState(Car)))
      echo("Server: the car stopped, state " @ CarServerState.driveState @ " height " @
           getWord(Car.getPosition(), 2));
   schedule(16, 0, carStateWatch);
}
carStateWatch();

/// Server, with -atCar: the walking player stands beside the car.
function carPlaceWalker()
{
   if (!isObject(Walker) || !isObject(Car))
      return;
   %place = VectorAdd(Car.getPosition(), "3 0 0");
   %ground = isObject(Terrain) ? getTerrainHeight(%place) : 0;
   Walker.setTransform(getWord(%place, 0) SPC getWord(%place, 1) SPC %ground);
   echo("Car: the player stands beside the car at " @ Walker.getPosition() @ "; E gets in.");
}

package CarKeys
{
   // Space brakes the car while it is held (an odd count is held).
   function observerFast(%val)
   {
      if (carDrivenHere())
         $mvTriggerCount2++;
      else
         Parent::observerFast(%val);
   }

   // A and D steer the car; the mouse turns it as it turns the mover.
   function driveLeft(%val)
   {
      carSteer(-1, %val);
      Parent::driveLeft(carDrivenHere() ? 0 : %val);
   }

   function driveRight(%val)
   {
      carSteer(1, %val);
      Parent::driveRight(carDrivenHere() ? 0 : %val);
   }

   function driveTurn(%val)
   {
      Parent::driveTurn(%val);
      if (carDrivenHere())
      {
         %steer = $Car::steer + %val * 0.005;
         $Car::steer = %steer > $Car::limit ? $Car::limit : (%steer < -$Car::limit ? -$Car::limit : %steer);
      }
   }

   function startDriving()
   {
      Parent::startDriving();
      if ($Car::walkerBeside)
         schedule(0, 0, carPlaceWalker);
   }

   function GameConnection::initialControlSet(%this)
   {
      Parent::initialControlSet(%this);
      if ($Car::walkerBeside && $Net::clientOnly && !$Car::askedBeside)
      {
         $Car::askedBeside = true;
         commandToServer('CarBeside');
      }
   }
};
activatePackage(CarKeys);

if ($Net::hosting)
   startCar();
