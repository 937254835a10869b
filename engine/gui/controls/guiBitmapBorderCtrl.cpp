/*
 * Draws a frame around child controls from the pieces of the profile's bitmap array: corners at
 * their own size, edges stretched between them. Waking takes the texture and checks that the array
 * has enough pieces; sleeping gives the texture back. A second control draws its children and
 * nothing else.
 */
#include "gui/controls/guiBitmapBorderCtrl.h"

#include "dgl/dgl.h"

ImplementConsoleClass(GuiBitmapBorderCtrl);
ImplementConsoleClass(GuiBackgroundCtrl);

bool GuiBitmapBorderCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   mTextureHandle = mProfile->mTextureHandle;
   if (mProfile->constructBitmapArray() < FramePieces)
   {
      // Undo the wake, so the profile gets its reference back before the
      // failed control is deleted.
      onSleep();
      return false;
   }
   return true;
}

void GuiBitmapBorderCtrl::onSleep()
{
   // Drops the texture before the parent's sleep, mirroring the order in onWake.
   mTextureHandle = TextureRef();
   Parent::onSleep();
}

void GuiBitmapBorderCtrl::render(Point2I offset, const RectI &updateRect)
{
   // Children are drawn first, so the frame lies over them; the clip is then set again, whatever
   // they left behind.
   drawChildren(offset, updateRect);
   dgl::SetClipRect(updateRect);
   // The pieces are indexed without further checks below, so a short array must stop here.
   if (!mProfile || mProfile->mBitmapArrayRects.size() < FramePieces)
      return;
   const RectI *r = mProfile->mBitmapArrayRects.address();
   const Point2I &extent = mBounds.extent;
   // The fill covers what the four edges leave: with 8 x 8 pieces, a 200 x 100 control fills 184 x
   // 84 from (8, 8).
   if (mProfile->mOpaque)
      dgl::FillRect(RectI(offset.x + r[3].extent.x, offset.y + r[2].extent.y,
                          extent.x - r[4].extent.x - r[3].extent.x, extent.y - r[6].extent.y - r[2].extent.y),
                    mProfile->mFillColor);

   // Edges stretch from their pieces narrowed by one pixel at both ends
   // along the stretch.
   auto alongX = [](const RectI &piece) {
      // A piece at x 10 and 8 wide is sampled from x 11, 6 wide.
      return RectI(piece.point.x + 1, piece.point.y, piece.extent.x - 2, piece.extent.y);
   };
   auto alongY = [](const RectI &piece) {
      return RectI(piece.point.x, piece.point.y + 1, piece.extent.x, piece.extent.y - 2);
   };
   dgl::ClearBitmapTint();
   // Pieces 0, 1, 5 and 7 are the top left, top right, bottom left and bottom right corners; 2, 3,
   // 4 and 6 are the top, left, right and bottom edges.
   const S32 right = offset.x + extent.x, bottom = offset.y + extent.y;
   dgl::DrawBitmapRegion(mTextureHandle, offset, r[0]);
   dgl::DrawBitmapRegion(mTextureHandle, Point2I(right - r[1].extent.x, offset.y), r[1]);
   // Each edge starts where one corner ends and stops where the next begins, so unequal corner
   // sizes still meet without a gap.
   dgl::DrawBitmapStretchedRegion(mTextureHandle,
                                  RectI(offset.x + r[0].extent.x, offset.y,
                                        extent.x - r[0].extent.x - r[1].extent.x, r[2].extent.y),
                                  alongX(r[2]), dgl::FlipNone);
   dgl::DrawBitmapStretchedRegion(mTextureHandle,
                                  RectI(offset.x, offset.y + r[0].extent.y, r[3].extent.x,
                                        extent.y - r[5].extent.y - r[0].extent.y),
                                  alongY(r[3]), dgl::FlipNone);
   dgl::DrawBitmapStretchedRegion(mTextureHandle,
                                  RectI(right - r[4].extent.x, offset.y + r[1].extent.y, r[4].extent.x,
                                        extent.y - r[7].extent.y - r[1].extent.y),
                                  alongY(r[4]), dgl::FlipNone);
   dgl::DrawBitmapRegion(mTextureHandle, Point2I(offset.x, bottom - r[5].extent.y), r[5]);
   dgl::DrawBitmapRegion(mTextureHandle, Point2I(right - r[7].extent.x, bottom - r[7].extent.y), r[7]);
   dgl::DrawBitmapStretchedRegion(mTextureHandle,
                                  RectI(offset.x + r[5].extent.x, bottom - r[6].extent.y,
                                        extent.x - r[5].extent.x - r[7].extent.x, r[6].extent.y),
                                  alongX(r[6]), dgl::FlipNone);
}

void GuiBackgroundCtrl::render(Point2I offset, const RectI &updateRect) { drawChildren(offset, updateRect); }
