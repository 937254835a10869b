// Entry script of the demonstration game.
//
// It opens the game window with OpenGL and shows the main menu: Play drives
// a mover through the world, Host serves other copies, Join finds a server
// and plays on it, Options, the controls gallery (every control and dialog
// of the interface) and Help (every screen's keys). The game runs until the
// player quits (the menu's Quit, "ctrl q", or closing the window).
//
//   -tour <seconds>   walks the screens and quits after that long (tests and
//                     machines without a person use it)
//   -dedicated        serves other copies without a window: the console is
//                     the terminal, the server runs until quit
//   -console          the terminal is a console too (anywhere on the line)
//   -server [port], -join <address>, -play <file>, -loss <fraction>: net.cs
//   -effect           the window's canvas is an effect canvas
//   -telnet <port> <password>, -debugger <port> <password>: remote consoles
//   -dbgview <address:port> <password>: debugs a copy run with -debugger
//
// The game is built of screens (ui/<screen>.cs, each with its .gui) and
// layers (<layer>.cs): the lists below say which run, in order. A screen
// registers itself and its keys through ui/screens.cs; a layer adds its keys
// to the screens it works on the same way, and the Help screen lists them.
// Everything the console prints also goes to console.log.
setLogMode(2);
echo("Crelix engine, demonstration game");
echo("Platform: " @ $platform);
echo("Command line: " @ $Game::argc @ " argument(s)");
// A password (the word after the port or address of -telnet, -debugger and
// -dbgview) is not shown or logged.
for (%i = 0; %i < $Game::argc; %i++)
{
   %secret = %i >= 2 && ($Game::argv[%i - 2] $= "-telnet" || $Game::argv[%i - 2] $= "-debugger" ||
                         $Game::argv[%i - 2] $= "-dbgview");
   echo("   " @ %i @ ": " @ (%secret ? "(password)" : $Game::argv[%i]));
}
echo("Time scale " @ $timeScale @ ", simulation time " @ getSimTime() @ " ms");

// Every run draws other random numbers (ports, names): the seed is the time.
setRandomSeed();

// The flags this script reads; net.cs reads its own.
$Game::consoleRun = false;
$Game::dedicated = false;
$Game::tour = 0;
$Game::effectCanvas = false;
for (%i = 1; %i < $Game::argc; %i++)
{
   %flag = $Game::argv[%i];
   if (%flag $= "-console")
      $Game::consoleRun = true;
   else if (%flag $= "-dedicated")
      $Game::dedicated = true;
   else if (%flag $= "-effect")
      $Game::effectCanvas = true;
   else if (%flag $= "-tour" && %i + 1 < $Game::argc)
      $Game::tour = $Game::argv[%i + 1];
}
$Server::Dedicated = $Game::dedicated;

// Material properties that footsteps and dust read: the global map exists
// from start-up and script fills it.
addMaterialMapping("grass", "sound: 1", "color: 0.3 0.5 0.2 1 0.4");
echo("Material map: " @ (isObject(MaterialPropertyMap) ? "ready" : "missing"));

// The server's spatial bins: searches over the (still empty) world.
echo("Ray down through the world: " @ containerRayCast("0 0 100", "0 0 -100", -1) @
     ", box around the origin empty: " @ containerBoxEmpty(-1, "0 0 0", 50));

// Chunk files: a small tree of text chunks written out and read back.
%chunk = new TextChunk() { textData = "Crelix"; };
%chunk.add(new TextChunk() { textData = "demonstration"; });
if (saveChunkFile(%chunk, "saved/demo.chunk"))
{
   %loaded = loadChunkFile("saved/demo.chunk");
   echo("Chunk file read back: " @ %loaded.textData @ ", " @ %loaded.getObject(0).textData);
}
%chunk.delete();

// "-console" (and "-dedicated") make the terminal a console: each line typed
// there runs as script (arrows recall lines, tab completes names) until
// quit(). Piped input runs the same way, without a prompt.
if ($Game::consoleRun || $Game::dedicated)
{
   $Con::Prompt = "crelix> ";
   enableWinConsole(true);
   echo("Type script lines; quit(); ends the game.");
}

// "-telnet <port> <password>" opens the telnet remote console and
// "-debugger <port> <password>" the script debugger, plain-text services that
// are off unless a script opens them: "telnet 127.0.0.1 <port>", give the
// password, then type script lines (or debugger commands such as FILELIST).
for (%i = 1; %i + 2 < $Game::argc; %i++)
{
   if ($Game::argv[%i] $= "-telnet")
   {
      telnetSetParameters($Game::argv[%i + 1], $Game::argv[%i + 2], "");
      echo("Telnet console on port " @ $Game::argv[%i + 1] @ ".");
   }
   else if ($Game::argv[%i] $= "-debugger")
   {
      dbgSetParameters($Game::argv[%i + 1], $Game::argv[%i + 2], false);
      echo("Script debugger on port " @ $Game::argv[%i + 1] @ ".");
   }
}

// The game serves itself a web page: a listening TCPObject answers one HTTP
// request on 127.0.0.1 and an HTTPObject fetches the page and prints it.
$Game::pagePort = 30000 + getRandom(0, 9999);
new TCPObject(PageServer);
function PageServer::onConnectRequest(%this, %address, %tag)
{
   new TCPObject(PageClient, %tag);
}
function PageClient::onLine(%this, %line)
{
   // The empty line ends the request's headers.
   if (%line !$= "")
      return;
   %this.send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
   %this.send("Crelix serves this page to itself.\r\n", "Every line arrives through an HTTPObject.\n");
   %this.disconnect();
   %this.schedule(0, delete);
}
new HTTPObject(PageFetch);
function PageFetch::onLine(%this, %line)
{
   echo("Page: " @ %line);
}
function PageFetch::onDisconnect(%this)
{
   echo("Page fetched from 127.0.0.1:" @ $Game::pagePort @ ".");
   PageServer.disconnect();
}
PageServer.listen($Game::pagePort);
PageFetch.get("127.0.0.1:" @ $Game::pagePort, "/index page.txt");

// The game is its own server: a local game connection receives ghosts of the
// server's networked objects. A SimpleNetObject is scope-always, so it
// reaches the client when ghosting starts and its ghost prints its message;
// a second later the server changes the message (the ghost prints the new
// one) and "msg" carries a text event from the client to the server side.
function onGhostAlwaysStarted(%count)
{
   echo("Ghosting starts with " @ %count @ " scope-always object(s).");
}
function onGhostAlwaysObjectReceived()
{
   echo("A scope-always object arrived.");
}
function GameConnection::onGhostAlwaysObjectsReceived(%this)
{
   echo("The client holds " @ ServerConnection.getGhostsActive() @ " ghost(s).");
}
function greetAgain()
{
   Greeter.setMessage("Hello again, the server changed me.");
   msg(ServerConnection, "A message event from the client.");
}
// F7 takes a panorama: three screenshots of the control camera's view, each
// turned a little further about its up axis.
function takePanorama(%val)
{
   if (!%val)
      return;
   panoramaScreenShot("panorama", "PNG");
   echo("Panorama written to panorama-0.png, panorama-1.png and panorama-2.png.");
}


// Video preferences: OpenGL in a window of 800 x 600.
$pref::Video::displayDevice = "OpenGL";
$pref::Video::allowOpenGL = 1;
$pref::Video::allowD3D = 1;
$pref::Video::preferOpenGL = 1;
$pref::Video::resolution = "800 600 32";
$pref::Video::fullScreen = 0;

// The display layer asks for this after every mode change.
function resetCanvas()
{
}

// What the display layer found, once the window is open.
function reportVideo()
{
   %info = getVideoDriverInfo();
   echo("GL vendor:   " @ getField(%info, 0));
   echo("GL renderer: " @ getField(%info, 1));
   echo("GL version:  " @ getField(%info, 2));
   echo("Display: " @ getRes() @ (isFullScreen() ? " full screen" : " in a window") @
        ", modes: " @ getResolutionList("OpenGL"));
}

// Joysticks and gamepads are read while the game window has the focus; the
// first one's x axis and trigger say what they do.
$enableDirectInput = true;
enableJoystick();
function joystickAxis(%value)
{
   echo("joystick0 x axis " @ %value);
}
function joystickTrigger(%make)
{
   echo("joystick0 button0 " @ (%make ? "pressed" : "released"));
}
GlobalActionMap.bind(joystick0, xaxis, D, "-0.1 0.1", joystickAxis);
GlobalActionMap.bind(joystick0, button0, joystickTrigger);
if (isJoystickDetected())
   echo("Joystick found, axes: " @ getJoystickAxes(0));
else
   echo("No joystick found.");

// Fonts are cached in game/fonts: the first run rasterises the start
// screen's characters from the installed face and writes "<face> <size>
// (ansi).uft" there; later runs read them back from the cache.
$GUI::fontCacheDirectory = "fonts";
function cacheStartScreenFonts()
{
   %text = "Crelix Demo Start Quit Options 0123456789";
   populateFontCacheString("DejaVu Sans", 16, %text);
   populateFontCacheString("DejaVu Sans", 24, %text);
   dumpFontCacheStatus();
}

// The objects the tree dialog's "Inspector" page shows and rearranges: a
// group of three lights, an unnamed object known by its internal name and an
// unnamed set of two of the lights. (A script object's fields hold no
// internal name: the door's is set by method.)
new SimGroup(DemoGroup)
{
   new SimGroup(Lights)
   {
      new ScriptObject(Lamp1) {};
      new ScriptObject(Lamp2) {};
      new ScriptObject(Lamp3) {};
   };
};
%door = new ScriptObject();
%door.setInternalName("door");
DemoGroup.add(%door);
// The set holds two of the lamps without owning them: they show below both.
%lit = new SimSet();
%lit.add(Lamp1);
%lit.add(Lamp3);
DemoGroup.add(%lit);
// The interface: profiles, the cursor and the screens' key lists, then each
// screen (ui/<screen>.cs), then the gallery's dialogs and the other windows.
// Bitmaps come from tools/make-ui-bitmaps.py.
exec("ui/profiles.cs");
exec("ui/screens.cs");
screenKey("Everywhere", "ctrl h", "showHelp();", "this help (Escape closes it)");
screenKey("Everywhere", "ctrl q", "quit();", "quit");
$Game::screens = "mainMenu gallery play host join world";
// (The counters are global: a script's top-level locals are its caller's.)
for ($Game::at = 0; $Game::at < getWordCount($Game::screens); $Game::at++)
   exec("ui/" @ getWord($Game::screens, $Game::at) @ ".cs");
$Game::dialogs = "demoDialog.gui fileBrowser.cs listBoxes.cs treeView.cs console.gui crelixWindow.gui videoWindow.gui" @
                 " help.cs layouts.cs chat.cs options.cs splash.cs effectScreen.gui terrainWindow.gui guiEditor.cs" @
                 " editorMenus.cs debugger.cs";
for ($Game::at = 0; $Game::at < getWordCount($Game::dialogs); $Game::at++)
   exec("ui/" @ getWord($Game::dialogs, $Game::at));
DemoDialogCloseKey.setActive(true);
DemoDialogQuitKey.setActive(true);
screenKeyHold("Everywhere", "tilde", toggleConsole, "the console (the key left of 1)");
screenKeyHold("Everywhere", "F7", takePanorama, "a panorama: three screenshots turning about the view's up axis");

// The game's layers, one script each (<layer>.cs), in this order: the
// network and demos (net.cs), bans on a serving copy and chat between
// copies, an object circling on the server, decals (before the mover, whose
// datablock names its trail's), the mover the player drives and its
// heads-up display, the mission path, sound, the placed sounds, the ambient light demo, the world's quads and shape, the
// mission's terrain and the house's interior file, the house standing in the
// mission, the grass, rocks and logo around the start and the house
// (foliage.cs), then the particles by the
// start, the explosions and splashes, the lights, the mission's area, markers, trigger and physical
// zone, the items and static shapes, the observer camera, the fly-through
// and pole cameras, the bots, the torch and sun flare, the sky and sun, the
// storm's lightning, the lake, the weather (rain, snow, fireballs and the lava pool), the editor view, the start screen's player view and shape viewer, and the
// player that walks. A new layer adds its name here.
$Game::layers = "net bans netChat circling decals drive hud shapeDemo paths sound emitters ambient world terrain interior house houseLights hallway foliage particles explosions projectiles lighting missionObjects items bodies car aiCar hover camera flyThrough bots fxLights lights sky storm water weather editorView worldEditor areaEditor terrainEditor playerView showTool player walkers playerLife sceneLighting sceneLight terraformer";
for ($Game::at = 0; $Game::at < getWordCount($Game::layers); $Game::at++)
   exec(getWord($Game::layers, $Game::at) @ ".cs");

// The game is its own server (unless it joins or plays a demo): a local game
// connection receives ghosts of the server's networked objects. A
// SimpleNetObject is scope-always, so it reaches the client when ghosting
// starts and its ghost prints its message; a second later the server changes
// it and "msg" carries a text event from the client to the server side.
if ($Net::hosting)
{
   new SimpleNetObject(Greeter);
   startCircling();
}
// The client connects; once it has the datablocks the server starts ghosting
// and gives it its mover and the mission's path (net.cs).
startNetGame();

// "-effect" makes the window's canvas an effect canvas: the same screens,
// with a copy of the screen and a warp grid kept at the window's size.
function openCanvas()
{
   if (!$Game::effectCanvas)
      return createCanvas("Crelix Demo");
   if (!createEffectCanvas("Crelix Demo"))
      return false;
   echo("Effect canvas made: " @ Canvas.getClassName() @ ".");
   return true;
}

// A timed tour for runs without a person: the menu, the gallery's pages,
// the world and the play screen, then quit.
function startTour(%seconds)
{
   %step = %seconds * 1000 / 8;
   schedule(%step * 1, 0, showScreen, Gallery);
   schedule(%step * 2, 0, showGalleryPage, GalleryBordersPage);
   schedule(%step * 3, 0, showGalleryPage, GalleryMapsPage);
   schedule(%step * 4, 0, showWorld);
   schedule(%step * 5, 0, showPlay);
   schedule(%step * 7, 0, showScreen, MainMenu);
   schedule(%seconds * 1000, 0, quit);
   echo("Touring the screens for " @ %seconds @ " seconds.");
}

if ($Game::dedicated)
   echo("Dedicated server: no window; type quit(); to end.");
else if (!openCanvas())
{
   // Refused (the engine said why on standard error and the run fails), or
   // no display.
   echo("The game window did not open: -dedicated serves other copies without one.");
   if (!$Game::consoleRun)
      quit();
}
else
{
   reportVideo();
   startDecals();
   cacheStartScreenFonts();
   Canvas.setCursor(DefaultCursor);
   showScreen(MainMenu);
   showSplash();
   startAmbientDemo(true);
   showCircling();
   showDriving();
   showNetLoading();
   if ($Game::tour > 0)
      startTour($Game::tour);
   else
      echo("Game window open: the menu's Quit, ctrl q or closing the window ends the game.");
}
