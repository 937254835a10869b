// Replicated foliage and rocks: grass grows in a ring 30 to 72 units around
// the start (the start itself stays clear for the mover), swaying, and fades
// out from 50 units away over the next 10; rocks from one seed lie
// around the house, the same on every copy, and collide on the server; a
// logo quad by the house's entrance spins a quarter turn a second. The
// server sends only the replicators' settings: each copy grows its own grass
// ("StartFoliageReplication") and lays its own rocks
// ("StartClientReplication") once the server hears that its scope-always
// ghosts are in. The
// world editor (F6) shows both placement areas as turning rings.

if ($Net::hosting)
{
   %start = getTerrainHeight("0 0");
   MissionGroup.add(new fxFoliageReplicator(StartGrass)
   {
      position = "0 0" SPC %start;
      FoliageFile = "data/foliage/grass.png";
      Seed = 1848;
      FoliageCount = 3000;
      FoliageRetries = 5;
      InnerRadiusX = 30; InnerRadiusY = 30;
      OuterRadiusX = 72; OuterRadiusY = 72;
      MinHeight = 0.6; MaxHeight = 1.4;
      FixAspectRatio = true;
      CullResolution = 16;
      ViewDistance = 50; FadeInRegion = 10;
      GroundAlpha = 0.5;
      SwayOn = true; MinSwayTime = 2; MaxSwayTime = 5;
      SwayMagSide = 0.08; SwayMagFront = 0.12;
      AllowOnInteriors = false; AllowOnStatics = false;
      AllowedTerrainSlope = 40;
   });
   %houseX = getWord($House::corner, 0) + 6;
   %houseY = getWord($House::corner, 1) + 3;
   if (isFile("shapes/rock.dts"))
      MissionGroup.add(new fxShapeReplicator(HouseRocks)
      {
         position = %houseX SPC %houseY SPC getTerrainHeight(%houseX SPC %houseY);
         ShapeFile = "shapes/rock.dts";
         Seed = 2026;
         ShapeCount = 30;
         ShapeRetries = 20;
         InnerRadiusX = 9; InnerRadiusY = 6;
         OuterRadiusX = 13; OuterRadiusY = 10;
         AllowOnInteriors = false; AllowOnStatics = false;
         AllowedTerrainSlope = 35;
         ShapeRotateMin = "0 0 0"; ShapeRotateMax = "0 0 360";
         ShapeScaleMin = "0.7 0.7 0.6"; ShapeScaleMax = "1.6 1.4 1.3";
         Interactions = true;
      });
   // The logo stands beside the house's door, on its south side.
   %logoX = getWord($House::corner, 0) + 3;
   %logoY = getWord($House::corner, 1) - 2;
   MissionGroup.add(new fxRenderObject(EntranceLogo)
   {
      position = %logoX SPC %logoY SPC (getTerrainHeight(%logoX SPC %logoY) + 2);
      Texture = "data/foliage/logo.png";
      QuadSize = 2;
      QuadRotateSpeed = 90;
   });
   echo("Foliage: grass around the start, rocks around the house and a spinning logo by its door.");
}

// Each copy grows what the server's replicators describe once it holds
// every scope-always ghost (the terrain with them): the server hears of it
// and tells that copy.
function clientCmdStartReplications()
{
   StartFoliageReplication();
   StartClientReplication();
   foliageReport();
}

// One line per replicator ghost: how much this copy placed, and where its
// first items lie (the same on every copy).
function foliageReport()
{
   if (!isObject(ServerConnection))
      return;
   for (%i = 0; %i < ServerConnection.getCount(); %i++)
   {
      %ghost = ServerConnection.getObject(%i);
      if (!isObject(%ghost))
         continue;
      %class = %ghost.getClassName();
      if (%class $= "fxFoliageReplicator")
         echo("Foliage: " @ %ghost.getItemCount() @ " grass items, first at " @ %ghost.getItemPosition(0) @
              ", last at " @ %ghost.getItemPosition(%ghost.getItemCount() - 1));
      else if (%class $= "fxShapeReplicator")
         echo("Foliage: " @ %ghost.getCopyCount() @ " rocks, first at " @ %ghost.getCopyPosition(0) @
              ", last at " @ %ghost.getCopyPosition(%ghost.getCopyCount() - 1));
   }
}

package FoliageReplication
{
   function GameConnection::onGhostAlwaysObjectsReceived(%client)
   {
      Parent::onGhostAlwaysObjectsReceived(%client);
      commandToClient(%client, 'StartReplications');
   }
};
activatePackage(FoliageReplication);
