// The player: a character on the mission's ground that a client walks with
// its moves (the DemoPlayer datablock on shapes/player.dts, which
// tools/run-engine.sh writes from shapes/player.txt). The serving copy makes
// one, "Walker", at (0, -70) facing north, and beside its path to the west
// three blocks of scenery (TSStatic on shapes/block.dts): a ledge 0.5 high
// that it climbs, a wall 1.2 high that stops it and a steep rock face down
// which it slides.
//
// On the play screen "ctrl w" gives the local client the player to walk
// (and back to the mover); "-walk" on the command line starts with it.
// While walking: W A S D run forward, back and sideways, the mouse turns
// and looks up and down, space jumps. The serving copy prints each run forward
// once the player stands again ("Walker: forward held <ms> ms, moved
// <units> units from <place> to <place>") and each time in the air
// ("Walker: airborne for <ms> ms, <units> units at the top"), while it
// stands on the terrain.

$Walker::start = "0 -70 0";
$Walker::pollTime = 16;   // ms between the server's looks at the player

for (%i = 1; %i < $Game::argc; %i++)
   if ($Game::argv[%i] $= "-walk")
      $Walker::atStart = true;

if (!$Net::clientOnly && isFile("shapes/player.dts"))
   datablock PlayerData(DemoPlayer)
   {
      category = "Demo";
      shapeFile = "shapes/player.dts";
      cameraMaxDist = 4;
      maxForwardSpeed = 10;
      maxBackwardSpeed = 8;
      maxSideSpeed = 8;
      jumpDelay = 15;
   };

function startWalker()
{
   if (isObject(Walker) || !isObject(DemoPlayer))
   {
      if (!isObject(DemoPlayer))
         echo("Walker: shapes/player.dts is missing (tools/run-engine.sh writes it); no player.");
      return;
   }
   %x = getWord($Walker::start, 0);
   %y = getWord($Walker::start, 1);
   %ground = isObject(Terrain) ? getTerrainHeight(%x SPC %y) : 0;
   new Player(Walker) { dataBlock = DemoPlayer; position = %x SPC %y SPC %ground; };
   if (isFile("shapes/block.dts"))
   {
      // West of the path: the ledge, the wall and the rock face (a slab
      // turned 82 degrees, steeper than the player can run on).
      new TSStatic(WalkerLedge) { shapeName = "shapes/block.dts"; position = "-12 -66 " @ %ground;
                                  scale = "4 4 0.5"; };
      new TSStatic(WalkerWall) { shapeName = "shapes/block.dts"; position = "-12 -58 " @ %ground;
                                 scale = "4 0.4 1.2"; };
      new TSStatic(WalkerRock) { shapeName = "shapes/block.dts"; position = "-22 -62 " @ %ground;
                                 rotation = "0 1 0 82"; scale = "0.5 6 12"; };
   }
   echo("Walker: ready at " @ Walker.getPosition() @ "; ctrl w on the play screen walks it.");
   walkerWatch();
}

function walkerIsControlled()
{
   return isObject(Walker) && isObject(LocalClientConnection) && LocalClientConnection.getControlObject() == Walker.getId();
}

function toggleWalking()
{
   if (!isObject(Walker) || !isObject(LocalClientConnection))
      return;
   %walk = !walkerIsControlled();
   LocalClientConnection.setControlObject(%walk ? Walker : LocalClientConnection.mover);
   echo(%walk ? "Walking the player: W A S D run, the mouse looks, space jumps." : "Driving the mover again.");
}
screenKey("Play", "ctrl w", "toggleWalking();", "walk the player (W A S D, mouse, space jumps), or drive the mover");

// The game watches its player: a run forward ends when it stands again,
// a time in the air when it lands.
function walkerWatch()
{
   if (!isObject(Walker))
      return;
   %now = getSimTime();
   %velocity = Walker.getVelocity();
   // The server runs the client's moves as their packets arrive, two or
   // three at once, so the times are good to a few ticks.
   %place = Walker.getPosition();
   %ground = isObject(Terrain) ? getTerrainHeight(getWords(%place, 0, 1)) : 0;
   %height = getWord(%place, 2) - %ground;
   %airborne = %height > 0.05;
   if (%airborne && !$Walker::inAir)
   {
      $Walker::leftGround = %now;
      $Walker::top = 0;
   }
   else if (!%airborne && $Walker::inAir)
      echo("Walker: airborne for " @ %now - $Walker::leftGround @ " ms, " @ $Walker::top @ " units at the top");
   if (%airborne && %height > $Walker::top)
      $Walker::top = %height;
   $Walker::inAir = %airborne;
   if ($Walker::runEnded && VectorLen(%velocity) < 0.01)
   {
      $Walker::runEnded = false;
      %to = Walker.getPosition();
      echo("Walker: forward held " @ $Walker::held @ " ms, moved " @ VectorDist($Walker::from, %to) @
           " units from " @ $Walker::from @ " to " @ %to);
   }
   schedule($Walker::pollTime, 0, walkerWatch);
}

package WalkerKeys
{
   function startDriving()
   {
      Parent::startDriving();
      startWalker();
      if ($Walker::atStart && isObject(Walker))
         toggleWalking();
   }

   // Space fires the mover's gun; while walking it jumps.
   function observerFast(%val)
   {
      if (walkerIsControlled())
         $mvTriggerCount2++;
      else
         Parent::observerFast(%val);
   }

   function driveForward(%val)
   {
      Parent::driveForward(%val);
      if (!walkerIsControlled())
         return;
      if (%val)
      {
         $Walker::from = Walker.getPosition();
         $Walker::pressed = getSimTime();
      }
      else
      {
         $Walker::held = getSimTime() - $Walker::pressed;
         $Walker::runEnded = true;
      }
   }
};
activatePackage(WalkerKeys);
