// Entry script of the demonstration game.
//
// It grows into the game as the GUI and the world arrive; for now it reports
// how the engine started and quits.
echo("Crelix engine, demonstration game");
echo("Platform: " @ $platform);
echo("Command line: " @ $Game::argc @ " argument(s)");
for (%i = 0; %i < $Game::argc; %i++)
   echo("   " @ %i @ ": " @ $Game::argv[%i]);
echo("Time scale " @ $timeScale @ ", simulation time " @ getSimTime() @ " ms");
quit();
