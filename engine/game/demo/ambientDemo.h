// The demonstration game's ambient-light ground: a flat terrain block on the
// client side whose light map is a checker of bright and dark cells, and a
// mover standing on it that takes its ambient colour from the light map
// below it (fading at most 0.002 a millisecond as it crosses from one cell
// to the next). Script moves the mover and asks its colour; the game draws
// both as a map.
//
// Both objects are client objects (ghost flagged, in the client container)
// without a network behind them, since the ambient colour is sampled only
// for ghosts. They live as long as the AmbientDemo object.
#pragma once
#include "console/simObject.h"
#include "math/mathColor.h"

class SceneObject;
class TerrainBlock;

class AmbientDemo : public SimObject
{
   DeclareConsoleClass(AmbientDemo, SimObject);

public:
   enum
   {
      LightLevels = 31,   ///< a light map channel runs 0..31
      MoverHeight = 2,    ///< units above the ground
   };

   AmbientDemo();
   ~AmbientDemo() override;
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;

   void moveTo(F32 x, F32 y);
   ColorF getAmbientColor();
   /// World units across one checker cell.
   F32 getCellSize() const;
   bool isBrightAt(F32 x, F32 y) const;

private:
   S32 mSquareSize;    // world units per terrain square
   S32 mCellSquares;   // terrain squares per checker cell
   S32 mBrightLevel, mDarkLevel;
   TerrainBlock *mGround;
   SceneObject *mMover;
};
