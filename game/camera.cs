// The observer camera: F10 in the drive view asks the server for an
// observer camera (a Camera, ObserverCamera's) above the mover and makes it
// the client's control object; F10 again gives the mover back. The camera
// flies where it looks: W A S D (or the arrows) forward, back and sideways,
// the mouse turns and pitches it, trigger 0 (the left mouse button or the
// space bar) doubles its speed. "ctrl o" sets it orbiting the mover, its eye
// kept in front of walls; F10 leaves the orbit and the camera.
//
// The client runs each move at once on its copy of the camera; once the
// camera holds still, both sides print where it stopped, to the last bit of
// each float (the client "Camera stopped at", the server "Server: the camera
// of client"), and the two agree.

if (!$Net::clientOnly)
   datablock CameraData(ObserverCamera) { category = "Demo"; };

function serverCmdToggleObserver(%client)
{
   if (!isObject(%client.mover))
      return;
   // From the observer camera F10 steps on to the fly-through (flyThrough.cs).
   if (isFunction("flyThroughToggle") && flyThroughToggle(%client))
      return;
   if (isObject(%client.camera) && %client.getControlObject() == %client.camera.getId())
   {
      %client.camera.setFlyMode();
      %client.setControlObject(%client.mover);
      echo("Server: client " @ %client @ " drives its mover again");
      return;
   }
   if (!isObject(%client.camera))
      %client.camera = new Camera() { dataBlock = ObserverCamera; };
   // Three units above the mover, looking where it looks.
   %place = %client.mover.getTransform();
   %client.camera.setTransform(VectorAdd(getWords(%place, 0, 2), "0 0 3") SPC getWords(%place, 3, 6));
   %client.setControlObject(%client.camera);
   echo("Server: client " @ %client @ " observes through camera " @ %client.camera.getId() @ " at " @
        %client.camera.getPosition());
}

function serverCmdOrbitMover(%client)
{
   if (!isObject(%client.camera) || %client.getControlObject() != %client.camera.getId())
      return;
   %client.camera.setOrbitMode(%client.mover, %client.camera.getTransform(), 2, 10, 6, true);
   echo("Server: camera " @ %client.camera.getId() @ " orbits mover " @ %client.mover.getId());
}

function observerToggle(%val)
{
   if (%val)
      commandToServer('ToggleObserver');
}

function observerOrbit(%val)
{
   if (%val)
      commandToServer('OrbitMover');
}

// Trigger 0 is held while its count is odd.
function observerFast(%val)
{
   $mvTriggerCount0++;
}

function observerPitch(%val)
{
   $mvPitch += %val * 0.005;
}

screenKeyHold("Play", "F10", observerToggle, "an observer camera, a fly-through, a pole camera, and back to the mover");
screenKeyHold("Play", "ctrl o", observerOrbit, "the observer camera orbits the mover");
screenKeyHold("Play", "space", observerFast, "trigger 0: the mover's gun fires, the observer camera flies twice as fast");
DriveMap.bind(mouse, button0, observerFast);
DriveMap.bind(mouse, yaxis, observerPitch);

function observerCamera(%connection)
{
   %control = isObject(%connection) ? %connection.getControlObject() : 0;
   return isObject(%control) && %control.getClassName() $= "Camera" ? %control : 0;
}

new ScriptObject(ObserverClientState);

// Both sides' word on where an observer camera came to rest.
function observerUpdate()
{
   %camera = observerCamera(ServerConnection);
   if (%camera && driveStopped(ObserverClientState, getDemoExactPosition(%camera)))
      echo("Camera stopped at " @ ObserverClientState.driveState @ " (the client's prediction)");
   if ((%camera != 0) != $Observer::observing)
   {
      $Observer::observing = %camera != 0;
      if ($Observer::observing)
         echo("Observing through camera " @ %camera);
      if (isObject(DriveCaption))
         DriveCaption.setText($Observer::observing ? "Observing: W A S D fly, the mouse looks, space or the left button " @
                                                     "fast, ctrl o orbits the mover, F10 a fly-through"
                                                   : $Observer::driveCaption);
   }
   // Back from any camera (this one, or the fly-through's) to the mover; a
   // camera's ghost may go before the next control object arrives.
   %control = isObject(ServerConnection) ? ServerConnection.getControlObject() : 0;
   %class = isObject(%control) ? %control.getClassName() : "";
   if (%class !$= "" && %class !$= $Observer::controlClass)
   {
      if (%class $= "DemoMover" && $Observer::controlClass !$= "")
         echo("Driving the mover again");
      $Observer::controlClass = %class;
   }
   for (%i = 0; $Net::hosting && %i < ClientGroup.getCount(); %i++)
   {
      %client = ClientGroup.getObject(%i);
      %camera = observerCamera(%client);
      if (%camera && driveStopped(%camera, getDemoExactPosition(%camera)))
         echo("Server: the camera of client " @ %client @ " stopped at " @ %camera.driveState);
   }
   schedule($Drive::updateTime, 0, observerUpdate);
}
$Observer::observing = false;
$Observer::controlClass = "";
if (isObject(DriveCaption))
   $Observer::driveCaption = DriveCaption.text;
observerUpdate();
