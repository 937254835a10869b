/*
 * Draws a terrain picture as a repeating tile that slides under a fixed red wedge as the camera
 * moves. Each render first refreshes the camera position, heading and tile size, then draws
 * picture, markers and children, so the later steps read what the first one stored. worldToTexture
 * places the picture from the root and worldToCtrl places the markers from the origin, both
 * through wrap. The console methods at the end trade these values with script, where y has the
 * opposite sign.
 */
#include "editor/guiTerrPreviewCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "dgl/dgl.h"
#include "game/gameTSCtrl.h"
#include "platform/platformGL.h"
#include "platform/platformString.h"
#include "terrain/terrData.h"

#include <cmath>
#include <cstdio>

ImplementConsoleClass(GuiTerrPreviewCtrl);

GuiTerrPreviewCtrl::GuiTerrPreviewCtrl()
   : mRoot(0.0f, 0.0f), mOrigin(0.0f, 0.0f), mCentreOffset(1024.0f, 1024.0f), mCamera(0.0f, 0.0f),
     mHeading(0.0f, 1.0f), mTerrainSize(2048.0f)
{
}

bool GuiTerrPreviewCtrl::onWake()
{
   return Parent::onWake();
}

void GuiTerrPreviewCtrl::onSleep()
{
   Parent::onSleep();
}

void GuiTerrPreviewCtrl::beforeRender()
{
   // The camera moves under the preview: every frame is drawn.
   invalidate();
   Parent::beforeRender();
}

void GuiTerrPreviewCtrl::reset()
{
   mRoot.set(0.0f, 0.0f);
   mOrigin.set(0.0f, 0.0f);
}

// Folds the pan in progress into the root: a root of 100 and an origin of 50 become 150 and 0. The
// sum must be taken before the origin is cleared.
void GuiTerrPreviewCtrl::setRoot()
{
   mRoot.set(mRoot.x + mOrigin.x, mRoot.y + mOrigin.y);
   mOrigin.set(0.0f, 0.0f);
}

void GuiTerrPreviewCtrl::setValues(const Point2F &root, const Point2F &origin)
{
   mRoot.set(root.x, negate(root.y));
   mOrigin.set(origin.x, negate(origin.y));
}

F32 GuiTerrPreviewCtrl::currentTerrainSize()
{
   if (TerrainBlock *terrain = dynamic_cast<TerrainBlock *>(Sim::findObject("Terrain")))
      return 256.0f * F32(terrain->getSquareSize());
   return 2048.0f;
}

// With a size of 2048, -100 becomes 1948 and 5000 becomes 904, while 2048 itself stays 2048. A
// size that is not positive, or a value that is not finite, gives 0.
Point2F GuiTerrPreviewCtrl::wrap(const Point2F &point) const
{
   const F32 size = mTerrainSize;
   auto into = [size](F32 value) {
      if (!(size > 0.0f) || !std::isfinite(value))
         return 0.0f;
      if (value >= 0.0f && value <= size)
         return value;
      // fmod rather than repeated steps: a far pan wraps at once.
      value = std::fmod(value, size);
      // fmod keeps the sign of its first argument, so a negative remainder needs one more size to
      // land in range.
      return value < 0.0f ? value + size : value;
   };
   return Point2F(into(point.x), into(point.y));
}

Point2F GuiTerrPreviewCtrl::worldToTexture(const Point2F &point) const
{
   const Point2F wrapped = wrap(Point2F(mRoot.x + point.x, mRoot.y + point.y));
   return Point2F(wrapped.x / mTerrainSize, wrapped.y / mTerrainSize);
}

// Example with a control 256 wide, a terrain of 2048 and no origin: for the point under the camera
// the difference is -1024, wrap makes it 1024, and the scale of 0.125 puts it at 128, the middle
// of the control.
Point2F GuiTerrPreviewCtrl::worldToCtrl(const Point2F &point) const
{
   const Point2F wrapped = wrap(Point2F(point.x - mCamera.x + mOrigin.x - mCentreOffset.x,
                                      point.y - mCamera.y + mOrigin.y - mCentreOffset.y));
   const F32 scale = F32(getExtent().x) / mTerrainSize;
   return Point2F(wrapped.x * scale, wrapped.y * scale);
}

void GuiTerrPreviewCtrl::render(Point2I offset, const RectI &updateRect)
{
   const S32 a = offset.x, b = offset.y;
   const S32 width = getExtent().x, height = getExtent().y;
   CameraView camera;
   if (gameCameraQuery(camera))
   {
      const MatrixF &m = camera.cameraMatrix;
      const Point3F position = m.getPosition();
      mCamera.set(position.x, -position.y);
      mHeading.set(m(1, 0), m(1, 1));
   }
   // Without a camera the view stays where the last one left it.
   mTerrainSize = currentTerrainSize();

   if (mTexture && mTexture.getGLTexture())
   {
      glDisable(GL_LIGHTING);
      glDisable(GL_BLEND);
      glEnable(GL_TEXTURE_2D);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
      glBindTexture(GL_TEXTURE_2D, mTexture.getGLTexture());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
      glDisable(GL_CULL_FACE);
      // The texture coordinates run from t to t + 1, one whole tile starting at this point. They
      // pass 1 as soon as t is above 0, so the wrap mode has to be GL_REPEAT.
      const Point2F t = worldToTexture(mCamera);
      const F32 left = F32(a) - 0.5f, right = F32(a + width) - 0.5f;
      const F32 top = F32(b) + 0.5f, bottom = F32(b + width) + 0.5f;
      glBegin(GL_TRIANGLE_FAN);
      glTexCoord2f(t.x, t.y + 1.0f);
      glVertex2f(left, bottom);
      glTexCoord2f(t.x + 1.0f, t.y + 1.0f);
      glVertex2f(right, bottom);
      glTexCoord2f(t.x + 1.0f, t.y);
      glVertex2f(right, top);
      glTexCoord2f(t.x, t.y);
      glVertex2f(left, top);
      glEnd();
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      glDisable(GL_TEXTURE_2D);
   }
   else
      dgl::FillRect(RectI(a, b, width, height), ColorI(0, 0, 0, 255));

   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   renderMarkers(offset);
   glDisable(GL_BLEND);
   drawChildren(offset, updateRect);
}

void GuiTerrPreviewCtrl::renderMarkers(Point2I offset)
{
   const S32 a = offset.x, b = offset.y;
   glColor4f(1.0f, 1.0f, 1.0f, 0.7f);
   const Point2F origin = worldToCtrl(Point2F(0.0f, 0.0f));
   glBegin(GL_LINES);
   // The tile repeats, so the cross is drawn as a three by three block of copies. The step of 256
   // pixels equals one tile when the control is 256 wide.
   for (S32 i = -1; i <= 1; i++)
      for (S32 j = -1; j <= 1; j++)
      {
         const F32 cx = F32(a + 256 * j) + origin.x, cy = F32(b + 256 * i) + origin.y;
         glVertex2f(cx, cy - 5.0f);
         glVertex2f(cx, cy + 6.0f);
         glVertex2f(cx - 5.0f, cy);
         glVertex2f(cx + 6.0f, cy);
      }
   glEnd();

   const F32 half = mTerrainSize / 2.0f;
   const Point2F cornerF = worldToCtrl(Point2F(-half, -half));
   const S32 gx = S32(cornerF.x), gy = S32(cornerF.y);
   for (S32 dy = -256; dy <= 256; dy += 256)
      for (S32 dx = -256; dx <= 256; dx += 256)
      {
         const S32 x = a + dx + gx, y = b + dy + gy;
         // The first strip runs up and right from the tile corner, the second down and left. Alpha
         // falls from 0.7 at the corner to 0 after 128 pixels, half the step, so the arms of
         // neighbouring copies meet where both have faded out.
         glBegin(GL_LINE_STRIP);
         glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
         glVertex2i(x, y - 128);
         glColor4f(1.0f, 1.0f, 1.0f, 0.7f);
         glVertex2i(x, y);
         glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
         glVertex2i(x + 128, y);
         glEnd();
         glBegin(GL_LINE_STRIP);
         glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
         glVertex2i(x, y + 128);
         glColor4f(1.0f, 1.0f, 1.0f, 0.7f);
         glVertex2i(x, y);
         glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
         glVertex2i(x - 128, y);
         glEnd();
      }

   const S32 cx = a + getExtent().x / 2, cy = b + getExtent().y / 2;
   // The initial heading (0, 1) gives a forward of (0, -40), straight up on the control. side is
   // forward turned by a right angle and scaled by tan(0.5), about 22 pixels, so the wedge opens
   // half a radian to either side.
   const Point2F forward(-40.0f * mHeading.x, -40.0f * mHeading.y);
   const F32 t = std::tan(0.5f);
   const Point2F side(-forward.y * t, forward.x * t);
   glBegin(GL_LINE_STRIP);
   glColor4f(1.0f, 0.0f, 0.0f, 0.7f);
   glVertex2i(S32(F32(cx) + forward.x + side.x), S32(F32(cy) + forward.y + side.y));
   glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
   glVertex2i(cx, cy);
   glColor4f(1.0f, 0.0f, 0.0f, 0.7f);
   glVertex2i(S32(F32(cx) + forward.x - side.x), S32(F32(cy) + forward.y - side.y));
   glEnd();
}

namespace
{
const char *formatPoint(char *buffer, U32 size, const Point2F &point)
{
   std::snprintf(buffer, size, "%g %g", point.x, point.y);
   return buffer;
}
} // namespace

ConsoleMethod(GuiTerrPreviewCtrl, reset, void, 2, 2, "Reset the view of the terrain.")
{
   object->reset();
}

ConsoleMethod(GuiTerrPreviewCtrl, setRoot, void, 2, 2, "Add the origin to the root and reset the origin.")
{
   object->setRoot();
}

ConsoleMethod(GuiTerrPreviewCtrl, getRoot, const char *, 2, 2, "Return a Point2F representing the position of the root.")
{
   // The text holds until the next getRoot call. Two floats printed with %g take at most 12
   // characters each, so 26 bytes with the space and the terminator fit.
   static char buffer[32];
   return formatPoint(buffer, sizeof(buffer), object->getRoot());
}

ConsoleMethod(GuiTerrPreviewCtrl, setOrigin, void, 4, 4, "(float x, float y)Set the origin of the view.")
{
   object->setOrigin(Point2F(strToFloat(argv[2]), strToFloat(argv[3])));
}

ConsoleMethod(GuiTerrPreviewCtrl, getOrigin, const char *, 2, 2, "Return a Point2F containing the position of the origin.")
{
   static char buffer[32];
   return formatPoint(buffer, sizeof(buffer), object->getOrigin());
}

ConsoleMethod(GuiTerrPreviewCtrl, getValue, const char *, 2, 2,
              "Returns a 4-tuple containing: root_x root_y origin_x origin_y")
{
   static char buffer[64];
   const Point2F root = object->getRoot(), origin = object->getOrigin();
   std::snprintf(buffer, sizeof(buffer), "%g %g %g %g", root.x, root.y, origin.x, origin.y);
   return buffer;
}

ConsoleMethod(GuiTerrPreviewCtrl, setValue, void, 3, 3,
              "Accepts a 4-tuple in the same form as getValue returns.\n\n"
              "The root and the origin of the view: root_x root_y origin_x origin_y")
{
   // sscanf leaves what it cannot read at these zeros: "10 20" sets the root and clears the
   // origin.
   F32 rx = 0.0f, ry = 0.0f, ox = 0.0f, oy = 0.0f;
   std::sscanf(argv[2], "%g %g %g %g", &rx, &ry, &ox, &oy);
   object->setValues(Point2F(rx, ry), Point2F(ox, oy));
}
