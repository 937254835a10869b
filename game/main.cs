// Entry script of the demonstration game.
echo("Crelix demonstration game: main.cs running.");
quit();
