// Test helpers for the texture tests: a temporary directory with the
// resource manager and the texture manager started over it, and bitmap files
// written into it.
#pragma once
#include "bitmapTestSupport.h"

#include "core/resManager.h"
#include "dgl/textureManager.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

class TextureFilesTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ResourceManager::createGlobal();
      TextureManager::create();
   }

   void TearDown() override
   {
      TextureManager::setMipReduction(0);
      if (TextureManager::isActive())
         TextureManager::destroy();
      ResourceManager::destroyGlobal();
   }

   static void put(const std::string &path, const bitmapTest::Bytes &bytes)
   {
      const size_t slash = path.rfind('/');
      if (slash != std::string::npos)
      {
         ASSERT_EQ(std::system(("mkdir -p '" + path.substr(0, slash) + "'").c_str()), 0);
      }
      TempDirectory::writeFile(path, std::string(bytes.begin(), bytes.end()));
   }

   // A bitmap whose pixel (x, y) is (x, y, 100) (alpha 200 for RGBA).
   static GBitmap *gradient(U32 width, U32 height, GBitmap::PixelFormat format = GBitmap::RGB)
   {
      GBitmap *bitmap = new GBitmap(width, height, false, format);
      for (U32 y = 0; y < height; y++)
         for (U32 x = 0; x < width; x++)
            bitmap->setColor(x, y, ColorI(U8(x), U8(y), 100, 200));
      return bitmap;
   }

   static void putPng(const std::string &path, U32 width, U32 height, GBitmap::PixelFormat format = GBitmap::RGB)
   {
      std::unique_ptr<GBitmap> bitmap(gradient(width, height, format));
      put(path, bitmapTest::writeBitmap([&](Stream &s) { return bitmap->writePNG(s); }));
   }

   static void putJpeg(const std::string &path, U32 width, U32 height, GBitmap::PixelFormat format = GBitmap::RGB)
   {
      std::unique_ptr<GBitmap> bitmap(gradient(width, height, format));
      put(path, bitmapTest::writeBitmap([&](Stream &s) { return bitmap->writeJPEG(s); }));
   }

   TempDirectory mDirectory;
   PrintCapture mConsole;
};
