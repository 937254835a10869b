// Players over the network: a copy that joins another's server with
// "-walk" asks it for a player of its own, which stands beside the host's
// Walker (player.cs), 3 units south of a ledge 0.4 high, and which the
// joining copy predicts as it walks it.
// Each copy sees the other's player as a ghost that runs, turns its head
// and plays its landing after a hard fall ("Ghost player <id> landed hard
// and plays its landing"); "ctrl e" drops one's own player from 20 units up
// so that it lands hard and recovers ("Your player landed hard and
// recovers"). Once a walking player stands still, the server prints where
// it stopped ("Server: the player of client <id> stopped at <place>
// <velocity> bits <the bits of place, velocity and head>"), the copy that
// walks it prints its prediction ("Player stopped at ... (the client's
// prediction)") and the other copies where its ghost came to rest ("Ghost
// player <id> stopped at <place>"): they agree to the bit, also with "-loss
// 0.1". The walking copy also counts the full control states its server
// sends ("Control states from the server: <n>": the first, then one for
// each correction of its prediction). On a joining copy space jumps while
// it walks.

$Walkers::besideWalker = "6 -70";
$Walkers::updateTime = 50;   // ms between the looks at the players
$Walkers::dropHeight = 20;

function serverCmdWalk(%client)
{
   if (isObject(%client.walker) || !isObject(DemoPlayer))
      return;
   %x = getWord($Walkers::besideWalker, 0);
   %y = getWord($Walkers::besideWalker, 1);
   %ground = isObject(Terrain) ? getTerrainHeight(%x SPC %y) : 0;
   if (!isObject(WalkersLedge) && isFile("shapes/block.dts"))
      // A ledge 0.4 high across the way north, which a joining player
      // climbs as it sets off.
      new TSStatic(WalkersLedge) { shapeName = "shapes/block.dts"; position = %x SPC (%y + 4) SPC %ground;
                                   scale = "8 2 0.4"; };
   %client.walker = new Player() { dataBlock = DemoPlayer; position = %x SPC %y SPC %ground; };
   %client.setControlObject(%client.walker);
   echo("Server: client " @ %client @ " walks player " @ %client.walker);
}

function serverCmdDropWalker(%client)
{
   %player = %client.getControlObject();
   if (!isObject(%player) || %player.getClassName() !$= "Player")
      return;
   %player.setVelocity("0 0 0");
   %player.setTransform(VectorAdd(%player.getPosition(), "0 0 " @ $Walkers::dropHeight) SPC "0 0 1 0");
   echo("Server: client " @ %client @ "'s player dropped from " @ $Walkers::dropHeight @ " units up");
}

function walkersDrop(%val)
{
   if (%val && isObject(ServerConnection))
      commandToServer('DropWalker');
}
screenKeyHold("Play", "ctrl e", walkersDrop, "drops your walking player from 20 units up: it lands hard and recovers");

package Walkers
{
   // A joining copy started with -walk asks for its player once it has its
   // mover.
   function GameConnection::initialControlSet(%this)
   {
      Parent::initialControlSet(%this);
      if ($Walker::atStart && $Net::clientOnly && !$Walkers::asked)
      {
         $Walkers::asked = true;
         commandToServer('Walk');
      }
   }

   function observerFast(%val)
   {
      %own = isObject(ServerConnection) ? ServerConnection.getControlObject() : 0;
      if ($Net::clientOnly && isObject(%own) && %own.getClassName() $= "Player")
         $mvTriggerCount2++;
      else
         Parent::observerFast(%val);
   }

   function GameConnection::onDrop(%client, %reason)
   {
      if (isObject(%client.walker))
         %client.walker.delete();
      Parent::onDrop(%client, %reason);
   }
};
activatePackage(Walkers);

function walkersPlayerState(%player)
{
   return %player.getPosition() SPC %player.getVelocity() SPC "bits" SPC playerStateBits(%player);
}

// The server's side: where each client's walking player came to rest.
function walkersServerUpdate()
{
   for (%i = 0; %i < ClientGroup.getCount(); %i++)
   {
      %client = ClientGroup.getObject(%i);
      %player = %client.getControlObject();
      if (!isObject(%player) || %player.getClassName() !$= "Player")
         continue;
      if (!isObject(%client.walkWatch))
         %client.walkWatch = new ScriptObject();
      if (driveStopped(%client.walkWatch, walkersPlayerState(%player)))
         echo("Server: the player of client " @ %client @ " stopped at " @ %client.walkWatch.driveState);
   }
   schedule($Walkers::updateTime, 0, walkersServerUpdate);
}
if ($Net::hosting)
   walkersServerUpdate();

new ScriptObject(WalkersClientState);

// The client's side: its own player's prediction, and the other players'
// ghosts.
function walkersClientUpdate()
{
   if (isObject(ServerConnection))
   {
      %own = ServerConnection.getControlObject();
      for (%i = 0; %i < ServerConnection.getCount(); %i++)
      {
         %player = ServerConnection.getObject(%i);
         if (%player.getClassName() !$= "Player")
            continue;
         %hard = %player.getState() $= "Recover";
         if (%hard && !%player.walkersLanded)
         {
            if (%player == %own)
               echo("Your player landed hard and recovers");
            else
               echo("Ghost player " @ %player @ " landed hard and plays its landing");
         }
         %player.walkersLanded = %hard;
         if (%player != %own && driveStopped(%player, %player.getPosition()))
            echo("Ghost player " @ %player @ " stopped at " @ %player.driveState);
      }
      %corrections = controlStateCount(ServerConnection);
      if (%corrections != $Walkers::controlStates)
      {
         $Walkers::controlStates = %corrections;
         echo("Control states from the server: " @ %corrections);
      }
      if (isObject(%own) && %own.getClassName() $= "Player" &&
          driveStopped(WalkersClientState, walkersPlayerState(%own)))
         echo("Player stopped at " @ WalkersClientState.driveState @ " (the client's prediction)");
   }
   schedule($Walkers::updateTime, 0, walkersClientUpdate);
}
walkersClientUpdate();
