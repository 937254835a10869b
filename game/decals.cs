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

// A mark every $Decals::spacing along the way from the trail's last mark to
// the place, however far the trail went since the last call (a slow frame
// still leaves every mark; a jump of more than 16 marks starts afresh
// there); $Decals::laid[%trail] counts the trail's marks.
function decalTrail(%trail, %data, %place)
{
   if (!$Decals::ready || %data $= "")
      return;
   %place = getWord(%place, 0) SPC getWord(%place, 1) SPC $Decals::groundZ;
   %last = $Decals::last[%trail];
   %distance = %last $= "" ? 0 : VectorDist(%last, %place);
   if (%last $= "" || %distance > 16 * $Decals::spacing)
   {
      decalTrailMark(%trail, %data, %place);
      return;
   }
   %step = VectorScale(VectorNormalize(VectorSub(%place, %last)), $Decals::spacing);
   for (%travelled = $Decals::spacing; %travelled <= %distance; %travelled += $Decals::spacing)
   {
      %last = VectorAdd(%last, %step);
      decalTrailMark(%trail, %data, %last);
   }
}

function decalTrailMark(%trail, %data, %place)
{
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
