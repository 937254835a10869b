// The texture cache's bookkeeping, without GL (no binding is loaded in this
// program, so entries are made without GL names).
#include "textureTestSupport.h"

#include "console/console.h"

#include <initializer_list>

namespace
{
   // Runs a console command with its name as the first argument. The result is returned as a
   // string of its own, so a later command cannot change it.
   std::string call(std::initializer_list<const char *> args)
   {
      std::vector<const char *> argv(args);
      return Con::executeCommand(S32(argv.size()), argv.data());
   }
}

TEST_F(TextureFilesTest, ANameClimbsToTheFirstParentThatHoldsIt)
{
   putPng("a/b/tex.png", 4, 4);
   // Nothing lies in a/b/d, so the search moves up to a/b and the entry takes the name it was
   // found under. A second request for the same path therefore shares that entry.
   TextureRef first("a/b/d/tex");
   ASSERT_FALSE(first.isNull());
   EXPECT_STREQ(first.getName(), "a/b/tex");
   TextureRef second("a/b/d/tex");
   EXPECT_EQ(second.getEntry(), first.getEntry());
   EXPECT_EQ(first.getEntry()->refCount, 2);
}

TEST_F(TextureFilesTest, AMissingTextureWarnsAndLeavesTheHandleNull)
{
   TextureRef handle;
   EXPECT_FALSE(handle.set("art/none", TextureKind::OneLevel, false));
   EXPECT_TRUE(handle.isNull());
   EXPECT_TRUE(mConsole.has("Could not locate texture: art/none"));
}

TEST_F(TextureFilesTest, AnAlphaCompanionOfTheSameSizeMakesOneRgbaBitmap)
{
   putJpeg("art/x.jpg", 64, 64);
   putJpeg("art/x.alpha.jpg", 64, 64, GBitmap::Alpha);
   putJpeg("art/y.jpg", 64, 64);
   putJpeg("art/y.alpha.jpg", 32, 32, GBitmap::Alpha);
   // The caller owns the bitmap that loadBitmap returns, hence the unique_ptr.
   std::unique_ptr<GBitmap> joined(TextureManager::loadBitmap("art/x", false));
   ASSERT_NE(joined, nullptr);
   EXPECT_EQ(joined->getFormat(), GBitmap::RGBA);
   // Colour from the colour file, alpha from the companion (an even 200).
   EXPECT_NEAR(joined->getPixelAddress(40, 3)[0], 40, 6);
   EXPECT_NEAR(joined->getPixelAddress(40, 3)[3], 200, 3);
   // The companion is 32 by 32 against a colour file of 64 by 64. It is ignored rather than
   // scaled, and the colour still loads as RGB.
   std::unique_ptr<GBitmap> plain(TextureManager::loadBitmap("art/y", false));
   ASSERT_NE(plain, nullptr);
   EXPECT_EQ(plain->getFormat(), GBitmap::RGB);
}

TEST_F(TextureFilesTest, KindAndClampArePartOfTheKey)
{
   putPng("art/k.png", 8, 8);
   TextureRef plain("art/k", TextureKind::OneLevel, false);
   TextureRef mipped("art/k", TextureKind::Mipped, false);
   TextureRef clamped("art/k", TextureKind::OneLevel, true);
   EXPECT_NE(plain.getEntry(), mipped.getEntry());
   EXPECT_NE(plain.getEntry(), clamped.getEntry());
   // The name part of the key ignores case, so this finds the mipped entry again.
   EXPECT_EQ(TextureRef("ART/K", TextureKind::Mipped, false).getEntry(), mipped.getEntry());
}

TEST_F(TextureFilesTest, AReleasedMippedTextureStaysUntilItsHoldIsCleared)
{
   putPng("art/held.png", 8, 8);
   // A plain pointer does not count as a reference, so the entry can be watched after its last
   // handle is gone.
   CachedTexture *entry;
   {
      TextureRef handle("art/held", TextureKind::Mipped);
      entry = handle.getEntry();
      ASSERT_NE(entry, nullptr);
      EXPECT_TRUE(entry->holding);
   }
   // With no references left, only the hold keeps the entry alive, and the next request for the
   // name picks it up without making a new one.
   EXPECT_EQ(entry->refCount, 0);
   TextureRef again("art/held", TextureKind::Mipped);
   EXPECT_EQ(again.getEntry(), entry);
   // Held with a reference: the hold goes but the entry stays.
   EXPECT_EQ(call({"clearTextureHolds"}), "0");
   EXPECT_FALSE(entry->holding);
   again.release();

   TextureRef other("art/held", TextureKind::Mipped);
   other.release();
   // The command returns how many entries it freed. The earlier call gave 0 because a handle was
   // still using the entry; this one finds it held but unreferenced and frees it.
   EXPECT_EQ(call({"clearTextureHolds"}), "1");
   EXPECT_EQ(TextureManager::firstEntry(), nullptr);
}

TEST_F(TextureFilesTest, OtherKindsGoWithTheirLastHandle)
{
   putPng("art/once.png", 8, 8);
   {
      TextureRef handle("art/once", TextureKind::OneLevel);
      // Copying a handle adds a reference, so the entry goes only when both have left the scope.
      TextureRef copy = handle;
      EXPECT_EQ(handle.getEntry()->refCount, 2);
   }
   EXPECT_EQ(TextureManager::firstEntry(), nullptr);
}

TEST_F(TextureFilesTest, ReleasingAfterDestroyLeavesTheHandleAlone)
{
   putPng("art/late.png", 8, 8);
   TextureRef handle("art/late");
   CachedTexture *entry = handle.getEntry();
   TextureManager::destroy();
   handle.release();
   // The entry went with the manager, so only the pointer value is compared and nothing is read
   // through it. The unchanged pointer shows that release did nothing.
   EXPECT_EQ(handle.getEntry(), entry);
}

TEST_F(TextureFilesTest, AHandleKeptPastItsManagerIsEmptyInTheNextOne)
{
   putPng("art/old.png", 8, 8);
   TextureRef kept("art/old");
   ASSERT_FALSE(kept.isNull());
   TextureManager::destroy();
   TextureManager::create();
   // The old entry is gone with its manager: the handle holds nothing, and
   // releasing or copying it reaches nothing of the new manager's.
   EXPECT_TRUE(kept.isNull());
   EXPECT_EQ(kept.getWidth(), 0u);
   TextureRef copy(kept);
   EXPECT_TRUE(copy.isNull());
   kept.release();
   TextureRef fresh("art/old");
   ASSERT_FALSE(fresh.isNull());
   // A count of 1 shows that neither the copy nor the release of the old handle touched the new
   // entry, although the names are the same.
   EXPECT_EQ(fresh.getEntry()->refCount, 1);
   // An outdated handle can be used again: setting it binds it to the new manager's entry and adds
   // a reference.
   EXPECT_TRUE(kept.set("art/old"));
   EXPECT_EQ(fresh.getEntry()->refCount, 2);
}

TEST_F(TextureFilesTest, SizesArePowersOfTwoOfTheBitmapsSides)
{
   // Each side rounds up to a power of two on its own, 100 to 128 and 60 to 64, while the bitmap's
   // own size stays available beside it.
   TextureRef handle("made", gradient(100, 60), TextureKind::OneLevel);
   EXPECT_EQ(handle.getTextureWidth(), 128u);
   EXPECT_EQ(handle.getTextureHeight(), 64u);
   EXPECT_EQ(handle.getWidth(), 100u);
   EXPECT_EQ(handle.getHeight(), 60u);
   EXPECT_EQ(handle.getBitmap(), nullptr);   // kind 0 does not keep it
}

TEST_F(TextureFilesTest, MipReductionAppliesToTheGeneralKindsOnly)
{
   // The setting is clamped to the range 0 to 5, so 9 becomes 5 and -1 becomes 0.
   call({"setOpenGLMipReduction", "9"});
   EXPECT_EQ(TextureManager::getMipReduction(), 5);
   call({"setOpenGLMipReduction", "-1"});
   EXPECT_EQ(TextureManager::getMipReduction(), 0);
   call({"setOpenGLMipReduction", "2"});
   TextureRef mipped("a", gradient(256, 256), TextureKind::Mipped);
   // Each reduction step halves both sides: 256 shifted right by 2 is 64.
   EXPECT_EQ(mipped.getDownloadedWidth(), 64u);
   EXPECT_EQ(mipped.getDownloadedHeight(), 64u);
   for (TextureKind kind : {TextureKind::TerrainHalved, TextureKind::TerrainInvertedHalved, TextureKind::TerrainPlain,
                            TextureKind::OneLevel})
   {
      TextureRef terrain("t", gradient(256, 256), kind);
      // The kind is printed on failure, because every pass of the loop shares this one check.
      EXPECT_EQ(terrain.getDownloadedWidth(), 256u) << U32(kind);
   }
}

TEST_F(TextureFilesTest, KeptBitmapsFollowTheKind)
{
   GBitmap *kept = gradient(16, 16);
   TextureRef keep("keep", kept, TextureKind::OneLevelKeep);
   // The handle keeps the very bitmap it was given, not a copy, so the caller must not delete it.
   EXPECT_EQ(keep.getBitmap(), kept);
   GBitmap *registered = gradient(16, 8);
   CachedTexture *entry = TextureManager::registerBitmap("reg", registered, false);
   EXPECT_EQ(entry->bitmap, registered);
   EXPECT_EQ(entry->downloadedHeight, 8u);
   // registerBitmap returns a bare entry with no handle to release it, so it has to be freed by
   // hand.
   TextureManager::freeTexture(entry);

   // Terrain bytes: halved, or inverted then halved.
   GBitmap *halved = gradient(4, 4);
   TextureRef half("h", halved, TextureKind::OneLevelKeep);
   GBitmap *inverted = gradient(4, 4);
   CachedTexture *terrain = TextureManager::registerTexture(nullptr, inverted, TextureKind::TerrainInvertedHalved, false);
   // This kind does not keep its bitmap, so the pointer passed in is not used again after
   // registering.
   EXPECT_EQ(terrain->bitmap, nullptr);
   TextureManager::freeTexture(terrain);
}

TEST_F(TextureFilesTest, FlushTellsListenersBeforeAndAfter)
{
   std::vector<U32> events;
   // The callback is a plain function and cannot capture, so the vector travels through the data
   // pointer. It has to outlive the registration.
   const U32 id = TextureManager::registerEventCallback(
      [](U32 code, void *data) { static_cast<std::vector<U32> *>(data)->push_back(code); }, &events);
   call({"flushTextureCache"});
   TextureManager::unregisterEventCallback(id);
   call({"flushTextureCache"});
   // The first flush sends 0 and then 1. The second adds nothing, since the callback was removed
   // by then.
   EXPECT_EQ(events, (std::vector<U32>{0, 1}));
}

TEST_F(TextureFilesTest, ResurrectKeepsAnEntryWhoseFileIsGone)
{
   putPng("art/gone.png", 8, 8);
   TextureRef handle("art/gone");
   // This one has neither a name nor a file to reload from, and its handle must still survive the
   // round trip.
   TextureRef unnamed(nullptr, gradient(4, 4), TextureKind::OneLevel);
   ASSERT_EQ(std::remove("art/gone.png"), 0);
   // The file is removed first and the resource manager then rebuilt, so the new one does not know
   // the file when the cache tries to reload it.
   ResourceManager::destroyGlobal();
   ResourceManager::createGlobal();
   TextureManager::zombify();
   TextureManager::resurrect();
   EXPECT_TRUE(mConsole.hasError(
      "Error resurrecting the texture cache.\nPossible cause: a bitmap was deleted during the course of gameplay."));
   EXPECT_FALSE(handle.isNull());
   EXPECT_EQ(handle.getEntry()->texGLName, 0u);
   // The entry is still found by its key, so asking for the name succeeds although the file no
   // longer exists.
   EXPECT_EQ(TextureManager::loadTexture("art/gone", TextureKind::OneLevel, false), handle.getEntry());
   EXPECT_FALSE(unnamed.isNull());
}

TEST_F(TextureFilesTest, ForcedPalettedTexturesPreferTheBm8File)
{
   putJpeg("art/p.jpg", 8, 8);
   bitmapTest::Bytes bm8;
   for (U32 value : {4u, 2u, 2u, 1u, 1u, 0u})
      bitmapTest::putU32(bm8, value);
   bitmapTest::putU32(bm8, 1);
   bitmapTest::putU32(bm8, 0);
   // Only the resulting format is checked below, so the value of the filler bytes does not matter
   // to the test.
   bm8.resize(bm8.size() + 1024 + 4, 7);
   put("art/p.bm8", bm8);

   // Without the forcing preference the JPEG is used, even though a .bm8 file lies beside it.
   std::unique_ptr<GBitmap> plain(TextureManager::loadBitmap("art/p", false));
   ASSERT_NE(plain, nullptr);
   EXPECT_EQ(plain->getFormat(), GBitmap::RGB);

   // Only where the paletted extension is usable.
   const bool had = gGLState.palettedTexture;
   gGLState.palettedTexture = true;
   Con::setVariableBool("$pref::OpenGL::forcePalettedTexture", true);
   std::unique_ptr<GBitmap> paletted(TextureManager::loadBitmap("art/p", false));
   // The disabling preference wins over the forcing one, so the loader goes back to the JPEG while
   // the other two conditions still hold.
   Con::setVariableBool("$pref::OpenGL::disableEXTPalettedTexture", true);
   std::unique_ptr<GBitmap> disabled(TextureManager::loadBitmap("art/p", false));
   Con::setVariableBool("$pref::OpenGL::disableEXTPalettedTexture", false);
   Con::setVariableBool("$pref::OpenGL::forcePalettedTexture", false);
   // The preferences and the GL state are global. They are put back before the assertions, because
   // a failed ASSERT leaves the test at once and would carry them into later tests.
   gGLState.palettedTexture = had;
   ASSERT_NE(paletted, nullptr);
   EXPECT_EQ(paletted->getFormat(), GBitmap::Palettized);
   ASSERT_NE(disabled, nullptr);
   EXPECT_EQ(disabled->getFormat(), GBitmap::RGB);
}

TEST_F(TextureFilesTest, TextureScriptSettingsAreClampedAndNamed)
{
   call({"setOpenGLSkyMipReduction", "7"});
   call({"setOpenGLInteriorMipReduction", "3"});
   EXPECT_EQ(TextureManager::getSkyMipReduction(), 5);
   EXPECT_EQ(TextureManager::getInteriorMipReduction(), 3);
   TextureRef sky("sky", gradient(64, 64), TextureKind::Sky);
   // The sky setting of 7 was clamped to 5, and 64 halved five times is 2. The interior setting of
   // 3 takes 64 down to 8. Each kind follows its own setting, apart from the general reduction.
   EXPECT_EQ(sky.getDownloadedWidth(), 2u);
   TextureRef interior("interior", gradient(64, 64), TextureKind::Interior);
   EXPECT_EQ(interior.getDownloadedWidth(), 8u);
   // Both settings outlive the textures made here, so they go back to 0 for whatever runs next.
   call({"setOpenGLSkyMipReduction", "0"});
   call({"setOpenGLInteriorMipReduction", "0"});

   call({"setOpenGLTextureCompressionHint", "gl_nicest"});
   EXPECT_EQ(TextureManager::smCompressionHint, GLenum(GL_NICEST));
   call({"setOpenGLTextureCompressionHint", "GL_FASTEST"});
   EXPECT_EQ(TextureManager::smCompressionHint, GLenum(GL_FASTEST));
   // Hint names ignore case. An unknown name selects GL_DONT_CARE instead of keeping the hint that
   // was set before.
   call({"setOpenGLTextureCompressionHint", "fast"});
   EXPECT_EQ(TextureManager::smCompressionHint, GLenum(GL_DONT_CARE));
}
