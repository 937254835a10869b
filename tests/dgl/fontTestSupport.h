// Test helpers for the font tests: a platform font whose glyphs the test
// decides, and a fixture with the resource and texture managers over a
// temporary directory whose "fonts" folder is the font cache.
#pragma once
#include "textureTestSupport.h"

#include "dgl/gFont.h"
#include "platform/platformFont.h"
#include "platform/platformMemory.h"

#include <cstring>
#include <map>
#include <set>

// Every accepted code is a solid box of the given size; refused codes are
// the ones the test lists. The space has no bitmap.
class FakePlatformFont : public PlatformFont
{
public:
   FakePlatformFont(S32 width, S32 height, S32 advance) : mWidth(width), mHeight(height), mAdvance(advance) {}

   bool isValidChar(UTF16 c) const override { return c != 0 && refused.count(c) == 0; }
   bool isValidChar(const UTF8 *text) const override { return PlatformFont::isValidChar(text); }
   S32 getFontHeight() const override { return mHeight; }
   S32 getFontBaseline() const override { return mHeight - 2; }
   CharInfo &getCharInfo(const UTF8 *text) const override { return PlatformFont::getCharInfo(text); }
   CharInfo &getCharInfo(UTF16 c) const override
   {
      CharInfo &info = smCharInfo;
      std::memset(&info, 0, sizeof(info));
      info.bitmapIndex = -1;
      info.xIncrement = widths.count(c) ? widths.at(c) + 1 : mAdvance;
      if (c == ' ')
         return info;
      info.width = widths.count(c) ? widths.at(c) : mWidth;
      info.height = mHeight - 4;
      info.xOrigin = 1;
      info.yOrigin = mHeight - 3;
      info.bitmapData = static_cast<U8 *>(memoryAlloc(U32(info.width * info.height), true));
      std::memset(info.bitmapData, 0xFF, size_t(info.width * info.height));
      return info;
   }
   bool create(const char *, U32, U32) override { return true; }

   std::set<UTF16> refused;
   std::map<UTF16, S32> widths;

private:
   S32 mWidth, mHeight, mAdvance;
};

class FontTest : public TextureFilesTest
{
protected:
   void SetUp() override
   {
      TextureFilesTest::SetUp();
      Con::setVariableString("$GUI::fontCacheDirectory", "fonts");
   }

   void TearDown() override
   {
      ::ResourceManager->purge();
      TextureFilesTest::TearDown();
   }

   static ResourceHandle<GFont> dejaVu(U32 size = 16)
   {
      return GFont::loadOrCreate("DejaVu Sans", size, "fonts", 0);
   }

   static const char *const CacheFile;
};
inline const char *const FontTest::CacheFile = "fonts/DejaVu Sans 16 (ansi).uft";
