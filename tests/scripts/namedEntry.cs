// The script named by the first argument is the entry script.
// file: other.cs
// args: other.cs
echo("other.cs ran");
quit();
