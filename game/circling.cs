// A game object on the server and its ghost on the client: the circling
// object steps round its circle once a tick (32 ms) on the server; its ghost
// runs the same steps and is drawn between them, so it moves smoothly at
// any frame rate.
//
// The ghost is drawn in the world as a yellow block with a blue top, round
// the start. The map in the top left corner shows the circle from above: the
// grey square is the server object, placed once a tick; the framed square is
// the ghost as the client draws it, placed every frame.

$Circle::radius = 8;           // world units
$Circle::ticksPerTurn = 94;    // three seconds a turn
$Circle::pixels = 7;           // map pixels a world unit
$Circle::updateTime = 16;      // ms between map updates

// Datablocks come from the server: a copy that joins or plays a demo makes none.
if (!$Net::clientOnly)
   datablock GameBaseData(CircleData) { category = "Demo"; };

new GuiControlProfile(CircleFrameProfile) { opaque = true; modal = false; fillColor = "40 60 50 255"; };
new GuiControlProfile(CircleServerProfile) { opaque = true; modal = false; fillColor = "150 150 150 255"; };
new GuiControlProfile(CircleGhostProfile)
{
   opaque = true;
   modal = false;
   fillColor = "250 210 60 255";
   border = 1;
   borderThickness = 2;
   borderColor = "40 40 220 255";
};

// The server's object; it is scope-always, so every client gets its ghost.
function startCircling()
{
   new CirclingObject(Circler)
   {
      dataBlock = CircleData;
      position = "0 0 0";
      radius = $Circle::radius;
      ticksPerTurn = $Circle::ticksPerTurn;
   };
}

// The ghost of the circling object on the local client, 0 until it arrived.
function circleGhost()
{
   if (!isObject(LocalClientConnection) || !isObject(ServerConnection))
      return 0;
   %index = LocalClientConnection.getGhostID(Circler);
   return %index < 0 ? 0 : ServerConnection.resolveGhostID(%index);
}

// A world place "x y z" as the top left of a 12-pixel mark on the map.
function circleMapPoint(%place)
{
   %centre = 4 + ($Circle::radius + 1) * $Circle::pixels;
   return mFloor(%centre + getWord(%place, 0) * $Circle::pixels) - 6 SPC
          mFloor(%centre - getWord(%place, 1) * $Circle::pixels) - 6;
}

function circleBuildMap()
{
   %size = 8 + 2 * ($Circle::radius + 1) * $Circle::pixels;
   %map = new GuiControl(CircleMap)
   {
      Profile = "CircleFrameProfile";
      HorizSizing = "right";
      VertSizing = "bottom";
      Position = "16 16";
      Extent = %size SPC %size;
      picture = true;   // its marks lie over it
   };
   %map.add(new GuiControl(CircleServerMark)
   {
      Profile = "CircleServerProfile";
      HorizSizing = "right";
      VertSizing = "bottom";
      Position = "0 0";
      Extent = "12 12";
   });
   %map.add(new GuiControl(CircleGhostMark)
   {
      Profile = "CircleGhostProfile";
      HorizSizing = "right";
      VertSizing = "bottom";
      Position = "0 0";
      Extent = "12 12";
   });
   return %map;
}

function circleUpdate()
{
   %ghost = circleGhost();
   if (%ghost)
   {
      %point = circleMapPoint(%ghost.getRenderedPosition());
      CircleGhostMark.setPosition(getWord(%point, 0), getWord(%point, 1));
   }
   %point = circleMapPoint(Circler.position);
   CircleServerMark.setPosition(getWord(%point, 0), getWord(%point, 1));
   $Circle::updateEvent = schedule($Circle::updateTime, 0, circleUpdate);
}

// Says where both are, a few times.
function circleReport(%count)
{
   %ghost = circleGhost();
   if (%ghost)
      echo("Circling object: server at " @ Circler.position @ ", its ghost drawn at " @ %ghost.getRenderedPosition());
   else
      echo("Circling object: no ghost yet.");
   if (%count > 1)
      schedule(1000, 0, circleReport, %count - 1);
}

// The map goes onto the gallery's Maps page.
function showCircling()
{
   %map = circleBuildMap();
   if (isObject(GalleryMapsPage))
   {
      GalleryMapsPage.add(%map);
      %map.setPosition(0, 0);
   }
   circleUpdate();
}
