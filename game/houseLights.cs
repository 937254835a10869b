// The house's animated lights, as the play screen shows them: the hall lamp
// flickers and the porch light loops by themselves on every copy; "alt h"
// has the server switch the cellar light, which every client then shows;
// "alt m" has the server turn the alarm on or off, and in alarm mode the
// alarm light runs the living room red while the others stop. The lights
// change the lightmaps the house is drawn with, so they show once the house
// is in view.
$HouseLights::cellar = false;
$HouseLights::alarm = false;

function serverCmdHouseCellar(%client)
{
   if (!isObject(House))
      return;
   $HouseLights::cellar = !$HouseLights::cellar;
   if ($HouseLights::cellar)
      House.activateLight("cellar");
   else
      House.deactivateLight("cellar");
   echo("House: the cellar light is " @ ($HouseLights::cellar ? "on" : "off") @ ".");
}

function serverCmdHouseAlarm(%client)
{
   if (!isObject(House))
      return;
   $HouseLights::alarm = !$HouseLights::alarm;
   House.setAlarmMode($HouseLights::alarm ? "On" : "Off");
   echo("House: the alarm is " @ ($HouseLights::alarm ? "on" : "off") @ ".");
}

screenKey("Play", "alt h", "commandToServer('HouseCellar');",
          "the house's cellar light on or off (the server switches it for every client)");
screenKey("Play", "alt m", "commandToServer('HouseAlarm');",
          "the house's alarm on or off: its alarm light runs the living room red");
