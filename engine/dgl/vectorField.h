// VectorField: a regular grid of points over a 2D extent with a second,
// displaced point per grid point. Drawn, the grid stays regular on the
// screen while the displaced points (the vectors) are the texture
// coordinates, so the bound texture (often a copy of the screen, see
// DynamicTexture) shows warped. A grid function of the owner's displaces
// the points; flip flags mirror them.
//
// Invariants a caller must know:
// - Point (i, j), column i and row j, lies at index i + j * width; row 0 is
//   at the bottom (drawing maps the extent to the viewport with y up).
// - Sizes below 2 on a side, or of more points than 16-bit indices reach
//   (MaxPoints), are refused with a console error: the field is then empty
//   and draws nothing.
// - The unflipped vectors keep what the grid functions computed, before the
//   flips.
// - render draws with the texture the caller bound and enabled; both draws
//   leave blending off and the matrices as they found them.
#pragma once
#include "math/mathPoint.h"
#include "platform/types.h"

class VectorField
{
public:
   /// Writes the point of column i, row j into out (a user function finds
   /// the default grid point there and changes it).
   typedef void (*GridFunction)(S32 i, S32 j, const VectorField *field, F32 extentX, F32 extentY, Point2F &out);

   enum Flip : U32
   {
      FlipNone = 0,
      FlipX = 1,
      FlipY = 2,
   };

   enum
   {
      MaxPoints = 65536,
   };

   VectorField(const Point2I &size, F32 extentX, F32 extentY, U32 flip = FlipNone, GridFunction function = nullptr);
   ~VectorField();

   /// Frees the arrays and makes new ones of the size; false (and an empty
   /// field) for a size that is refused.
   bool allocate(const Point2I &size);
   void fill(F32 extentX, F32 extentY, U32 flip = FlipNone, GridFunction function = nullptr);
   void render(bool textured = true) const;
   void renderDebug(F32 alpha) const;

   /// The default grid function: (i / (width - 1) * extentX, j / (height - 1) * extentY).
   static void gridPoint(S32 i, S32 j, const VectorField *field, F32 extentX, F32 extentY, Point2F &out);

   S32 getWidth() const { return mWidth; }
   S32 getHeight() const { return mHeight; }
   bool isEmpty() const { return mVectors == nullptr; }
   F32 getExtentX() const { return mExtentX; }
   F32 getExtentY() const { return mExtentY; }
   const Point2F &getVector(S32 i, S32 j) const { return mVectors[i + j * mWidth]; }
   const Point2F &getGridPoint(S32 i, S32 j) const { return mGrid[i + j * mWidth]; }
   const Point2F &getUnflippedVector(S32 i, S32 j) const { return mUnflippedVectors[i + j * mWidth]; }
   const U16 *getStripIndices() const { return mStripIndices; }

private:
   void freeArrays();
   void drawStrips(bool textured) const;
   void pushMatrices() const;
   void popMatrices() const;

   S32 mWidth, mHeight;
   Point2F *mVectors;
   Point2F *mGrid;
   U16 *mStripIndices;
   F32 mExtentX, mExtentY;
   Point2F *mUnflippedVectors;

   VectorField(const VectorField &) = delete;
   VectorField &operator=(const VectorField &) = delete;
};
