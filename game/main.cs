// Entry script of the demonstration game.
//
// It grows into the game as the GUI and the world arrive; for now it reports
// how the engine started, opens the game window and quits after a few
// seconds (or when the window is closed).
echo("Crelix engine, demonstration game");
echo("Platform: " @ $platform);
echo("Command line: " @ $Game::argc @ " argument(s)");
for (%i = 0; %i < $Game::argc; %i++)
   echo("   " @ %i @ ": " @ $Game::argv[%i]);
echo("Time scale " @ $timeScale @ ", simulation time " @ getSimTime() @ " ms");

if (!createCanvas("Crelix Demo"))
{
   echo("The game window did not open (another copy running, or no display).");
   quit();
}
else
{
   echo("Game window open: close it, or wait five seconds.");
   schedule(5000, 0, quit);
}
