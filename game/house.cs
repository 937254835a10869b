// The house placed in the mission: the serving copy stands
// data/interiors/house.dif (written from house.txt by the interior writer,
// tools/run-engine.sh) as an InteriorInstance west of the start, on the
// lowest ground under its corners. Every copy receives it as a ghost that
// checks its own file against the server's, and its two rooms become zones
// of the scene. On the play screen "ctrl m" prints the building and zone the
// mover stands in and the house's triggerable lights; "ctrl u" has the
// server make what the file describes besides the building (its door's
// group with path and trigger, and its entities).
$House::corner = "-22 -10";
// The writer puts the house's textures beside it; a copy without them could
// not draw it, so the house needs both.
$House::textures = "data/interiors/plaster.png data/interiors/wood.png";

// A building placed, moved, turned or scaled asks the mission to be lit
// again. The demonstration does not relight for it: the house keeps the
// light its file holds.
function onNeedRelight()
{
}

function startHouse()
{
   if (isObject(House) || !isFile($Interior::houseFile))
      return;
   for (%i = 0; %i < getWordCount($House::textures); %i++)
      if (!isFile(getWord($House::textures, %i)))
      {
         echo("House: " @ getWord($House::textures, %i) @ " is missing (tools/run-engine.sh writes it).");
         return;
      }
   if (!isObject(DoorTriggerData))
      datablock TriggerData(DoorTriggerData) { tickPeriodMS = 100; };
   %x = getWord($House::corner, 0);
   %y = getWord($House::corner, 1);
   %z = 1e9;
   for (%i = 0; %i < 4; %i++)
   {
      %h = getTerrainHeight((%x + (%i & 1) * 12) SPC (%y + (%i >> 1) * 6));
      if (%h < %z)
         %z = %h;
   }
   if (%z == 1e9)
      %z = 0;
   new InteriorInstance(House) { interiorFile = $Interior::houseFile; position = %x SPC %y SPC %z; };
   if (isObject(MissionGroup))
      MissionGroup.add(House);
}

// Where the mover stands, as this copy's scene sees it; then the server's
// list of the house's lights.
function showHouseZone()
{
   %control = isObject(ServerConnection) ? ServerConnection.getControlObject() : 0;
   if (!isObject(%control))
   {
      echo("House: nothing to stand in the house with.");
      return;
   }
   %at = interiorZoneAt(%control.getPosition(), true);
   %building = getWord(%at, 0);
   if (%building == 0)
      echo("House: the mover is outside every building.");
   else
      echo("House: the mover is in zone " @ getWord(%at, 1) @ " of " @ describeInterior(%building));
   commandToServer('HouseLights');
}

function serverCmdHouseLights(%client)
{
   if (isObject(House))
      House.echoTriggerableLights();
}

function serverCmdHouseMagic(%client)
{
   if (!isObject(House) || $House::magicDone)
      return;
   $House::magicDone = true;
   House.magicButton();
}

screenKey("Play", "ctrl m", "showHouseZone();", "the house: which building and zone the mover is in, and its lights");
screenKey("Play", "ctrl u", "commandToServer('HouseMagic');",
          "the house's door group (path and trigger) and entities, made once by the server");

if ($Net::hosting)
   startHouse();
