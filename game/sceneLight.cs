// The mission's static light, as a player sees it after a load: the house
// and the hills are lit by the sun (and by every static light the mission
// places) when the mission loads. The sun's sweep over the hills leaves
// their far sides in shadow and lays the house's shadow on the ground
// behind it; inside, the rooms take the light their surfaces face, each
// surface's light map computed from its planes. The result goes into the
// mission's lighting cache ("<mission>_<crc>.ml"), so the second load of
// the same mission reads it back instead of lighting again.
//
// Up close the house's plaster and wood show a fine grain: their materials
// take the ground's grey detail texture as a detail map, drawn twice at
// four and eight times the texture's repeat and faded out with distance.
// "alt v" while playing turns interior detail maps on or off
// ("$pref::Interior::qnDetailMaps"); the house picks them up at its next
// frame.

addMaterialMapping("plaster", "detail: data/terrains/detail");
addMaterialMapping("wood", "detail: data/terrains/detail");
if ($pref::Interior::qnDetailMaps $= "")
   $pref::Interior::qnDetailMaps = true;

function toggleInteriorDetailMaps(%val)
{
   if (!%val)
      return;
   $pref::Interior::qnDetailMaps = !$pref::Interior::qnDetailMaps;
   echo("Interior detail maps " @ ($pref::Interior::qnDetailMaps ? "on" : "off") @ ".");
}

screenKeyHold("Play", "alt v", toggleInteriorDetailMaps, "interior detail maps on or off (the grain on the house's walls up close)");
