/*
 * Draws flat shapes, bitmaps and text in pixel coordinates through fixed-function GL, and holds
 * the clip, viewport and frustum used for screen calculations. One shared state record ties the
 * functions together: the tint set for bitmaps also colours text, and colour codes met in a text
 * rewrite it. Whole and partial bitmap draws narrow down to one stretched-region routine, while
 * string draws convert their text and end in one UTF-16 routine that fills vertex batches.
 * SetClipRect loads the pixel projection the 2D draws rely on; SetViewport and SetFrustum feed the
 * scale that RadiusToPixels reads.
 */
#include "dgl/dgl.h"

#include "console/console.h"
#include "core/scratchArena.h"
#include "core/unicode.h"
#include "dgl/gFont.h"
#include "dgl/textureManager.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"
#include "platform/platformWindow.h"
#include "platform/profiler.h"

#include <cstring>

namespace
{
   // One vertex of a text batch (20 bytes):
   //
   //   offset  size  field
   //        0     4  x (F32)
   //        4     4  y (F32)
   //        8     4  u (F32)
   //       12     4  v (F32)
   //       16     4  red, green, blue, alpha (U8 each)
   struct TextVertex
   {
      F32 x, y;
      F32 u, v;
      U8 color[4];
   };
   // DrawText passes this size as the stride of its three array pointers and uses it to size the
   // scratch block, so padding or a new field would change the memory used per character (four
   // vertices, 80 bytes).
   static_assert(sizeof(TextVertex) == 20, "text vertices are 20 bytes");

   // Characters per text batch: a long text is drawn in several batches so
   // its vertices never outgrow the scratch arena.
   const U32 BatchCharacters = 2048;

   // State kept between calls because later draws or queries read it back without asking GL. The
   // defaults describe an untinted white draw and a frustum one unit wide, so the scale division
   // in SetViewport has a non-zero divisor before any SetFrustum call.
   struct DrawState
   {
      // Read by bitmap draws and by every text vertex; colour codes in a text overwrite it.
      ColorI bitmapTint = ColorI(255, 255, 255, 255);
      // The colour that code 15 returns to. SetBitmapTint overwrites it along with the tint.
      ColorI textAnchor = ColorI(255, 255, 255, 255);
      // A single slot, not a stack: a second code 16 replaces the colour saved by the first. It
      // outlives the text call, so code 17 can restore a colour saved in an earlier text.
      ColorI savedText = ColorI(255, 255, 255, 255);
      RectI clip;
      RectI viewport;
      F32 viewportScale = 0.0f;
      // Pixels covered by one world unit at distance 1 in a perspective view, or at any depth
      // straight after an ortho SetFrustum.
      F32 worldToScreenScale = 0.0f;
      F64 frustumLeft = 0.0, frustumRight = 1.0, frustumBottom = 0.0, frustumTop = 0.0;
      F64 frustumNear = 0.0, frustumFar = 0.0;
      bool ortho = false;
      U32 textBatches = 0;
   };

   DrawState gDraw;

   // Asked anew on each call, so a resized window is picked up the next time a clip rectangle or
   // viewport is set.
   S32 windowHeight()
   {
      S32 width = 0, height = 0;
      Platform::getWindowSize(width, height);
      return height;
   }

   // Shared set-up of lines, triangles and rectangles. Texturing must be off here, or the bound
   // texture would colour the shape. The colour is the caller's, so the bitmap tint plays no part.
   void beginFlat(const ColorI &color)
   {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDisable(GL_TEXTURE_2D);
      glColor4ub(color.red, color.green, color.blue, color.alpha);
   }

   // Takes degrees, as the bitmap and text draws do, and converts them for mathEulerToMatrix,
   // which Draw2DSquare and DrawBillboard feed with radians directly.
   MatrixF rotationOf(F32 degrees)
   {
      MatrixF rotation;
      mathEulerToMatrix(Point3F(0.0f, 0.0f, F32(mathDegreesToRadians(degrees))), rotation);
      return rotation;
   }

   // An (x, y) offset turned by a z rotation.
   Point2F rotated(const MatrixF &rotation, F32 x, F32 y)
   {
      Point3F p(x, y, 0.0f);
      rotation.transformVector(p);
      return Point2F(p.x, p.y);
   }

   // The colour goes in as red, green, blue, alpha bytes, the order glColorPointer expects for
   // four unsigned bytes.
   void putVertex(TextVertex &vertex, F32 x, F32 y, F32 u, F32 v, const ColorI &color)
   {
      vertex.x = x;
      vertex.y = y;
      vertex.u = u;
      vertex.v = v;
      vertex.color[0] = color.red;
      vertex.color[1] = color.green;
      vertex.color[2] = color.blue;
      vertex.color[3] = color.alpha;
   }

   // Relies on the client arrays DrawText has enabled and pointed at its buffer. It does not reset
   // the count, so a caller that goes on filling must set it to 0 itself.
   void drawBatch(const TextureRef &sheet, U32 vertexCount)
   {
      // Also covers the first sheet change of a text, when the sheet handle is still null and no
      // vertex has been written.
      if (vertexCount == 0)
         return;
      glBindTexture(GL_TEXTURE_2D, sheet.getGLTexture());
      glDrawArrays(GL_QUADS, 0, GLsizei(vertexCount));
      gDraw.textBatches++;
   }

   // The index of a text code's colour table entry, or -1 for other codes.
   S32 colorTableIndex(UTF16 c)
   {
      if (c >= 1 && c <= 7)
         return c - 1;
      // The run of entries continues after the gap at codes 8 to 10: 11 - 4 = 7 and 12 - 4 = 8.
      if (c == 11 || c == 12)
         return c - 4;
      if (c == 14)
         return 9;
      // DrawText tells the remaining control codes (9, 15, 16 and 17) apart by this value.
      return -1;
   }
}

namespace dgl
{
   // Clamps a copy before the byte conversion, so components outside the range cannot spill over.
   // The anchor follows the tint, so a separate anchor colour has to be set after this call, not
   // before.
   void SetBitmapTint(const ColorF &color)
   {
      ColorF clamped = color;
      clamped.clamp();
      gDraw.bitmapTint = clamped.toColorI();
      gDraw.textAnchor = gDraw.bitmapTint;
   }

   void SetTextAnchorColor(const ColorF &color)
   {
      ColorF clamped = color;
      clamped.clamp();
      gDraw.textAnchor = clamped.toColorI();
   }

   ColorI GetBitmapTint() { return gDraw.bitmapTint; }
   ColorF GetBitmapTintF() { return gDraw.bitmapTint.toColorF(); }
   // Resets only the tint; the anchor and the saved colour stay, so code 15 can still bring back
   // the earlier colour.
   void ClearBitmapTint() { gDraw.bitmapTint.set(255, 255, 255, 255); }

   void DrawLineXY(S32 x1, S32 y1, S32 x2, S32 y2, const ColorI &color)
   {
      beginFlat(color);
      glBegin(GL_LINES);
      // The half pixel moves the ends from pixel corners to pixel centres, so rounding does not
      // push the line into a neighbouring row or column.
      glVertex2f(F32(x1) + 0.5f, F32(y1) + 0.5f);
      glVertex2f(F32(x2) + 0.5f, F32(y2) + 0.5f);
      glEnd();
   }

   void DrawLine(const Point2I &start, const Point2I &end, const ColorI &color)
   {
      DrawLineXY(start.x, start.y, end.x, end.y, color);
   }

   void FillTriangle(const Point2I &a, const Point2I &b, const Point2I &c, const ColorI &color)
   {
      beginFlat(color);
      glBegin(GL_TRIANGLES);
      glVertex2f(F32(a.x) + 0.5f, F32(a.y) + 0.5f);
      glVertex2f(F32(b.x) + 0.5f, F32(b.y) + 0.5f);
      glVertex2f(F32(c.x) + 0.5f, F32(c.y) + 0.5f);
      glEnd();
   }

   // Both corners are pixels of the outline, unlike FillRectCorners, where the lower right corner
   // lies just past the filled area.
   void DrawRectCorners(const Point2I &upperLeft, const Point2I &lowerRight, const ColorI &color)
   {
      beginFlat(color);
      const F32 x1 = F32(upperLeft.x) + 0.5f, y1 = F32(upperLeft.y) + 0.5f;
      const F32 x2 = F32(lowerRight.x) + 0.5f, y2 = F32(lowerRight.y) + 0.5f;
      glBegin(GL_LINE_LOOP);
      glVertex2f(x1, y1);
      glVertex2f(x2, y1);
      glVertex2f(x2, y2);
      glVertex2f(x1, y2);
      glEnd();
   }

   void DrawRect(const RectI &rect, const ColorI &color)
   {
      // The last covered pixel is one short of point plus extent: x 10 with width 5 outlines
      // columns 10 to 14.
      const Point2I lowerRight(rect.point.x + rect.extent.x - 1, rect.point.y + rect.extent.y - 1);
      DrawRectCorners(rect.point, lowerRight, color);
   }

   void FillRectCorners(const Point2I &upperLeft, const Point2I &lowerRight, const ColorI &color)
   {
      beginFlat(color);
      // Integer corners are pixel edges for a filled shape, so no half pixel is added. Corners 10
      // and 15 fill columns 10 to 14.
      glRecti(upperLeft.x, upperLeft.y, lowerRight.x, lowerRight.y);
   }

   void FillRect(const RectI &rect, const ColorI &color)
   {
      // No minus one here, since the corner is exclusive. The fill then covers the same pixels
      // that DrawRect encloses for the same rectangle.
      const Point2I lowerRight(rect.point.x + rect.extent.x, rect.point.y + rect.extent.y);
      FillRectCorners(rect.point, lowerRight, color);
   }

   // The source is in texels and the destination in pixels; their ratio gives the stretch.
   // Rotation turns the destination about its centre, and flips alter only the texture
   // coordinates, so neither moves the centre of the picture.
   void DrawBitmapStretchedRegion(const TextureRef &texture, const RectI &destination, const RectI &source, U32 flip,
                                  F32 rotationDegrees, bool silhouette)
   {
      if (texture.isNull() || destination.extent.x <= 0 || destination.extent.y <= 0)
         return;
      const F32 textureWidth = F32(texture.getTextureWidth());
      const F32 textureHeight = F32(texture.getTextureHeight());
      // Both sizes are divisors of the texture coordinates below.
      if (textureWidth <= 0.0f || textureHeight <= 0.0f)
         return;

      glDisable(GL_LIGHTING);
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, texture.getGLTexture());
      if (silhouette)
      {
         const ColorF tint = GetBitmapTintF();
         const GLfloat envColor[4] = {tint.red, tint.green, tint.blue, tint.alpha};
         // In GL_BLEND mode the colour is primary * (1 - texel) + environment * texel. With the
         // tint as both primary and environment colour, the texel cancels out: a tint of 0.5 gives
         // 0.5 for any texel. Alpha is still tint alpha times texture alpha, so the picture's
         // shape remains in one flat colour.
         glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
         glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColor);
      }
      else
         glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

      const F32 x = F32(destination.point.x), y = F32(destination.point.y);
      const F32 w = F32(destination.extent.x), h = F32(destination.extent.y);
      // Indexed as upper left, upper right, lower left, lower right. The fan below therefore
      // visits 2, 3, 1, 0 to walk round the edge; plain index order would cross over itself.
      Point2F corners[4];
      if (rotationDegrees == 0.0f)
      {
         corners[0].set(x, y);
         corners[1].set(x + w, y);
         corners[2].set(x, y + h);
         corners[3].set(x + w, y + h);
      }
      else
      {
         const MatrixF rotation = rotationOf(rotationDegrees);
         const F32 cx = x + w * 0.5f, cy = y + h * 0.5f;
         // Corners measured from the centre, in the same index order, so the turn leaves the
         // centre in place.
         const F32 offsets[4][2] = {{-w * 0.5f, -h * 0.5f}, {w * 0.5f, -h * 0.5f}, {-w * 0.5f, h * 0.5f}, {w * 0.5f, h * 0.5f}};
         for (U32 i = 0; i < 4; i++)
         {
            const Point2F offset = rotated(rotation, offsets[i][0], offsets[i][1]);
            corners[i].set(cx + offset.x, cy + offset.y);
         }
      }

      // Divided by the size of the texture, not of the bitmap. If a bitmap 100 wide sits in a
      // texture 128 wide, its right edge is at u = 100 / 128 = 0.78125, and anything beyond is not
      // sampled.
      F32 uLeft = F32(source.point.x) / textureWidth;
      F32 uRight = F32(source.point.x + source.extent.x) / textureWidth;
      F32 vTop = F32(source.point.y) / textureHeight;
      F32 vBottom = F32(source.point.y + source.extent.y) / textureHeight;
      // Swapping the two edges mirrors the picture inside an unchanged destination; with both
      // flags set it is turned by half a circle.
      if (flip & FlipX)
      {
         const F32 t = uLeft;
         uLeft = uRight;
         uRight = t;
      }
      if (flip & FlipY)
      {
         const F32 t = vTop;
         vTop = vBottom;
         vBottom = t;
      }

      const ColorI &tint = gDraw.bitmapTint;
      glColor4ub(tint.red, tint.green, tint.blue, tint.alpha);
      glBegin(GL_TRIANGLE_FAN);
      glTexCoord2f(uLeft, vBottom);
      glVertex2f(corners[2].x, corners[2].y);
      glTexCoord2f(uRight, vBottom);
      glVertex2f(corners[3].x, corners[3].y);
      glTexCoord2f(uRight, vTop);
      glVertex2f(corners[1].x, corners[1].y);
      glTexCoord2f(uLeft, vTop);
      glVertex2f(corners[0].x, corners[0].y);
      glEnd();

      if (silhouette)
      {
         // Puts the environment colour back to GL's default of zero. The mode stays at GL_BLEND,
         // which is harmless to later bitmap and text draws because each sets its own.
         const GLfloat clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
         glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, clear);
      }
      glDisable(GL_BLEND);
      glDisable(GL_TEXTURE_2D);
   }

   void DrawBitmap(const TextureRef &texture, const Point2I &point, U32 flip)
   {
      if (texture.isNull())
         return;
      // The null check comes first because the whole-bitmap source is read from the texture. Using
      // its extent for the destination too draws one texel per pixel.
      const RectI source(0, 0, S32(texture.getWidth()), S32(texture.getHeight()));
      DrawBitmapStretchedRegion(texture, RectI(point, source.extent), source, flip);
   }

   void DrawBitmapStretched(const TextureRef &texture, const RectI &destination, U32 flip, F32 rotationDegrees,
                            bool silhouette)
   {
      if (texture.isNull())
         return;
      const RectI source(0, 0, S32(texture.getWidth()), S32(texture.getHeight()));
      DrawBitmapStretchedRegion(texture, destination, source, flip, rotationDegrees, silhouette);
   }

   void DrawBitmapRegion(const TextureRef &texture, const Point2I &point, const RectI &source, U32 flip)
   {
      DrawBitmapStretchedRegion(texture, RectI(point, source.extent), source, flip);
   }

   // Sends only texture coordinates and vertices: the bound texture, the colour, texturing and
   // blending are all the caller's to set. The rotation is in radians.
   void Draw2DSquare(const Point2F &center, F32 size, F32 rotation)
   {
      const F32 h = size * 0.5f;
      Point3F corners[4] = {Point3F(-h, -h, 0.0f), Point3F(-h, h, 0.0f), Point3F(h, h, 0.0f), Point3F(h, -h, 0.0f)};
      if (rotation != 0.0f)
      {
         MatrixF turn;
         mathEulerToMatrix(Point3F(0.0f, 0.0f, rotation), turn);
         for (Point3F &corner : corners)
            turn.transformVector(corner);
      }
      const F32 uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
      glBegin(GL_TRIANGLE_FAN);
      for (U32 i = 0; i < 4; i++)
      {
         glTexCoord2f(uv[i][0], uv[i][1]);
         glVertex2f(corners[i].x + center.x, corners[i].y + center.y);
      }
      glEnd();
   }

   // Builds the square in view axes and turns it back into the space of the centre point, so that
   // it faces the viewer. As with Draw2DSquare, the caller sets texture, colour and blending.
   void DrawBillboard(const Point3F &center, F32 size, F32 rotation)
   {
      MatrixF modelview;
      GetModelviewMatrix(modelview);
      MatrixF toWorld;
      // The transpose of a pure rotation is its inverse, so this takes view directions back
      // through the modelview. That holds only while the modelview carries no scale.
      modelview.writeTransposed(toWorld);
      const F32 h = size * 0.5f;
      // The square lies in x and z because SetFrustum makes z the upward axis and y the viewing
      // direction.
      Point3F corners[4] = {Point3F(-h, 0.0f, -h), Point3F(-h, 0.0f, h), Point3F(h, 0.0f, h), Point3F(h, 0.0f, -h)};
      MatrixF turn;
      if (rotation != 0.0f)
         mathEulerToMatrix(Point3F(0.0f, rotation, 0.0f), turn);
      // Here v runs against z: the lower corners take v = 1, whereas in Draw2DSquare y points down
      // and v grows with it.
      const F32 uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
      glBegin(GL_TRIANGLE_FAN);
      for (U32 i = 0; i < 4; i++)
      {
         // The spin about y, the viewing direction, has to come before the turn out of view axes;
         // afterwards y would no longer point along the view.
         if (rotation != 0.0f)
            turn.transformVector(corners[i]);
         toWorld.transformVector(corners[i]);
         glTexCoord2f(uv[i][0], uv[i][1]);
         glVertex3f(corners[i].x + center.x, corners[i].y + center.y, corners[i].z + center.z);
      }
      glEnd();
   }

   // Walks the codes once, turning glyphs into quads and control codes into pen moves or tint
   // changes. A batch is drawn when the sheet changes, when the buffer is full and at the end.
   // Rotation turns the text about the given point, but the returned advance is measured along the
   // unrotated line.
   S32 DrawText(GFont *font, const Point2I &point, const UTF16 *text, U32 n, const ColorI *colorTable,
                U32 maxColorIndex, F32 rotationDegrees)
   {
      if (n == 0)
         return point.x;
      if (!font || !text)
         return 0;
      PROFILE_SCOPE(DrawText);

      // Each character adds at most one quad, so a short text needs room only for its own length.
      // The upper limit is 2048 * 4 * 20 = 163840 bytes.
      const U32 batchCharacters = n < BatchCharacters ? n : BatchCharacters;
      ScratchBlock scratch(batchCharacters * 4 * sizeof(TextVertex));
      TextVertex *vertices = static_cast<TextVertex *>(scratch.getAddress());

      glDisable(GL_LIGHTING);
      glEnable(GL_TEXTURE_2D);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glEnableClientState(GL_VERTEX_ARRAY);
      glEnableClientState(GL_COLOR_ARRAY);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      // Set once for all batches, since each refills the same buffer from its start. glDrawArrays
      // has read client memory by the time it returns, so overwriting is fine, but the scratch
      // block must outlive the last batch.
      glVertexPointer(2, GL_FLOAT, sizeof(TextVertex), &vertices[0].x);
      glTexCoordPointer(2, GL_FLOAT, sizeof(TextVertex), &vertices[0].u);
      glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(TextVertex), &vertices[0].color[0]);

      const bool turning = rotationDegrees != 0.0f;
      const MatrixF rotation = turning ? rotationOf(rotationDegrees) : MatrixF();
      const F32 originX = F32(point.x), originY = F32(point.y);

      S32 pen = 0;
      const S32 baseline = font->getBaseline();
      // A tab is a fixed advance rather than a jump to a column, so it does not line up text of
      // different widths.
      const S32 tabWidth = 3 * font->getCharInfo(' ').xIncrement;

      TextureRef batchSheet;
      S32 batchSheetIndex = -1;
      F32 invSheetWidth = 0.0f, invSheetHeight = 0.0f;
      U32 vertexCount = 0;

      // Ends at n codes or at a zero code, whichever comes first; DrawString depends on the
      // latter.
      for (U32 i = 0; i < n && text[i]; i++)
      {
         const UTF16 c = text[i];
         // Codes caught here never reach the font, even when they have no effect, such as a colour
         // code without a table.
         if (c < 18 && c != 8 && c != 10 && c != 13)
         {
            const S32 entry = colorTableIndex(c);
            if (entry >= 0)
            {
               // The maximum is inclusive, so the table needs maxColorIndex + 1 entries: ten for
               // the default of 9.
               if (colorTable && U32(entry) <= maxColorIndex)
                  gDraw.bitmapTint = colorTable[entry];
            }
            else if (c == 9)
               pen += tabWidth;
            else if (c == 15)
               gDraw.bitmapTint = gDraw.textAnchor;
            else if (c == 16)
               gDraw.savedText = gDraw.bitmapTint;
            else if (c == 17)
               gDraw.bitmapTint = gDraw.savedText;
            continue;
         }
         if (!font->isValidChar(c))
            continue;

         const GFont::Glyph &glyph = font->getCharInfo(c);
         // Such a glyph has no quad and only moves the pen. It must be caught before the sheet
         // comparison, as -1 is not a sheet to fetch and is also the starting value of
         // batchSheetIndex.
         if (glyph.bitmapIndex == -1)
         {
            pen += glyph.xIncrement + glyph.xOrigin;
            continue;
         }
         // A batch is drawn with a single texture, so the waiting quads must go out with the old
         // sheet before the handle is replaced. Text that alternates between sheets costs one
         // batch per change.
         if (glyph.bitmapIndex != batchSheetIndex)
         {
            drawBatch(batchSheet, vertexCount);
            vertexCount = 0;
            batchSheetIndex = glyph.bitmapIndex;
            batchSheet = font->getSheetTexture(U32(batchSheetIndex));
            const U32 sheetWidth = batchSheet.getTextureWidth(), sheetHeight = batchSheet.getTextureHeight();
            // An empty sheet gives a factor of 0 instead of a division by zero.
            invSheetWidth = sheetWidth ? 1.0f / F32(sheetWidth) : 0.0f;
            invSheetHeight = sheetHeight ? 1.0f / F32(sheetHeight) : 0.0f;
         }
         if (glyph.width == 0 || glyph.height == 0)
         {
            pen += glyph.xIncrement;
            continue;
         }
         // Checked before the four vertices are written, so the buffer cannot overrun. 5000
         // visible glyphs on one sheet go out as 2048, 2048 and 904.
         if (vertexCount == batchCharacters * 4)
         {
            drawBatch(batchSheet, vertexCount);
            vertexCount = 0;
         }

         // The origin shifts only the quad; the end of the loop takes it off again, so the net
         // advance is xIncrement. With the pen at 30, origin 2, width 7 and increment 10, the quad
         // spans 32 to 39 and the pen ends at 40.
         pen += glyph.xOrigin;
         const F32 left = F32(pen), right = F32(pen + S32(glyph.width));
         // yOrigin is the height of the glyph's top above the baseline: baseline 12, yOrigin 9 and
         // height 11 give a top of 3 and a bottom of 14, two pixels below the baseline.
         const F32 top = F32(baseline - glyph.yOrigin), bottom = top + F32(glyph.height);
         const F32 uLeft = F32(glyph.xOffset) * invSheetWidth;
         const F32 uRight = F32(glyph.xOffset + glyph.width) * invSheetWidth;
         const F32 vTop = F32(glyph.yOffset) * invSheetHeight;
         const F32 vBottom = F32(glyph.yOffset + glyph.height) * invSheetHeight;
         const F32 corners[4][4] = {
            {left, top, uLeft, vTop},
            {right, top, uRight, vTop},
            {right, bottom, uRight, vBottom},
            {left, bottom, uLeft, vBottom},
         };
         // Corners go round the quad, as GL_QUADS requires.
         for (const auto &corner : corners)
         {
            Point2F p(corner[0], corner[1]);
            // Turned while still relative to the text's start; adding the origin first would swing
            // the text about the screen's corner.
            if (turning)
               p = rotated(rotation, p.x, p.y);
            // The tint is stored per vertex, so a colour change in mid-text does not break the
            // batch.
            putVertex(vertices[vertexCount++], originX + p.x, originY + p.y, corner[2], corner[3], gDraw.bitmapTint);
         }
         pen += glyph.xIncrement - glyph.xOrigin;
      }
      drawBatch(batchSheet, vertexCount);

      // The pointers refer to scratch memory given up on return, so the arrays must not stay
      // enabled for a later draw.
      glDisableClientState(GL_VERTEX_ARRAY);
      glDisableClientState(GL_COLOR_ARRAY);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      glDisable(GL_BLEND);
      glDisable(GL_TEXTURE_2D);
      return pen;
   }

   // Converts the whole text up to its terminator, whatever n is, so the text must be
   // zero-terminated. The count n then limits UTF-16 units, not bytes: a two-byte character counts
   // as one.
   S32 DrawText_UTF8(GFont *font, const Point2I &point, const UTF8 *text, U32 n, const ColorI *colorTable,
                     U32 maxColorIndex, F32 rotationDegrees)
   {
      PROFILE_SCOPE(DrawText_UTF8);
      if (!text)
         return n == 0 ? point.x : 0;
      const U32 length = U32(std::strlen(text));
      // UTF-8 never needs more UTF-16 units than it has bytes (a four-byte sequence becomes two
      // units), so the byte length plus a terminator is enough.
      const U32 capacity = length + 1;
      ScratchBlock scratch(capacity * sizeof(UTF16));
      UTF16 *wide = static_cast<UTF16 *>(scratch.getAddress());
      convertUTF8toUTF16(text, wide, capacity);
      return DrawText(font, point, wide, n, colorTable, maxColorIndex, rotationDegrees);
   }

   S32 DrawString(GFont *font, const Point2I &point, const UTF8 *text, const ColorI *colorTable, U32 maxColorIndex,
                  F32 rotationDegrees)
   {
      // A byte count, which may exceed the number of converted units; DrawText then stops at the
      // terminator. Null text counts as length 0 and so returns point.x.
      const U32 length = text ? U32(std::strlen(text)) : 0;
      return DrawText_UTF8(font, point, text, length, colorTable, maxColorIndex, rotationDegrees);
   }

   // Clips by fitting projection and viewport to the rectangle, not with a scissor. Both matrices
   // are replaced, so a 3D view must be set up again afterwards, and the modelview matrix is left
   // current. The rectangle kept for GetViewport does not change.
   void SetClipRect(const RectI &clip)
   {
      const S32 x = clip.point.x, y = clip.point.y, w = clip.extent.x, h = clip.extent.y;
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      glOrtho(x, x + w, h, 0, 0, 1);
      // Moves the rectangle's top to 0, the upper edge of the projection. With y 100 and height
      // 50, a vertex at y 100 lands on the top edge and one at 150 on the bottom, so draws keep
      // using window coordinates.
      glTranslatef(0.0f, F32(-y), 0.0f);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      // GL counts from the window's bottom: in a window 600 high, y 100 with height 200 starts at
      // 600 - 100 - 200 = 300.
      glViewport(x, windowHeight() - y - h, w, h);
      gDraw.clip = clip;
   }

   // The reference is to the live state, so a caller that wants to restore the rectangle later
   // must copy it before setting another.
   const RectI &GetClipRect() { return gDraw.clip; }

   void SetViewport(const RectI &viewport)
   {
      gDraw.viewport = viewport;
      glViewport(viewport.point.x, windowHeight() - viewport.point.y - viewport.extent.y, viewport.extent.x,
                 viewport.extent.y);
      // A viewport 1280 wide gives a scale of 2.
      gDraw.viewportScale = F32(viewport.extent.x) / 640.0f;
      // SetFrustum computes the same product for a perspective view, so there the two calls may
      // come in either order. Width 640, near plane 0.1 and a frustum from -0.1 to 0.1 give 640 *
      // 0.1 / 0.2 = 320.
      gDraw.worldToScreenScale =
         F32(F64(viewport.extent.x) * gDraw.frustumNear / (gDraw.frustumRight - gDraw.frustumLeft));
   }

   const RectI &GetViewport() { return gDraw.viewport; }
   F32 GetViewportScale() { return gDraw.viewportScale; }

   // Multiplies onto the current matrix, so the caller must first select the projection matrix and
   // load the identity; otherwise the frustum piles up on the previous one.
   void SetFrustum(F64 left, F64 right, F64 bottom, F64 top, F64 nearPlane, F64 farPlane, bool ortho)
   {
      gDraw.frustumLeft = left;
      gDraw.frustumRight = right;
      gDraw.frustumBottom = bottom;
      gDraw.frustumTop = top;
      gDraw.frustumNear = nearPlane;
      gDraw.frustumFar = farPlane;
      gDraw.ortho = ortho;
      const F64 width = F64(gDraw.viewport.extent.x);
      if (ortho)
      {
         glOrtho(left, right, bottom, top, nearPlane, farPlane);
         gDraw.worldToScreenScale = F32(width / (right - left));
      }
      else
      {
         glFrustum(left, right, bottom, top, nearPlane, farPlane);
         gDraw.worldToScreenScale = F32(width * nearPlane / (right - left));
      }
      // World x, y, z to GL x, -z, y.
      static const GLfloat axisChange[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
      // Applied to a point before the projection: (1, 5, 2) becomes (1, 2, -5), so y turns into
      // depth and z into height. As it is part of the projection, the modelview stays in the
      // engine's axes.
      glMultMatrixf(axisChange);
   }

   // All six pointers are written without a check, so none may be null.
   void GetFrustum(F64 *left, F64 *right, F64 *bottom, F64 *top, F64 *nearPlane, F64 *farPlane)
   {
      *left = gDraw.frustumLeft;
      *right = gDraw.frustumRight;
      *bottom = gDraw.frustumBottom;
      *top = gDraw.frustumTop;
      *nearPlane = gDraw.frustumNear;
      *farPlane = gDraw.frustumFar;
   }

   bool IsOrtho() { return gDraw.ortho; }

   // With a scale of 320, radius 2 at distance 10 covers 2 / 10 * 320 = 64 pixels. The distance
   // must not be zero.
   F32 RadiusToPixels(F32 distance, F32 radius) { return radius / distance * gDraw.worldToScreenScale; }

   // Uses the GL matrices current at the call, so it belongs after the 3D view is set and before
   // SetClipRect replaces them. A true result does not mean the point is in front of the viewer.
   // On failure the screen point is still written, as zeros.
   bool ProjectToScreen(const Point3F &point, Point3F &screen)
   {
      GLdouble modelview[16], projection[16];
      glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
      glGetDoublev(GL_PROJECTION_MATRIX, projection);
      const RectI &v = gDraw.viewport;
      // Starting at the bottom edge with a negative height flips y without the window height: for
      // y 0 and height 480, the top of the view maps to 480 - 480 = 0 and the bottom to 480.
      const GLint viewport[4] = {v.point.x, v.point.y + v.extent.y, v.extent.x, -v.extent.y};
      GLdouble x = 0, y = 0, z = 0;
      const bool projected = gluProject(point.x, point.y, point.z, modelview, projection, viewport, &x, &y, &z) != 0;
      screen.set(F32(x), F32(y), F32(z));
      return projected;
   }

   void LoadMatrix(const MatrixF &matrix)
   {
      MatrixF columns;
      // GL reads the sixteen floats column by column, so the transposed copy carries the row-major
      // matrix across and the caller's stays unchanged.
      matrix.writeTransposed(columns);
      glLoadMatrixf(columns.m);
   }

   void MultMatrix(const MatrixF &matrix)
   {
      MatrixF columns;
      matrix.writeTransposed(columns);
      glMultMatrixf(columns.m);
   }

   void GetModelviewMatrix(MatrixF &matrix)
   {
      MatrixF columns;
      glGetFloatv(GL_MODELVIEW_MATRIX, columns.m);
      // The same transpose in reverse; DrawBillboard relies on getting the row-major form here.
      columns.writeTransposed(matrix);
   }

   void GetProjectionMatrix(MatrixF &matrix)
   {
      MatrixF columns;
      glGetFloatv(GL_PROJECTION_MATRIX, columns.m);
      columns.writeTransposed(matrix);
   }

   void ResetGLState()
   {
      glDisable(GL_BLEND);
      glDisable(GL_CULL_FACE);
      glDisable(GL_LIGHTING);
      glBlendFunc(GL_ONE, GL_ZERO);
      if (gGLState.ARBMultitexture && !Con::getVariableBool("$pref::OpenGL::disableARBMultitexture"))
      {
         // Texture enable and environment belong to the active unit, so unit 1 is reset on its own
         // and unit 0 made active again; without that, the texture calls below would hit unit 1.
         glActiveTextureARB(GL_TEXTURE1_ARB);
         glDisable(GL_TEXTURE_2D);
         glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
         glActiveTextureARB(GL_TEXTURE0_ARB);
      }
      glDisable(GL_TEXTURE_2D);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      glDisableClientState(GL_VERTEX_ARRAY);
      glDisableClientState(GL_NORMAL_ARRAY);
      glDisableClientState(GL_COLOR_ARRAY);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      // This array exists only with the extension; naming it without would raise a GL error.
      if (gGLState.EXTFogCoord && !Con::getVariableBool("$pref::OpenGL::disableEXTFogCoord"))
         glDisableClientState(GL_FOG_COORDINATE_ARRAY_EXT);
   }

   // Grows only in drawBatch and is never reset, so the cost of a frame is the difference between
   // two readings.
   U32 GetTextBatchCount() { return gDraw.textBatches; }
}
