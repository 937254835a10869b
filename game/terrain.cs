// The mission's ground: a TerrainBlock named "Terrain" on the serving copy,
// from data/terrains/hills.ter (which tools/run-engine.sh writes from
// hills.txt): four hills round the middle of the world and a hole of 2 x 2
// squares north of it (world x -8 to 8, y 8 to 24). Every client receives
// it and checks its own copy of the file against the server's (a copy that
// differs is dropped); the movers ride its heights, and F8 on the play
// screen shows the ground's polygons round the camera as the collision
// test's clipped list catches them: tinted red, outlined in grey, inside
// the query box ("$Collision::testClippedPolyList").

function startTerrain()
{
   if (isObject(Terrain))
      return;
   if (!isFile("data/terrains/hills.ter"))
   {
      echo("Terrain: data/terrains/hills.ter is missing (tools/run-engine.sh writes it); the ground stays flat.");
      return;
   }
   // Runs of empty squares: (first square) | (count << 16), squares
   // numbered row by row from the block's corner at (-1024, -1024).
   new TerrainBlock(Terrain) { terrainFile = "data/terrains/hills.ter"; squareSize = 8;
                               emptySquares = "164223 164479"; };
   echo("Terrain: four hills and a hole; the highest hill stands " @ getTerrainHeight("40 40") @
        " units above the plain.");
}

function toggleGroundOutline(%val)
{
   if (!%val)
      return;
   $Collision::testClippedPolyList = !$Collision::testClippedPolyList;
   // Some squares each way round the camera.
   $Collision::boxSize = 16;
   echo("Ground outline " @ ($Collision::testClippedPolyList ? "on" : "off") @ ".");
}
screenKeyHold("Play", "F8", toggleGroundOutline, "outlines of the ground round the camera");

if ($Net::hosting)
   startTerrain();
