// The command line and the start-up settings as script sees them.
// args: main.cs one two
echo("argc" SPC $Game::argc SPC "argv1" SPC $Game::argv1 SPC "argv2" SPC $Game::argv2 SPC "argv3" SPC $Game::argv3);
echo("argv0 names the executable" SPC (strstr($Game::argv0, "crelix") >= 0));
echo("timeScale" SPC $timeScale SPC "timeAdvance" SPC $timeAdvance SPC "frameSkip" SPC $frameSkip);
echo("platform" SPC $platform SPC "isKoreanBuild" SPC isKoreanBuild());
echo("Sim::Time before the first frame [" @ $Sim::Time @ "]");
echo("masks" SPC $TypeMasks::StaticObjectType SPC $TypeMasks::EnvironmentObjectType SPC
     $TypeMasks::TerrainObjectType SPC $TypeMasks::InteriorObjectType SPC $TypeMasks::WaterObjectType SPC
     $TypeMasks::TriggerObjectType SPC $TypeMasks::MarkerObjectType SPC $TypeMasks::GameBaseObjectType SPC
     $TypeMasks::ShapeBaseObjectType SPC $TypeMasks::CameraObjectType SPC $TypeMasks::StaticShapeObjectType SPC
     $TypeMasks::PlayerObjectType SPC $TypeMasks::ItemObjectType SPC $TypeMasks::VehicleObjectType);
echo("masks" SPC $TypeMasks::VehicleBlockerObjectType SPC $TypeMasks::ProjectileObjectType SPC
     $TypeMasks::ExplosionObjectType SPC $TypeMasks::CorpseObjectType SPC $TypeMasks::DebrisObjectType SPC
     $TypeMasks::PhysicalZoneObjectType SPC $TypeMasks::StaticTSObjectType SPC
     $TypeMasks::StaticRenderedObjectType SPC $TypeMasks::DamagableItemObjectType SPC
     $TypeMasks::InteriorMapObjectType);
quit();
