// Entry script of the demonstration game.
//
// It grows into the game as the GUI and the world arrive; for now it reports
// how the engine started, opens the game window with OpenGL, reports the
// driver and shows the start screen on the canvas, then the world (a
// turning view of coloured quads, a glider on a mission path and decals on
// the ground) for a few seconds (until the window is
// closed or "ctrl q"; "-window" keeps the start screen open, "ctrl g"
// switches to the world and back). A splash fades in and out over the start
// screen first (a key skips it); "-effect" opens the window with an effect
// canvas, and "ctrl e" shows the effect screen. F2 switches to the game view
// over the whole window and drives a mover (drive.cs); "-server" serves
// other copies, which join with "-join 127.0.0.1:28000" (net.cs).
echo("Crelix engine, demonstration game");
echo("Platform: " @ $platform);
echo("Command line: " @ $Game::argc @ " argument(s)");
for (%i = 0; %i < $Game::argc; %i++)
   echo("   " @ %i @ ": " @ $Game::argv[%i]);
echo("Time scale " @ $timeScale @ ", simulation time " @ getSimTime() @ " ms");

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

// "-console" keeps the game running with the terminal as its console: each
// line typed there runs as script (arrows recall lines, tab completes names)
// until quit() or the window closes.
$Game::consoleRun = $Game::argv1 $= "-console";
if ($Game::consoleRun)
{
   $Con::Prompt = "crelix> ";
   enableWinConsole(true);
   echo("Type script lines; quit(); ends the game.");
}

// "-telnet <port> <password>" opens the telnet remote console and
// "-debugger <port> <password>" the script debugger, plain-text services that
// are off unless a script opens them: "telnet 127.0.0.1 <port>", give the
// password, then type script lines (or debugger commands such as FILELIST).
// The game then runs a minute.
$runTime = 5000;
for (%i = 1; %i + 2 < $Game::argc; %i++)
{
   if ($Game::argv[%i] $= "-telnet")
   {
      telnetSetParameters($Game::argv[%i + 1], $Game::argv[%i + 2], "");
      echo("Telnet console on port " @ $Game::argv[%i + 1] @ " for a minute.");
      $runTime = 60000;
   }
   else if ($Game::argv[%i] $= "-debugger")
   {
      dbgSetParameters($Game::argv[%i + 1], $Game::argv[%i + 2], false);
      echo("Script debugger on port " @ $Game::argv[%i + 1] @ " for a minute.");
      $runTime = 60000;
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
// Serving, joining and demos ("-server", "-join", "-play"; F4 records).
exec("net.cs");
// Bans on a "-server" copy and chat between copies.
exec("bans.cs");
exec("netChat.cs");
if ($Net::hosting)
   new SimpleNetObject(Greeter);
// A game object circling on the server, ghosted and drawn between ticks on
// the client (shown as a map in the window's top left corner).
exec("circling.cs");
if ($Net::hosting)
   startCircling();
// A mover the keys and mouse drive over the game connection (map top right),
// leaving marks on the world's ground; a mission path with a glider on it.
exec("drive.cs");
exec("decals.cs");
exec("paths.cs");
// F7 takes a panorama: three screenshots of the control camera's view, each
// turned a little further about its up axis.
function takePanorama(%val)
{
   if (!%val)
      return;
   panoramaScreenShot("panorama", "PNG");
   echo("Panorama written to panorama-0.png, panorama-1.png and panorama-2.png.");
}
GlobalActionMap.bind(keyboard, F7, takePanorama);
// The client connects; once it has the datablocks the server starts ghosting
// and gives it its mover and the mission's path (net.cs).
startNetGame();

// The key left of 1 toggles the in-game console (ui/console.gui).
GlobalActionMap.bind(keyboard, tilde, toggleConsole);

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

// The interface: profiles, the cursor, the start screen and a dialog, built
// as trees of controls (bitmaps from tools/make-ui-bitmaps.py).
exec("ui/profiles.cs");
exec("ui/mainMenu.gui");
exec("ui/mainMenuChoices.gui");
exec("ui/demoDialog.gui");
exec("ui/fileBrowser.cs");
exec("ui/listBoxes.cs");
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
exec("ui/treeView.cs");
exec("ui/mainMenuName.gui");
exec("ui/console.gui");
exec("ui/crelixWindow.gui");
exec("ui/videoWindow.gui");
exec("ui/help.cs");
exec("ui/layouts.cs");
exec("ui/chat.cs");
exec("ui/options.cs");
exec("ui/worldView.gui");
exec("ui/splash.cs");
exec("ui/effectScreen.gui");
MainMenuGui.add(new GuiControl(MainMenuWorldKey) { Visible = false; Accelerator = "ctrl g"; Command = "showWorld();"; });
// Controls take actions only while active.
%keys = "MainMenuDialogKey MainMenuQuitKey MainMenuWorldKey DemoDialogCloseKey DemoDialogQuitKey WorldBackKey WorldQuitKey" @
        " WorldSkinKey WorldFogKey WorldDistanceKey WorldAnimationKey MainMenuEffectKey EffectBackKey EffectQuitKey";
for (%i = 0; %i < getWordCount(%keys); %i++)
   getWord(%keys, %i).setActive(true);

// "-window" keeps the window open until it is closed or "ctrl q" is pressed.
$Game::windowRun = false;
for (%i = 1; %i < $Game::argc; %i++)
   if ($Game::argv[%i] $= "-window")
      $Game::windowRun = true;

// The canvas shows the start screen: the borders row answers the mouse with
// tooltips, "ctrl s" pushes the dialog on layer 1 and "ctrl q" quits.
function showStartScreen()
{
   Canvas.setCursor(DefaultCursor);
   Canvas.setContent(MainMenuGui);
   echo("Start screen shown: rest the mouse on a border box for its tooltip; the Options button opens a slider, a bar, a bubble and raw input; ctrl s opens a dialog, ctrl h help, ctrl e the effect screen, F2 drives the mover in the game view, ctrl q quits.");
}

// The ground's ambient light: a mover crossing a checker light map, shown
// as a map on the start screen, left of its panel.
exec("ambient.cs");

// The world: coloured quads in the client's scene (each its own client
// object), opaque ones and translucent ones in front of and behind them,
// seen through the world screen's turning view.
new SimGroup(DemoWorld)
{
   new DemoQuad() { position = "0 0 0"; size = "6 6"; color = "200 40 40 255"; };
   new DemoQuad() { position = "0 -3 0"; size = "4 4"; color = "40 220 60 128"; };
   new DemoQuad() { position = "0 3 1"; size = "8 3"; color = "60 90 230 150"; };
   new DemoQuad() { position = "-6 0 0"; rotation = "0 0 1 90"; size = "5 7"; color = "230 200 40 255"; };
   new DemoQuad() { position = "6 0 -1"; rotation = "0 0 1 45"; size = "4 4"; color = "200 80 220 110"; };
   new DemoQuad() { position = "0 -8 2"; size = "3 2"; color = "240 240 240 90"; };
   // The ground the decals lie on, drawn before the other opaque quads.
   new DemoQuad() { position = "0 0 -3.2"; rotation = "1 0 0 90"; size = "44 44"; color = "110 120 100 255"; ground = true; };
};
echo("World: " @ DemoWorld.getCount() @ " quads; ctrl g shows them.");

// A shape among the quads: a turning block with a pane of glass and a
// skinned stalk on its top that bends as the paddle's node turns, written
// from shapes/demo.txt by the shape writer (tools/run-engine.sh). Keys on
// the world screen: ctrl k switches its skin between "base" and "blue",
// ctrl f its fog, ctrl d moves the camera back and forth (the far level is
// plainer), ctrl b blends its animation between "spin" (the paddle turning
// round, the beacon blinking and flickering) and "wave" (the paddle rocking)
// in half a second; the wave's trigger prints a line each time it passes.
if (isFile("shapes/demo.dts"))
{
   DemoWorld.add(new DemoShape(DemoBlock) { shapeFile = "shapes/demo.dts"; position = "0 0 4.5"; spin = 40; sequence = "spin"; });
   echo("World: the shape " @ DemoBlock.shapeFile @ " turns above the quads.");
}
else
   echo("World: shapes/demo.dts is missing (tools/run-engine.sh writes it); no shape shown.");

function toggleShapeSkin()
{
   $Demo::shapeSkin = $Demo::shapeSkin $= "blue" ? "base" : "blue";
   DemoBlock.setSkin($Demo::shapeSkin);
   echo("Shape skin: " @ $Demo::shapeSkin);
}

function toggleShapeSequence()
{
   %next = DemoBlock.getSequence() $= "spin" ? "wave" : "spin";
   if (DemoBlock.blendTo(%next, 0.5))
      echo("Shape animation: blending to " @ %next @ " in 0.5 s");
}

function DemoShape::onTrigger(%this, %trigger)
{
   echo("Shape trigger " @ %trigger @ ": the paddle swings back through the middle.");
}

function toggleShapeFog()
{
   DemoBlock.fog = DemoBlock.fog > 0 ? 0 : 0.6;
   echo("Shape fog: " @ DemoBlock.fog);
}

function toggleViewDistance()
{
   WorldView.orbitRadius = WorldView.orbitRadius > 20 ? 16 : 70;
   echo("Camera distance: " @ WorldView.orbitRadius);
   // The level the shape chose, once a frame has been drawn from there.
   schedule(300, 0, reportShapeDetail);
}

function reportShapeDetail()
{
   echo("Shape detail level: " @ DemoBlock.getDetail());
}

function showWorld()
{
   Canvas.setContent(WorldViewGui);
   echo("World shown: the camera circles the quads and the shape; ctrl k skin, ctrl f fog, ctrl d distance," @
        " ctrl b the shape's animation;" @
        " an orange glider follows the mission path, leaving glowing marks; F2 drives the mover (it leaves" @
        " marks too), F5 switches decals, F6 shows the path's markers; ctrl g returns to the start screen.");
}

// "-effect" makes the window's canvas an effect canvas: the same screens,
// with a copy of the screen and a warp grid kept at the window's size.
$Game::effectCanvas = false;
for (%i = 1; %i < $Game::argc; %i++)
   if ($Game::argv[%i] $= "-effect")
      $Game::effectCanvas = true;
function openCanvas()
{
   if (!$Game::effectCanvas)
      return createCanvas("Crelix Demo");
   if (!createEffectCanvas("Crelix Demo"))
      return false;
   echo("Effect canvas made: " @ Canvas.getClassName() @ ".");
   return true;
}

if (!openCanvas())
{
   echo("The game window did not open (another copy running, or no display).");
   if (!$Game::consoleRun && $runTime > 5000)
      schedule($runTime, 0, quit);
   else if (!$Game::consoleRun)
      quit();
}
else
{
   reportVideo();
   startDecals();
   cacheStartScreenFonts();
   showStartScreen();
   showSplash();
   startAmbientDemo(true);
   showCircling();
   showDriving();
   showNetLoading();
   if ($Game::consoleRun)
      echo("Game window open: close it, press ctrl q, or type quit(); to end.");
   else if ($Game::windowRun)
      echo("Game window open: close it or press ctrl q to end.");
   else
   {
      echo("Game window open: close it, press ctrl q, or wait " @ $runTime / 1000 @ " seconds.");
      schedule($runTime / 2, 0, showWorld);
      schedule($runTime, 0, quit);
   }
}
