// What the terrain editor draws over the world: its selection filled, its
// brush framed, and the terrain's border as walls or as one line.
#include "editor/terrainEditor.h"

#include "platform/platformGL.h"

namespace
{
const GLenum BlendDestinationAlpha = 0x0304;

U8 byteOf(F32 channel)
{
   // Rounds to the nearest byte and clamps before the cast, since converting an out-of-range float
   // to U8 is undefined. 0.5 gives 128; the negated comparison sends NaN to 0 along with the
   // negatives.
   const F32 value = channel * 255.0f + 0.5f;
   return !(value > 0.0f) ? U8(0) : (value >= 255.0f ? U8(255) : U8(value));
}

void setColour(TerrainEditor::SelectionVertex &vertex, const ColorF &colour)
{
   vertex.rgba[0] = byteOf(colour.red);
   vertex.rgba[1] = byteOf(colour.green);
   vertex.rgba[2] = byteOf(colour.blue);
   vertex.rgba[3] = byteOf(colour.alpha);
}
} // namespace

// The check for a terrain comes first because drawBorder uses it without one of its own. The
// selection is drawn filled and the brush as outlines, so both stay readable where they overlap.
void TerrainEditor::renderEditorScene(const RectI &)
{
   if (!mTerrain)
      return;
   const ColorF red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
   if (!mSelectionHidden)
      drawSelection(mDefaultSelection, red, green, blue, true, false);
   if (mUsesMouseBrush && !mMouseBrush->empty())
      drawSelection(*mMouseBrush, red, green, blue, false, true);
   if (mRenderBorder)
      drawBorder();
}

void TerrainEditor::buildSelectionVertices(const Selection &selection, const ColorF &full, const ColorF &empty,
                                           const ColorF &outside, Vector<SelectionVertex> &out) const
{
   out.clear();
   if (!mTerrain)
      return;
   // Entry i owns vertices 4i to 4i + 3; drawSelection steps through the list in fours on that
   // basis.
   out.resize(selection.size() * 4);
   const TerrainFile *file = mTerrain->getFile();
   const F32 size = F32(mTerrain->getSquareSize());
   const Point3F origin = mTerrain->getPosition();
   // The world point of a grid vertex, its height from the wrapped vertex.
   auto place = [&](SelectionVertex &vertex, S32 x, S32 y) {
      vertex.x = size * F32(x) + origin.x;
      vertex.y = size * F32(y) + origin.y;
      vertex.z = F32(file->getHeight(x, y)) / 32.0f;
   };
   // The corners run around the square, so the same four vertices serve as a filled quad and as a
   // closed outline.
   static const S32 Corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
   static const F32 VertexCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
   SelectionVertex *vertex = out.address();
   for (const GridInfo &info : selection)
   {
      const S32 x = info.gridPos.x, y = info.gridPos.y;
      // Brush squares past the edge are still drawn, in the outside colour and whatever their
      // weight.
      const bool onTerrain = x >= 0 && x < TerrainFile::BlockSize && y >= 0 && y < TerrainFile::BlockSize;
      ColorF colour = outside;
      if (onTerrain)
      {
         const F32 w = info.weight;
         // A weight outside 0 to 1 shows as full; others mix linearly. Weight 0.25 between a green
         // empty and a red full gives (0.25, 0.75, 0), stored as bytes 64, 191, 0.
         if (w < 0.0f || w > 1.0f)
            colour = full;
         else
            colour = ColorF(empty.red * (1 - w) + full.red * w, empty.green * (1 - w) + full.green * w,
                            empty.blue * (1 - w) + full.blue * w, empty.alpha * (1 - w) + full.alpha * w);
      }
      SelectionVertex coloured;
      setColour(coloured, colour);
      for (U32 c = 0; c < 4; c++, vertex++)
      {
         if (mRenderVertexSelection)
         {
            // Marks the grid vertex itself: a flat square 2 world units wide centred on it,
            // whatever the terrain's square size.
            place(*vertex, x, y);
            vertex->x += VertexCorners[c][0];
            vertex->y += VertexCorners[c][1];
         }
         else
            place(*vertex, x + Corners[c][0], y + Corners[c][1]);
         for (U32 k = 0; k < 4; k++)
            vertex->rgba[k] = coloured.rgba[k];
      }
   }
}

void TerrainEditor::drawSelection(const Selection &selection, const ColorF &full, const ColorF &empty,
                                  const ColorF &outside, bool fill, bool frame)
{
   // vertices[0] below must exist, so an empty selection ends here. A terrain must be attached as
   // well, since buildSelectionVertices returns no vertices without one.
   if (selection.empty())
      return;
   Vector<SelectionVertex> vertices;
   buildSelectionVertices(selection, full, empty, outside, vertices);
   const GLsizei count = GLsizei(vertices.size());
   glEnableClientState(GL_VERTEX_ARRAY);
   glEnableClientState(GL_COLOR_ARRAY);
   // GL reads straight from the vector, so it must not be resized or destroyed until the last draw
   // call is done.
   glVertexPointer(3, GL_FLOAT, sizeof(SelectionVertex), &vertices[0].x);
   glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(SelectionVertex), vertices[0].rgba);
   const bool locked = gGLState.EXTCompiledVertexArray;
   if (locked)
      glLockArraysEXT(0, count);
   glDisable(GL_CULL_FACE);
   glEnable(GL_BLEND);
   // Scales what is already on screen by its stored alpha; where that is 1 the fill adds to the
   // picture instead of covering it.
   glBlendFunc(GL_SRC_ALPHA, BlendDestinationAlpha);
   if (fill)
      glDrawArrays(GL_QUADS, 0, count);
   glDisable(GL_BLEND);
   if (frame)
      for (GLsizei i = 0; i < count; i += 4)
         glDrawArrays(GL_LINE_LOOP, i, 4);
   if (locked)
      glUnlockArraysEXT();
   glDisableClientState(GL_COLOR_ARRAY);
   glDisableClientState(GL_VERTEX_ARRAY);
}

void TerrainEditor::buildBorderLine(Vector<Point3F> &out) const
{
   // Walks the four sides from (0, 0) in 256 steps each, giving 1 + 4 * 256 = 1025 points. The
   // last equals the first, so a plain line strip closes. The far sides lie at coordinate 256, one
   // past the last square, so squareToWorld's result is not consulted.
   out.clear();
   static const S32 Steps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
   Point2I square(0, 0);
   Point3F point;
   squareToWorld(square, point);
   out.pushBack(point);
   for (const S32 *step : Steps)
      for (S32 i = 0; i < TerrainFile::BlockSize; i++)
      {
         square.x += step[0];
         square.y += step[1];
         squareToWorld(square, point);
         out.pushBack(point);
      }
}

void TerrainEditor::drawBorder()
{
   glDisable(GL_CULL_FACE);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   // Line mode returns before depth testing is switched on, so the line is drawn under whatever
   // depth state was already set.
   if (mBorderLineMode)
   {
      Vector<Point3F> line;
      buildBorderLine(line);
      glColor4ub(mBorderFrameColor.red, mBorderFrameColor.green, mBorderFrameColor.blue, mBorderFrameColor.alpha);
      glBegin(GL_LINE_STRIP);
      for (const Point3F &point : line)
         glVertex3f(point.x, point.y, point.z);
      glEnd();
      glDisable(GL_BLEND);
      return;
   }
   glEnable(GL_DEPTH_TEST);
   // Stored heights are in 1/32 units: a highest value of 3200 with a border height of 20 puts the
   // top at 120. The walls start at z = 0.
   const F32 top = F32(mTerrain->getHighHeight()) / 32.0f + mBorderHeight;
   const Point3F origin = mTerrain->getPosition();
   const F32 side = F32(TerrainFile::BlockSize * mTerrain->getSquareSize());
   const F32 x0 = origin.x, y0 = origin.y, x1 = x0 + side, y1 = y0 + side;
   // Each wall from its start to its end corner, along the ground.
   const F32 walls[4][4] = {{x0, y0, x1, y0}, {x0, y1, x1, y1}, {x0, y0, x0, y1}, {x1, y0, x1, y1}};
   for (U32 pass = 0; pass < 2; pass++)
   {
      // Outlines go first, then the fills, over the same four corners of each wall.
      const ColorI &colour = pass == 0 ? mBorderFrameColor : mBorderFillColor;
      glColor4ub(colour.red, colour.green, colour.blue, colour.alpha);
      for (const F32 *wall : walls)
      {
         glBegin(pass == 0 ? GL_LINE_LOOP : GL_QUADS);
         glVertex3f(wall[0], wall[1], 0.0f);
         glVertex3f(wall[2], wall[3], 0.0f);
         glVertex3f(wall[2], wall[3], top);
         glVertex3f(wall[0], wall[1], top);
         glEnd();
      }
   }
   glDisable(GL_DEPTH_TEST);
   glDisable(GL_BLEND);
}
