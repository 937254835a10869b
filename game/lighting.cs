// Lights of the world: "ctrl l" on the play screen steps through the
// lighting of the mover's start. First a sun and three coloured lamps (red,
// green, blue) light the mover as it drives by (each a client's own
// DemoLight); then the server's mission lighting filter, which every client
// copies, turns every light red; then its cinematic shift makes bright
// lights bluer and dark ones redder; then the lights go out again and the
// mover shows its own colours. "qnLightingModelName" names the six lighting
// models, listed once at start.

for (%i = 0; %i < qnLightingModelCount(); %i++)
   echo("Lighting model " @ %i @ ": " @ qnLightingModelName(%i));

if (!$Net::clientOnly)
{
   datablock qnMissionLightingFilterData(PlainLightFilter) { LightingFilter = "1 1 1 1"; };
   datablock qnMissionLightingFilterData(RedLightFilter) { LightingFilter = "1 0 0 1"; };
   datablock qnMissionLightingFilterData(CinemaLightFilter) { CinematicFilter = true; CinematicFilterAmount = 4; };
   MissionGroup.add(new qnMissionLightingFilter(DemoLightFilter) { dataBlock = PlainLightFilter; position = "0 -14 0"; });
   echo("Lighting: a lighting filter stands by the start.");
}

// The client's steps: 0 unlit, 1 lit, 2 lit through the red filter, 3 lit
// through the cinematic filter.
$Lighting::step = 0;
$Lighting::stepNames = "unlit" TAB "a sun and three lamps" TAB "the red filter" TAB "the cinematic filter";

function makeDemoLights()
{
   new SimGroup(DemoLights)
   {
      new DemoLight(DemoSun) { sun = true; color = "0.75 0.72 0.65 1"; ambient = "0.3 0.3 0.32 1"; direction = "0.3 0.4 -0.85"; };
      new DemoLight(RedLamp) { color = "1 0.15 0.1 1"; position = "-3 -14 2"; radius = 4; lightingModel = "QN - Near Linear (Lumagrid)"; };
      new DemoLight(GreenLamp) { color = "0.1 1 0.2 1"; position = "3 -11 2"; radius = 4; lightingModel = "QN - Near Linear (Lumagrid)"; };
      new DemoLight(BlueLamp) { color = "0.15 0.3 1 1"; position = "0 -18 2"; radius = 4; lightingModel = "QN - Near Linear (Lumagrid)"; };
   };
}

function serverCmdSetLightFilter(%client, %index)
{
   %data = getWord("PlainLightFilter RedLightFilter CinemaLightFilter", %index);
   if (%data $= "" || !isObject(DemoLightFilter))
      return;
   DemoLightFilter.setDataBlock(%data);
   echo("Lighting filter: " @ %data);
}

function stepLighting(%val)
{
   if (!%val)
      return;
   $Lighting::step = ($Lighting::step + 1) % 4;
   if ($Lighting::step == 1)
      makeDemoLights();
   else if ($Lighting::step == 0 && isObject(DemoLights))
      DemoLights.delete();
   commandToServer('SetLightFilter', $Lighting::step >= 2 ? $Lighting::step - 1 : 0);
   echo("Lighting: " @ getField($Lighting::stepNames, $Lighting::step));
}

screenKeyHold("Play", "ctrl l", stepLighting, "lighting: a sun and lamps, the red filter, the cinematic filter, unlit");
