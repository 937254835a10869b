// A mover driven over the game connection: the local server makes a
// DemoMover and gives it to its client as the control object. F2 starts and
// stops driving; while driving, the arrow keys (or W A S D) and the mouse
// drive it; the client runs each move at
// once on its own copy (prediction) and the server, which runs the same
// moves, corrects the copy only when it went wrong. F3 takes a screenshot
// ("screenshot.png").
//
// The map in the top right corner shows both: the grey square is the server's
// mover, the framed square the client's copy as drawn. On the world screen
// the copy leaves a mark on the ground every 2 units (decals.cs).

$Drive::pixels = 4;        // map pixels a world unit
$Drive::half = 24;         // world units from the centre to the map's edge
$Drive::updateTime = 16;   // ms between map updates

// The mover's datablock names its texture, which a client without it
// downloads from the server and draws on its map mark.
if (!$Net::clientOnly)
   datablock DemoMoverData(DriveData) { category = "Demo"; cameraDefaultFov = 90; texture = "textures/mover.png"; };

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
   new DemoMover(Driver) { dataBlock = DriveData; position = "0 0 0"; };
   LocalClientConnection.setControlObject(Driver);
}

// Another copy's client drives a mover of its own.
function joinDriving(%client)
{
   %client.mover = new DemoMover() { dataBlock = DriveData; position = "6 -6 0"; };
   %client.setControlObject(%client.mover);
}

function GameConnection::initialControlSet(%this)
{
   %control = %this.getControlObject();
   echo("Control object arrived: " @ %control @ " (drive it with the arrow keys)");
   %texture = %control.dataBlock.texture;
   netShowLoading("Ready: datablocks loaded, the mover's texture is " @ %texture);
   if (%texture !$= "" && isObject(DriveClientMark) && !isObject(DriveTexture))
      DriveClientMark.add(new GuiBitmapCtrl(DriveTexture) { Position = "2 2"; Extent = "6 6"; bitmap = %texture; });
}

function driveForward(%val) { $mvForwardAction = %val; }
function driveBackward(%val) { $mvBackwardAction = %val; }
function driveLeft(%val) { $mvLeftAction = %val; }
function driveRight(%val) { $mvRightAction = %val; }
function driveTurn(%val) { $mvYaw += %val * 0.005; }
function driveScreenShot(%val)
{
   if (%val)
   {
      screenShot("screenshot.png", "PNG");
      echo("Screenshot written to screenshot.png");
   }
}

new ActionMap(DriveMap);
DriveMap.bind(keyboard, up, driveForward);
DriveMap.bind(keyboard, down, driveBackward);
DriveMap.bind(keyboard, left, driveLeft);
DriveMap.bind(keyboard, right, driveRight);
DriveMap.bind(keyboard, w, driveForward);
DriveMap.bind(keyboard, s, driveBackward);
DriveMap.bind(keyboard, a, driveLeft);
DriveMap.bind(keyboard, d, driveRight);
DriveMap.bind(keyboard, F3, driveScreenShot);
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

function driveUpdate()
{
   %copy = isObject(ServerConnection) ? ServerConnection.getControlObject() : 0;
   if (isObject(%copy))
   {
      %point = driveMapPoint(%copy.getRenderedPosition());
      DriveClientMark.setPosition(getWord(%point, 0), getWord(%point, 1));
      decalTrail("mover", TrailDecal, %copy.getRenderedPosition());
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
      HorizSizing = "left";
      VertSizing = "bottom";
      Position = getWord(Canvas.getContent().getExtent(), 0) - %size - 16 SPC 16;
      Extent = %size SPC %size;
   };
   %map.add(new GuiControl(DriveServerMark) { Profile = "DriveServerProfile"; Position = "0 0"; Extent = "10 10"; });
   %map.add(new GuiControl(DriveClientMark) { Profile = "DriveClientProfile"; Position = "0 0"; Extent = "10 10"; });
   Canvas.getContent().add(%map);
   driveUpdate();
}

// Driving takes the arrow keys, W A S D and the mouse from the start screen
// while it is on.
function toggleDriving(%val)
{
   if (!%val)
      return;
   $Drive::on = !$Drive::on;
   if ($Drive::on)
      DriveMap.push();
   else
      DriveMap.pop();
   echo($Drive::on ? "Driving: arrow keys or W A S D move, the mouse turns, F3 screenshot, F2 stops."
                   : "Driving stopped (F2 starts it again).");
}
GlobalActionMap.bind(keyboard, F2, toggleDriving);
