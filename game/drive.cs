// A mover driven over the game connection: the local server makes a
// DemoMover and gives it to its client as the control object. F2 switches
// to the drive view, the whole window a game view (GameTSCtrl) through the
// connection's control camera, and back; while driving, the arrow keys (or
// W A S D) and the mouse drive the mover, V switches between the view from
// behind and the view from its eye, F3 takes a screenshot
// ("screenshot.png"). The client runs each move at once on its own copy
// (prediction) and the server, which runs the same moves, corrects the copy
// only when it went wrong: once the mover stands still, both sides print
// where it stopped (the client "Mover stopped at", the server "Server: the
// mover of client"), and the two agree.
//
// The map in the top right corner shows both: the grey square is the server's
// mover, the framed square the client's copy as drawn. On the world screen
// the copy leaves a mark on the ground every 2 units (decals.cs).

$Drive::pixels = 4;        // map pixels a world unit
$Drive::half = 24;         // world units from the centre to the map's edge
$Drive::updateTime = 16;   // ms between map updates
$Drive::stillTime = 500;   // ms a mover stands still before it counts as stopped

// The mover's datablock names its texture, which a client without it
// downloads from the server and draws on its map mark, and the decal of its
// trail (decals.cs): a client knows the server's datablocks by id, not by
// name, so it finds the trail's decal through the mover's datablock.
if (!$Net::clientOnly)
   datablock DemoMoverData(DriveData)
   {
      category = "Demo";
      cameraDefaultFov = 90;
      texture = "textures/mover.png";
      trailDecal = TrailDecal;
   };

new GuiControlProfile(DriveFrameProfile) { opaque = true; modal = false; fillColor = "50 40 60 255"; };
new GuiControlProfile(DriveServerProfile) { opaque = true; modal = false; fillColor = "150 150 150 255"; };
new GuiControlProfile(DriveClientProfile)
{
   opaque = true;
   modal = false;
   fillColor = "90 220 120 255";
   border = 1;
   borderThickness = 2;
   borderColor = "220 60 60 255";
};

function startDriving()
{
   new DemoMover(Driver) { dataBlock = DriveData; position = "0 -14 0"; };
   LocalClientConnection.mover = Driver;
   moverTakeGun(Driver);
   LocalClientConnection.setControlObject(Driver);
}

// Another copy's client drives a mover of its own.
function joinDriving(%client)
{
   %client.mover = new DemoMover() { dataBlock = DriveData; position = "6 -14 0"; };
   moverTakeGun(%client.mover);
   %client.setControlObject(%client.mover);
}

function GameConnection::initialControlSet(%this)
{
   %control = %this.getControlObject();
   echo("Control object arrived: " @ %control @ " (drive it with the arrow keys)");
   %texture = %control.dataBlock.texture;
   netShowLoading("Ready: the mover wears " @ %texture);
   if (%texture !$= "" && isObject(DriveClientMark) && !isObject(DriveTexture))
      DriveClientMark.add(new GuiBitmapCtrl(DriveTexture) { Position = "2 2"; Extent = "6 6"; bitmap = %texture; });
}

function driveForward(%val) { $mvForwardAction = %val; }
function driveBackward(%val) { $mvBackwardAction = %val; }
function driveLeft(%val) { $mvLeftAction = %val; }
function driveRight(%val) { $mvRightAction = %val; }
function driveTurn(%val) { $mvYaw += %val * 0.005; }
function driveToggleView(%val)
{
   if (%val && isObject(ServerConnection))
      ServerConnection.setFirstPerson(!ServerConnection.isFirstPerson());
}
function driveScreenShot(%val)
{
   if (%val)
   {
      screenShot("screenshot.png", "PNG");
      echo("Screenshot written to screenshot.png");
   }
}

// The play screen's keys (ui/play.cs makes the screen and its map).
screenKeyHold("Play", "up", driveForward, "forward");
screenKeyHold("Play", "down", driveBackward, "backward");
screenKeyHold("Play", "left", driveLeft, "turn left");
screenKeyHold("Play", "right", driveRight, "turn right");
screenKeyHold("Play", "w", driveForward, "forward");
screenKeyHold("Play", "s", driveBackward, "backward");
screenKeyHold("Play", "a", driveLeft, "turn left");
screenKeyHold("Play", "d", driveRight, "turn right");
screenKeyHold("Play", "F3", driveScreenShot, "a screenshot (screenshot.png)");
screenKeyHold("Play", "v", driveToggleView, "the eye view or the view from behind");
screenKeyNote("Play", "mouse", "turns the mover");
DriveMap.bind(mouse, xaxis, driveTurn);

// A world place as the top left of a 10-pixel mark; places off the map stay
// on its edge.
function driveClamp(%v, %lo, %hi)
{
   return %v < %lo ? %lo : (%v > %hi ? %hi : %v);
}

function driveMapPoint(%place)
{
   %size = 2 * $Drive::half * $Drive::pixels;
   %x = driveClamp(mFloor(%size / 2 + getWord(%place, 0) * $Drive::pixels) - 5, 0, %size - 10);
   %y = driveClamp(mFloor(%size / 2 - getWord(%place, 1) * $Drive::pixels) - 5, 0, %size - 10);
   return %x SPC %y;
}

// Whether a mover holds still: %holder keeps its last state and since when;
// true once, when it has stood still for $Drive::stillTime after moving.
function driveStopped(%holder, %state)
{
   %now = getSimTime();
   if (%state !$= %holder.driveState)
   {
      %moved = %holder.driveState !$= "";
      %holder.driveState = %state;
      %holder.driveSince = %now;
      %holder.driveMoving = %moved;
      return false;
   }
   if (!%holder.driveMoving || %now - %holder.driveSince < $Drive::stillTime)
      return false;
   %holder.driveMoving = false;
   return true;
}

// The server's side: where each client's mover came to rest.
function driveServerUpdate()
{
   for (%i = 0; %i < ClientGroup.getCount(); %i++)
   {
      %client = ClientGroup.getObject(%i);
      if (isObject(%client.mover) && driveStopped(%client, %client.mover.getState()))
         echo("Server: the mover of client " @ %client @ " stopped at " @ %client.driveState);
   }
   schedule($Drive::updateTime, 0, driveServerUpdate);
}
if ($Net::hosting)
   driveServerUpdate();

new ScriptObject(DriveClientState);

function driveUpdate()
{
   // While the client observes through a camera (camera.cs), its mover
   // is no longer the control object.
   %copy = isObject(ServerConnection) ? ServerConnection.getControlObject() : 0;
   if (isObject(%copy) && %copy.getClassName() $= "DemoMover")
   {
      if (driveStopped(DriveClientState, %copy.getState()))
         echo("Mover stopped at " @ DriveClientState.driveState @ " (the client's prediction)");
      %point = driveMapPoint(%copy.getRenderedPosition());
      DriveClientMark.setPosition(getWord(%point, 0), getWord(%point, 1));
      decalTrail("mover", %copy.dataBlock.trailDecal, %copy.getRenderedPosition());
   }
   // A copy that joined or plays a demo has no server mover to show.
   DriveServerMark.setVisible(isObject(Driver));
   if (isObject(Driver))
   {
      %point = driveMapPoint(Driver.position);
      DriveServerMark.setPosition(getWord(%point, 0), getWord(%point, 1));
   }
   schedule($Drive::updateTime, 0, driveUpdate);
}

function showDriving()
{
   %size = 2 * $Drive::half * $Drive::pixels;
   %map = new GuiControl(DriveMapView)
   {
      Profile = "DriveFrameProfile";
      HorizSizing = "right";
      VertSizing = "bottom";
      Position = "0 0";
      picture = true;   // its marks lie over it
      Extent = %size SPC %size;
   };
   %map.add(new GuiControl(DriveServerMark) { Profile = "DriveServerProfile"; Position = "0 0"; Extent = "10 10"; });
   %map.add(new GuiControl(DriveClientMark) { Profile = "DriveClientProfile"; Position = "0 0"; Extent = "10 10"; });
   GalleryMapsPage.add(%map);
   %map.setPosition(266, 0);
   driveUpdate();
}

// The drive view: the game's 3D view over the whole window, the map and a
// caption over it.
new GuiControl(DriveViewGui)
{
   Profile = "GuiScreenProfile";
   HorizSizing = "width";
   VertSizing = "height";
   Position = "0 0";
   Extent = "800 600";

   new GameTSCtrl(DriveView)
   {
      Profile = "GuiDefaultProfile";
      HorizSizing = "width";
      VertSizing = "height";
      Position = "0 0";
      Extent = "800 600";

      new GuiTextCtrl(DriveCaption)
      {
         Profile = "GuiBorderLabelProfile";
         HorizSizing = "width";
         VertSizing = "top";
         Position = "0 560";
         Extent = "800 24";
         text = "Driving: arrows or W A S D move, the mouse turns, V eye or chase view, F3 screenshot, F2 back, ctrl q";
      };
   };
   new GuiControl(DriveQuitKey)
   {
      Visible = false;
      Accelerator = "ctrl q";
      Command = "quit();";
   };
};
DriveQuitKey.setActive(true);
