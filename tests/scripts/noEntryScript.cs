// Without the named file and without main.cs the game cannot start.
// file: other.cs
// exit: 1
echo("never runs");
