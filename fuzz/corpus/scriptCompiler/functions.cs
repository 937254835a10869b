function add(%a, %b) { return %a + %b; }
function Foo::bar(%this) { %this.count += 2; return %this.name @ "x" SPC 1.5; }
package P { function f() { for (%i = 0; %i < 3; %i++) { if (%i == 1) continue; $r[%i, 2] = 'tag'; } } };
