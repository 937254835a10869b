// Scene lighting: once the client holds the server's scope-always objects
// the mission is lit ("lightScene"). The console prints the "Quenlow
// Lumagrid" banner, the lines of the terrain's sun pass (CRX) and of the
// pass that lights every object with every light, and the lighting
// statistics; a bar at the top of the screen follows
// "SceneLighting::lightingProgress" (0, 0.5 after the sun pass, 1 at the
// end) until the run calls back. The result is kept beside the mission in
// "<mission>_<crc>.ml", and the next load reads it (" Successfully loaded
// mission lighting file: ..."). "shift l" while playing lights the mission
// afresh, cache or not. Which interiors and terrain blocks take light is up
// to their lighting proxies: with none, a run ends at once.

if ($Client::MissionFile $= "")
   $Client::MissionFile = "game/missions/demo.mis";

function sceneLightingShowProgress()
{
   if (!isObject(SceneLightingBar))
   {
      %content = Canvas.getContent();
      if (!isObject(%content))
         return;
      %content.add(new GuiProgressCtrl(SceneLightingBar)
      {
         Profile = "GuiProgressProfile";
         HorizSizing = "width";
         VertSizing = "bottom";
         Position = "200 8";
         Extent = "400 18";
         text = "Lighting the mission";
      });
   }
   SceneLightingBar.setValue($SceneLighting::lightingProgress);
   $SceneLighting::barUpdate = schedule(50, 0, sceneLightingShowProgress);
}

function sceneLightingStart(%mode)
{
   echo("Lighting the mission (" @ $Client::MissionFile @ ")...");
   cancel($SceneLighting::barUpdate);
   if (lightScene("onSceneLightingDone", %mode))
      sceneLightingShowProgress();
}

function onSceneLightingDone()
{
   cancel($SceneLighting::barUpdate);
   if (isObject(SceneLightingBar))
      SceneLightingBar.delete();
   echo("The mission is lit.");
}

package SceneLightingDemo
{
   function GameConnection::onGhostAlwaysObjectsReceived(%this)
   {
      Parent::onGhostAlwaysObjectsReceived(%this);
      sceneLightingStart("");
   }
};
activatePackage(SceneLightingDemo);

function relightScene(%val)
{
   if (%val)
      sceneLightingStart("forceAlways");
}

screenKeyHold("Play", "shift l", relightScene, "scene lighting: light the mission afresh (a bar shows the progress)");
