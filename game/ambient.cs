// Ambient light from the ground: a flat terrain block whose light map is a
// checker of bright and dark cells, and a mover walking across it, drawn in
// the ambient colour it takes from the light map below it. Crossing onto a
// cell of the other kind, its colour shifts there within half a second.
//
// The map, in the free corner of the start screen left of its panel and
// above its border boxes, shows four cells by four, 28 pixels to a cell:
// each map square is drawn in the light map's colour at its centre, the
// mover as a framed square in its current colour.

$Ambient::mapPosition = "20 312";
$Ambient::cellPixels = 28;
$Ambient::moverPixels = 14;
$Ambient::cells = 4;
$Ambient::walkSpeed = 40;      // world units a second
$Ambient::updateTime = 16;     // ms between colour updates

// Nothing on the map takes the mouse (modal off): it goes to the screens
// below, as if the map were not there.
new GuiControlProfile(AmbientBrightProfile) { opaque = true; modal = false; fillColor = "255 255 255 255"; };
new GuiControlProfile(AmbientDarkProfile) { opaque = true; modal = false; fillColor = "0 0 0 255"; };
new GuiControlProfile(AmbientLayerProfile) { opaque = false; modal = false; border = 0; };
new GuiControlProfile(AmbientFrameProfile) { opaque = true; modal = false; fillColor = "70 90 140 255"; };
new GuiControlProfile(AmbientMoverProfile)
{
   opaque = true;
   modal = false;
   fillColor = "128 128 128 255";
   border = 1;
   borderThickness = 2;
   borderColor = "220 40 40 255";
};

// The world point (x, y) in map pixels, "x y", relative to the map's origin.
function ambientMapPoint(%x, %y)
{
   %scale = $Ambient::cellPixels / AmbientGround.getCellSize();
   return mFloor(%x * %scale) SPC mFloor(%y * %scale);
}

function ambientBuildMap()
{
   %size = $Ambient::cellPixels * $Ambient::cells;
   %map = new GuiControl(AmbientMap)
   {
      Profile = "AmbientFrameProfile";
      Position = $Ambient::mapPosition;
      Extent = (%size + 8) SPC (%size + 8);
      picture = true;   // its cells and the mover lie over it
   };
   %cell = AmbientGround.getCellSize();
   for (%j = 0; %j < $Ambient::cells; %j++)
      for (%i = 0; %i < $Ambient::cells; %i++)
      {
         %bright = AmbientGround.isBrightAt((%i + 0.5) * %cell, (%j + 0.5) * %cell);
         %map.add(new GuiControl()
         {
            Profile = %bright ? "AmbientBrightProfile" : "AmbientDarkProfile";
            Position = (4 + %i * $Ambient::cellPixels) SPC (4 + %j * $Ambient::cellPixels);
            Extent = $Ambient::cellPixels SPC $Ambient::cellPixels;
         });
      }
   %map.add(new GuiControl(AmbientMover)
   {
      Profile = "AmbientMoverProfile";
      Position = "0 0";
      Extent = $Ambient::moverPixels SPC $Ambient::moverPixels;
   });
   return %map;
}

// Puts the mover over (x, y) of the ground. Its colour is asked first, so
// that the fade onto the new ground counts from this moment.
function ambientPlace(%x, %y)
{
   ambientShowColour();
   $Ambient::x = %x;
   $Ambient::y = %y;
   AmbientGround.moveTo(%x, %y);
   %point = ambientMapPoint(%x, %y);
   %half = mFloor($Ambient::moverPixels / 2);
   AmbientMover.setPosition(4 + getWord(%point, 0) - %half, 4 + getWord(%point, 1) - %half);
}

// The mover's square takes its current ambient colour.
function ambientShowColour()
{
   %colour = AmbientGround.getAmbientColor();
   AmbientMoverProfile.fillColor = mFloor(getWord(%colour, 0) * 255 + 0.5) SPC
                                   mFloor(getWord(%colour, 1) * 255 + 0.5) SPC
                                   mFloor(getWord(%colour, 2) * 255 + 0.5) SPC 255;
}

// Walks along the middle of the first row of cells, back to the start at the
// map's edge; the colour follows every update.
function ambientUpdate()
{
   if ($Ambient::walking)
   {
      %x = $Ambient::x + $Ambient::walkSpeed * $Ambient::updateTime / 1000;
      if (%x >= AmbientGround.getCellSize() * $Ambient::cells)
         %x = AmbientGround.getCellSize() * 0.5;
      ambientPlace(%x, $Ambient::y);
   }
   else
      ambientShowColour();
   $Ambient::updateEvent = schedule($Ambient::updateTime, 0, ambientUpdate);
}

// Builds the ground, the mover and the map; %walk sets the mover walking.
// The map goes into the screen the canvas shows, or, with none, onto a
// see-through layer of its own.
function startAmbientDemo(%walk)
{
   new AmbientDemo(AmbientGround) { squareSize = 8; cellSquares = 4; };
   %map = ambientBuildMap();
   %half = AmbientGround.getCellSize() * 0.5;
   ambientPlace(%half, %half);
   $Ambient::walking = %walk;
   ambientUpdate();
   if (isObject(GalleryMapsPage))
   {
      GalleryMapsPage.add(%map);
      %map.setPosition(140, 0);
   }
   echo("Ambient light: the mover takes its colour from the light map below it.");
}
