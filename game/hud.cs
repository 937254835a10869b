// The heads-up display over the drive view (DriveView): a clock in the top
// left corner, the names of the other movers above them, fading out towards
// the visible distance (every mover the server makes is named after its
// id), the mover's health bar and, in the eye view, the cross-hair. The
// speedometer is in place as well; it shows once the control object is a
// vehicle.

new GuiControlProfile(HudProfile) { fontType = "DejaVu Sans"; fontSize = 14; };

function DemoMoverData::onAdd(%data, %obj)
{
   %obj.setShapeName("Mover " @ %obj.getId());
}

DriveView.add(new GuiShapeNameHud(HudNames)
{
   Profile = "HudProfile";
   HorizSizing = "width";
   VertSizing = "height";
   Position = "0 0";
   Extent = "800 600";
   showFill = false;
   showFrame = false;
   verticalOffset = 1.2;
   distanceFade = 0.2;
});
DriveView.add(new GuiClockHud(HudClock)
{
   Profile = "HudProfile";
   Position = "8 8";
   Extent = "64 22";
});
DriveView.add(new GuiCrossHairHud(HudCrossHair)
{
   Profile = "HudProfile";
   HorizSizing = "center";
   VertSizing = "center";
   Position = "392 292";
   Extent = "16 16";
   bitmap = "ui/crosshair";
});
DriveView.add(new GuiHealthBarHud(HudHealth)
{
   Profile = "HudProfile";
   VertSizing = "top";
   Position = "8 520";
   Extent = "160 12";
   pulseRate = 1000;
});
DriveView.add(new GuiSpeedometerHud(HudSpeed)
{
   Profile = "HudProfile";
   HorizSizing = "left";
   VertSizing = "top";
   Position = "696 456";
   Extent = "96 96";
   bitmap = "ui/dial";
   maxSpeed = 20;
   length = 36;
   width = 2;
   tail = 6;
});
HudClock.setTime(0);

// F12: the debug view over the drive view, with the mover's place and speed
// in its text lines, red, green and blue axes at the start as world lines,
// and the collision test's box round the camera.
DriveView.add(new DebugView(HudDebug)
{
   Profile = "HudProfile";
   Position = "8 40";
   Extent = "360 120";
   Visible = false;
});
HudDebug.addLine("0 -14 0.05", "3 -14 0.05", "1 0 0");
HudDebug.addLine("0 -14 0.05", "0 -11 0.05", "0 1 0");
HudDebug.addLine("0 -14 0.05", "0 -14 3.05", "0 0 1");

function hudToggleDebug(%val)
{
   if (!%val)
      return;
   %on = !HudDebug.isVisible();
   HudDebug.setVisible(%on);
   $Collision::renderAlways = %on;
   if (%on)
      hudDebugUpdate();
}

function hudDebugUpdate()
{
   if (!HudDebug.isVisible())
      return;
   %control = isObject(ServerConnection) ? ServerConnection.getControlObject() : 0;
   HudDebug.setText(0, "Debug view (F12 hides it)", "1 1 0");
   if (isObject(%control))
   {
      HudDebug.setText(1, "position " @ %control.getPosition());
      HudDebug.setText(2, "speed " @ VectorLen(%control.getVelocity()), "0.5 1 0.5");
   }
   HudDebug.setText(3, "time " @ HudClock.getTime());
   schedule(250, 0, hudDebugUpdate);
}
screenKeyHold("Play", "F12", hudToggleDebug, "the debug view and the collision test's box");
