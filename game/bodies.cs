// Simulated bodies and vehicle blockers. The serving copy drops a crate (a
// DemoBody, the vehicle kind whose only force is gravity, on
// shapes/crate.dts) from 20 units onto the hill's slope beside the house:
// it tumbles, bounces, slides and comes to rest, and the server prints where
// ("Bodies: the crate rests at"). "alt f" on the play screen fires a shot
// from the client's mover or player straight ahead: the first crate whose
// centre lies within a unit of its line is knocked on (an impulse where the
// line meets it) and the server prints
// "Bodies: a shot knocks" with the crate. Four invisible vehicle blockers
// ("dimensions" 4 4 10) fence a car park round the start, with a second
// crate straight ahead of the client's mover: players and the mover pass
// through the blockers, the crates do not (the crate ahead, shot, slides
// north and stops at the blocker there instead of going on into the
// terrain's hole). Every client sees the
// crates move as the server does (each is sent to every client).
//
// tools/run-engine.sh writes shapes/crate.dts from shapes/crate.txt; without
// it there are no crates.

$Bodies::restTime = 500;      // ms a crate must rest before it is reported
$Bodies::dropPlace = "-24 -16";
$Bodies::parkCentre = "0 -4";
$Bodies::parkReach = 12;      // from the car park's centre to each blocker's
$Bodies::shotRange = 60;
$Bodies::shotImpulse = 80;    // momentum a shot gives (the crate weighs 4)

if (!$Net::clientOnly && isFile("shapes/crate.dts"))
{
   datablock VehicleData(CrateData)
   {
      category = "Vehicles";
      shapeFile = "shapes/crate.dts";
      mass = 4;
      bodyRestitution = 0.2;
      bodyFriction = 0.5;
      integration = 8;
      minImpactSpeed = 8;
   };
}

function CrateData::onImpact(%data, %obj, %other, %velocity, %speed)
{
   echo("Bodies: " @ %obj.getName() @ " hits the ground at " @ %speed);
}

/// A crate standing at (x, y), its bottom %lift above the ground.
function bodiesCrate(%name, %x, %y, %lift, %rotation)
{
   %crate = new DemoBody(%name)
   {
      dataBlock = CrateData;
      position = %x SPC %y SPC (getTerrainHeight(%x SPC %y) + 1 + %lift);
      rotation = %rotation;
   };
   MissionGroup.add(%crate);
   bodiesWatch(%crate, getSimTime());
   return %crate;
}

function startBodies()
{
   %cx = getWord($Bodies::parkCentre, 0);
   %cy = getWord($Bodies::parkCentre, 1);
   // Blockers on the car park's four sides.
   %r = $Bodies::parkReach;
   for (%i = 0; %i < 4; %i++)
   {
      %dx = %i == 0 ? %r : (%i == 1 ? -%r : 0);
      %dy = %i == 2 ? %r : (%i == 3 ? -%r : 0);
      %x = %cx + %dx;
      %y = %cy + %dy;
      MissionGroup.add(new VehicleBlocker("ParkBlocker" @ %i)
         { position = %x SPC %y SPC getTerrainHeight(%x SPC %y); dimensions = "4 4 10"; });
   }
   if (!isObject(CrateData))
   {
      echo("Bodies: shapes/crate.dts is missing (tools/run-engine.sh writes it); four blockers and no crates.");
      return;
   }
   bodiesCrate(DroppedCrate, getWord($Bodies::dropPlace, 0), getWord($Bodies::dropPlace, 1), 20, "1 0.4 0.2 35");
   bodiesCrate(ParkedCrate, %cx, %cy, 0, "0 0 1 0");
   echo("Bodies: a crate falls beside the house; four vehicle blockers fence the car park at " @
        $Bodies::parkCentre @ ", a crate inside.");
}

/// Server: prints each time a crate comes to rest.
function bodiesWatch(%crate, %since)
{
   if (!isObject(%crate))
      return;
   if (%crate.isAtRest())
   {
      if (!%crate.reported && getSimTime() - %since >= $Bodies::restTime)
      {
         %crate.reported = true;
         echo("Bodies: the crate " @ %crate.getName() @ " rests at " @ %crate.getPosition());
      }
   }
   else
   {
      %since = getSimTime();
      %crate.reported = false;
   }
   schedule(50, 0, bodiesWatch, %crate, %since);
}

/// The first crate whose centre lies within a unit of the shot's line,
/// ahead of its start and in range, as "crate x y z" (the point where the
/// line meets that unit sphere); "" for none.
function bodiesShotTarget(%start, %direction)
{
   %best = "";
   %bestAlong = $Bodies::shotRange;
   for (%i = 0; %i < MissionGroup.getCount(); %i++)
   {
      %object = MissionGroup.getObject(%i);
      if (%object.getClassName() !$= "DemoBody")
         continue;
      %offset = VectorSub(%object.getPosition(), %start);
      %along = VectorDot(%offset, %direction);
      %aside = VectorLen(VectorSub(%offset, VectorScale(%direction, %along)));
      if (%along <= 0 || %aside > 1 || %along >= %bestAlong)
         continue;
      %bestAlong = %along;
      %enter = %along - mSqrt(1 - %aside * %aside);
      %best = %object SPC VectorAdd(%start, VectorScale(%direction, %enter));
   }
   return %best;
}

function serverCmdBodiesShoot(%client)
{
   %shooter = %client.getControlObject();
   if (!isObject(%shooter))
      return;
   %start = %shooter.getEyePoint();
   %direction = %shooter.getEyeVector();
   %hit = bodiesShotTarget(%start, %direction);
   if (%hit $= "")
   {
      echo("Bodies: the shot from " @ %start @ " towards " @ %direction @ " hits no crate");
      return;
   }
   %target = getWord(%hit, 0);
   %point = getWords(%hit, 1, 3);
   %target.applyImpulse(%point, VectorScale(%direction, $Bodies::shotImpulse));
   echo("Bodies: a shot knocks " @ %target.getName() @ " at " @ %point);
}

function bodiesShoot(%val)
{
   if (%val)
      commandToServer('BodiesShoot');
}

screenKeyHold("Play", "alt f", bodiesShoot, "fire a shot ahead: a crate it hits is knocked on");

if ($Net::hosting)
   startBodies();
