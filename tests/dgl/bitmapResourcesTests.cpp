/*
 * Runs bitmap files through the resource manager and checks what comes back for good, broken,
 * ambiguous and missing names. Each test writes small files, made by the bitmap writers or from
 * literal bytes, then loads or looks them up by path and examines the object's bitmap, name or
 * folder. The fixture creates a new global manager for each test and destroys it afterwards, so
 * nothing loaded in one test is found by the next. Each successful load is paired with an unlock,
 * while a mere find is not.
 */
#include "bitmapTestSupport.h"

#include "core/resManager.h"
#include "dgl/bitmapResources.h"
#include "dgl/gPalette.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

using namespace bitmapTest;

namespace
{
   class BitmapResourcesTest : public ::testing::Test
   {
   protected:
      void SetUp() override { ResourceManager::createGlobal(); }
      void TearDown() override { ResourceManager::destroyGlobal(); }

      // Returns void because ASSERT_EQ needs it; a failed mkdir leaves this helper only, not the
      // test that called it.
      static void put(const std::string &path, const Bytes &bytes)
      {
         const size_t slash = path.rfind('/');
         if (slash != std::string::npos)
         {
            ASSERT_EQ(std::system(("mkdir -p '" + path.substr(0, slash) + "'").c_str()), 0);
         }
         TempDirectory::writeFile(path, std::string(bytes.begin(), bytes.end()));
      }

      // The pixels are never set, so the tests may rely on the format and sides alone.
      static Bytes pngOf(GBitmap::PixelFormat format, U32 width = 4, U32 height = 4)
      {
         GBitmap bitmap(width, height, false, format);
         return writeBitmap([&](Stream &s) { return bitmap.writePNG(s); });
      }

      // Null for a missing object and for an instance of another type, so one check covers both.
      static GBitmap *bitmapOf(ResourceObject *object)
      {
         return object ? dynamic_cast<GBitmap *>(object->instance) : nullptr;
      }

      // Members are built before SetUp and go after TearDown, so both outlive the manager.
      TempDirectory mDirectory;
      PrintCapture mConsole;
   };
}

TEST_F(BitmapResourcesTest, EachExtensionLoadsThroughItsReader)
{
   GBitmap rgb(8, 4, true, GBitmap::RGB);
   // 8 x 4 halves to 4 x 2, 2 x 1 and 1 x 1: the DBM file must come back with these 4 levels,
   // while the JPEG of the same bitmap has 1.
   rgb.buildMips();
   GBitmap indexed(2, 2, false, GBitmap::Palettized);
   indexed.setPalette(new GPalette);
   put("art/a.png", pngOf(GBitmap::RGBA));
   put("art/b.jpg", writeBitmap([&](Stream &s) { return rgb.writeJPEG(s); }));
   put("art/c.dbm", writeBitmap([&](Stream &s) { return rgb.writeDBM(s); }));
   put("art/d.dbm", writeBitmap([&](Stream &s) { return indexed.writeDBM(s); }));
   put("art/e.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 10, 20, 30, 40, 50, 60, 0x2C, 0, 0, 0, 0,
                     1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B});

   struct Case
   {
      const char *name;
      GBitmap::PixelFormat format;
      U32 levels;
   } cases[] = {{"art/a.png", GBitmap::RGBA, 1}, {"art/b.jpg", GBitmap::RGB, 1}, {"art/c.dbm", GBitmap::RGB, 4},
                {"art/d.dbm", GBitmap::Palettized, 1}, {"art/e.gif", GBitmap::RGB, 1}};
   for (const Case &c : cases)
   {
      ResourceObject *object = ResourceManager->load(c.name);
      GBitmap *bitmap = bitmapOf(object);
      ASSERT_NE(bitmap, nullptr) << c.name;
      EXPECT_EQ(bitmap->getFormat(), c.format) << c.name;
      EXPECT_EQ(bitmap->getNumMipLevels(), c.levels) << c.name;
      ResourceManager->unlock(object);
   }
}

TEST_F(BitmapResourcesTest, AFileThatDoesNotReadLoadsNothing)
{
   put("art/broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
   put("art/broken.bmp", {'B', 'M', 0});
   put("art/broken.bm8", {1, 0, 0});
   EXPECT_EQ(ResourceManager->load("art/broken.png"), nullptr);
   EXPECT_EQ(ResourceManager->load("art/broken.bmp"), nullptr);
   EXPECT_EQ(ResourceManager->load("art/broken.bm8"), nullptr);
   EXPECT_TRUE(mConsole.hasError("Error reading PNG file"));
}

TEST_F(BitmapResourcesTest, FindTriesTheExtensionsInOrder)
{
   put("art/tex.png", pngOf(GBitmap::RGB));
   // A single zero byte is no image, so finding tex.jpg below also shows that the lookup does not
   // depend on the contents.
   put("art/tex.bmp", {0});
   put("art/tex.jpg", {0});
   ResourceObject *found = findBitmapResource("art/tex");
   ASSERT_NE(found, nullptr);
   EXPECT_STREQ(found->name, "tex.jpg");
   // A name with its extension gets that very file, although tex.jpg is found first for the bare
   // name.
   found = findBitmapResource("art/tex.png");
   ASSERT_NE(found, nullptr);
   EXPECT_STREQ(found->name, "tex.png");
   EXPECT_EQ(findBitmapResource("art/missing"), nullptr);
}

TEST_F(BitmapResourcesTest, UpwardLoadDropsTheLastDirectoryUntilOneIsLeft)
{
   put("a/b/tex.png", pngOf(GBitmap::Alpha));
   // There is no a/b/d/tex; without d the name is a/b/tex, which exists, and the object's path
   // tells where it was found.
   ResourceObject *object = loadBitmapResourceUpward("a/b/d/tex");
   ASSERT_NE(bitmapOf(object), nullptr);
   EXPECT_STREQ(object->path, "a/b");
   EXPECT_EQ(bitmapOf(object)->getFormat(), GBitmap::Alpha);
   ResourceManager->unlock(object);
   // Found the second time too, through the same object.
   ResourceObject *again = loadBitmapResourceUpward("a/b/d/tex");
   EXPECT_EQ(again, object);
   ResourceManager->unlock(again);

   // Two '/' are needed to drop a directory: b/x never becomes x.
   put("top.png", pngOf(GBitmap::RGB));
   EXPECT_EQ(loadBitmapResourceUpward("b/top"), nullptr);
   EXPECT_EQ(loadBitmapResourceUpward("a/b/c/d/e/none"), nullptr);
}
