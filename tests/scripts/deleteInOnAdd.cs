// An object that deletes itself in its own onAdd: the new-expression fails
// as a refused registration does, and the run goes on.
function ScriptObject::onAdd(%this)
{
   %this.delete();
}
%o = new ScriptObject();
echo("o=" @ %o);
quit();
