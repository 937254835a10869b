// 2D drawing over the GL binding: the bitmap tint that also colours text,
// lines and rectangles; textured bitmaps with regions, flips, rotation and a
// silhouette mode; text with in-band colour codes; the 2D clip rectangle; the
// 3D viewport and frustum with the world-to-screen scale; matrix transfer
// between MatrixF and GL; projection of world points; a reset of GL state.
//
// Invariants a caller must know:
// - Screen coordinates are pixels with y pointing down from the window's
//   top-left; the window height (Platform::getWindowSize) turns them into
//   GL's bottom-up coordinates here.
// - The tint is the current text colour: a colour code inside a text changes
//   it for what is drawn after the call too.
// - Lines and rectangles leave blending on; bitmaps and text leave blending
//   and texturing off.
// - Text colour codes (characters below 18): 1-7 table entries 0-6, 11 and
//   12 entries 7 and 8, 14 entry 9 (only with a table and an index not above
//   the maximum); 9 advances by three spaces; 15 returns to the anchor
//   colour; 16 saves the colour and 17 restores it. 8, 10 and 13 are glyphs.
// - Main thread only.
#pragma once
#include "math/mathColor.h"
#include "math/mathMatrix.h"
#include "math/mathPoint.h"
#include "math/mathRect.h"
#include "platform/types.h"

class GFont;
class TextureRef;

namespace dgl
{
   /// Flip flags of the bitmap draws.
   enum BitmapFlip : U32
   {
      FlipNone = 0,
      FlipX = 1,
      FlipY = 2,
   };

   // Colour state.
   void SetBitmapTint(const ColorF &color);
   void SetTextAnchorColor(const ColorF &color);
   ColorI GetBitmapTint();
   ColorF GetBitmapTintF();
   void ClearBitmapTint();

   // Lines and rectangles.
   void DrawLineXY(S32 x1, S32 y1, S32 x2, S32 y2, const ColorI &color);
   void DrawLine(const Point2I &start, const Point2I &end, const ColorI &color);
   void DrawRectCorners(const Point2I &upperLeft, const Point2I &lowerRight, const ColorI &color);
   void DrawRect(const RectI &rect, const ColorI &color);
   void FillRectCorners(const Point2I &upperLeft, const Point2I &lowerRight, const ColorI &color);
   void FillRect(const RectI &rect, const ColorI &color);
   void FillTriangle(const Point2I &a, const Point2I &b, const Point2I &c, const ColorI &color);

   // Bitmaps. Every draw comes down to the stretched region; a null texture
   // or a destination without area draws nothing.
   void DrawBitmapStretchedRegion(const TextureRef &texture, const RectI &destination, const RectI &source, U32 flip,
                                  F32 rotationDegrees = 0.0f, bool silhouette = false);
   void DrawBitmap(const TextureRef &texture, const Point2I &point, U32 flip = FlipNone);
   void DrawBitmapStretched(const TextureRef &texture, const RectI &destination, U32 flip = FlipNone,
                            F32 rotationDegrees = 0.0f, bool silhouette = false);
   void DrawBitmapRegion(const TextureRef &texture, const Point2I &point, const RectI &source, U32 flip = FlipNone);
   /// Squares of the currently bound texture (rotations in radians).
   void Draw2DSquare(const Point2F &center, F32 size, F32 rotation = 0.0f);
   void DrawBillboard(const Point3F &center, F32 size, F32 rotation = 0.0f);

   // Text. Each returns the pen's advance in pixels; n = 0 returns point.x.
   // The colour table is indexed by the codes above; maxColorIndex bounds it.
   S32 DrawText(GFont *font, const Point2I &point, const UTF16 *text, U32 n, const ColorI *colorTable = nullptr,
                U32 maxColorIndex = 9, F32 rotationDegrees = 0.0f);
   S32 DrawText_UTF8(GFont *font, const Point2I &point, const UTF8 *text, U32 n, const ColorI *colorTable = nullptr,
                     U32 maxColorIndex = 9, F32 rotationDegrees = 0.0f);
   S32 DrawString(GFont *font, const Point2I &point, const UTF8 *text, const ColorI *colorTable = nullptr,
                  U32 maxColorIndex = 9, F32 rotationDegrees = 0.0f);

   // 2D area and 3D view.
   void SetClipRect(const RectI &clip);
   const RectI &GetClipRect();
   void SetViewport(const RectI &viewport);
   const RectI &GetViewport();
   F32 GetViewportScale();
   void SetFrustum(F64 left, F64 right, F64 bottom, F64 top, F64 nearPlane, F64 farPlane, bool ortho = false);
   void GetFrustum(F64 *left, F64 *right, F64 *bottom, F64 *top, F64 *nearPlane, F64 *farPlane);
   bool IsOrtho();
   F32 RadiusToPixels(F32 distance, F32 radius);
   bool ProjectToScreen(const Point3F &point, Point3F &screen);

   // Matrices (the engine's row-major MatrixF against GL's column-major).
   void LoadMatrix(const MatrixF &matrix);
   void MultMatrix(const MatrixF &matrix);
   void GetModelviewMatrix(MatrixF &matrix);
   void GetProjectionMatrix(MatrixF &matrix);

   /// Blending, culling, lighting, texture units and arrays back to their
   /// defaults between renderers.
   void ResetGLState();

   /// Text batches drawn since start-up (one glDrawArrays each).
   U32 GetTextBatchCount();
}
