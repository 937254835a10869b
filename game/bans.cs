// Bans, on a copy that serves others ("-server").
//
// A joining copy sends its player id with its connect request: "-id <number>"
// gives it, otherwise the one kept in prefs/player.cs (picked at random the
// first time). The server's console then has
//
//   ban(%client, %seconds)   bans the client's player id for that long (-1
//                            for good) and drops it with "You are banned.";
//                            a later join with that id is refused with the
//                            same text (the client id is in the server's
//                            "Client ... connected" line)
//   unban(%id)               lets that player id join again
//
// The bans are read from prefs/banlist.cs at start and written back there on
// every change and at quit. A ban holds the id alone: a copy that sends
// another id joins.

$Net::banFile = "prefs/banlist.cs";

$Net::playerId = "";
for (%i = 1; %i + 1 < $Game::argc; %i++)
   if ($Game::argv[%i] $= "-id")
      $Net::playerId = $Game::argv[%i + 1];
if ($Net::playerId $= "" && $Net::join !$= "")
{
   if (isFile("prefs/player.cs"))
      exec("prefs/player.cs");
   if ($Pref::Player::id $= "")
   {
      $Pref::Player::id = getRandom(1, 999999);
      export("$Pref::Player::*", "prefs/player.cs");
   }
   $Net::playerId = $Pref::Player::id;
}
if ($Net::join !$= "")
   echo("Joining as player " @ $Net::playerId @ ".");

if ($Net::port !$= "" && isFile($Net::banFile))
{
   exec($Net::banFile);
   echo("Bans read from " @ $Net::banFile @ ".");
}

function saveBans()
{
   if ($Net::port !$= "")
      BanList::export($Net::banFile);
}

function ban(%client, %seconds)
{
   if (!isObject(%client) || %client.getClassName() !$= "GameConnection" || !ClientGroup.isMember(%client))
   {
      echo("ban: " @ %client @ " is no client of this server.");
      return;
   }
   if (%client.getAddress() $= "local")
   {
      echo("ban: the host's own connection is not banned.");
      return;
   }
   if (%client.playerId $= "")
      echo("ban: client " @ %client @ " sent no player id; it is dropped but not banned.");
   else
   {
      BanList::add(%client.playerId, %client.getAddress(), %seconds);
      saveBans();
      echo("Banned player " @ %client.playerId @ (%seconds == -1 ? " for good." : " for " @ %seconds @ " seconds."));
   }
   %client.delete("You are banned.");
}

function unban(%id)
{
   BanList::removeBan(%id, "");
   saveBans();
   echo("Player " @ %id @ " may join again.");
}

function onExit()
{
   saveBans();
}
