rem objects
%o = new ScriptObject(thing) value = 5; new SimSet(inner) end end
switch$ %o.value case "5": echo("five") default: echo("no") end
package P sub Q::r() return 1;;; end end
