// Timed events run in order of their time as the main loop advances the
// simulation; quit ends the loop and onExit runs at shut-down.
$timeAdvance = 32;
function step(%n)
{
   echo("step" SPC %n SPC "at" SPC getSimTime());
   if (%n == 3)
   {
      echo("Sim::Time follows the real clock" SPC ($Sim::Time > 0));
      quit();
   }
}
function onExit()
{
   echo("onExit");
}
schedule(100, 0, "step", 1);
schedule(50, 0, "step", 0);
schedule(300, 0, "step", 3);
schedule(200, 0, "step", 2);
echo("scheduled at" SPC getSimTime());
