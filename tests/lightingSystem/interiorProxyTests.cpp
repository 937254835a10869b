// The interior proxy: which lights it takes, the slices of surfaces, what
// a directional light reaches, the placement of light maps (and surfaces
// it cannot place), the cache chunk's round trip and the chunks it refuses
// whole, and the shadow volumes it gives terrain lighting.
#include "interior/interiorInstanceFixture.h"

#include "dgl/gBitmap.h"
#include "interior/interiorLMManager.h"
#include "lightingSystem/interiorProxy.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightRecord.h"
#include "sceneGraph/shadowBspTree.h"
#include "testing/printCapture.h"

#include <cmath>
#include <memory>

namespace
{
   typedef SceneLighting::InteriorProxy InteriorProxy;

   /// A 4 x 4 x 3 room; its floor (surface 4) alone is seen from outside.
   /// Every surface is one 4 x 4 block of its own in a 16 x 8 light map,
   /// one light-map pixel a world unit.
   std::vector<uint8_t> litRoom(U8 grey = 60)
   {
      // The level holds one zone on either side of one BSP node, and zone 1 lists all six
      // surfaces. The grey value goes into red, green and blue alike, so a test may read one
      // channel and know the others.
      difWriter::Dif dif = interiorTest::parse("level 13\n"
                                               "   room 0 0 0 4 4 3 0 0\n"
                                               "   texgen 0.25 0 0 0  0 0.25 0 0\n"
                                               "   material wall.blnd\n"
                                               "   lightmap 16 8 " +
                                               std::to_string(grey) + " " + std::to_string(grey) + " " +
                                               std::to_string(grey) +
                                               "\n"
                                               "   zone 0 0 0 0\n"
                                               "   zone 0 0 0 6\n"
                                               "   zonesurfaces 0 1 2 3 4 5\n"
                                               "   node 0 z1 s0\n"
                                               "   leaf 0 1\n"
                                               "   leafsurfaces 0\n"
                                               "end\n");
      std::vector<difWriter::Surface> &surfaces = dif.levels[0].surfaces;
      // Blocks are laid out four to a row: surface 2 starts at pixel (8, 0), surface 4 at (0, 4)
      // and surface 5 at (4, 4). The pixel coordinates in the tests below depend on this layout.
      for (U32 i = 0; i < surfaces.size(); i++)
      {
         difWriter::Surface &surface = surfaces[i];
         // s and t scales of 1/16 and 1/8: shifts 4 and 3.
         surface.lightmapCode = uint16_t((surface.lightmapCode & 0xE000) | 4 << 6 | 3);
         surface.lightmapX = (i % 4) * 4;
         surface.lightmapY = (i / 4) * 4;
         surface.lightmapWidth = surface.lightmapHeight = 4;
         // The texture offsets repeat the block's corner as a fraction of the 16 x 8 map, so
         // surface 4 gets s = 0 and t = 4 / 8 = 0.5. They must change together with lightmapX and
         // lightmapY, or lexels would be placed beside the surface.
         surface.offsetS = F32(surface.lightmapX) / 16.0f;
         surface.offsetT = F32(surface.lightmapY) / 8.0f;
         surface.flags = i == 4 ? 0x10 : 0;
      }
      return difWriter::write(dif);
   }

   // Shines straight down with no ambient part and no shadows, so an upward surface gains the
   // plain colour: 0.5 of 255, about 127 a channel.
   qnLightRecord sun()
   {
      qnLightRecord light;
      light.type = qnLightRecord::Directional;
      light.direction = Point3F(0, 0, -1);
      light.colour = ColorF(0.5f, 0.5f, 0.5f, 1);
      light.ambient = ColorF(0, 0, 0, 1);
      light.castsShadows = false;
      return light;
   }

   // A grey lamp whose radius of 6 spans the whole 4 x 4 x 3 room from a point inside it. Shadows
   // are off, so distance and surface normals alone shape the result.
   qnLightRecord lamp(const Point3F &at)
   {
      qnLightRecord light;
      light.type = qnLightRecord::StaticPoint;
      light.position = at;
      light.colour = ColorF(0.4f, 0.4f, 0.4f, 1);
      light.radius = 6;
      light.castsShadows = false;
      light.useNormals = true;
      // A model whose light falls off with distance.
      light.lightingModelName = StringTable->insert("QN - Near Linear (Lumagrid)");
      return light;
   }

   // Compares from the start of a line, so a test can leave out the changing values printed after
   // a fixed beginning.
   bool hasLine(const PrintCapture &capture, const std::string &start)
   {
      for (const PrintCapture::Line &line : capture.lines)
         if (line.text.compare(0, start.size(), start) == 0)
            return true;
      return false;
   }

   class InteriorProxyTest : public InteriorInstanceTest
   {
   protected:
      void SetUp() override
      {
         // Asked before the base SetUp runs, so that TearDown destroys the texture manager only if
         // it was not already active when the test began.
         mOwnsTextures = !TextureManager::isActive();
         InteriorInstanceTest::SetUp();
         writeBytes("game/interiors/lit.dif", litRoom());
         // The preference has to be set before the SceneLighting below is built, because its
         // construction is what takes the snapshot the proxies go by.
         Con::setVariableBool("$pref::Interior::VertexLighting", false);
         SceneLighting snapshot; // the run's snapshot of the preference
      }

      void TearDown() override
      {
         InteriorInstanceTest::TearDown();
         // The window tests of this program make their own.
         if (mOwnsTextures)
            TextureManager::destroy();
      }

      bool mOwnsTextures = false;

      /// A client copy of the lit room.
      InteriorInstance *room(const Point3F &at = Point3F(0, 0, 0))
      {
         // A failed placement is reported here and handed back as null, so callers assert on the
         // result before they build a proxy on it.
         InteriorInstance *server = place("game/interiors/lit.dif", at);
         EXPECT_NE(server, nullptr);
         return server ? ghostOf(server) : nullptr;
      }

      static Interior *level(InteriorInstance *instance) { return instance->getDetailLevel(0); }

      /// The instance's light-map pixel (the interior's own when it has no
      /// copy).
      static ColorI pixel(InteriorInstance *instance, U32 x, U32 y)
      {
         GBitmap *bitmap = gInteriorLMManager.getBitmap(level(instance)->lightmapHandle,
                                                        instance->getLightmapHandle(), 0);
         ColorI colour;
         EXPECT_TRUE(bitmap && bitmap->getColor(x, y, colour));
         return colour;
      }

      static bool hasCopy(InteriorInstance *instance)
      {
         // Handle 0 asks for the interior's own bitmap. The two lookups give different pointers
         // just when the instance has a light map of its own, whatever its pixels hold.
         return gInteriorLMManager.getBitmap(level(instance)->lightmapHandle, instance->getLightmapHandle(), 0) !=
                gInteriorLMManager.getBitmap(level(instance)->lightmapHandle, 0, 0);
      }

      /// Offers the lights and gives each to the proxy in turn.
      static void lightWith(InteriorProxy &proxy, std::vector<qnLightRecord *> lights)
      {
         // The order matters: resources, start, every light offered, then every light applied,
         // then completion. The proxy divides its surfaces among the lights it accepted, so it has
         // to know them all before the first call to light. A failed assertion leaves this helper
         // but not the calling test, which goes on to its own checks.
         ASSERT_TRUE(proxy.loadResources());
         proxy.processLightingStart();
         for (qnLightRecord *light : lights)
            proxy.qnAddLight(light);
         for (qnLightRecord *light : lights)
            proxy.light(light);
         proxy.processLightingCompleted(true);
      }
   };
}

TEST_F(InteriorProxyTest, ALightThatReachesNoSurfaceBuildsNoRecordsAndLightsNothing)
{
   InteriorInstance *instance = room();
   ASSERT_NE(instance, nullptr);
   InteriorProxy proxy(instance);
   // The room lies within 0..4 on x and y, so a lamp of radius 1 at 500 on each axis is far out of
   // reach.
   qnLightRecord far = lamp(Point3F(500, 500, 500));
   far.radius = 1;
   PrintCapture capture;
   lightWith(proxy, {&far});
   EXPECT_TRUE(proxy.getSurfaces().empty());
   EXPECT_TRUE(proxy.getAcceptedLights().empty());
   EXPECT_FALSE(hasCopy(instance));
   // The line is printed even for a light that is turned down, so it shows the light was offered
   // rather than passed over.
   EXPECT_TRUE(hasLine(capture, "SceneLighting::InteriorProxy::qnAddLight ("));
}

TEST_F(InteriorProxyTest, MoreLightsThanSurfacesLightOneSurfaceACallAndTheLastFinishes)
{
   InteriorInstance *instance = room();
   ASSERT_NE(instance, nullptr);
   InteriorProxy proxy(instance);
   ASSERT_TRUE(proxy.loadResources());
   proxy.processLightingStart();
   // The proxy is given addresses, so the vector is filled completely before any are taken; a
   // later push_back could move the records.
   std::vector<qnLightRecord> lamps;
   for (U32 i = 0; i < 8; i++)
      lamps.push_back(lamp(Point3F(1 + 0.25f * F32(i), 2, 1.5f)));
   for (qnLightRecord &light : lamps)
      EXPECT_TRUE(proxy.qnAddLight(&light));
   ASSERT_EQ(proxy.getSurfaces().size(), 6u);
   // Six surfaces shared among eight lights is 6 / 8 = 0 in whole numbers. A step of 0 still has
   // to move on by one surface a call, or the work would never advance.
   EXPECT_EQ(proxy.getSurfacesPerStep(), 0u);
   proxy.light(&lamps[0]);
   EXPECT_EQ(proxy.getNextSurface(), 1u);
   proxy.light(&lamps[1]);
   EXPECT_EQ(proxy.getNextSurface(), 2u);
   // Lamps 2 to 6 are left out on purpose. The last accepted lamp takes whatever remains, here the
   // four surfaces 2 to 5, and moves the index from 2 straight to 6.
   proxy.light(&lamps.back());
   EXPECT_EQ(proxy.getNextSurface(), 6u);
   EXPECT_TRUE(hasCopy(instance));
}

TEST_F(InteriorProxyTest, TheSunLightsOnlySurfacesSeenFromOutside)
{
   InteriorInstance *instance = room();
   ASSERT_NE(instance, nullptr);
   InteriorProxy proxy(instance);
   qnLightRecord light = sun();
   lightWith(proxy, {&light});
   ASSERT_TRUE(hasCopy(instance));
   // The floor's block (surface 4: x 0..3, y 4..7) brightened by 0.5 x 255;
   // the ceiling above it (surface 5, facing down) and the walls kept 60.
   const ColorI floor = pixel(instance, 2, 6);
   // Pixel (2, 6) lies inside the floor's block, and 60 + 127 = 187. The tolerance of 2 leaves
   // room for rounding when the light is turned into bytes.
   EXPECT_NEAR(floor.red, 60 + 127, 2);
   EXPECT_EQ(pixel(instance, 6, 6).red, 60) << "the ceiling";
   EXPECT_EQ(pixel(instance, 2, 2).red, 60) << "a wall";

   // Without the outside flag the sun reaches no surface: no copy is made.
   InteriorInstance *other = room(Point3F(50, 0, 0));
   ASSERT_NE(other, nullptr);
   // The flag is cleared before the proxy is built and lit, so no surface qualifies when the sun
   // is offered.
   level(other)->surfaces[4].flags = 0;
   InteriorProxy dark(other);
   lightWith(dark, {&light});
   EXPECT_FALSE(hasCopy(other));
   // The flag belongs to the interior and not to the instance, and both rooms were placed from the
   // same file, so it is put back.
   level(other)->surfaces[4].flags = 0x10;
}

TEST_F(InteriorProxyTest, AStaticLightBrightensAWallMoreNearItThanFarFromIt)
{
   InteriorInstance *instance = room();
   ASSERT_NE(instance, nullptr);
   InteriorProxy proxy(instance);
   // By the x = 0 end of the y = 0 wall (surface 2: pixels x 8..11, y 0..3,
   // pixel (8 + x, z) at (x, 0, z)).
   qnLightRecord light = lamp(Point3F(0.5f, 1, 1));
   lightWith(proxy, {&light});
   // Pixel 9 is the point (1, 0, 1), about 1.1 from the lamp, and pixel 11 is (3, 0, 1), about 2.7
   // away. Both are within the radius of 6, so both gain light, the nearer one clearly more.
   const S32 near = pixel(instance, 9, 1).red, far = pixel(instance, 11, 1).red;
   EXPECT_GT(near, far + 10);
   EXPECT_GT(far, 60) << "the far end still gets some";
   // The vertex colours come from the instance's light map now.
   const Vector<ColorI> *colours = instance->getDetailVertexColors(0);
   ASSERT_NE(colours, nullptr);
   // There is one colour for each winding entry, not for each point, so the two lists must stay
   // equally long.
   EXPECT_EQ(colours->size(), level(instance)->windings.size());
}

TEST_F(InteriorProxyTest, PlacementPutsLexelsOnTheSurfaceAndRefusesPlanesItCannotUse)
{
   // The block starts at pixel (4, 4) of 16 x 8, which is s = 0.25 and t = 0.5. Solving x / 16 +
   // 0.25 = 0.25 and y / 8 + 0.5 = 0.5 gives x = y = 0, and 2z - 6 = 0 gives z = 3.
   InteriorProxy::PlacementInput input;
   input.planeS = Plane3F(1.0f / 16, 0, 0, 0.25f);
   input.planeT = Plane3F(0, 1.0f / 8, 0, 0.5f);
   input.plane = Plane3F(0, 0, 2, -6); // z = 3, not normalised
   input.bitmapWidth = 16;
   input.bitmapHeight = 8;
   input.offsetX = 4;
   input.offsetY = 4;
   Point3D start, column, row;
   ASSERT_TRUE(InteriorProxy::computePlacement(input, start, column, row));
   EXPECT_NEAR(start.x, 0, 1e-9);
   EXPECT_NEAR(start.y, 0, 1e-9);
   EXPECT_NEAR(start.z, 3, 1e-9);
   // One pixel across is 1/16 in s, which is one world unit along x; one pixel down is 1/8 in t,
   // one unit along y.
   EXPECT_NEAR(column.x, 1, 1e-9);
   EXPECT_NEAR(row.y, 1, 1e-9);

   // A slope: the steps climb the plane.
   input.plane = Plane3F(-1, 0, 1, 0); // z = x
   ASSERT_TRUE(InteriorProxy::computePlacement(input, start, column, row));
   // With z = x, a step of one unit along x also rises by one, so the column vector needs a z part
   // to stay on the surface.
   EXPECT_NEAR(column.z, 1, 1e-6);
   EXPECT_NEAR(start.z, start.x, 1e-6);

   // Each row breaks one condition of the solution: s and t must each follow a single axis, the
   // two axes must differ, and the surface plane must have a usable coefficient on the third axis,
   // since that coordinate is found by dividing by it.
   struct Case
   {
      const char *what;
      Plane3F s, t, plane;
   } cases[] = {
      {"s on two axes", Plane3F(0.1f, 0.1f, 0, 0), Plane3F(0, 0.1f, 0, 0), Plane3F(0, 0, 1, 0)},
      {"s and t on one axis", Plane3F(0.1f, 0, 0, 0), Plane3F(0.1f, 0, 0, 0), Plane3F(0, 0, 1, 0)},
      {"t on none", Plane3F(0.1f, 0, 0, 0), Plane3F(0, 0, 0, 0), Plane3F(0, 0, 1, 0)},
      {"edge-on to the third axis", Plane3F(0.1f, 0, 0, 0), Plane3F(0, 0.1f, 0, 0), Plane3F(1, 0, 0, 0)},
      {"no plane", Plane3F(0.1f, 0, 0, 0), Plane3F(0, 0.1f, 0, 0), Plane3F(0, 0, 0, 0)},
      {"not a number", Plane3F(NAN, 0, 0, 0), Plane3F(0, 0.1f, 0, 0), Plane3F(0, 0, 1, 0)},
   };
   for (const Case &c : cases)
   {
      // Bitmap size and offsets stay as set above, so the planes alone decide the refusal.
      input.planeS = c.s;
      input.planeT = c.t;
      input.plane = c.plane;
      EXPECT_FALSE(InteriorProxy::computePlacement(input, start, column, row)) << c.what;
   }
}

TEST_F(InteriorProxyTest, ASurfaceWithoutPlacementKeepsItsOwnLightMapAndIsNamedOnce)
{
   InteriorInstance *instance = room();
   ASSERT_NE(instance, nullptr);
   // The floor's planes both on x: no place for its light map.
   Interior::TexGenPair &planes = level(instance)->lightmapTexGens[4];
   // The reference points into the interior itself, so the pair is saved here and written back
   // once the lighting has run.
   const Interior::TexGenPair saved = planes;
   planes.planeT = Plane3F(0.125f, 0, 0, 0);
   InteriorProxy proxy(instance);
   qnLightRecord light = sun();
   PrintCapture capture;
   lightWith(proxy, {&light});
   planes = saved;
   U32 warnings = 0;
   for (const PrintCapture::Line &line : capture.lines)
      warnings += line.text.find("surface 4 of detail level 0") != std::string::npos;
   EXPECT_EQ(warnings, 1u);
   EXPECT_FALSE(hasCopy(instance)) << "the floor was the only surface the sun reaches";
}

TEST_F(InteriorProxyTest, TheCacheChunkRestoresTheSameLightMapAndColours)
{
   InteriorInstance *lit = room();
   ASSERT_NE(lit, nullptr);
   InteriorProxy proxy(lit);
   qnLightRecord light = lamp(Point3F(0.5f, 2, 1.5f));
   lightWith(proxy, {&light});
   ASSERT_TRUE(proxy.calcValidation());
   PersistInfo::InteriorChunk chunk;
   ASSERT_TRUE(proxy.getPersistInfo(&chunk));
   // One detail level with one light map: a single count of 1 and a single bitmap. The colour
   // count must match the instance's own list, since the restore relies on it to divide the
   // colours among levels.
   ASSERT_EQ(chunk.lightmapCounts, std::vector<U32>{1});
   ASSERT_EQ(chunk.lightmaps.size(), 1u);
   EXPECT_EQ(chunk.vertexColorCounts[0], lit->getDetailVertexColors(0)->size());

   // The second room is never lit. Resources are loaded and the chunk is applied, so anything its
   // light map gains came from the chunk.
   InteriorInstance *fresh = room(Point3F(50, 0, 0));
   ASSERT_NE(fresh, nullptr);
   InteriorProxy restore(fresh);
   ASSERT_TRUE(restore.loadResources());
   ASSERT_TRUE(restore.setPersistInfo(&chunk));
   for (U32 y = 0; y < 8; y++)
      for (U32 x = 0; x < 16; x++)
         ASSERT_EQ(pixel(fresh, x, y).red, pixel(lit, x, y).red) << x << ", " << y;
   EXPECT_EQ((*fresh->getDetailVertexColors(0))[0].red, (*lit->getDetailVertexColors(0))[0].red);
}

TEST_F(InteriorProxyTest, AChunkThatDoesNotFitIsRefusedBeforeAnythingChanges)
{
   InteriorInstance *lit = room();
   ASSERT_NE(lit, nullptr);
   InteriorProxy proxy(lit);
   qnLightRecord light = lamp(Point3F(0.5f, 2, 1.5f));
   lightWith(proxy, {&light});
   PersistInfo::InteriorChunk good;
   // Shows that the lit proxy yields a chunk at all, so the refusals below come from the spoiling.
   ASSERT_TRUE(proxy.getPersistInfo(&good));

   struct Case
   {
      const char *what;
      void (*spoil)(PersistInfo::InteriorChunk &);
   } cases[] = {
      {"count list shorter than the levels", [](PersistInfo::InteriorChunk &c) { c.lightmapCounts.clear(); }},
      {"more light maps than the level has", [](PersistInfo::InteriorChunk &c) { c.lightmapCounts[0] = 2; }},
      {"index past the list", [](PersistInfo::InteriorChunk &c) { c.lightmapIndices[0] = 1; }},
      {"bitmap of another size",
       [](PersistInfo::InteriorChunk &c) {
          // The old bitmap is deleted before its pointer is overwritten, because nothing else here
          // would still reach it.
          delete c.lightmaps[0];
          c.lightmaps[0] = new GBitmap(8, 8);
       }},
      {"colour count past the colours", [](PersistInfo::InteriorChunk &c) { c.vertexColorCounts[0] += 1; }},
      {"colour counts for two levels", [](PersistInfo::InteriorChunk &c) { c.vertexColorCounts.push_back(0); }},
   };
   for (const Case &c : cases)
   {
      // Every row gets a new room and a new chunk, so neither an earlier spoiling nor a partly
      // applied restore can affect the next one.
      InteriorInstance *fresh = room(Point3F(50, 0, 0));
      ASSERT_NE(fresh, nullptr);
      PersistInfo::InteriorChunk chunk;
      ASSERT_TRUE(proxy.getPersistInfo(&chunk));
      c.spoil(chunk);
      InteriorProxy restore(fresh);
      ASSERT_TRUE(restore.loadResources());
      EXPECT_FALSE(restore.setPersistInfo(&chunk)) << c.what;
      // A return value alone would not show a half-done restore. No light-map copy and no vertex
      // colours means the checks ran before the first write.
      EXPECT_FALSE(hasCopy(fresh)) << c.what;
      EXPECT_TRUE(fresh->getDetailVertexColors(0)->empty()) << c.what;
      fresh->deleteObject();
   }

   // A chunk of another kind.
   PersistInfo::TerrainChunk terrain;
   InteriorProxy other(lit);
   EXPECT_FALSE(other.setPersistInfo(&terrain));
}

TEST_F(InteriorProxyTest, WithVertexLightingOnlyTheColoursAreRestored)
{
   InteriorInstance *lit = room();
   ASSERT_NE(lit, nullptr);
   InteriorProxy proxy(lit);
   qnLightRecord light = lamp(Point3F(0.5f, 2, 1.5f));
   lightWith(proxy, {&light});
   PersistInfo::InteriorChunk chunk;
   ASSERT_TRUE(proxy.getPersistInfo(&chunk));
   // Had the light-map part been read, this empty list would cause the refusal seen in the
   // previous test. Success therefore shows that part is skipped.
   chunk.lightmapCounts.clear(); // would fail without vertex lighting

   Con::setVariableBool("$pref::Interior::VertexLighting", true);
   SceneLighting snapshot; // takes the preference
   InteriorInstance *fresh = room(Point3F(50, 0, 0));
   ASSERT_NE(fresh, nullptr);
   InteriorProxy restore(fresh);
   // No resources are loaded on this path before the restore, unlike the light-map case.
   EXPECT_TRUE(restore.setPersistInfo(&chunk));
   EXPECT_FALSE(hasCopy(fresh));
   ASSERT_EQ(fresh->getDetailVertexColors(0)->size(), chunk.vertexColorsNormal.size());
   EXPECT_EQ((*fresh->getDetailVertexColors(0))[0].red, chunk.vertexColorsNormal[0].red);

   // The preference changed since the run began: refused.
   Con::setVariableBool("$pref::Interior::VertexLighting", false);
   EXPECT_FALSE(restore.setPersistInfo(&chunk));
   // Takes the snapshot again with the preference off, so the changed mode does not carry over
   // into later tests.
   SceneLighting reset;
}

TEST_F(InteriorProxyTest, OutsideSurfacesFacingTheSunBecomeShadowVolumes)
{
   InteriorInstance *instance = room();
   ASSERT_NE(instance, nullptr);
   Interior *interior = level(instance);
   // One hull listing every surface; only the floor is seen from outside,
   // and it faces up: a sun from above sees it, one from below does not.
   Interior::ConvexHull hull = {};
   // The hull's range begins at the current end of the reference list, so this has to be read
   // before the references are appended.
   hull.surfaceStart = interior->hullSurfaceRefs.size();
   hull.surfaceCount = 6;
   for (U32 i = 0; i < 6; i++)
      interior->hullSurfaceRefs.pushBack(i);
   interior->hullSurfaceRefs.pushBack(4); // listed twice: taken once
   hull.surfaceCount = 7;
   interior->convexHulls.pushBack(hull);

   InteriorProxy proxy(instance);
   struct Case
   {
      Point3F direction;
      U32 volumes;
   } cases[] = {{Point3F(0.3f, 0.2f, -1), 1}, {Point3F(0.3f, 0.2f, 1), 0}};
   for (const Case &c : cases)
   {
      // A new tree for each direction keeps the volume count from adding up across cases.
      ShadowBspTree tree;
      qnLightRecord light = sun();
      light.direction = c.direction;
      proxy.addShadowVolumes(tree, light);
      EXPECT_EQ(tree.getVolumeCount(), c.volumes) << c.direction.z;
   }
}
