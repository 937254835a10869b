// A journal recorded on one run plays back the same time events on the next:
// the virtual clock, which follows real time, reads the same at every step,
// although the recording run spends extra real time in every step.
// args: record
// replay: play
if ($Game::argv1 $= "play")
   playJournal("run.jnl");
else
   saveJournal("run.jnl");

function tick(%n)
{
   $log = $log SPC $Sim::Time;
   if ($Game::argv1 !$= "play")
   {
      %end = getRealTime() + 3 * %n;
      while (getRealTime() < %end)
         %spin++;
   }
   if (%n < 8)
      schedule(5, 0, "tick", %n + 1);
   else
   {
      echo("virtual clock at each step:" @ $log);
      quit();
   }
}
schedule(5, 0, "tick", 1);
