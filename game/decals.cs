// Decals on the world screen's ground: the driven mover leaves a mark every
// 2 units it travels, and the glider that follows the mission's path (see
// paths.cs) leaves glowing marks that fade over the last quarter of their
// 3 seconds. F5 switches decals off and on ("$pref::decalsOn"): while off
// nothing ages or draws, and new marks still gather up to the limit.

$Decals::groundZ = -3.2;   // the world screen's ground (a DemoQuad)
$Decals::spacing = 2;      // units between two marks of one trail

// Datablocks come from the server: a copy that joins or plays a demo makes none.
if (!$Net::clientOnly)
{
   datablock DecalData(TrailDecal) { sizeX = 0.6; sizeY = 0.6; textureName = "demoTrailMark"; LifeSpan = 20000; };
   datablock DecalData(GlowDecal)
   {
      sizeX = 0.8;
      sizeY = 0.8;
      textureName = "demoGlowMark";
      SelfIlluminated = true;
      LifeSpan = 3000;
   };
}

// The marks' textures are made in code once the window (and with it GL) is
// up; until then no trail leaves marks.
function startDecals()
{
   $Decals::ready = makeDemoDecalTexture("demoTrailMark", "40 30 20") &&
                    makeDemoDecalTexture("demoGlowMark", "255 140 30");
}

// A new mark when the place is $Decals::spacing from the trail's last one;
// $Decals::laid[%trail] counts the trail's marks.
function decalTrail(%trail, %data, %place)
{
   if (!$Decals::ready || %data $= "")
      return;
   %place = getWord(%place, 0) SPC getWord(%place, 1) SPC $Decals::groundZ;
   if ($Decals::last[%trail] !$= "" && VectorDist($Decals::last[%trail], %place) < $Decals::spacing)
      return;
   $Decals::last[%trail] = %place;
   if (placeDemoDecal(%data, %place))
      $Decals::laid[%trail]++;
}

function toggleDecals(%val)
{
   if (!%val)
      return;
   $pref::decalsOn = !$pref::decalsOn;
   echo("Decals " @ ($pref::decalsOn ? "on" : "off") @ " (" @ getDemoDecalCount() @ " placed).");
}
screenKeyHold("Everywhere", "F5", toggleDecals, "decals on the ground on or off");
