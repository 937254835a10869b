// Billboard snapshots: the instance drawn over black and over white, the
// two read back and turned into colour and coverage.
#include "ts/tsShapeInstance.h"

#include "dgl/dgl.h"
#include "dgl/gBitmap.h"
#include "platform/platformGL.h"
#include "platform/platformWindow.h"

#include <vector>

namespace
{
   // The value is bounded before the cast, since converting a float outside a byte's range is
   // undefined; a fraction is cut off, so 127.9 gives 127.
   U8 clampByte(F32 value)
   {
      return value >= 255.0f ? 255 : (value <= 0.0f ? 0 : U8(value));
   }

   void readViewport(S32 x, S32 y, S32 width, S32 height, std::vector<U8> &out)
   {
      out.resize(size_t(width) * size_t(height) * 3);
      // Rows must be packed without padding, because the caller indexes them as width * 3 bytes.
      // With an alignment of 4, a row of 3 pixels would take 12 bytes instead of 9 and overrun the
      // buffer.
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, out.data());
   }
}

// Needs a current GL context and draws over the window's framebuffer. Returns null without a
// shape, a positive size or a window area; otherwise the caller owns the new bitmap.
GBitmap *TSShapeInstance::snapshot(S32 width, S32 height, bool mipmap, const MatrixF &cameraOrientation, S32 detail,
                                   F32 intraDetail, bool hiQuality)
{
   if (!mShape || width <= 0 || height <= 0)
      return nullptr;
   setDetailLevel(detail, intraDetail);
   animate();

   S32 windowWidth = 0, windowHeight = 0;
   Platform::getWindowSize(windowWidth, windowHeight);
   if (windowWidth <= 0 || windowHeight <= 0)
      return nullptr;
   // Doubled sampling needs a window that holds the doubled view. In a 640 x 480 window a 128 x
   // 128 request is drawn at 256 x 256 from (192, 112), while 256 x 256 stays at single size.
   const S32 s = hiQuality && windowWidth >= 2 * width && windowHeight >= 2 * height ? 2 : 1;
   const S32 viewWidth = s * width, viewHeight = s * height;
   const S32 viewX = windowWidth / 2 - viewWidth / 2, viewY = windowHeight / 2 - viewHeight / 2;

   GLfloat clearColour[4] = {0, 0, 0, 0};
   glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
   glViewport(viewX, viewY, viewWidth, viewHeight);
   const F32 r = mShape->radius > 0.0f ? mShape->radius : 1.0f;
   glMatrixMode(GL_PROJECTION);
   glLoadIdentity();
   // Seen from 10 r away, a shape within its radius lies between 9 r and 11 r, well before the far
   // plane at 20 r.
   dgl::SetFrustum(-r, r, -r, r, 1.0, 20.0 * r, true);
   glMatrixMode(GL_MODELVIEW);

   // The camera sits 10 radii back along the view direction (the y column).
   MatrixF camera = cameraOrientation;
   Point3F position = cameraOrientation.getColumn(1);
   position.x = mShape->center.x - position.x * 10.0f * r;
   position.y = mShape->center.y - position.y * 10.0f * r;
   position.z = mShape->center.z - position.z * 10.0f * r;
   camera.setPosition(position);
   camera.fullInverse();
   dgl::LoadMatrix(camera);
   glDisable(GL_CULL_FACE);
   glDisable(GL_LIGHTING);
   glEnable(GL_DEPTH_TEST);
   glDepthFunc(GL_LEQUAL);

   std::vector<U8> black, white;
   glClearColor(0, 0, 0, 0);
   glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
   renderDetail(detail, intraDetail);
   readViewport(viewX, viewY, viewWidth, viewHeight, black);
   // The second pass repeats the same pose and view, so the two samples of a pixel differ only by
   // the background showing through.
   glClearColor(1, 1, 1, 1);
   glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
   renderDetail(detail, intraDetail);
   readViewport(viewX, viewY, viewWidth, viewHeight, white);
   glDisable(GL_DEPTH_TEST);
   glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);

   // Coverage a = black sum - white sum + 765: 765 where opaque, 0 where
   // nothing was drawn; the colour is the black sample over the coverage.
   GBitmap *bitmap = new GBitmap(U32(width), U32(height), mipmap, GBitmap::RGBA);
   for (S32 y = 0; y < height; y++)
      for (S32 x = 0; x < width; x++)
      {
         F32 sum[3] = {0, 0, 0};
         F32 coverage = 0.0f, alphaSum = 0.0f;
         S32 covered = 0;
         for (S32 j = 0; j < s; j++)
            for (S32 i = 0; i < s; i++)
            {
               const size_t at = (size_t(y * s + j) * size_t(viewWidth) + size_t(x * s + i)) * 3;
               // Red 200 at half coverage reads about (100, 0, 0) and (227, 127, 127), so a = 100
               // - 481 + 765 = 384.
               const S32 a = S32(black[at]) + black[at + 1] + black[at + 2] - white[at] - white[at + 1] -
                             white[at + 2] + 765;
               coverage += F32(a) / 765.0f;
               alphaSum += F32(a);
               if (a > 0)
               {
                  covered++;
                  for (S32 c = 0; c < 3; c++)
                     sum[c] += black[at + size_t(c)];
               }
            }
         U8 *pixel = bitmap->getPixelAddress(U32(x), U32(y));
         // Past this test both coverage and covered are above zero, which the divisions below rely
         // on.
         if (s == 1 ? covered == 0 : coverage <= 0.01f)
         {
            pixel[0] = pixel[1] = pixel[2] = 0;
            pixel[3] = s == 1 ? 0 : clampByte(covered ? alphaSum / F32(3 * covered) : 0.0f);
            continue;
         }
         // Dividing takes the black background back out: 100 / (384 / 765) gives 199.
         for (S32 c = 0; c < 3; c++)
            pixel[c] = clampByte(sum[c] / coverage);
         // The average runs over the covered samples only, and the 3 brings 765 down to 255.
         pixel[3] = clampByte(alphaSum / F32(3 * covered));
      }
   // Mips come last because they are built from the finished pixels.
   if (mipmap)
      bitmap->buildMips();
   return bitmap;
}
