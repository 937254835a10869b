// Mirrors of placed buildings: the reflection and portal they register, and
// what a person sees in one: drawn by the scene graph in the engine's window
// on a private Xvfb and read back with glReadPixels.
//
// The building: one room (zone 1) in front of the plane x = 7.9, solid
// behind it, and in that plane a triangle mirror facing -x (corners
// (7.9, 1, 0.5), (7.9, 5, 0.5), (7.9, 3, 3.5)), white with a lightmap of
// 200; nothing else of it draws.
#include "interior/interiorInstanceFixture.h"
#include "interior/interiorPrefs.h"
#include "interior/interiorSubObject.h"
#include "interior/mirrorSubObject.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sceneGraph/sgUtil.h"
#include "testing/glTestWindow.h"
#include "testing/sceneCamera.h"
#include "testing/xvfbDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
   // Each mirror line is the same, so a count of two gives two mirrors lying over one triangle in
   // one plane. The point that ends the line, (7.9, 3, 1.5), is the mean of the corners: y is (1 +
   // 5 + 3) / 3 and z is (0.5 + 0.5 + 3.5) / 3.
   std::string mirrorText(F32 opacity, U32 zone = 0, U32 mirrors = 1)
   {
      std::string text = "level 13\n"
                         "   box 0 0 0 8 6 4\n"
                         "   plane -1 0 0 7.9\n"
                         "   vertex 7.9 1 0.5\n   vertex 7.9 5 0.5\n   vertex 7.9 3 3.5\n"
                         "   winding 0 1 2\n"
                         "   texgen 1 0 0 0  0 1 0 0\n"
                         "   material white\n"
                         "   lightmap 4 4 200 200 200\n"
                         "   surface 0 3 0 0 0\n"
                         "   zone 0 0 0 0\n"
                         "   zone 0 0 0 0\n"
                         "   node 0 z1 s0\n"
                         "   leaf 0 0\n";
      for (U32 i = 0; i < mirrors; i++)
         text += "   mirror 0 " + std::to_string(zone) + " " + std::to_string(opacity) + " 1 0 7.9 3 1.5\n";
      return text + "end\n";
   }

   // Each zone copies the base zone state and is set to render, so a zone left dark cannot be why
   // a mirror registers nothing. From (4, 3, 1.5) the triangle's farthest corner is 3.9 to the
   // side but just 2 ahead, outside this 90 degree view, and the tests still expect it to
   // register.
   std::unique_ptr<SceneState> stateFrom(const Point3F &camera, U32 zones)
   {
      // Looking along +y.
      MatrixF modelview;
      modelview.setPosition(camera.times(-1.0f));
      std::unique_ptr<SceneState> state(new SceneState(nullptr, zones, -1, 1, -1, 1, 1, 1000, RectI(0, 0, 100, 100),
                                                       camera, modelview, 0, 1000, ColorF(0, 0, 0, 1), 0, nullptr,
                                                       TextureRef(), 1.0f));
      for (U32 z = 0; z < zones; z++)
      {
         state->getZoneState(z) = state->getBaseZoneState();
         state->getZoneState(z).render = true;
      }
      return state;
   }

   // Null when the camera is not in front of the mirror's plane, since nothing is registered then.
   // The state dies on return, but the mirror belongs to the building, so the pointer holds until
   // the building is deleted.
   MirrorSubObject *firstMirror(InteriorInstance *building, const Point3F &camera)
   {
      // The clones live with the instance; they are found by what they
      // register.
      std::unique_ptr<SceneState> state = stateFrom(camera, 64);
      building->prepRenderImage(state.get(), 77, 0xFFFFFFFF, false);
      if (state->getPortalRequests().empty())
         return nullptr;
      return dynamic_cast<MirrorSubObject *>(state->getPortalRequests()[0].manager);
   }

   class MirrorTest : public InteriorInstanceTest
   {
   protected:
      // The name tells opacities apart by whole hundredths: 0.5 gives mirror50_0_1.dif, and 0.509
      // would give the same name and so the building loaded first. The position is not in the name
      // because it does not change the file's bytes.
      InteriorInstance *building(F32 opacity, U32 zone = 0, U32 mirrors = 1, const Point3F &at = Point3F(0, 0, 0))
      {
         // One file per kind: the resource manager keeps what it loaded.
         const std::string name = "game/interiors/mirror" + std::to_string(S32(opacity * 100)) + "_" +
                                  std::to_string(zone) + "_" + std::to_string(mirrors) + ".dif";
         writeBytes(name, difWriter::write(interiorTest::parse(mirrorText(opacity, zone, mirrors))));
         return place(name.c_str(), at);
      }
   };
}

TEST_F(MirrorTest, TheReflectionAndPortalPointTakeTheScaleInInteriorSpace)
{
   InteriorInstance *placed = building(0.5f, 0, 1, Point3F(10, 0, 0));
   ASSERT_NE(placed, nullptr);
   placed->setScale(Point3F(2, 2, 2));
   placed->setTransform(placed->getRenderTransform());
   MirrorSubObject *mirror = firstMirror(placed, Point3F(20, 6, 3));
   ASSERT_NE(mirror, nullptr);
   // The plane x = 7.9 of the building stands at x = 10 + 15.8 in the world.
   Point3F point(20, 1, 1);
   // The point is changed in place: mirrored about x = 25.8 it lands at 25.8 + (25.8 - 20) = 31.6.
   // With the scale left out the plane would stand at 17.9 and the point would land at 15.8.
   mirror->portalTransformPoint(0, point);
   EXPECT_NEAR(point.x, 31.6f, 1e-3f);
   EXPECT_NEAR(point.y, 1.0f, 1e-4f);
   EXPECT_NEAR(point.z, 1.0f, 1e-4f);

   // Just in front of the centroid (7.9, 3, 1.5), scaled before it is
   // placed: (25.78, 6, 3), not the scaled world point (35.78, 6, 3).
   std::unique_ptr<SceneState> state = stateFrom(Point3F(20, 6, 3), 64);
   placed->prepRenderImage(state.get(), 78, 0xFFFFFFFF, false);
   ASSERT_EQ(state->getPortalRequests().size(), 1u);
   const Point3F &portal = state->getPortalRequests()[0].point;
   // The point stands 0.01 in front of the centroid in the building's own units, so (7.9 - 0.01) *
   // 2 + 10 = 25.78. It has to be off the plane on the room's side.
   EXPECT_NEAR(portal.x, 25.78f, 1e-3f);
   EXPECT_NEAR(portal.y, 6.0f, 1e-4f);
   EXPECT_NEAR(portal.z, 3.0f, 1e-4f);
   // A reflection reverses handedness, so front faces wind the other way in the mirrored view.
   EXPECT_TRUE(state->getPortalRequests()[0].flip);

   Plane3F plane;
   mirror->portalGetPlane(0, plane);
   EXPECT_NEAR(plane.distanceTo(Point3F(25.8f, 0, 0)), 0.0f, 1e-4f);
   // The plane handed out faces the room: the camera's side has positive distance.
   EXPECT_GT(plane.distanceTo(Point3F(20, 0, 0)), 0.0f);
}

TEST_F(MirrorTest, OnlyACameraInFrontOfThePlaneGetsAnImageAndAPortal)
{
   InteriorInstance *placed = building(0.5f);
   ASSERT_NE(placed, nullptr);
   struct Case
   {
      // The distance to the plane is 7.9 - x. At 7.894 it is 0.006 and the mirror is seen, at
      // 7.896 it is 0.004 and counts as being in the plane, so the cutoff lies between the two.
      F32 x;
      bool seen;
   } cases[] = {{4.0f, true}, {7.894f, true}, {7.896f, false}, {7.9f, false}, {7.904f, false}, {9.0f, false}};
   U32 key = 100;
   for (const Case &c : cases)
   {
      std::unique_ptr<SceneState> state = stateFrom(Point3F(c.x, 3, 1.5f), 64);
      // The key changes each round because a new state may get the address of the one just freed.
      // A once-per-render guard that compares state and key, like RedWall's below, then still
      // takes it for a new render.
      placed->prepRenderImage(state.get(), key++, 0xFFFFFFFF, false);
      EXPECT_EQ(state->getPortalRequests().size(), c.seen ? 1u : 0u) << c.x;
      // The building's own image, and the mirror's when seen.
      EXPECT_EQ(state->getOpaqueImages().size(), c.seen ? 2u : 1u) << c.x;
   }
}

TEST_F(MirrorTest, AMirrorOfTheOutsideIsSeenThroughTheBuildingsFirstZone)
{
   struct Case
   {
      U32 zone;
      bool ownZone;
   } cases[] = {{0, false}, {1, true}};
   for (const Case &c : cases)
   {
      InteriorInstance *placed = building(0.5f, c.zone);
      ASSERT_NE(placed, nullptr);
      ASSERT_NE(placed->getZoneRefs(), nullptr);
      // The portal request numbers zones as the scene does. The building's zone 1 is the first of
      // its range in the scene, while its zone 0 is the outside and becomes the zone the building
      // itself stands in.
      const S32 expected = c.ownZone ? S32(placed->getZoneRangeStart()) : placed->getZoneRefs()->zone;
      std::unique_ptr<SceneState> state = stateFrom(Point3F(4, 3, 1.5f), 64);
      placed->prepRenderImage(state.get(), 200 + c.zone, 0xFFFFFFFF, false);
      ASSERT_EQ(state->getPortalRequests().size(), 1u) << c.zone;
      EXPECT_EQ(state->getPortalRequests()[0].zone, expected) << c.zone;
      placed->deleteObject();
   }
}

TEST_F(MirrorTest, MirrorsReadWithTheFileHaveNoOwnerAndNeverRender)
{
   std::unique_ptr<InteriorResource> resource = interiorTest::load(interiorTest::parse(mirrorText(0.5f)));
   ASSERT_NE(resource, nullptr);
   ASSERT_EQ(resource->detailLevels[0]->subObjects.size(), 1u);
   InteriorSubObject *stored = resource->detailLevels[0]->subObjects[0];
   std::unique_ptr<SceneState> state = stateFrom(Point3F(4, 3, 1.5f), 4);
   // From this same camera point a placed building's mirror does register, so the null here comes
   // from the missing owner and not from the side of the plane.
   EXPECT_EQ(stored->prepSubObjectRenderImage(state.get(), Point3F(4, 3, 1.5f)), nullptr);
   EXPECT_TRUE(state->getPortalRequests().empty());
}

//-----------------------------------------------------------------------------
// Seen in the window.

namespace
{
   // A red wall behind the camera, facing it along +x, far wider than what
   // the mirror shows of it.
   class RedWall : public SceneObject
   {
   public:
      RedWall()
      {
         // Set before the object is registered, so that onAdd enters it into the client's scene,
         // the one drawScene renders.
         mNetFlags |= IsGhost;
         mTypeMask = 0x1; // a static object, as the container searches for
      }
      bool onAdd() override
      {
         if (!SceneObject::onAdd())
            return false;
         // Seen from the camera's mirror image at x = 11.8, the wall is 11.3 away and the mirror
         // 3.9, so the triangle shows y from about -2.8 to 8.8 and z from about -1.4 to 7.3. The
         // wall covers that with room to spare. The box must be set before the object enters the
         // scene.
         setObjBox(Box3F(0.4f, -30, -30, 0.6f, 36, 34));
         recomputeWorldBox();
         return enterScene();
      }
      void onRemove() override
      {
         leaveScene();
         SceneObject::onRemove();
      }
      bool prepRenderImage(SceneState *state, U32 key, U32, bool) override
      {
         // A second call with the same state and key adds no second image; another state or
         // another key adds the wall again.
         if (mLastRenderState == state && mLastRenderKey == key)
            return false;
         mLastRenderState = state;
         mLastRenderKey = key;
         SceneRenderImage *image = new SceneRenderImage;
         image->object = this;
         state->addRenderImage(image);
         return false;
      }
      void renderObject(SceneState *, SceneRenderImage *) override
      {
         glDisable(GL_TEXTURE_2D);
         // The reflected view turns the quad's winding around, so with culling left on the wall
         // could vanish from the mirror.
         glDisable(GL_CULL_FACE);
         glColor4f(1, 0, 0, 1);
         glBegin(GL_QUADS);
         glVertex3f(0.5f, -30, -30);
         glVertex3f(0.5f, 36, -30);
         glVertex3f(0.5f, 36, 34);
         glVertex3f(0.5f, -30, 34);
         glEnd();
      }
   };

   class MirrorWindowTest : public MirrorTest
   {
   protected:
      // The display must run before the platform opens a window on it, and the GL checks need that
      // window. A failed assertion here skips the test body, but TearDown still runs.
      void SetUp() override
      {
         ASSERT_TRUE(mXvfb.start());
         MirrorTest::SetUp();
         Platform::init();
         openGLTestWindow("Mirror Test");
         ASSERT_NE(Platform::getMainWindow(), 0u);
         ASSERT_TRUE(TextureManager::isGLUsable());
         GLint stencilBits = 0;
         glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
         ASSERT_GE(stencilBits, 8) << "the window's visual has no stencil buffer: mirrors cannot be drawn";
         Platform::getWindowSize(mWidth, mHeight);
         GBitmap white(16, 16);
         // Three bytes a pixel, all 255: with a pure white texture the mirror's surface shows the
         // lightmap's value alone. The file goes beside the buildings under the name their
         // material uses.
         std::memset(white.getBits(), 255, 16 * 16 * 3);
         FileStream stream;
         ASSERT_TRUE(stream.open("game/interiors/white.png", File::Write));
         ASSERT_TRUE(white.writePNG(stream));
         stream.close();
         mWall = new RedWall;
         ASSERT_TRUE(mWall->registerObject());
      }

      void TearDown() override
      {
         // Null if SetUp stopped before making the wall; the texture manager is checked below for
         // the same reason. The platform goes last, after the textures have been destroyed.
         if (mWall)
            mWall->deleteObject();
         MirrorTest::TearDown();
         if (TextureManager::isActive())
         {
            TextureManager::preDestroy();
            TextureManager::destroy();
         }
         Platform::shutdown();
      }

      // The mirror stands in the room the camera is in.
      InteriorInstance *ghostBuilding(F32 opacity, U32 mirrors = 1)
      {
         // The building is placed on the server's side and the client's ghost of it is returned,
         // as drawScene renders the client's scene. Null if the building could not be placed.
         InteriorInstance *server = building(opacity, 1, mirrors);
         return server ? ghostOf(server) : nullptr;
      }

      // From (4, 3, 1.5) looking at the mirror along +x; the frame is read
      // back whole.
      void drawScene()
      {
         loadSceneCamera(sceneCamera(Point3F(4, 3, 1.5f), Point3F(1, 0, 0), Point3F(0, 0, 1)), mWidth, mHeight);
         // Magenta marks pixels that nothing drew. Its full blue keeps isRed from taking it for
         // the wall.
         glClearColor(1, 0, 1, 1);
         glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
         glDepthFunc(GL_LEQUAL);
         gClientSceneGraph->renderScene();
         glFinish();
         mPixels.assign(size_t(mWidth) * mHeight * 3, 0);
         // pixel() counts on rows of exactly width * 3 bytes. The default alignment of 4 would pad
         // them: a width of 101 gives 303 bytes, stored as 304.
         glPixelStorei(GL_PACK_ALIGNMENT, 1);
         glReadPixels(0, 0, mWidth, mHeight, GL_RGB, GL_UNSIGNED_BYTE, mPixels.data());

      }

      // Row 0 is the bottom of the window, as glReadPixels stores it, which agrees with corner(),
      // where y grows upward. The pointer is into mPixels, so the next drawScene overwrites what
      // it points at.
      const U8 *pixel(S32 x, S32 y) const { return &mPixels[(size_t(y) * mWidth + x) * 3]; }

      // Where the mirror's corners fall: 90 degrees across the width, the
      // plane 3.9 ahead; screen right is -y, up is +z.
      void corner(F32 y, F32 z, F32 &sx, F32 &sy) const
      {
         // Both axes use half the width, since pixels are square and the 90 degrees are measured
         // across the width. In a window 780 wide one unit on the plane is 100 pixels: the lower
         // corners fall 200 to either side of the middle and 100 below it, the top one 200 above.
         const F32 half = mWidth * 0.5f;
         sx = half + (3 - y) / 3.9f * half;
         sy = mHeight * 0.5f + (z - 1.5f) / 3.9f * half;
      }

      // Inside the triangle, by a margin of pixels (negative: outside by it).
      bool insideMirror(F32 x, F32 y, F32 margin) const
      {
         F32 ax, ay, bx, by, cx, cy;
         corner(1, 0.5f, ax, ay);
         corner(5, 0.5f, bx, by);
         corner(3, 3.5f, cx, cy);
         const F32 px[3] = {ax, bx, cx}, py[3] = {ay, by, cy};
         for (U32 i = 0; i < 3; i++)
         {
            const U32 j = (i + 1) % 3;
            const F32 ex = px[j] - px[i], ey = py[j] - py[i];
            // Distance to the edge, positive toward the inside (the
            // corners run clockwise on screen).
            const F32 distance = -(ex * (y - py[i]) - ey * (x - px[i])) / std::sqrt(ex * ex + ey * ey);
            // One edge is enough to reject. With a margin of -2 a point fails only when it is more
            // than 2 pixels beyond some edge.
            if (distance < margin)
               return false;
         }
         return true;
      }

      // Destroyed with the fixture, after TearDown has shut the platform down, so the display
      // outlives the window on it.
      XvfbDisplay mXvfb;
      S32 mWidth = 0, mHeight = 0;
      std::vector<U8> mPixels;
      RedWall *mWall = nullptr;
   };

   bool isRed(const U8 *p) { return p[0] > 150 && p[1] < 90 && p[2] < 90; }
}

TEST_F(MirrorWindowTest, TheWallBehindTheCameraAppearsInTheMirrorsPixelsAndNowhereElse)
{
   ASSERT_NE(ghostBuilding(0.0f), nullptr);
   drawScene();
   // The pixels of this second frame replace the first's, so the checks read a frame that had a
   // complete one before it.
   drawScene();
   U32 redInside = 0, insideCount = 0;
   for (S32 y = 0; y < mHeight; y += 3)
      for (S32 x = 0; x < mWidth; x += 3)
      {
         const U8 *p = pixel(x, y);
         // The surface adds nothing at opacity 0, so inside pixels must be the plain reflection.
         // Pixels within 2 of an edge fall in neither branch, because rasterization may give them
         // to either side.
         if (insideMirror(F32(x), F32(y), 2.0f))
         {
            insideCount++;
            redInside += isRed(p) ? 1 : 0;
         }
         else if (!insideMirror(F32(x), F32(y), -2.0f))
         {
            EXPECT_FALSE(isRed(p)) << "reflection outside the mirror at " << x << ", " << y;
            EXPECT_TRUE(p[0] == 255 && p[1] == 0 && p[2] == 255) << x << ", " << y;
            // One stray reflection ends the test, or a leak would report a failure for each
            // sampled pixel.
            if (isRed(p))
               return;
         }
      }
   // Without a floor on the samples, a mirror that fell on no pixels would pass the next check as
   // 0 == 0.
   ASSERT_GT(insideCount, 100u);
   EXPECT_EQ(redInside, insideCount);
}

TEST_F(MirrorWindowTest, TheMirrorSurfaceIsLaidOverTheReflectionWithItsOpacity)
{
   // White texture x lightmap 200 at the opacity over the red reflection.
   struct Case
   {
      F32 opacity;
      // Red is 255 * (1 - opacity) + 200 * opacity, the others 200 * opacity: at 0.5 that is 227.5
      // and 100. The tolerance of 4 below takes up rounding.
      S32 red, grey;
   } cases[] = {{0.0f, 255, 0}, {0.5f, 227, 100}, {1.0f, 200, 200}};
   for (const Case &c : cases)
   {
      InteriorInstance *ghost = ghostBuilding(c.opacity);
      ASSERT_NE(ghost, nullptr);
      drawScene();
      drawScene();
      // The camera looks straight at the centroid, so the middle pixel is well inside the
      // triangle.
      const U8 *p = pixel(mWidth / 2, mHeight / 2);
      EXPECT_LE(std::abs(p[0] - c.red), 4) << c.opacity << " red " << S32(p[0]);
      EXPECT_LE(std::abs(p[1] - c.grey), 4) << c.opacity << " green " << S32(p[1]);
      EXPECT_LE(std::abs(p[2] - c.grey), 4) << c.opacity << " blue " << S32(p[2]);
      // Otherwise this mirror would still hang in the same plane and be drawn along with the next
      // case's.
      ghost->deleteObject();
   }
}

TEST_F(MirrorWindowTest, TwoMirrorsInAFrameClearTheStencilOnce)
{
   ASSERT_NE(ghostBuilding(0.0f, 2), nullptr);
   drawScene();
   // The count is kept for the class and not per mirror, so it is compared before and after one
   // frame. Clearing per mirror would raise it by 2.
   const U32 before = MirrorSubObject::getStencilClearCount();
   drawScene();
   EXPECT_EQ(MirrorSubObject::getStencilClearCount(), before + 1);
   EXPECT_TRUE(isRed(pixel(mWidth / 2, mHeight / 2)));
}

TEST_F(MirrorWindowTest, AnOutlineOfMoreThan32PointsIsFittedWhole)
{
   // A 40-point circle (radius 1.2 about (7.9, 3, 1.5)) whose point farthest
   // to the right on screen is its 37th: the fitted frustum is that of the
   // four points farthest out.
   const U32 count = 40;
   const F32 pi = 3.14159265f;
   auto at = [&](U32 i) {
      // Points are 9 degrees apart, starting at -144.
      const F32 angle = 2 * pi * F32(i) / count - 0.8f * pi;
      return Point3F(7.9f, 3 + 1.2f * std::cos(angle), 1.5f + 1.2f * std::sin(angle));
   };
   std::string text = "level 13\n   box 0 0 0 8 6 4\n   plane -1 0 0 7.9\n";
   for (U32 i = 0; i < count; i++)
   {
      const Point3F p = at(i);
      text += "   vertex " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + "\n";
   }
   // As a strip: 0, 1, 39, 2, 38, ...
   text += "   winding 0";
   // Odd places count up from 1 and even ones down from 39, ending at 20 for j = 39, so each point
   // is used once.
   for (U32 j = 1; j < count; j++)
      text += " " + std::to_string(j % 2 ? (j + 1) / 2 : count - j / 2);
   text += "\n   texgen 1 0 0 0  0 1 0 0\n   material white\n   lightmap 4 4 200 200 200\n"
           "   surface 0 40 0 0 0\n   zone 0 0 0 0\n   zone 0 0 0 0\n   node 0 z1 s0\n   leaf 0 0\n"
           "   mirror 0 0 0 1 0 7.9 3 1.5\nend\n";
   writeBytes("game/interiors/round.dif", difWriter::write(interiorTest::parse(text)));
   InteriorInstance *placed = place("game/interiors/round.dif");
   ASSERT_NE(placed, nullptr);
   MirrorSubObject *mirror = firstMirror(placed, Point3F(4, 3, 1.5f));
   ASSERT_NE(mirror, nullptr);

   // The mirror is given no matrix, and the expected frustum is worked out from GL's current
   // modelview. The camera must therefore be loaded before both and stay unchanged between them.
   loadSceneCamera(sceneCamera(Point3F(4, 3, 1.5f), Point3F(1, 0, 0), Point3F(0, 0, 1)), mWidth, mHeight);
   // A half width of 0.1 at the near distance of 0.1 makes the view 90 degrees across; in an 800 x
   // 600 window the half height is 0.075.
   const F64 halfHeight = 0.1 * mHeight / mWidth;
   const F64 oldFrustum[4] = {-0.1, 0.1, -halfHeight, halfHeight};
   const RectI viewport(0, 0, mWidth, mHeight);
   F64 fitted[4] = {};
   RectI fittedViewport;
   ASSERT_TRUE(mirror->portalComputeFrustum(0, oldFrustum, 0.1, 1000, viewport, fitted, fittedViewport, false));

   SGUtil::Winding extremes;
   extremes.numPoints = 4;
   // At 9 degrees a step these stand at -90, 0, 90 and 180 degrees: the bottom, left, top and
   // right of the circle on screen. Of the first 32 points of the outline, the farthest right is
   // point 0, 0.97 from the centre instead of 1.2, so an outline cut there would give too narrow a
   // frustum.
   const U32 outermost[4] = {6, 16, 26, 36};
   for (U32 i = 0; i < 4; i++)
      extremes.points[i] = at(outermost[i]);
   MatrixF modelview;
   dgl::GetModelviewMatrix(modelview);
   F64 expected[4] = {};
   RectI expectedViewport;
   // The circle faces the camera squarely, so these four bound its image: about 1.2 / 3.9 * 0.1 =
   // 0.031 to each side at the near plane.
   ASSERT_TRUE(SGUtil::computeFrustumFromWindings(oldFrustum, 0.1, 1000, viewport, &extremes, 1, modelview, expected,
                                                  expectedViewport, false));
   for (U32 i = 0; i < 4; i++)
      EXPECT_NEAR(fitted[i], expected[i], 1e-6) << i;
   EXPECT_EQ(fittedViewport.point.x, expectedViewport.point.x);
   EXPECT_EQ(fittedViewport.extent.x, expectedViewport.extent.x);
   EXPECT_EQ(fittedViewport.extent.y, expectedViewport.extent.y);
}
