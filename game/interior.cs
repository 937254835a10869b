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
