// The world: coloured quads in the client's scene (each its own client
// object), opaque ones and translucent ones in front of and behind them, and
// a shape among them; the world screen (ui/world.cs) and the play screen see
// them.
new SimGroup(DemoWorld)
{
   new DemoQuad() { position = "0 0 0"; size = "6 6"; color = "200 40 40 255"; };
   new DemoQuad() { position = "0 -3 0"; size = "4 4"; color = "40 220 60 128"; };
   new DemoQuad() { position = "0 3 1"; size = "8 3"; color = "60 90 230 150"; };
   new DemoQuad() { position = "-6 0 0"; rotation = "0 0 1 90"; size = "5 7"; color = "230 200 40 255"; };
   new DemoQuad() { position = "6 0 -1"; rotation = "0 0 1 45"; size = "4 4"; color = "200 80 220 110"; };
   new DemoQuad() { position = "0 -8 2"; size = "3 2"; color = "240 240 240 90"; };
   // The ground the decals lie on, drawn before the other opaque quads.
   new DemoQuad() { position = "0 0 -3.2"; rotation = "1 0 0 90"; size = "44 44"; color = "110 120 100 255"; ground = true; };
};
echo("World: " @ DemoWorld.getCount() @ " quads; the gallery's World button shows them.");

// A shape among the quads: a turning block with a pane of glass and a
// skinned stalk on its top that bends as the paddle's node turns, written
// from shapes/demo.txt by the shape writer (tools/run-engine.sh). The world
// screen's keys change its skin, fog, distance and animation: "spin" (the
// paddle turning round, the beacon blinking and flickering) or "wave" (the
// paddle rocking); the wave's trigger prints a line each time it passes.
// When tools/run-engine.sh has also written the shape as a version 15 file
// (shapes/demo15.dts) and its "dance" as a sequence file (anims/dance.dsq),
// the world shows the old file, and a shape constructor adds the dance to
// it before the block loads it: "ctrl b" then goes on from wave to dance.
$Demo::worldShapeFile = "shapes/demo.dts";
if (isFile("shapes/demo15.dts") && isFile("anims/dance.dsq"))
{
   datablock TSShapeConstructor(DemoDanceConstructor)
   {
      baseShape = "shapes/demo15.dts";
      sequence0 = "anims/dance.dsq dance";
   };
   $Demo::worldShapeFile = "shapes/demo15.dts";
   echo("World: the shape reads from a version 15 file; anims/dance.dsq adds its dance.");
}
if (isFile($Demo::worldShapeFile))
{
   DemoWorld.add(new DemoShape(DemoBlock) { shapeFile = $Demo::worldShapeFile; position = "0 0 4.5"; spin = 40; sequence = "spin"; });
   echo("World: the shape " @ DemoBlock.shapeFile @ " turns above the quads.");
}
else
   echo("World: shapes/demo.dts is missing (tools/run-engine.sh writes it); no shape shown.");

function DemoShape::onTrigger(%this, %trigger)
{
   echo("Shape trigger " @ %trigger @ ": the paddle swings back through the middle.");
}
