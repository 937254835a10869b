// A first argument that names no file falls back to main.cs.
// args: missing.cs
echo("main.cs ran with" SPC $Game::argv1);
quit();
