// The house's moving door and its mirror. The house's file (house.txt)
// carries a mirror on the living room's back wall, in which the player sees
// itself and the room behind it, and a door in the doorway to the bedroom
// that slides along its path. "ctrl u" on the play screen has the server make
// the door with its path and trigger (house.cs); from then on the door
// slides open when something steps into its trigger and closes again when
// the trigger is left. The server prints "Door: opening." and "Door:
// closing.". From afar the house is drawn from its coarser level
// ("$pref::Interior::detailAdjust" moves the distance).

if (!$Net::clientOnly)
{
   datablock PathedInteriorData(DoorData)
   {
      category = "Doors";
   };
}

function DoorData::onAdd(%this, %door)
{
   echo("Door: " @ %door.getName() @ " stands in its doorway.");
}

/// The door of the trigger's group, or 0.
function doorOfTrigger(%trigger)
{
   %group = %trigger.getGroup();
   if (!isObject(%group))
      return 0;
   for (%i = 0; %i < %group.getCount(); %i++)
      if (%group.getObject(%i).getClassName() $= "PathedInterior")
         return %group.getObject(%i);
   return 0;
}

function DoorTriggerData::onEnterTrigger(%this, %trigger, %object)
{
   %door = doorOfTrigger(%trigger);
   if (!isObject(%door))
      return;
   // Past the path's end is its end: the door fully open.
   %door.setTargetPosition(1000000);
   echo("Door: opening.");
}

function DoorTriggerData::onLeaveTrigger(%this, %trigger, %object)
{
   %door = doorOfTrigger(%trigger);
   if (!isObject(%door))
      return;
   %door.setTargetPosition(0);
   echo("Door: closing.");
}
