// Terrain files made in memory for tests: a TerrainFile entered into the
// resource manager under a name (which must be free), its grid built, and
// a handle that holds it for a block's setFile. Needs the resource manager.
#pragma once
#include "core/resManager.h"
#include "terrain/terrFile.h"

inline ResourceHandle<TerrainFile> addMemoryTerrain(const char *name, TerrainFile *file)
{
   file->buildGridLevels();
   ResourceHandle<TerrainFile> handle;
   if (ResourceManager->addInstance(name, file, true))
      handle.assign(ResourceManager->find(name));
   else
      delete file;
   return handle;
}

// A flat terrain at raw height `low` with one vertex at `high`.
inline TerrainFile *terrainWithHeights(U16 low, U16 high)
{
   TerrainFile *file = new TerrainFile;
   for (U16 &height : file->heightMap)
      height = low;
   file->heightMap[TerrainFile::indexOf(10, 10)] = high;
   return file;
}
