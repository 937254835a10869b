// The mission's ground: a TerrainBlock named "Terrain" on the serving copy,
// from data/terrains/hills.ter (which tools/run-engine.sh writes from
// hills.txt): four hills round the middle of the world and a hole of 2 x 2
// squares north of it (world x -8 to 8, y 8 to 24). Every client receives
// it and checks its own copy of the file against the server's (a copy that
// differs is dropped); the movers ride its heights, and F8 on the play
// screen shows the ground's polygons round the camera as the collision
// test's clipped list catches them: tinted red, outlined in grey, inside
// the query box ("$Collision::testClippedPolyList").
//
// The world screen draws it: grass and rock blended under the light map,
// repeated to the horizon and fogged towards it, a grey detail texture
// near the camera, the hole open. Its keys there: "ctrl v" the camera over
// the hills and the hole (or back round the quads), "ctrl t" the ground
// repeated or drawn once, "ctrl e" the allowed error in pixels (4, 1, 16:
// the chunks' detail changes at once), "ctrl l" the detail texture.

function startTerrain()
{
   if (isObject(Terrain))
      return;
   if (!isFile("data/terrains/hills.ter"))
   {
      echo("Terrain: data/terrains/hills.ter is missing (tools/run-engine.sh writes it); the ground stays flat.");
      return;
   }
   // The terrain editor's save (saved/hills.ter) stands in for the original.
   %file = isFile("saved/hills.ter") ? "saved/hills.ter" : "data/terrains/hills.ter";
   if (%file $= "saved/hills.ter")
      echo("Terrain: the terrain editor's saved/hills.ter stands in for data/terrains/hills.ter.");
   // Runs of empty squares: (first square) | (count << 16), squares
   // numbered row by row from the block's corner at (-1024, -1024).
   new TerrainBlock(Terrain) { terrainFile = %file; squareSize = 8;
                               emptySquares = "164223 164479";
                               detailTexture = "data/terrains/detail.png"; };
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

// What the last frame of the ground drew: chunks, and how many at each of
// the four detail levels (finest first).
function reportTerrainFrame()
{
   %frame = getDemoTerrainFrame();
   echo("Terrain frame: " @ getWord(%frame, 0) @ " chunks; by detail, finest first: " @ getWords(%frame, 1) @ ".");
}

function toggleTerrainView()
{
   $Terrain::overHills = !$Terrain::overHills;
   if ($Terrain::overHills)
   {
      // Lit by the sun once, so the hills show their shade.
      if (!$Terrain::lit)
         $Terrain::lit = relightDemoTerrain();
      WorldView.orbitCenter = "0 16 0";
      WorldView.orbitRadius = 70;
      WorldView.orbitHeight = 40;
   }
   else
   {
      WorldView.orbitCenter = "0 0 0";
      WorldView.orbitRadius = 16;
      WorldView.orbitHeight = 3;
   }
   echo("World camera: " @ ($Terrain::overHills ? "over the hills and the hole" : "round the quads") @ ".");
}

function toggleTerrainTile()
{
   $Terrain::once = !$Terrain::once;
   if (!setDemoTerrainTile(!$Terrain::once))
      echo("No terrain here: the world screen shows the ground of a served mission.");
   else
      echo("Terrain " @ ($Terrain::once ? "drawn once" : "repeated out to the horizon") @ ".");
}

function cycleTerrainError()
{
   %now = $pref::Terrain::screenError;
   $pref::Terrain::screenError = %now == 4 ? 1 : (%now == 1 ? 16 : 4);
   echo("Terrain error: " @ $pref::Terrain::screenError @ " pixels.");
   schedule(200, 0, reportTerrainFrame);
}

function toggleTerrainDetails()
{
   $pref::Terrain::enableDetails = !$pref::Terrain::enableDetails;
   echo("Terrain detail texture " @ ($pref::Terrain::enableDetails ? "on" : "off") @ ".");
}

screenKey("World", "ctrl v", "toggleTerrainView();", "the camera over the hills and the terrain's hole, or round the quads");
screenKey("World", "ctrl t", "toggleTerrainTile();", "the terrain repeated to the horizon, or drawn once");
screenKey("World", "ctrl e", "cycleTerrainError();", "the terrain's allowed error: 4, 1 or 16 pixels");
screenKey("World", "ctrl l", "toggleTerrainDetails();", "the terrain's detail texture near the camera");

if ($Net::hosting)
   startTerrain();
