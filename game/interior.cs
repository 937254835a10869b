// The house's interior file: on the world screen "ctrl i" prints what
// data/interiors/house.dif holds (written from house.txt by the interior
// writer, tools/run-engine.sh): its detail levels' counts, zones and lights.

$Interior::houseFile = "data/interiors/house.dif";

function showHouseInterior()
{
   if (!isFile($Interior::houseFile))
   {
      echo("Interior: " @ $Interior::houseFile @ " is missing (tools/run-engine.sh writes it).");
      return;
   }
   dumpInterior($Interior::houseFile);
}

screenKey("World", "ctrl i", "showHouseInterior();", "what the house's interior file holds: levels, zones, lights");

// The shed: data/interiors/shed.map (written from shed.txt by the interior
// writer) placed whole as an InteriorMap on the serving copy, standing on
// the ground north of the start with its doorway facing the movers (a joined
// copy's mover, starting at 6 -14, walks straight in); every
// client loads the same file, draws its brushes face by face and, like the
// server, stops the movers at its walls.
$Interior::shedFile = "data/interiors/shed.map";
$Interior::shedCorner = "3 4";

function startShed()
{
   if (isObject(Shed))
      return;
   if (!isFile($Interior::shedFile))
   {
      echo("Interior: " @ $Interior::shedFile @ " is missing (tools/run-engine.sh writes it).");
      return;
   }
   // The floor at the lowest ground under the shed's corners.
   %x = getWord($Interior::shedCorner, 0);
   %y = getWord($Interior::shedCorner, 1);
   %z = 1e9;
   for (%i = 0; %i < 4; %i++)
   {
      %h = getTerrainHeight((%x + (%i & 1) * 6) SPC (%y + (%i >> 1) * 4));
      if (%h < %z)
         %z = %h;
   }
   if (%z == 1e9)
      %z = 0;
   new InteriorMap(Shed) { File = $Interior::shedFile; position = %x SPC %y SPC %z; };
}

if ($Net::hosting)
   startShed();
