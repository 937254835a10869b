// Game start-up makes the global material map; addMaterialMapping fills it.
echo("map" SPC isObject(MaterialPropertyMap) SPC MaterialPropertyMap.getClassName() SPC
     (MaterialPropertyMap.getGroup() == RootGroup.getId()));
echo("mapped" SPC addMaterialMapping("rock", "sound: 2", "color: 0.5 0.4 0.3 1 0.2"));
quit();
