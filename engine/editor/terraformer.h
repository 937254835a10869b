// Terraformer: the script object editor scripts build terrain with. It works
// like a small calculator on heightfields: numbered registers each hold a
// square grid of floats (TerraformRegister), and its methods fill them with
// noise, combine, smooth and erode them, turn them into material masks, and
// move them to and from the mission terrain, image files and a terrain
// preview control.
//
// Invariants a caller must know:
// - Every register has the block size's side. Changing the block size
//   remakes the existing registers at the new size, zeroed; a register made
//   on first use is zero too. Block sizes outside 2..4096 are refused.
// - Every operation reads its source's min and max once, before it writes;
//   source and destination may be one register. An operation that divides
//   by max - min maps every cell of a constant register to the low end of
//   its output (scale's low bound, 0 for masks, else the minimum).
// - The mission terrain is the TerrainBlock named "Terrain"; transfers to
//   and from it need the block size 256.
// - Files are written through FileReplacement: a write that fails leaves
//   the old file as it was and the method returns false.
#pragma once
#include "console/simObject.h"
#include "editor/terraformNoise.h"
#include "editor/terraformRegister.h"
#include "gui/editor/filter.h"
#include "math/mathRandom.h"

#include <map>
#include <memory>

class GBitmap;
class Stream;
class TerrainBlock;

class Terraformer : public SimObject
{
   DeclareConsoleClass(Terraformer, SimObject);

public:
   enum
   {
      ScratchCount = 4,
      MinBlockSize = 2,
      MaxBlockSize = 4096,
      TerrainSide = 256,
      MaxMaterials = 8,
      TestTextureSide = 2048,
   };

   enum BlendOperation
   {
      BlendAdd,
      BlendSubtract,
      BlendMax,
      BlendMin,
      BlendMultiply,
   };

   Terraformer();
   ~Terraformer() override;

   // Registers and settings.
   TerraformRegister *getRegister(S32 number);
   TerraformRegister *getScratch(S32 number);
   void getMinMax(S32 number, F32 *min, F32 *max);
   // False (with an error) for a block size outside 2..4096.
   bool setTerrainInfo(S32 blockSize, F32 tileSize, F32 minHeight, F32 heightRange, F32 waterLevel);
   void setShift(F32 x, F32 y) { mShift.set(x, y); }
   U32 getBlockSize() const { return mBlockSize; }
   F32 getTileSize() const { return mTileSize; }
   F32 getMinHeight() const { return mMinHeight; }
   F32 getHeightRange() const { return mHeightRange; }
   F32 getWaterLevel() const { return mWaterLevel; }
   TerraformNoise &getNoise() { return mNoise; }
   static S32 generateSeed(U32 virtualMilliseconds);
   // The detail names' octave counts; any other text 3.
   static F32 detailOctaves(const char *detail);

   // Generators.
   void clearRegister(S32 r) { getRegister(r)->fill(0.0f); }
   void fBm(S32 r, S32 frequency, F32 roughness, const char *detail, S32 seed);
   void rigidMultiFractal(S32 r, S32 frequency, F32 roughness, const char *detail, S32 seed);
   void sinus(S32 r, const Filter &filter, S32 seed);
   void canyon(S32 r, S32 frequency, F32 turbulence, S32 seed);

   // Filters, erosion and masks.
   void scale(S32 src, S32 dst, F32 a, F32 b);
   void smooth(S32 src, S32 dst, F32 factor, S32 iterations);
   void smoothWater(S32 src, S32 dst, F32 factor, S32 iterations);
   void smoothRidges(S32 src, S32 dst, F32 factor, S32 iterations, F32 threshold);
   void filter(S32 src, S32 dst, const Filter &curve);
   void blend(S32 srcA, S32 srcB, S32 dst, F32 factor, BlendOperation operation);
   static BlendOperation blendOperation(const char *name);
   void turbulence(S32 src, S32 dst, F32 factor, F32 radius);
   void erodeThermal(S32 src, S32 dst, F32 slope, F32 materialLoss, S32 iterations);
   void erodeHydraulic(S32 src, S32 dst, S32 iterations);
   void maskFBm(S32 dst, S32 frequency, F32 roughness, S32 seed, const Filter &curve, bool distort, S32 distortReg);
   void maskHeight(S32 src, S32 dst, const Filter &curve, bool distort, S32 distortReg);
   void maskSlope(S32 src, S32 dst, const Filter &curve, bool distort, S32 distortReg);
   void maskWater(S32 src, S32 dst, bool distort, S32 distortReg);
   void mergeMasks(const char *list, S32 dst);

   // Terrain, files and materials.
   // False (the register cleared) without the terrain or the file, or at a
   // block size other than 256.
   bool terrainData(S32 r);
   bool terrainFile(S32 r, const char *fileName);
   bool setTerrain(S32 r);
   bool saveGreyscale(S32 r, const char *fileName);
   bool loadGreyscale(S32 r, const char *fileName);
   // Fills the register from a bitmap; false (register kept) when the bitmap
   // is smaller than the register or has fewer than three bytes a pixel.
   bool loadGreyscale(S32 r, const GBitmap &bitmap);
   bool saveHeightField(S32 r, const char *fileName);
   // The raw height file's bytes into the stream.
   bool writeHeightField(S32 r, Stream &stream);
   // New bitmaps the caller owns: the colour (land and water) and the grey
   // previews of a register.
   GBitmap *makeColorPreview(S32 r);
   GBitmap *makeGreyPreview(S32 r);
   // Registers the bitmap as the texture "tfImage" and shows it in the
   // control; false (with an error) when the name is not a terrain preview.
   bool preview(const char *control, GBitmap *bitmap);
   bool setMaterials(const char *masks, const char *materials);

   // The mission terrain, or null.
   static TerrainBlock *findTerrain();
   // The camera helpers of the terraformer window.
   const char *getCameraPosition();
   void setCameraPosition(F32 x, F32 y, F32 z);

private:
   typedef std::map<S32, std::unique_ptr<TerraformRegister>> RegisterList;

   TerraformRegister *findOrMake(RegisterList &list, S32 number);
   // 1 / (max - min), or 0 for a constant register.
   static F32 inverseRange(F32 min, F32 max) { return max > min ? 1.0f / (max - min) : 0.0f; }
   // The pass the three smoothings share; which cells are smoothed is up
   // to the kind.
   enum SmoothKind
   {
      SmoothAll,
      SmoothBelowWater,
      SmoothRidges,
   };
   void smoothPasses(S32 src, S32 dst, F32 factor, S32 iterations, SmoothKind kind, F32 threshold);
   void applyDistort(TerraformRegister &mask, bool distort, S32 distortReg);
   // The 2048 x 2048 picture of the materials' blend, "terrain.png" beside
   // the terrain file.
   void writeTestTexture(const Vector<S32> &maskNumbers, const Vector<const char *> &materialNames,
                         const char *terrainFileName);
   bool writeFile(const char *fileName, bool (*writer)(Terraformer &, S32, Stream &), S32 r);

   RegisterList mRegisters;
   RegisterList mScratch;
   MRandomR250 mRandom;
   TerraformNoise mNoise;
   U32 mBlockSize;
   S32 mWrapMask;
   F32 mTileSize;
   F32 mMinHeight;
   F32 mHeightRange;
   F32 mWaterLevel;
   Point2F mShift;
};
