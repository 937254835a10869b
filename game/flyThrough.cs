// The scripted cameras: in the drive view F10 gives an observer camera
// (camera.cs); F10 again flies the view through the mission on a
// PathCamera over six knots round the start (the server prints each knot
// as the camera reaches it, "Fly-through at knot"), F10 again watches from
// a TrackingCamera on a pole by the bots' squares, which follows the newest
// bot's mover (bots.cs; "ctrl a" adds one) or else the client's own, and
// F10 once more gives the client its mover back.
//
// Once the fly-through holds on its last knot, the server and the client
// print where its camera stands, to the last bit ("Server: client ...'s
// fly-through stopped at", "Fly-through camera stopped at"), and the two
// agree.

$FlyThrough::radius = 18;
$FlyThrough::height = 3;
$FlyThrough::speed = 12;   // metres a second
$FlyThrough::pole = "-6 -32 2";
$FlyThrough::pi = 3.14159265;

if (!$Net::clientOnly)
{
   datablock PathCameraData(FlyThroughPath) { category = "Demo"; };
   datablock TrackingCameraData(PoleCamera) { category = "Demo"; trackAdjPos = "0 0 0.2"; };
}

// The knots are numbered from 1 (see flyThroughStart).
function FlyThroughPath::onNode(%this, %camera, %node)
{
   echo("Fly-through at knot " @ %node @ ": " @ getWords(flyThroughKnot(%node - 1), 0, 2));
}

// Knot %i of the ring round the start, looking at its middle.
function flyThroughKnot(%i)
{
   %angle = -$FlyThrough::pi / 2 + %i * $FlyThrough::pi / 3;
   %x = $FlyThrough::radius * mCos(%angle);
   %y = -10 + $FlyThrough::radius * mSin(%angle);
   return %x SPC %y SPC $FlyThrough::height SPC "0 0 1" SPC %angle + $FlyThrough::pi / 2;
}

// The next camera after the one the client looks through; false when the
// step is not the fly-through's (camera.cs goes on).
function flyThroughToggle(%client)
{
   %control = %client.getControlObject();
   if (isObject(%client.camera) && %control == %client.camera.getId())
      return flyThroughStart(%client);
   if (isObject(%client.flyCamera) && %control == %client.flyCamera.getId())
      return flyThroughPole(%client);
   if (isObject(%client.poleCamera) && %control == %client.poleCamera.getId())
   {
      %client.setControlObject(%client.mover);
      echo("Server: client " @ %client @ " drives its mover again");
      return true;
   }
   return false;
}

function flyThroughStart(%client)
{
   %client.camera.setFlyMode();
   if (!isObject(%client.flyCamera))
      %client.flyCamera = new PathCamera() { dataBlock = FlyThroughPath; };
   %camera = %client.flyCamera;
   %camera.reset();
   for (%i = 0; %i < 6; %i++)
      %camera.pushBack(flyThroughKnot(%i), $FlyThrough::speed, "Normal", "Spline");
   // The knot reset left where the camera stood goes; the ring's first is
   // knot 1.
   %camera.popFront();
   %camera.setPosition(1);
   %camera.setState("forward");
   %client.setControlObject(%camera);
   echo("Server: client " @ %client @ " flies through on path camera " @ %camera);
   return true;
}

function flyThroughPole(%client)
{
   if (!isObject(%client.poleCamera))
      %client.poleCamera = new TrackingCamera() { dataBlock = PoleCamera; };
   %camera = %client.poleCamera;
   %camera.setPosition($FlyThrough::pole);
   %bot = botNewest();
   %camera.setTrackObject(isObject(%bot) ? %bot.mover : %client.mover);
   %client.setControlObject(%camera);
   echo("Server: client " @ %client @ " watches " @ (isObject(%bot) ? %bot.botName @ "'s mover" : "its mover") @
        " from pole camera " @ %camera);
   return true;
}

new ScriptObject(FlyThroughClientState);

// Both sides' word on where the fly-through came to rest, and the view's
// caption on the client.
function flyThroughUpdate()
{
   %control = isObject(ServerConnection) ? ServerConnection.getControlObject() : 0;
   %flying = isObject(%control) && %control.getClassName() $= "PathCamera";
   if (%flying && driveStopped(FlyThroughClientState, getDemoExactPosition(%control)))
      echo("Fly-through camera stopped at " @ FlyThroughClientState.driveState);
   %pole = isObject(%control) && %control.getClassName() $= "TrackingCamera";
   %mode = %flying ? "fly" : (%pole ? "pole" : "");
   if (%mode !$= $FlyThrough::mode)
   {
      $FlyThrough::mode = %mode;
      if (%mode $= "fly")
         echo("Flying through on path camera " @ %control);
      else if (%mode $= "pole")
         echo("Watching a mover from pole camera " @ %control);
      if (%mode !$= "" && isObject(DriveCaption))
         DriveCaption.setText(%mode $= "fly" ? "Fly-through: F10 watches the mover from a pole"
                                            : "Pole camera: it follows the newest bot, or your mover; F10 back to the mover");
      else if (isObject(DriveCaption) && $Observer::driveCaption !$= "")
         DriveCaption.setText($Observer::driveCaption);
   }
   for (%i = 0; $Net::hosting && %i < ClientGroup.getCount(); %i++)
   {
      %client = ClientGroup.getObject(%i);
      %camera = %client.flyCamera;
      if (isObject(%camera) && %client.getControlObject() == %camera.getId() &&
          driveStopped(%camera, getDemoExactPosition(%camera)))
         echo("Server: client " @ %client @ "'s fly-through stopped at " @ %camera.driveState);
   }
   schedule($Drive::updateTime, 0, flyThroughUpdate);
}
$FlyThrough::mode = "";
flyThroughUpdate();
