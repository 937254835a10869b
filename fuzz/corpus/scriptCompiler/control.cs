switch$ (%s) { case "a" or "b": echo(1); case "c": echo(2); default: echo(3); }
switch (f()) { case 1: break; }
%z = %a ? !%b : ~%c; %y = -%z * 2 / 3 % 4; %w = %a $= %b || %c !$= %d && %e << 2;
do { break; } while (false)
while (1) { if ($x) break; else continue; }
$big = 300; Parent::go(); %o.m(1, 2).f[0] = 1; $a = 0x1F + .5e3 - E+5;
