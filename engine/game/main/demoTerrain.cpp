// The demonstration game's terrain textures: the client's terrain relit by
// one sun as the terraformer lights it, its light map and block textures
// built through the renderer's cache, each shown in a bitmap control.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "dgl/gBitmap.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "sim/container.h"
#include "terrain/terrData.h"
#include "terrain/terrMesh.h"
#include "terrain/terrRender.h"

#include <cstdlib>

namespace
{
   // The terraformer's sun.
   const ColorF SunColour(0.8f, 0.8f, 0.8f, 1.0f);
   const ColorF SunAmbient(0.35f, 0.35f, 0.35f, 1.0f);
   // Not of unit length (about 0.87); relight gets it as it stands.
   const Point3F SunDirection(0.5f, 0.5f, -0.5f);

   // Callback for forEachObject; key points to the caller's result. The first terrain met is kept
   // and later ones are ignored; the cast gives null for other objects, so the search goes on past
   // them.
   void findGhost(SceneObject *object, void *key)
   {
      TerrainBlock **found = static_cast<TerrainBlock **>(key);
      if (!*found)
         *found = dynamic_cast<TerrainBlock *>(object);
   }

   // The client's terrain: the ghost the server sent, with its light map.
   TerrainBlock *clientTerrain()
   {
      TerrainBlock *found = nullptr;
      gClientContainer.forEachObject(findGhost, &found);
      // A terrain without a light map counts as none, so callers may dereference the light map
      // without a test of their own.
      return found && found->getLightMap() ? found : nullptr;
   }

   // Null, with an error printed, both when no object has the name and when the object is of
   // another class.
   GuiBitmapCtrl *bitmapControl(const char *name)
   {
      GuiBitmapCtrl *control = dynamic_cast<GuiBitmapCtrl *>(Sim::findObject(name));
      if (!control)
         Con::printError("%s is no bitmap control.", name);
      return control;
   }
}

ConsoleFunction(relightDemoTerrain, bool, 1, 1,
                "() Relights the client's terrain by the terraformer's sun and drops its block textures; false "
                "without a terrain.")
{
   TerrainBlock *terrain = clientTerrain();
   if (!terrain)
      return false;
   // The new light has to be in place before the copies below are dropped, so that whatever is
   // rebuilt afterwards is built from it.
   terrain->relight(SunColour, SunAmbient, SunDirection);
   // The block textures and the card's copy were made from the old light.
   terrain->freeLightmapTexture();
   TerrainRender::flushTextureCache();
   return true;
}

ConsoleFunction(showDemoTerrainLightmap, bool, 2, 2,
                "(GuiBitmapCtrl control) Shows the client terrain's light map in the control; false without a "
                "terrain.")
{
   // Both lookups run before the test, so a wrong control name prints its error even when there is
   // no terrain.
   GuiBitmapCtrl *control = bitmapControl(argv[1]);
   TerrainBlock *terrain = clientTerrain();
   if (!control || !terrain)
      return false;
   GBitmap *copy = TerrainRender::copyLightmapForCard(*terrain->getLightMap());
   CachedTexture *texture = TextureManager::registerBitmap(nullptr, copy, true);
   if (!texture)
   {
      // The copy is still ours when registering fails; after a success it is left to the texture
      // and must not be deleted here.
      delete copy;
      return false;
   }
   control->setBitmapHandle(TextureRef(texture), false);
   return true;
}

ConsoleFunction(showDemoTerrainBlock, bool, 5, 5,
                "(GuiBitmapCtrl control, x, y, level) Shows the block texture of the terrain block of the grid "
                "level (2-6) whose first square is (x, y), built through the renderer's cache; false without a "
                "terrain or for another level.")
{
   GuiBitmapCtrl *control = bitmapControl(argv[1]);
   TerrainBlock *terrain = clientTerrain();
   const S32 level = std::atoi(argv[4]);
   // The level is checked before the cache is touched. Text that is no number reads as 0 and is
   // refused, as it lies below the lowest level, 2.
   if (!control || !terrain || level < TerrainRender::MinTextureLevel || level > TerrainRender::MaxTextureLevel)
      return false;
   // One frame of the cache, as the renderer draws one.
   TerrainRender::setCurrentBlock(terrain);
   // The cache works on the current block, so the terrain, lighting mode, spare pool and
   // repetition are all set before a texture is asked for.
   TerrainRender::updateLightingMode();
   TerrainRender::fillSparePool();
   TerrainRender::setRepetition(0, 0);
   // The mask wraps the square onto a grid of 256: 260 becomes 4 and -1 becomes 255.
   BlockTextureEntry *entry = TerrainRender::getBlockTexture(std::atoi(argv[2]) & 255, std::atoi(argv[3]) & 255, level);
   // Takes the frame's entries one by one until none is left, before the frame is ended.
   while (TerrainRender::takeFrameEntry())
      ;
   TerrainRender::endTextureFrame();
   // The request can come back without an entry or with an empty texture; the control then keeps
   // what it showed.
   if (!entry || entry->texture.isNull())
      return false;
   control->setBitmapHandle(entry->texture, false);
   return true;
}

ConsoleFunction(setDemoTerrainTile, bool, 2, 2,
                "(bool tile) Draws the client's terrain repeated out to the visible distance, or once; false "
                "without a terrain.")
{
   TerrainBlock *terrain = clientTerrain();
   if (!terrain)
      return false;
   terrain->setTiling(strToBool(argv[1]));
   return true;
}

ConsoleFunction(getDemoTerrainFrame, const char *, 1, 1,
                "() What the last terrain frame drew: \"<chunks> <level -1> <level 0> <level 1> <level 2>\", the "
                "chunks and how many of them at each detail level.")
{
   // Reads the renderer's own record without looking for a terrain. The counts are stored at the
   // level plus one, so level -1 is at index 0 and level 2 at index 3.
   const TerrainRender::Frame &frame = TerrainRender::frame();
   return formatTempString("%u %u %u %u %u", frame.chunkCount, frame.levelCounts[0], frame.levelCounts[1],
                           frame.levelCounts[2], frame.levelCounts[3]);
}
