// The hover bike, the flyer and the crates by the car. The serving copy
// parks a hover bike (a HoverVehicle on shapes/hoverbike.dts) and a flyer (a
// FlyingVehicle on shapes/flyer.dts) east of the car, out of the way of its
// drive south, stacks three crates (a
// RigidShape each on shapes/crate.dts) by them and holds a fourth in mid-air
// with freezeSim. tools/run-engine.sh writes the shapes from their
// descriptions; without them there is none of this.
//
// On the play screen "alt n" rides the hover bike and "alt y" flies the
// flyer (each again gives back the mover). The bike floats on its two
// stabilisers over the hills and on the lake's surface: W and S thrust it
// forward and back, A and D sideways, the mouse steers. The flyer holds its
// hover height: W and S, A and D manoeuvre, the mouse steers, and Q held
// fires its jets (up while W and S are up, and on with them); it climbs on
// its jets until the mission area's flight ceiling, where they cut out.
// Contrails stream from its wing tips once it flies fast enough.
// "alt t" lets the crate in mid-air fall, or freezes it again where it is.
// The car (alt d), a shot (alt f) or a grenade knocks the stacked crates
// over; in the lake they float.
//
// The serving copy prints where each vehicle is parked ("Hover: the bike is
// parked at", "Hover: the flyer is parked at"), when a crate comes to rest
// ("Hover: crate <name> rests at") and when one enters the water. Each copy
// prints the bits of the state of the bike or flyer it rides once it stands
// still ("Hover: the bike stopped, state ... (the client's prediction)"),
// the server its own ("Server: the bike stopped, state"): the copies agree
// bit for bit.

$Hover::bikePlace = "40 -60";
$Hover::flyerPlace = "48 -60";
$Hover::crateStack = "44 -72";
$Hover::floatingCrate = "52 -72";

if (!$Net::clientOnly && isFile("shapes/hoverbike.dts"))
{
   datablock HoverVehicleData(DemoHoverBike)
   {
      category = "Vehicles";
      shapeFile = "shapes/hoverbike.dts";
      mass = 40;
      integration = 4;
      drag = 0;
      dragForce = 4;
      vertFactor = 0.5;
      mainThrustForce = 600;
      reverseThrustForce = 300;
      strafeThrustForce = 300;
      turboFactor = 1.5;
      stabLenMin = 1.5;
      stabLenMax = 2.5;
      stabSpringConstant = 900;
      stabDampingConstant = 200;
      gyroDrag = 40;
      normalForce = 60;
      restorativeForce = 40;
      steeringForce = 120;
      rollForce = 4;
      pitchForce = 4;
      brakingForce = 100;
      brakingActivationSpeed = 4;
      maxSteeringAngle = 1;
      bodyFriction = 0.3;
      bodyRestitution = 0.3;
      cameraMaxDist = 8;
   };
}

if (!$Net::clientOnly && isFile("shapes/flyer.dts"))
{
   datablock ParticleData(FlyerTrailMote)
   {
      lifetimeMS = 800;
      lifetimeVarianceMS = 100;
      colors[0] = "1 1 1 0.6";
      colors[1] = "1 1 1 0";
      sizes[0] = 0.3;
      sizes[1] = 1.2;
   };
   datablock ParticleEmitterData(FlyerTrail)
   {
      particles = "FlyerTrailMote";
      ejectionPeriodMS = 20;
      ejectionVelocity = 0.2;
      velocityVariance = 0.1;
   };
   datablock ParticleData(FlyerJetFlame)
   {
      lifetimeMS = 300;
      colors[0] = "1 0.7 0.2 1";
      colors[1] = "1 0.2 0 0";
      sizes[0] = 0.4;
      sizes[1] = 0.1;
   };
   datablock ParticleEmitterData(FlyerJet)
   {
      particles = "FlyerJetFlame";
      ejectionPeriodMS = 10;
      ejectionVelocity = 4;
   };
   datablock FlyingVehicleData(DemoFlyer)
   {
      category = "Vehicles";
      shapeFile = "shapes/flyer.dts";
      mass = 40;
      integration = 4;
      drag = 0;
      minDrag = 20;
      rotationalDrag = 60;
      maxSteeringAngle = 1;
      jetForce = 1200;
      jetEnergyDrain = 0;
      minJetEnergy = 0;
      maxEnergy = 100;
      maneuveringForce = 1200;
      horizontalSurfaceForce = 3;
      verticalSurfaceForce = 3;
      autoInputDamping = 0.9;
      steeringForce = 300;
      steeringRollForce = 60;
      rollForce = 2;
      autoAngularForce = 120;
      autoLinearForce = 100;
      maxAutoSpeed = 6;
      hoverHeight = 4;
      createHoverHeight = 4;
      vertThrustMultiple = 1.5;
      minTrailSpeed = 15;
      trailEmitter = FlyerTrail;
      forwardJetEmitter = FlyerJet;
      backwardJetEmitter = FlyerJet;
      downJetEmitter = FlyerJet;
      bodyFriction = 0.3;
      bodyRestitution = 0.3;
      cameraMaxDist = 10;
   };
}

if (!$Net::clientOnly && isFile("shapes/crate.dts"))
{
   datablock RigidShapeData(DemoCrate)
   {
      category = "Vehicles";
      shapeFile = "shapes/crate.dts";
      mass = 4;
      density = 2;
      integration = 8;
      dragForce = 0.05;
      vertFactor = 0.5;
      bodyRestitution = 0.2;
      bodyFriction = 0.5;
      minImpactSpeed = 8;
   };
}

function DemoCrate::onEnterLiquid(%data, %obj, %coverage, %type)
{
   echo("Hover: crate " @ %obj.getName() @ " enters the water (" @ %coverage @ " covered)");
}

function hoverGround(%x, %y)
{
   return isObject(Terrain) ? getTerrainHeight(%x SPC %y) : 0;
}

function startHover()
{
   if (isObject(DemoHoverBike))
   {
      %x = getWord($Hover::bikePlace, 0);
      %y = getWord($Hover::bikePlace, 1);
      %bike = new HoverVehicle(HoverBike)
         { dataBlock = DemoHoverBike; position = %x SPC %y SPC (hoverGround(%x, %y) + 2); rotation = "0 0 1 180"; };
      MissionGroup.add(%bike);
      echo("Hover: the bike is parked at " @ %bike.getPosition() @ "; alt n rides it.");
   }
   else
      echo("Hover: shapes/hoverbike.dts is missing (tools/run-engine.sh writes it); no hover bike.");
   if (isObject(DemoFlyer))
   {
      %x = getWord($Hover::flyerPlace, 0);
      %y = getWord($Hover::flyerPlace, 1);
      %flyer = new FlyingVehicle(Flyer)
         { dataBlock = DemoFlyer; position = %x SPC %y SPC (hoverGround(%x, %y) + 4); rotation = "0 0 1 180"; };
      MissionGroup.add(%flyer);
      %flyer.setEnergyLevel(100);
      echo("Hover: the flyer is parked at " @ %flyer.getPosition() @ "; alt y flies it.");
   }
   else
      echo("Hover: shapes/flyer.dts is missing (tools/run-engine.sh writes it); no flyer.");
   if (!isObject(DemoCrate))
      return;
   %x = getWord($Hover::crateStack, 0);
   %y = getWord($Hover::crateStack, 1);
   for (%i = 0; %i < 3; %i++)
      hoverCrate("StackedCrate" @ %i, %x + %i * 0.2, %y, hoverGround(%x, %y) + 1.05 + %i * 2.05);
   %x = getWord($Hover::floatingCrate, 0);
   %y = getWord($Hover::floatingCrate, 1);
   %held = hoverCrate("HeldCrate", %x, %y, hoverGround(%x, %y) + 8);
   %held.freezeSim(true);
   echo("Hover: crate HeldCrate is held in mid-air at " @ %held.getPosition() @ "; alt t lets it fall.");
}

function hoverCrate(%name, %x, %y, %z)
{
   %crate = new RigidShape(%name) { dataBlock = DemoCrate; position = %x SPC %y SPC %z; };
   MissionGroup.add(%crate);
   hoverCrateWatch(%crate, "");
   return %crate;
}

/// Server: prints when a crate comes to rest after it moved.
function hoverCrateWatch(%crate, %moving)
{
   if (!isObject(%crate))
      return;
   if (driveStopped(%crate, %crate.getTransform()) && %moving)
      echo("Hover: crate " @ %crate.getName() @ " rests at " @ %crate.getPosition());
   schedule(50, 0, hoverCrateWatch, %crate, %moving || VectorLen(%crate.getVelocity()) > 0.5);
}

/// Server: the client rides the named vehicle, or drives its mover again.
function serverCmdHoverRide(%client, %name)
{
   if (!isObject(%name) || !isObject(%client))
      return;
   %vehicle = %name.getId();
   if (%client.getControlObject() == %vehicle)
   {
      %client.setControlObject(%client.mover);
      echo("Hover: client " @ %client @ " drives the mover again.");
      return;
   }
   %client.setControlObject(%vehicle);
   echo("Hover: client " @ %client @ " rides " @ %name @ ".");
}

function hoverRide(%name)
{
   if (isObject(ServerConnection))
      commandToServer('HoverRide', %name);
}
screenKey("Play", "alt n", "hoverRide(HoverBike);",
          "ride the hover bike (W S thrust, A D sideways, the mouse steers), or the mover again");
screenKey("Play", "alt y", "hoverRide(Flyer);",
          "fly the flyer (W S A D manoeuvre, the mouse steers, Q held fires the jets), or the mover again");

function hoverJets(%val)
{
   // An odd trigger count is held.
   if (%val != ($mvTriggerCount3 & 1))
      $mvTriggerCount3++;
}
screenKeyHold("Play", "q", hoverJets, "while flying: fire the flyer's jets (up, or on with W and S)");

function serverCmdHoverCrateHold(%client)
{
   if (!isObject(HeldCrate))
      return;
   %frozen = !HeldCrate.frozen;
   HeldCrate.frozen = %frozen;
   HeldCrate.freezeSim(%frozen);
   echo("Hover: crate HeldCrate " @ (%frozen ? "is held at " : "falls from ") @ HeldCrate.getPosition());
}
screenKey("Play", "alt t", "commandToServer('HoverCrateHold');", "let the crate held in mid-air fall, or hold it");

/// Client: the state bits of the hover bike or flyer this copy rides.
function hoverRiddenHere()
{
   %own = isObject(ServerConnection) ? ServerConnection.getControlObject() : 0;
   if (!isObject(%own))
      return "";
   %class = %own.getClassName();
   return %class $= "HoverVehicle" ? "bike" : (%class $= "FlyingVehicle" ? "flyer" : "");
}

new ScriptObject(HoverClientState);
new ScriptObject(HoverBikeServerState);
new ScriptObject(HoverFlyerServerState);

/// Each copy prints the state of the bike or flyer it rides once it stands
/// still, the server the state of both: the two agree bit for bit.
function hoverStateWatch()
{
   %kind = hoverRiddenHere();
   if (%kind !$= "" && driveStopped(HoverClientState, carState(ServerConnection.getControlObject())))
      echo("Hover: the " @ %kind @ " stopped, state " @ HoverClientState.driveState @ " (the client's prediction)");
   if (!$Net::clientOnly && isObject(HoverBike) && driveStopped(HoverBikeServerState, carState(HoverBike)))
      echo("Server: the bike stopped, state " @ HoverBikeServerState.driveState);
   if (!$Net::clientOnly && isObject(Flyer) && driveStopped(HoverFlyerServerState, carState(Flyer)))
      echo("Server: the flyer stopped, state " @ HoverFlyerServerState.driveState);
   schedule(16, 0, hoverStateWatch);
}
hoverStateWatch();

if ($Net::hosting)
   startHover();
