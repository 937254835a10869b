/*
 * Builds a grid of points with a displaced partner for each and draws the grid as quad strips, the
 * partners serving as texture coordinates. The allocate method sizes the arrays and writes one
 * list of strip indices that serves each pair of rows. The fill method then computes the grid,
 * lets the grid function displace the points, saves that result and applies the flips. After a
 * direct call to allocate, fill must run before anything is drawn: until then there is no grid and
 * both draws return early.
 */
#include "dgl/vectorField.h"

#include "console/console.h"
#include "core/scratchArena.h"
#include "platform/platformGL.h"
#include "platform/platformMemory.h"

#include <vector>

namespace
{
   // GL values the binding's header does not list.
   const GLenum PolygonModeQuery = 0x0B40;
   const GLenum LineMode = 0x1B01;
   const GLenum PointSmoothing = 0x0B10;
}

VectorField::VectorField(const Point2I &size, F32 extentX, F32 extentY, U32 flip, GridFunction function)
   : mWidth(0), mHeight(0), mVectors(nullptr), mGrid(nullptr), mStripIndices(nullptr), mExtentX(0.0f),
     mExtentY(0.0f), mUnflippedVectors(nullptr)
{
   allocate(size);
   fill(extentX, extentY, flip, function);
}

VectorField::~VectorField() { freeArrays(); }

void VectorField::freeArrays()
{
   delete[] mVectors;
   delete[] mStripIndices;
   delete[] mGrid;
   delete[] mUnflippedVectors;
   mVectors = mGrid = mUnflippedVectors = nullptr;
   mStripIndices = nullptr;
}

bool VectorField::allocate(const Point2I &size)
{
   // The old arrays go before the size is tested, so a refused size leaves an empty field and not
   // the previous one.
   freeArrays();
   mWidth = mHeight = 0;
   // The default grid divides by width - 1 and height - 1; strips index the
   // points of two rows with 16-bit values.
   if (size.x < 2 || size.y < 2 || S64(size.x) * S64(size.y) > MaxPoints)
   {
      Con::printError("VectorField::allocate - a field of %d x %d points is refused (2 to %d points a side, at "
                      "most %d in all)",
                      size.x, size.y, S32(MaxPoints / 2), S32(MaxPoints));
      return false;
   }
   mWidth = size.x;
   mHeight = size.y;
   const S32 count = mWidth * mHeight;
   mVectors = new Point2F[count];
   mUnflippedVectors = new Point2F[count];
   // Indices zigzag between two rows: a width of 3 gives 0, 3, 1, 4, 2, 5. The largest is 2 *
   // width - 1, and with at least two rows the width is at most 32768, so 65535 still fits in 16
   // bits.
   mStripIndices = new U16[2 * mWidth];
   for (S32 i = 0; i < mWidth; i++)
   {
      mStripIndices[2 * i] = U16(i);
      mStripIndices[2 * i + 1] = U16(i + mWidth);
   }
   return true;
}

void VectorField::gridPoint(S32 i, S32 j, const VectorField *field, F32 extentX, F32 extentY, Point2F &out)
{
   out.x = F32(i) / F32(field->mWidth - 1) * extentX;
   out.y = F32(j) / F32(field->mHeight - 1) * extentY;
}

void VectorField::fill(F32 extentX, F32 extentY, U32 flip, GridFunction function)
{
   // The extents are stored even for an empty field.
   mExtentX = extentX;
   mExtentY = extentY;
   if (!mVectors)
      return;
   const S32 count = mWidth * mHeight;
   delete[] mGrid;
   mGrid = new Point2F[count];
   for (S32 j = 0; j < mHeight; j++)
      for (S32 i = 0; i < mWidth; i++)
      {
         const S32 k = i + j * mWidth;
         gridPoint(i, j, this, extentX, extentY, mGrid[k]);
         // The vector starts as the grid point, so a function that leaves it alone gives no
         // displacement there.
         mVectors[k] = mGrid[k];
         if (function)
            function(i, j, this, extentX, extentY, mVectors[k]);
      }
   memCopy(mUnflippedVectors, mVectors, sizeof(Point2F) * U32(count));
   if (!(flip & (FlipX | FlipY)))
      return;

   // The flips read a copy: scratch memory when the arena has room.
   const U32 bytes = sizeof(Point2F) * U32(count);
   std::vector<Point2F> heapCopy;
   // The room asked for includes one alignment step, as taking the block may first have to round
   // the fill level up.
   const bool scratch = ScratchArena::isInitialized() && ScratchArena::getFreeBytes() >= bytes + U32(ScratchArena::Alignment);
   // The level is read before the block is taken, so that restoring it at the end gives the block
   // back.
   const U32 level = ScratchArena::getFillLevel();
   Point2F *copy = scratch ? static_cast<Point2F *>(ScratchArena::take(bytes)) : nullptr;
   if (!copy)
   {
      heapCopy.assign(mVectors, mVectors + count);
      copy = heapCopy.data();
   }
   else
      memCopy(copy, mVectors, bytes);
   // Index count - 1 - k is the diagonally opposite point, and each flag takes its own component
   // from there. In a field of 3 x 2 points, k = 1 (column 1, row 0) reads index 4 (column 1, row
   // 1). Reading mVectors itself would return values already overwritten in the second half.
   for (S32 k = 0; k < count; k++)
   {
      if (flip & FlipX)
         mVectors[k].x = copy[count - 1 - k].x;
      if (flip & FlipY)
         mVectors[k].y = copy[count - 1 - k].y;
   }
   if (scratch)
      ScratchArena::setFillLevel(level);
}

void VectorField::pushMatrices() const
{
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   glLoadIdentity();
   glOrtho(0.0, mExtentX, 0.0, mExtentY, -1.0, 1.0);
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   glLoadIdentity();
}

void VectorField::popMatrices() const
{
   glMatrixMode(GL_MODELVIEW);
   glPopMatrix();
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
}

void VectorField::drawStrips(bool textured) const
{
   for (S32 row = 0; row + 1 < mHeight; row++)
   {
      if (textured)
         glTexCoordPointer(2, GL_FLOAT, 0, &mVectors[row * mWidth]);
      // The array pointers move up a row while the indices stay the same, so a strip reaches this
      // row and the next. Hence there are height - 1 strips.
      glVertexPointer(2, GL_FLOAT, 0, &mGrid[row * mWidth]);
      glDrawElements(GL_QUAD_STRIP, 2 * mWidth, GL_UNSIGNED_SHORT, mStripIndices);
   }
}

void VectorField::render(bool textured) const
{
   if (!mVectors || !mGrid)
      return;
   pushMatrices();
   glEnableClientState(GL_VERTEX_ARRAY);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   if (textured)
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
   glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
   drawStrips(textured);
   glDisableClientState(GL_VERTEX_ARRAY);
   glDisableClientState(GL_TEXTURE_COORD_ARRAY);
   glDisable(GL_BLEND);
   popMatrices();
}

void VectorField::renderDebug(F32 alpha) const
{
   if (!mVectors || !mGrid)
      return;
   pushMatrices();
   glDisable(GL_TEXTURE_2D);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

   GLint polygonMode[2] = {0, 0};
   // The query returns two values, front and back, which are put back separately after the
   // wireframe is drawn.
   glGetIntegerv(PolygonModeQuery, polygonMode);
   glPolygonMode(GL_FRONT_AND_BACK, LineMode);
   glEnableClientState(GL_VERTEX_ARRAY);
   glColor4f(1.0f, 1.0f, 1.0f, alpha);
   drawStrips(false);
   glDisableClientState(GL_VERTEX_ARRAY);
   glPolygonMode(GL_FRONT, GLenum(polygonMode[0]));
   glPolygonMode(GL_BACK, GLenum(polygonMode[1]));

   const S32 count = mWidth * mHeight;
   // A green line runs from each grid point to its displaced point as it was before the flips.
   glBegin(GL_LINES);
   glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
   for (S32 k = 0; k < count; k++)
   {
      glVertex2f(mGrid[k].x, mGrid[k].y);
      glVertex2f(mUnflippedVectors[k].x, mUnflippedVectors[k].y);
   }
   glEnd();

   glPointSize(3.0f);
   glEnable(PointSmoothing);
   glBegin(GL_POINTS);
   glColor4f(1.0f, 0.0f, 0.0f, alpha);
   for (S32 k = 0; k < count; k++)
      glVertex2f(mGrid[k].x, mGrid[k].y);
   glEnd();
   glDisable(PointSmoothing);
   glPointSize(1.0f);
   glDisable(GL_BLEND);
   popMatrices();
}
