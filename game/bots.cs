// Bots: "ctrl a" on the play screen asks the server for a bot. The server
// makes it with aiConnect: an AIConnection, a client without a peer, whose
// onConnect gives it a mover of its own; the server then drives that mover
// round a square with the connection's one move (setMove), a side at a
// time, $Bot::laps times, and stops it. Every copy sees the bot's mover as
// it sees any other; once it stops, the server and each client print where
// it came to rest, to the last bit ("Server: Bot 1's mover stopped at",
// "Bot 1's mover stopped at"), and they agree.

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
