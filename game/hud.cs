// The heads-up display over the drive view (DriveView): a clock in the top
// left corner, and the names of the other movers above them, fading out
// towards the visible distance. Every mover the server makes is named after
// its id. The cross-hair, the health bar and the speedometer are in place
// as well; they show once the control object is a player or a vehicle.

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
