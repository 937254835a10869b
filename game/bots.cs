// Bots: "ctrl a" on the play screen asks the server for a bot. The server
// makes it with aiConnect: an AIConnection, a client without a peer, whose
// onConnect gives it a mover of its own; the server then drives that mover
// round a square with the connection's one move (setMove), a side at a
// time, $Bot::laps times, and stops it. Every copy sees the bot's mover as
// it sees any other; once it stops, the server and each client print where
// it came to rest, to the last bit ("Server: Bot 1's mover stopped at",
// "Bot 1's mover stopped at"), and they agree. "alt b" adds two AI players
// that walk on their own (below).

$Bot::laps = 2;
$Bot::side = 12;   // units along each side of the square
$Bot::pollTime = 16;   // ms between the server's looks at its bots
$Bot::count = 0;

// The square's corners, counter-clockwise from the south-west one; each bot
// drives its own, further west.
function botCorner(%bot, %corner)
{
   %x = -16 - 4 * %bot.number + (%corner == 1 || %corner == 2 ? $Bot::side : 0);
   %y = -26 + (%corner >= 2 ? $Bot::side : 0);
   return %x SPC %y;
}

function serverCmdAddBot(%client)
{
   %name = "Bot" SPC $Bot::count + 1;
   %bot = aiConnect(%name);
   if (!%bot)
      echo("Server: no bot could join");
}

// A bot joins like a client: the mover it drives is its control object.
function AIConnection::onConnect(%this, %name)
{
   %this.number = $Bot::count;
   $Bot::count++;
   %this.botName = %name;
   %start = botCorner(%this, 0);
   %this.mover = new DemoMover() { dataBlock = DriveData; position = %start SPC 0; };
   %this.mover.setShapeName(addTaggedString(%name));
   %this.setControlObject(%this.mover);
   %this.leg = 0;
   echo("Server: " @ %name @ " joined as client " @ %this @ " (" @ %this.getAddress() @ ") driving mover " @
        %this.mover);
   botSteer(%this);
}

// The legs run east, north, west and south in turn.
function botSteer(%bot)
{
   %leg = %bot.leg % 4;
   %bot.setMove("x", %leg == 0 ? 1 : (%leg == 2 ? -1 : 0));
   %bot.setMove("y", %leg == 1 ? 1 : (%leg == 3 ? -1 : 0));
   schedule($Bot::pollTime, 0, botDrive, %bot);
}

// Each leg ends once the mover reaches the next corner along it.
function botDrive(%bot)
{
   if (!isObject(%bot) || !isObject(%bot.mover))
      return;
   %leg = %bot.leg % 4;
   %corner = botCorner(%bot, (%leg + 1) % 4);
   %place = %bot.mover.getPosition();
   %dx = getWord(%place, 0) - getWord(%corner, 0);
   %dy = getWord(%place, 1) - getWord(%corner, 1);
   %reached = %leg == 0 ? %dx >= 0 : (%leg == 1 ? %dy >= 0 : (%leg == 2 ? %dx <= 0 : %dy <= 0));
   if (!%reached)
   {
      schedule($Bot::pollTime, 0, botDrive, %bot);
      return;
   }
   %bot.leg++;
   if (%bot.leg < 4 * $Bot::laps)
   {
      botSteer(%bot);
      return;
   }
   %bot.setMove("x", 0);
   %bot.setMove("y", 0);
   echo("Server: " @ %bot.botName @ " drove " @ $Bot::laps @ " laps");
}

// The bot that joined last and is still here, or 0.
function botNewest()
{
   %newest = 0;
   for (%i = 0; %i < ClientGroup.getCount(); %i++)
   {
      %bot = ClientGroup.getObject(%i);
      if (%bot.isAIControlled() && isObject(%bot.mover) && (!%newest || %bot.number > %newest.number))
         %newest = %bot;
   }
   return %newest;
}

function botAdd(%val)
{
   if (%val)
      commandToServer('AddBot');
}

screenKeyHold("Play", "ctrl a", botAdd, "a bot joins, and its mover drives round a square");

// Where each bot's mover came to rest: on the server, and on each client
// among the ghosts its connection holds (a bot's mover carries its name).
function botUpdate()
{
   for (%i = 0; $Net::hosting && %i < ClientGroup.getCount(); %i++)
   {
      %bot = ClientGroup.getObject(%i);
      if (%bot.isAIControlled() && isObject(%bot.mover) &&
          driveStopped(%bot.mover, getDemoExactPosition(%bot.mover)))
         echo("Server: " @ %bot.botName @ "'s mover stopped at " @ %bot.mover.driveState);
   }
   %count = isObject(ServerConnection) ? ServerConnection.getCount() : 0;
   for (%i = 0; %i < %count; %i++)
   {
      %ghost = ServerConnection.getObject(%i);
      if (%ghost.getClassName() $= "DemoMover" && getWord(%ghost.getShapeName(), 0) $= "Bot" &&
          driveStopped(%ghost, getDemoExactPosition(%ghost)))
         echo(%ghost.getShapeName() @ "'s mover stopped at " @ %ghost.driveState);
   }
   schedule($Drive::updateTime, 0, botUpdate);
}
botUpdate();

// "alt b": two AI players (the walking player's datablock, player.cs) walk
// back and forth on the ground east of the walker's path (player.cs), one
// each way, turning their heads to aim at the client's mover; each turns
// back at the end. The server prints each arrival ("Server: AI player
// <name> reached the north end").
$Bot::walkNorth = -50;
$Bot::walkSouth = -80;

function serverCmdAddWalkingBots(%client)
{
   if (!isObject(DemoPlayer))
   {
      echo("Server: no AI players without the player's shape (tools/run-engine.sh writes it)");
      return;
   }
   for (%i = 0; %i < 2; %i++)
   {
      $Bot::walkers++;
      %x = 4 + 3 * (%i + $Bot::walkers % 4);
      %y = %i == 0 ? $Bot::walkSouth : $Bot::walkNorth;
      %z = isObject(Terrain) ? getTerrainHeight(%x SPC %y) : 0;
      %walker = new AIPlayer("GateWalker" @ $Bot::walkers) { dataBlock = DemoPlayer; position = %x SPC %y SPC %z; };
      %walker.walkerName = "Walking bot" SPC $Bot::walkers;
      %walker.northward = %i == 0;
      %walker.setMoveSpeed(0.6);
      botWalkOn(%walker);
      if (isObject(%client.mover))
         %walker.setAimObject(%client.mover, "0 0 0.5");
      echo("Server: AI player " @ %walker.walkerName @ " walks to the " @ (%walker.northward ? "north" : "south") @
           " end");
   }
}

function botWalkOn(%walker)
{
   %y = %walker.northward ? $Bot::walkNorth : $Bot::walkSouth;
   %walker.setMoveDestination(getWord(%walker.position, 0) SPC %y SPC getWord(%walker.position, 2));
}

function DemoPlayer::onReachDestination(%this, %walker)
{
   if (%walker.walkerName $= "")
      return;
   echo("Server: AI player " @ %walker.walkerName @ " reached the " @ (%walker.northward ? "north" : "south") @ " end");
   %walker.northward = !%walker.northward;
   botWalkOn(%walker);
}

function DemoPlayer::onMoveStuck(%this, %walker)
{
   if (%walker.walkerName !$= "")
      echo("Server: AI player " @ %walker.walkerName @ " is stuck at " @ %walker.getPosition());
}

function botWalkers(%val)
{
   if (%val)
      commandToServer('AddWalkingBots');
}

screenKeyHold("Play", "alt b", botWalkers, "two AI players walk up and down by the walker, aiming at the mover");
