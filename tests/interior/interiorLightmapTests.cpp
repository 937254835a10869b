/*
 * Checks how lightmap data is decoded and combined. Ten-byte records are built by hand and read
 * back as two texture planes, first through the reader alone and then through whole levels, so
 * that a bad code is seen to fail the load as well. Further levels cover the direction maps made
 * for version 11 and the flag that says whether a lightmap is kept. The last test does the
 * arithmetic of adding an intensity map to pixels without loading anything.
 */
#include "interiorTestSupport.h"

#include "interior/interiorLightAnim.h"

#include <cstring>

using namespace interiorTest;

namespace
{
   // The 10 encoded bytes: code word, S offset, T offset.
   std::vector<uint8_t> encoded(U16 code, F32 s, F32 t)
   {
      // The code word goes out low byte first, and the shifts below write the floats in the same
      // order whatever the byte order of the host.
      std::vector<uint8_t> bytes = {uint8_t(code), uint8_t(code >> 8)};
      for (F32 value : {s, t})
      {
         U32 bits;
         // Copying the bytes gives the float's bit pattern; a cast would convert the value
         // instead.
         std::memcpy(&bits, &value, 4);
         for (int i = 0; i < 4; i++)
            bytes.push_back(uint8_t(bits >> (8 * i)));
      }
      return bytes;
   }

   void expectPlane(const Plane3F &plane, F32 x, F32 y, F32 z, F32 d)
   {
      EXPECT_FLOAT_EQ(plane.x, x);
      EXPECT_FLOAT_EQ(plane.y, y);
      EXPECT_FLOAT_EQ(plane.z, z);
      EXPECT_FLOAT_EQ(plane.d, d);
   }
}

TEST(InteriorLightmaps, PlaneCodesGiveAxesAndPowerOfTwoScales)
{
   start();
   // The top three bits pick the axis pair, bits 6 to 11 the S shift and bits 0 to 5 the T shift,
   // each scale being 1 / 2^shift. 0x8000 | (3 << 6) | 4 is pair 4, S along z and T along x, with
   // scales 1/8 and 1/16. Between them the cases cover the valid pairs 0 to 5.
   struct Case
   {
      U16 code;
      F32 s[3], t[3];
   } cases[] = {
      {0x0000, {1, 0, 0}, {0, 1, 0}},
      {U16(0x8000 | (3 << 6) | 4), {0, 0, 0.125f}, {0.0625f, 0, 0}},
      {U16((1 << 13) | (1 << 6) | 2), {0.5f, 0, 0}, {0, 0, 0.25f}},
      {U16((2 << 13) | 0x1000), {0, 1, 0}, {1, 0, 0}}, // bit 12 ignored
      {U16((3 << 13) | (63 << 6)), {0, 1.0f / 2147483648.0f, 0}, {0, 0, 1}}, // shift 63 is 31 mod 32
      {U16(5 << 13), {0, 0, 1}, {0, 1, 0}},
   };
   for (const Case &c : cases)
   {
      std::vector<uint8_t> bytes = encoded(c.code, 0.5f, 0.25f);
      MemStream stream(U32(bytes.size()), bytes.data(), true, false);
      Plane3F planeS, planeT;
      ASSERT_TRUE(Interior::readLMapTG(stream, planeS, planeT)) << c.code;
      expectPlane(planeS, c.s[0], c.s[1], c.s[2], 0.5f);
      expectPlane(planeT, c.t[0], c.t[1], c.t[2], 0.25f);
   }
}

TEST(InteriorLightmaps, AxisPairCodes6And7FailTheLevel)
{
   for (U16 pair : {6, 7})
   {
      std::vector<uint8_t> bytes = encoded(U16(pair << 13), 0, 0);
      MemStream stream(U32(bytes.size()), bytes.data(), true, false);
      Plane3F planeS, planeT;
      PrintCapture capture;
      EXPECT_FALSE(Interior::readLMapTG(stream, planeS, planeT));
      EXPECT_TRUE(capture.hasError("Invalid st coord encoding in Interior::readLMapTG"));

      // A second capture, so that the error from the direct read cannot satisfy the checks on the
      // level load.
      PrintCapture levelCapture;
      // The same code inside a surface must fail the load: the reader's error is followed by one
      // for the detail level, and no resource comes back.
      EXPECT_FALSE(load(room(13, "surface 0 4 0 0 0 code=" + std::to_string(pair << 13) + "\n")));
      EXPECT_TRUE(levelCapture.hasError("Invalid st coord encoding in Interior::readLMapTG"));
      EXPECT_TRUE(levelCapture.hasError("Unable to read detail level 0 in interior resource"));
   }
}

TEST(InteriorLightmaps, SurfacesKeepTheirDecodedPlanes)
{
   std::unique_ptr<InteriorResource> resource =
      load(room(13, "surface 0 4 0 0 0 code=" + std::to_string(0x8000 | (3 << 6) | 4) + " s=0.5 t=0.75\n"));
   ASSERT_TRUE(resource);
   const Interior &interior = *resource->detailLevels[0];
   // The room brings six surfaces of its own, so the added one is number 6. Its s and t offsets
   // end up in the d of the two planes.
   ASSERT_EQ(interior.lightmapTexGens.size(), 7u);
   expectPlane(interior.lightmapTexGens[6].planeS, 0, 0, 0.125f, 0.5f);
   expectPlane(interior.lightmapTexGens[6].planeT, 0.0625f, 0, 0, 0.75f);
}

TEST(InteriorLightmaps, Version11DirectionMapsAreFlatCopiesOfTheLightmaps)
{
   // The added map is 3 by 2 with colour 10, 20, 30, and its last number, 0, clears the keep flag.
   // It follows the room's own lightmap, hence index 1 below.
   std::unique_ptr<InteriorResource> resource = load(room(11, "lightmap 3 2 10 20 30 0\n"));
   ASSERT_TRUE(resource);
   const Interior &interior = *resource->detailLevels[0];
   ASSERT_EQ(interior.lightDirectionMaps.size(), 2u);
   for (U32 i = 0; i < 2; i++)
   {
      const GBitmap &lightmap = *interior.lightmaps[i], &direction = *interior.lightDirectionMaps[i];
      EXPECT_EQ(direction.getWidth(), lightmap.getWidth());
      EXPECT_EQ(direction.getHeight(), lightmap.getHeight());
      EXPECT_EQ(direction.getFormat(), lightmap.getFormat());
      for (U32 y = 0; y < direction.getHeight(); y++)
         for (U32 x = 0; x < direction.getWidth(); x++)
         {
            const U8 *pixel = direction.getPixelAddress(x, y);
            // 127, 127, 255 is a direction straight out of the surface: the two sideways parts sit
            // mid-range and the third is full.
            EXPECT_EQ(pixel[0], 127);
            EXPECT_EQ(pixel[1], 127);
            EXPECT_EQ(pixel[2], 255);
         }
   }
   ColorI colour;
   // Pixel (2, 1) is the last of the 3 by 2 map. Its unchanged colour shows that the flat fill
   // went into a separate bitmap.
   ASSERT_TRUE(interior.lightmaps[1]->getColor(2, 1, colour));
   EXPECT_EQ(colour.green, 20);
   EXPECT_TRUE(interior.keepLightmapBitmap[0]);
   EXPECT_FALSE(interior.keepLightmapBitmap[1]);
}

TEST(InteriorLightmaps, IntensityMapsAddRoundedAndClamped)
{
   // Each channel becomes old + ((colour * intensity + 128) >> 8), capped at 255. For 100 at
   // intensity 128 that is 12928 >> 8 = 50; for 255 at 255 it is 254, and adding 200 hits the cap.
   struct Case
   {
      U8 old;
      U8 colour;
      U8 intensity;
      U8 result;
   } cases[] = {
      {200, 255, 255, 255}, // full white over 200 clamps
      {10, 127, 1, 10},     // (127 + 128) >> 8 = 0
      {10, 128, 1, 11},     // (128 + 128) >> 8 = 1
      {0, 100, 128, 50},
   };
   for (const Case &c : cases)
   {
      // Two pixels of three bytes in one row. The second has its own value, 7, so a write that
      // strays past the first would show.
      U8 pixels[6] = {c.old, c.old, c.old, 7, 7, 7};
      const U8 intensity[2] = {c.intensity, 0};
      addIntensityMap(pixels, 2, 1, intensity, ColorI(c.colour, c.colour, 0, 255));
      EXPECT_EQ(pixels[0], c.result);
      EXPECT_EQ(pixels[1], c.result);
      EXPECT_EQ(pixels[2], c.old); // blue of the colour is 0
      EXPECT_EQ(pixels[3], 7);     // intensity 0 adds nothing
   }
}
