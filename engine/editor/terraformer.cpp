/*
 * Keeps the terrain settings and the numbered registers, fills registers with seeded patterns, and
 * exposes these calls and the camera helpers to scripts. A console method converts its text
 * arguments and calls the matching member; a seeded generator then sets the noise seed, fetches
 * its register (made on first use) and writes the cells. A block size must be set before a
 * register is made, and the constructor sees to that.
 */
#include "editor/terraformer.h"

#include "game/shapeBase.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "editor/editManager.h"
#include "game/gameBase.h"
#include "platform/platformString.h"
#include "platform/platformTime.h"
#include "terrain/terrData.h"

#include <cmath>
#include <cstdio>

ImplementConsoleClass(Terraformer);

Terraformer::Terraformer()
   : mBlockSize(0), mWrapMask(0), mTileSize(0.0f), mMinHeight(0.0f), mHeightRange(0.0f), mWaterLevel(0.0f),
     mShift(0.0f, 0.0f)
{
   // The block size is still 0 here, so this call sets it to 256, the side findOrMake gives new
   // registers.
   setTerrainInfo(256, 8.0f, 100.0f, 300.0f, 0.0f);
}

Terraformer::~Terraformer() = default;

TerraformRegister *Terraformer::findOrMake(RegisterList &list, S32 number)
{
   // Indexing the map inserts an empty slot for a new number. Registers sit behind pointers, so
   // one already fetched stays put while others are made; a setTerrainInfo call with a new side
   // destroys it.
   std::unique_ptr<TerraformRegister> &slot = list[number];
   if (!slot)
      slot.reset(new TerraformRegister(number, mBlockSize));
   return slot.get();
}

TerraformRegister *Terraformer::getRegister(S32 number)
{
   return findOrMake(mRegisters, number);
}

// Scratch registers live in their own map, so scratch 0 and register 0 are different grids.
TerraformRegister *Terraformer::getScratch(S32 number)
{
   return findOrMake(mScratch, number);
}

void Terraformer::getMinMax(S32 number, F32 *min, F32 *max)
{
   getRegister(number)->getMinMax(min, max);
}

bool Terraformer::setTerrainInfo(S32 blockSize, F32 tileSize, F32 minHeight, F32 heightRange, F32 waterLevel)
{
   if (blockSize < MinBlockSize || blockSize > MaxBlockSize)
   {
      Con::printError("Terraformer::setTerrainInfo - block size %d is outside %d..%d.", blockSize, S32(MinBlockSize),
                  S32(MaxBlockSize));
      return false;
   }
   // Rounds up to a power of two, which the registers' addressing needs: 200 becomes 256, and 256
   // stays.
   U32 side = 1;
   while (side < U32(blockSize))
      side <<= 1;
   if (side != mBlockSize)
   {
      // Registers of the old size would be addressed with the new one:
      // every register is made again at the new size.
      mBlockSize = side;
      for (RegisterList *list : {&mRegisters, &mScratch})
         for (auto &entry : *list)
            entry.second.reset(new TerraformRegister(entry.first, side));
   }
   mWrapMask = S32(side) - 1;
   mTileSize = tileSize;
   mMinHeight = minHeight;
   mHeightRange = heightRange;
   mWaterLevel = waterLevel;
   return true;
}

S32 Terraformer::generateSeed(U32 virtualMilliseconds)
{
   // Unsigned arithmetic wraps by definition, and the final mask drops the sign bit, so the seed
   // is never negative: 0 ms gives 1376312589.
   U32 n = virtualMilliseconds * 57u;
   n = (n << 13) ^ n;
   return S32((n * (n * n * 15731u + 789221u) - 771171059u) & 0x7fffffffu);
}

F32 Terraformer::detailOctaves(const char *detail)
{
   static const char *const names[] = {"Very Low", "Low", "Normal", "High", "Very High"};
   for (S32 i = 0; i < 5; i++)
      if (strCompareNoCase(detail, names[i]) == 0)
         return F32(i + 1);
   return 3.0f;
}

void Terraformer::fBm(S32 r, S32 frequency, F32 roughness, const char *detail, S32 seed)
{
   mNoise.setSeed(seed);
   // Roughness is turned round into the falloff exponent: roughness 1 gives exponent 0, all
   // octaves equally strong, and 0 gives 1, each octave half the last. A negative frequency
   // becomes a huge unsigned number and is clamped to 128.
   mNoise.fBm(*getRegister(r), mBlockSize, U32(frequency), 1.0f - roughness, detailOctaves(detail));
}

void Terraformer::rigidMultiFractal(S32 r, S32 frequency, F32 roughness, const char *detail, S32 seed)
{
   mNoise.setSeed(seed);
   TerraformRegister *reg = getRegister(r);
   // Scratch 0 carries the previous octave from pass to pass, so its old contents are lost.
   mNoise.rigidMultiFractal(*reg, *getScratch(0), mBlockSize, U32(frequency), 1.0f - roughness,
                            detailOctaves(detail));
}

void Terraformer::sinus(S32 r, const Filter &curve, S32 seed)
{
   mRandom.reseed(seed);
   mNoise.setSeed(seed);
   TerraformRegister *reg = getRegister(r);
   reg->fill(0.0f);
   const S32 side = S32(mBlockSize);
   const F32 twoPi = F32(2.0 * M_PI);
   // Sixteen layers, k = 0, 2, ... 30, each as strong as the curve's value at k / 30. Layer k has
   // k + 1 whole waves and k + 2 noise cells across the block, so both close at the edge; the last
   // has 31 waves and 32 cells.
   for (S32 k = 0; k <= 30; k += 2)
   {
      const F32 amplitude = curve.getValue(F32(k) / 30.0f);
      const F32 a = mRandom.nextFloat(), b = mRandom.nextFloat();
      const F32 q = F32(k + 2) / F32(side);
      const F32 step = F32(k + 1) * twoPi / F32(side);
      for (S32 y = 0; y < side; y++)
      {
         const F32 w = std::cos(b * twoPi + F32(y) * step);
         for (S32 x = 0; x < side; x++)
            reg->at(x, y) += amplitude * (std::sin(a * twoPi + F32(x) * step) + w) * mNoise.noise(F32(x) * q, F32(y) * q, k + 2);
      }
   }
}

void Terraformer::canyon(S32 r, S32 frequency, F32 turbulence, S32 seed)
{
   mNoise.setSeed(seed);
   TerraformRegister *reg = getRegister(r);
   const S32 side = S32(mBlockSize);
   const F32 twoPi = F32(2.0 * M_PI);
   for (S32 y = 0; y < side; y++)
      for (S32 x = 0; x < side; x++)
      {
         const F32 u = F32(x) / F32(side), v = F32(y) / F32(side);
         // With turbulence 0 this is a plain cosine with frequency waves along x. The noise term
         // shifts the phase from cell to cell, which bends the ridges.
         reg->at(x, y) = std::cos(turbulence * 40.0f * mNoise.turbulence(u, v, 32) + F32(frequency) * u * twoPi);
      }
}

TerrainBlock *Terraformer::findTerrain()
{
   return dynamic_cast<TerrainBlock *>(Sim::findObject("Terrain"));
}

const char *Terraformer::getCameraPosition()
{
   GameBase *camera = EditManager::getControlObject();
   if (!camera)
   {
      Con::printWarning("Terraformer::getCameraPosition: could not get camera.");
      return scriptPointText(Point3F(0, 0, 0));
   }
   return scriptPointText(camera->getPosition());
}

void Terraformer::setCameraPosition(F32 x, F32 y, F32 z)
{
   GameBase *camera = EditManager::getControlObject();
   if (!camera)
   {
      Con::printWarning("Terraformer::setCameraPosition: could not get camera.");
      return;
   }
   if (TerrainBlock *terrain = findTerrain())
   {
      const Point3F origin = terrain->getPosition();
      // ground is used just when getHeight succeeds. Less than 2 above it, or below it, the camera
      // goes to 10 above: with ground 50, z 51 becomes 60 and z 52 stays.
      F32 ground = 0.0f;
      // Over an empty square (no height) the camera stays where asked.
      if (terrain->getHeight(Point2F(x - origin.x, y - origin.y), &ground) && z - ground < 2.0f)
         z = ground + 10.0f;
   }
   // Starting from the current transform keeps the camera's rotation; the position alone is
   // replaced.
   MatrixF transform = camera->getTransform();
   transform.setPosition(Point3F(x, y, z));
   camera->setTransform(transform);
}

// Script arguments start at argv[2], so a count of 7 means five of them. The method returns
// nothing, so a refused block size shows up just as the printed error.
ConsoleMethod(Terraformer, setTerrainInfo, void, 7, 7,
              "(int blockSize, int tileSize, float minHeight, float heightRange, float waterPercent)")
{
   object->setTerrainInfo(strToInt(argv[2]), strToFloat(argv[3]), strToFloat(argv[4]), strToFloat(argv[5]),
                          strToFloat(argv[6]));
}

ConsoleMethod(Terraformer, setShift, void, 4, 4, "(int x, int y)")
{
   object->setShift(strToFloat(argv[2]), strToFloat(argv[3]));
}

ConsoleMethod(Terraformer, generateSeed, S32, 2, 2, "")
{
   return Terraformer::generateSeed(Platform::getVirtualMilliseconds());
}

ConsoleMethod(Terraformer, getCameraPosition, const char *, 2, 2, "Get the position of the camera.")
{
   return object->getCameraPosition();
}

// z may be left out and is then 0; the ground check in setCameraPosition can still raise it.
ConsoleMethod(Terraformer, setCameraPosition, void, 4, 5, "(float x, float y, float z=0)")
{
   object->setCameraPosition(strToFloat(argv[2]), strToFloat(argv[3]), argc > 4 ? strToFloat(argv[4]) : 0.0f);
}

ConsoleMethod(Terraformer, clearRegister, void, 3, 3, "(int r)")
{
   object->clearRegister(strToInt(argv[2]));
}

ConsoleMethod(Terraformer, fBm, void, 7, 7,
              "(int r, int freq, float roughness, string detail, int seed)Run an fBm pass.\n\n"
              "@param   roughness   From 0.0-1.0\n"
              "@param   detail      One of 'Very Low', 'Low', 'Normal', 'High', or 'Very High'")
{
   object->fBm(strToInt(argv[2]), strToInt(argv[3]), strToFloat(argv[4]), argv[5], strToInt(argv[6]));
}

ConsoleMethod(Terraformer, rigidMultiFractal, void, 7, 7,
              "(int r, int freq, float roughness, string detail, int seed)Run a rigid multi fractal pass.\n\n"
              "@param   roughness   From 0.0-1.0\n"
              "@param   detail      One of 'Very Low', 'Low', 'Normal', 'High', or 'Very High'")
{
   object->rigidMultiFractal(strToInt(argv[2]), strToInt(argv[3]), strToFloat(argv[4]), argv[5], strToInt(argv[6]));
}

ConsoleMethod(Terraformer, sinus, void, 5, 5, "(int r, Filter a, int seed)")
{
   Filter curve;
   curve.set(1, argv + 3);
   object->sinus(strToInt(argv[2]), curve, strToInt(argv[4]));
}

ConsoleMethod(Terraformer, canyon, bool, 6, 6, "(int dest_register, int frequency, float turbulence, int seed)")
{
   object->canyon(strToInt(argv[2]), strToInt(argv[3]), strToFloat(argv[4]), strToInt(argv[5]));
   return true;
}
