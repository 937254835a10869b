// Test helpers for the terrain renderer's walk and mesh without a window: a
// block over a terrain made in memory, the renderer's module started, the
// scratch arena's fill level given back after each test, and a frame whose
// side planes let everything through unless a test narrows them.
#pragma once
#include "core/scratchArena.h"
#include "terrain/terrMesh.h"
#include "terrainTestSupport.h"
#include "testing/memoryTerrain.h"

#include <vector>

class TerrainDrawTest : public TerrainTest
{
protected:
   void SetUp() override
   {
      TerrainTest::SetUp();
      if (!ScratchArena::isInitialized())
         ScratchArena::init();
      mFillLevel = ScratchArena::getFillLevel();
      TerrainRender::init();
   }

   void TearDown() override
   {
      TerrainRender::endTextureFrame();
      TerrainRender::shutdown();
      ScratchArena::setFillLevel(mFillLevel);
      delete mBlock;
      mBlock = nullptr;
      TerrainTest::TearDown();
   }

   // A block of square size 8 over the file (entered as a memory terrain).
   TerrainBlock *makeBlock(TerrainFile *file, bool tile = false)
   {
      mBlock = new TerrainBlock;
      mBlock->setFile(addMemoryTerrain("memory/draw.ter", file));
      mBlock->setSquareSize(8);
      mBlock->setTiling(tile);
      TerrainRender::setCurrentBlock(mBlock);
      TerrainRender::setRepetition(0, 0);
      return mBlock;
   }

   static TerrainFile *flatFile(U16 raw = 0)
   {
      TerrainFile *file = new TerrainFile;
      for (U16 &height : file->heightMap)
         height = raw;
      return file;
   }

   // A frame for the camera: every side plane passes everything.
   void setupFrame(const Point3F &camera, F32 farDistance, F32 pixelScale = 400.0f)
   {
      TerrainRender::Frame &frame = TerrainRender::frame();
      frame = TerrainRender::Frame();
      frame.block = mBlock;
      frame.file = mBlock->getFile();
      frame.squareSize = F32(mBlock->getSquareSize());
      frame.camera = camera;
      frame.farDistance = farDistance;
      frame.pixelScale = pixelScale;
      for (Plane3F &plane : frame.planes)
         plane = Plane3F(0, 0, 0, 1);
      TerrainRender::setupDistances();
      TerrainRender::setCameraPosition(camera);
   }

   std::vector<TerrainChunk *> walk(const Point3F &camera, F32 farDistance)
   {
      setupFrame(camera, farDistance);
      TerrainRender::traverseRepetitions();
      return chunks();
   }

   static std::vector<TerrainChunk *> chunks()
   {
      std::vector<TerrainChunk *> list;
      for (TerrainChunk *chunk = TerrainRender::getFirstChunk(); chunk; chunk = chunk->nextMade)
         list.push_back(chunk);
      return list;
   }

   TerrainBlock *mBlock = nullptr;
   U32 mFillLevel = 0;
};
