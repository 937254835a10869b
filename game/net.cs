// Playing over the network, and demos.
//
// The game is its own server: a client that connects (the local one, or
// another copy with "-join") first gets every datablock, with the loading
// shown at the bottom of the window, then ghosts and a mover to drive. The
// mover's datablock names its texture ("textures/mover.png"); a client
// without the file downloads it from the server and draws it on its map mark.
//
//   -server [port]    also lets other copies join on that UDP port
//                     (28000 when no port follows); with -dedicated the copy
//                     only serves, without a window or a player of its own
//   -join <address>   joins another copy's server (e.g. 127.0.0.1:28000)
//                     instead of running one
//   -play <file>      replays a recorded demo instead of running a server
//   -loss <fraction>  drops that share of this copy's game packets on
//                     purpose (e.g. 0.1), to see prediction hold up
//
// F4 starts and stops recording the client's connection into
// "demos/demo.rec"; "-play demos/demo.rec" replays it, and the replay ends
// with "Demo playback complete" and the number of marks the mover's trail laid.

$Net::port = "";
$Net::join = "";
$Net::play = "";
$Net::loss = 0;
for (%i = 1; %i < $Game::argc; %i++)
{
   %next = %i + 1 < $Game::argc ? $Game::argv[%i + 1] : "";
   if ($Game::argv[%i] $= "-server")
      $Net::port = %next !$= "" && getSubStr(%next, 0, 1) !$= "-" ? %next : 28000;
   else if ($Game::argv[%i] $= "-join")
      $Net::join = %next;
   else if ($Game::argv[%i] $= "-play")
      $Net::play = %next;
   else if ($Game::argv[%i] $= "-loss")
      $Net::loss = %next;
}
// Whether this copy is only a client, which gets its datablocks from the
// server (or the demo) and declares none.
$Net::clientOnly = $Net::join !$= "" || $Net::play !$= "";
$Net::hosting = !$Net::clientOnly;
$Net::loading = "Datablocks: none yet";

// The most players the server takes, the local one included.
if ($Pref::Server::MaxPlayers $= "")
   $Pref::Server::MaxPlayers = 32;

// Server: judges a client's connect request before a connection is kept for
// it; a text refuses it, and the client shows that text. A joining copy
// sends its player id (bans.cs).
function GameConnection::onConnectRequest(%client, %address, %playerId)
{
   %reason = netBannedReason(%playerId);
   if (%reason $= "")
      %reason = netServerFullReason();
   if (%reason !$= "")
      echo("Refused " @ %address @ " (player " @ %playerId @ "): " @ %reason);
   return %reason;
}

// Why a player of that id may not join, or "".
function netBannedReason(%playerId)
{
   if (%playerId !$= "" && BanList::isBanned(%playerId, ""))
      return "You are banned.";
   return "";
}

// Why a new player cannot join while the server holds its most, or "".
function netServerFullReason()
{
   if (ClientGroup.getCount() < $Pref::Server::MaxPlayers)
      return "";
   return "The server is full (" @ $Pref::Server::MaxPlayers @ " players).";
}

// Server: every client gets the datablocks first.
function GameConnection::onConnect(%client, %playerId)
{
   %client.playerId = %playerId;
   echo("Client " @ %client @ " connected (" @ %client.getAddress() @ "); sending datablocks.");
   netSimulateLoss(%client);
   %client.transmitDataBlocks(1);
}

function GameConnection::onDataBlocksDone(%client, %sequence)
{
   echo("Client " @ %client @ " loaded the datablocks.");
   %client.activateGhosting();
   if (%client.getAddress() $= "local")
   {
      startDriving();
      startPaths(%client);
      schedule(1000, 0, greetAgain);
      schedule(500, 0, circleReport, 3);
   }
   else
      joinDriving(%client);
}

function GameConnection::onDrop(%client, %reason)
{
   if (isObject(%client.mover))
      %client.mover.delete();
   if (isObject(%client.camera))
      %client.camera.delete();
   if (isObject(%client.flyCamera))
      %client.flyCamera.delete();
   if (isObject(%client.poleCamera))
      %client.poleCamera.delete();
}

// Client: the loading, then the game.
function netShowLoading(%text)
{
   $Net::loading = %text;
   if (isObject(NetLoadingText))
      NetLoadingText.setText(%text);
}

function onDataBlockObjectReceived(%index, %total)
{
   netShowLoading("Datablocks: " @ %index + 1 @ " of " @ %total @ " received");
}

function onFileChunkReceived(%file, %got, %total)
{
   netShowLoading("Downloading " @ %file @ ": " @ %got @ " of " @ %total @ " bytes");
}

function GameConnection::onConnectionAccepted(%this)
{
   echo("Connected to the server.");
   netSimulateLoss(%this);
}

function netSimulateLoss(%connection)
{
   if ($Net::loss > 0)
   {
      %connection.setSimulatedNetParams($Net::loss, 0);
      echo("Dropping " @ $Net::loss * 100 @ "% of the packets on " @ %connection @ ".");
   }
}

function GameConnection::onConnectRequestRejected(%this, %reason)
{
   echo("The server refused the connection: " @ %reason);
}

function GameConnection::onConnectRequestTimedOut(%this)
{
   echo("The server did not answer.");
}

function GameConnection::onConnectionError(%this, %error)
{
   echo("Connection error: " @ %error);
}

function GameConnection::onConnectionDropped(%this, %reason)
{
   echo("The server dropped the connection: " @ %reason);
}

// The network's state at the main menu's bottom left.
function showNetLoading()
{
   MainMenuGui.add(new GuiTextCtrl(NetLoadingText)
   {
      Profile = "GuiTextProfile";
      HorizSizing = "right";
      VertSizing = "top";
      Position = "16 570";
      Extent = "420 20";
      text = $Net::loading;
   });
}

// Demos.
function toggleDemoRecording(%val)
{
   if (!%val || !isObject(ServerConnection))
      return;
   if (ServerConnection.isDemoRecording())
   {
      ServerConnection.stopRecording();
      echo("Demo recorded to demos/demo.rec: play it with -play demos/demo.rec");
   }
   else
   {
      ServerConnection.startRecording("demos/demo.rec");
      echo(ServerConnection.isDemoRecording() ? "Recording a demo (F4 stops)." : "The demo file did not open.");
      if (ServerConnection.isDemoRecording())
         echoDemoPaths("Recorded");
   }
}
screenKeyHold("Everywhere", "F4", toggleDemoRecording, "record a demo into demos/demo.rec, and stop");

function demoPlaybackComplete()
{
   // The demo's datablocks, and with them its marks, are gone by now.
   echo("Demo playback complete: the mover's trail laid " @ $Decals::laid["mover"] + 0 @ " marks.");
   if (!$Game::consoleRun)
      schedule(500, 0, quit);
}

function netPlayDemo()
{
   if (ServerConnection.playDemo($Net::play))
   {
      echo("Playing the demo " @ $Net::play @ ".");
      echoDemoPaths("Played");
   }
}

// Opens the port other copies join on; false (and the reason printed) when
// it did not open.
function netHost(%port)
{
   if (!setNetPort(%port))
   {
      echo("Port " @ %port @ " did not open.");
      return false;
   }
   allowConnections(true);
   $Net::port = %port;
   echo("Serving other copies on port " @ %port @ ": another copy joins with -join 127.0.0.1:" @ %port @
        ", and F2 drives.");
   return true;
}

// Leaves the game this copy plays (its own server stops taking players) and
// joins the server at the address. Both copies run the same scripts, so the
// datablocks the server sends are the ones this copy holds: they are read in
// place.
function netJoin(%address)
{
   if (%address $= "")
      return false;
   allowConnections(false);
   if (isObject(ServerConnection))
      ServerConnection.delete();
   $Net::join = %address;
   $Net::clientOnly = true;
   $Net::hosting = false;
   new GameConnection(ServerConnection);
   echo("Joining " @ %address @ ".");
   // Any free port of our own to talk from.
   setNetPort(0);
   ServerConnection.setConnectArgs($Net::playerId);
   ServerConnection.connect(%address);
   return true;
}

// Starts what the arguments ask for.
function startNetGame()
{
   // A dedicated server has no player of its own: it only serves.
   if ($Game::dedicated)
   {
      if (!netHost($Net::port $= "" ? 28000 : $Net::port))
         quit();
      return;
   }
   new GameConnection(ServerConnection);
   if ($Net::play !$= "")
   {
      // After start-up, once the window (and the decals' textures) are up.
      schedule(0, 0, netPlayDemo);
      return;
   }
   if ($Net::join !$= "")
   {
      ServerConnection.delete();
      netJoin($Net::join);
      return;
   }
   if ($Net::port !$= "")
      netHost($Net::port);
   %error = ServerConnection.connectLocal();
   if (%error !$= "")
      echo("Local connection failed: " @ %error);
}
