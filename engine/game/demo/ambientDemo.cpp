/*
 * Makes a terrain block with a two-by-two checker light map and a small object above it, both in
 * onAdd from the script fields. Until then moveTo does nothing and getAmbientColor returns plain
 * grey. getAmbientColor asks the mover, while isBrightAt works out the checker from the fields
 * alone, so the two are independent answers about the same ground.
 */
#include "game/demo/ambientDemo.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "dgl/gBitmap.h"
#include "math/mathBits.h"
#include "math/mathMatrix.h"
#include "platform/platformString.h"
#include "terrain/terrData.h"

#include <cmath>
#include <cstdio>

ImplementConsoleClass(AmbientDemo);

namespace
{
   // Terrain texels are half a square: a cell of n squares is 2n texels.
   const S32 TexelsPerSquare = 2;

   class DemoGround : public TerrainBlock
   {
   public:
      DemoGround() { mNetFlags |= IsGhost; }
      // Its light map is sampled and shown as a map, never drawn in the
      // world (where the mission's terrain is).
      bool prepRenderImage(SceneState *, U32, U32, bool) override { return false; }
   };

   class DemoMover : public SceneObject
   {
   public:
      DemoMover()
      {
         // A unit box centred on the position that moveTo sets.
         mNetFlags |= IsGhost;
         setObjBox(Box3F(Point3F(-0.5f, -0.5f, -0.5f), Point3F(0.5f, 0.5f, 0.5f)));
      }
   };

   // Holds a script value to 0..31 before it is cast to U8: 40 becomes 31 and -1 becomes 0, where
   // the bare cast would turn -1 into 255.
   S32 clampLevel(S32 level)
   {
      return level < 0 ? 0 : level > AmbientDemo::LightLevels ? AmbientDemo::LightLevels : level;
   }
}

AmbientDemo::AmbientDemo()
   : mSquareSize(8), mCellSquares(4), mBrightLevel(LightLevels), mDarkLevel(0), mGround(nullptr), mMover(nullptr)
{
}

AmbientDemo::~AmbientDemo()
{
   // onRemove only takes the two out of the scene; they are freed here, and both pointers are null
   // if onAdd never made them.
   delete mMover;
   delete mGround;
}

void AmbientDemo::declareFields()
{
   Parent::declareFields();
   addField("squareSize", TypeS32, FieldOffset(mSquareSize, AmbientDemo));
   addField("cellSquares", TypeS32, FieldOffset(mCellSquares, AmbientDemo));
   addField("brightLevel", TypeS32, FieldOffset(mBrightLevel, AmbientDemo));
   addField("darkLevel", TypeS32, FieldOffset(mDarkLevel, AmbientDemo));
}

bool AmbientDemo::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Checked before anything is allocated. At the limit of 64 squares a cell is 128 texels and the
   // map 256 across; the default 4 gives 8 and 16.
   if (mSquareSize < 1 || mCellSquares < 1 || mCellSquares > 64)
   {
      Con::printError("AmbientDemo: squareSize must be at least 1 and cellSquares 1 to 64.");
      return false;
   }
   // Two cells each way; the light map wraps, so the checker covers the block.
   const U32 cellTexels = U32(mCellSquares * TexelsPerSquare);
   GBitmap *lightMap = new GBitmap(cellTexels * 2, cellTexels * 2);
   const U8 bright = U8(clampLevel(mBrightLevel)), dark = U8(clampLevel(mDarkLevel));
   for (U32 v = 0; v < lightMap->getHeight(); v++)
      for (U32 u = 0; u < lightMap->getWidth(); u++)
      {
         // An odd sum of cell indices is dark. With 8-texel cells, texel (9, 5) is in cell (1, 0),
         // dark, and (9, 12) in cell (1, 1), bright.
         const U8 level = ((u / cellTexels + v / cellTexels) & 1) ? dark : bright;
         lightMap->setColor(u, v, ColorI(level, level, level));
      }

   mGround = new DemoGround;
   mGround->setSquareSize(mSquareSize);
   mGround->setLightMap(lightMap);
   mGround->setTransform(MatrixF());
   mGround->enterScene();
   // mMover must be set before moveTo, which ignores the call while it is null. The start is the
   // middle of the cell at the origin, (16, 16) with the default sizes.
   mMover = new DemoMover;
   moveTo(getCellSize() * 0.5f, getCellSize() * 0.5f);
   mMover->enterScene();
   return true;
}

void AmbientDemo::onRemove()
{
   if (mMover)
      mMover->leaveScene();
   if (mGround)
      mGround->leaveScene();
   Parent::onRemove();
}

void AmbientDemo::moveTo(F32 x, F32 y)
{
   // A coordinate that is not finite leaves the mover where it is.
   if (!mMover || !std::isfinite(x) || !std::isfinite(y))
      return;
   MatrixF transform;
   transform.setPosition(Point3F(x, y, F32(MoverHeight)));
   mMover->setTransform(transform);
}

ColorF AmbientDemo::getAmbientColor()
{
   ColorF colour(0.5f, 0.5f, 0.5f, 1.0f);
   if (mMover)
      mMover->getLightingAmbientColor(&colour);
   return colour;
}

F32 AmbientDemo::getCellSize() const
{
   return F32(mSquareSize) * F32(mCellSquares);
}

bool AmbientDemo::isBrightAt(F32 x, F32 y) const
{
   const F32 cell = getCellSize();
   // Script can set the size fields to 0, which would make the divisions below meaningless.
   if (!(cell > 0.0f) || !std::isfinite(x) || !std::isfinite(y))
      return false;
   // Floor, not truncation, keeps the cells alternating across the origin: with cell 32, (-5, 10)
   // is in cell (-1, 0), an odd sum and so dark.
   const S64 cx = truncateToS64(std::floor(x / cell)), cy = truncateToS64(std::floor(y / cell));
   return ((cx + cy) & 1) == 0;
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(AmbientDemo, moveTo, void, 4, 4, "(x, y) Puts the mover over that point of the ground.")
{
   object->moveTo(F32(atof(argv[2])), F32(atof(argv[3])));
}

ConsoleMethod(AmbientDemo, getAmbientColor, const char *, 2, 2, "() The mover's ambient colour, \"r g b a\".")
{
   ColorF colour = object->getAmbientColor();
   // The text outlives this call, so it goes in a console buffer; four %g numbers of about 12
   // characters fit in 64.
   char *text = Con::allocReturnBuffer(64);
   snprintf(text, 64, "%g %g %g %g", double(colour.red), double(colour.green), double(colour.blue),
            double(colour.alpha));
   return text;
}

ConsoleMethod(AmbientDemo, getCellSize, F32, 2, 2, "() World units across one checker cell.")
{
   return object->getCellSize();
}

ConsoleMethod(AmbientDemo, isBrightAt, bool, 4, 4, "(x, y) Whether the light map is bright at that point.")
{
   // atof reads text that is no number as 0.
   return object->isBrightAt(F32(atof(argv[2])), F32(atof(argv[3])));
}
