/*
 * Exercises the layer of GL function pointers that is filled from shared libraries at run time.
 * Before a load the entries are stubs that print a line and return zero; load puts library
 * addresses in their place, and unload brings the stubs back. initExtensionsFrom works on plain
 * strings for the renderer, the GL extensions and the GLX extensions, and turns them into gGLState
 * flags and console variables, so it can be tested without a context. All of this is global to the
 * process, which is why the fixture unloads before and after each test, while PrintCapture
 * collects the printed lines to check.
 */
#include "platform/platformGL.h"
#include "console/consoleTestEnvironment.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

namespace
{
   class GLBindingTest : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         consoleTest::start();
         // Starts from stubs even if something earlier in the same process left a library bound.
         GLBinding::unload();
      }
      void TearDown() override { GLBinding::unload(); }
   };

   // Has the signature of glFinish but belongs neither to a library nor to the stubs, so finding
   // its address in the pointer proves that nobody rebound it.
   void sentinelFinish()
   {
   }

   // Compares whole lines and returns the first match, so the results can be compared to check the
   // order of printing. A missing line gives size_t(-1), which is larger than any real index.
   size_t indexOf(const PrintCapture &capture, const std::string &text)
   {
      for (size_t i = 0; i < capture.lines.size(); i++)
         if (capture.lines[i].text == text)
            return i;
      return size_t(-1);
   }
}

TEST_F(GLBindingTest, WithoutALibraryEveryEntryIsAStubThatSaysSo)
{
   PrintCapture capture;
   EXPECT_EQ(glGetError(), 0u);
   EXPECT_EQ(glGetString(GL_VENDOR), nullptr);
   glClear(GL_COLOR_BUFFER_BIT);
   EXPECT_EQ(glXGetCurrentContext(), nullptr);
   EXPECT_TRUE(capture.has("Could not load this GL function: glGetError"));
   EXPECT_TRUE(capture.has("Could not load this GL function: glGetString"));
   EXPECT_TRUE(capture.has("Could not load this GL function: glClear"));
   EXPECT_TRUE(capture.has("Could not load this GLX function: glXGetCurrentContext"));
}

// The ordinary entries must bind without an error line, while the vendor's vertex buffer entries
// are absent and merely leave their flag off.
TEST_F(GLBindingTest, MesaLoadsSilentlyWithoutVertexBufferEntries)
{
   PrintCapture capture;
   ASSERT_TRUE(GLBinding::load("libGL.so.1", "libGLU.so.1"));
   EXPECT_EQ(capture.errorCount(), 0u);
   EXPECT_FALSE(gGLState.vertexBuffer);
   EXPECT_NE(reinterpret_cast<void *>(GLBound::glClear), nullptr);
   // There are two sets of pointers: GLBound holds the library's address, and the plain name is
   // what callers go through. They agree after a load, but the plain one may be redirected later.
   EXPECT_EQ(reinterpret_cast<void *>(glClear), reinterpret_cast<void *>(GLBound::glClear));
   // The vendor's vertex buffers are not there: their stubs answer.
   EXPECT_EQ(glAvailableVertexBufferEXT(), 0);
   EXPECT_TRUE(capture.has("Could not load this GL function: glAvailableVertexBufferEXT"));
}

// The second library name is the usual one, so the failure comes from the first. Nothing may be
// printed, which leaves the caller free to try another name.
TEST_F(GLBindingTest, ALibraryThatDoesNotLoadFailsQuietly)
{
   PrintCapture capture;
   EXPECT_FALSE(GLBinding::load("libNoSuchGL.so.7", "libGLU.so.1"));
   EXPECT_TRUE(capture.lines.empty());
   EXPECT_FALSE(GLBinding::isLoaded());
}

// load succeeds once the libraries open, even if they hold none of the entries; the gaps are
// reported as errors and do not change the result.
TEST_F(GLBindingTest, MissingEntriesAreReportedOnceAndKeepTheirStubs)
{
   PrintCapture capture;
   // zlib holds none of the GL entries.
   ASSERT_TRUE(GLBinding::load("libz.so.1", "libGLU.so.1"));   // a library without GL
   EXPECT_TRUE(capture.hasError(" Missing OpenGL function 'glAccum'"));
   EXPECT_TRUE(capture.hasError("You are missing some OpenGL functions.  That's bad."));
   EXPECT_TRUE(capture.hasError("You are missing some GLX Functions.  That's REALLY bad."));
   // zlib lacks this entry too, but vendor extensions are optional and are not reported as
   // missing.
   EXPECT_FALSE(capture.has("Missing OpenGL function 'glAvailableVertexBufferEXT'"));
   EXPECT_EQ(glGetError(), 0u);
   EXPECT_TRUE(capture.has("Could not load this GL function: glGetError"));
}

TEST_F(GLBindingTest, LoadingTwiceBindsOnce)
{
   ASSERT_TRUE(GLBinding::load("libGL.so.1", "libGLU.so.1"));
   // Marks the pointer: a second load that bound again would overwrite the sentinel with the
   // library's address.
   glFinish = sentinelFinish;
   ASSERT_TRUE(GLBinding::load("libGL.so.1", "libGLU.so.1"));
   EXPECT_EQ(glFinish, sentinelFinish);
   // Unloading has to replace whatever the pointer holds, here the sentinel, with the stub.
   GLBinding::unload();
   PrintCapture capture;
   glFinish();
   EXPECT_TRUE(capture.has("Could not load this GL function: glFinish"));
}

TEST_F(GLBindingTest, ExtensionNamesMatchAsWholeWords)
{
   EXPECT_TRUE(GLBinding::hasExtension("GL_EXT_texture GL_EXT_texture3D", "GL_EXT_texture3D"));
   // The name is only the beginning of a longer word here, and in the next check only the end of
   // one; a plain substring search would accept both.
   EXPECT_FALSE(GLBinding::hasExtension("GL_EXT_texture3D", "GL_EXT_texture"));
   EXPECT_FALSE(GLBinding::hasExtension("XGL_EXT_fog_coord", "GL_EXT_fog_coord"));
   EXPECT_TRUE(GLBinding::hasExtension("A GL_EXT_fog_coord", "GL_EXT_fog_coord"));
   EXPECT_FALSE(GLBinding::hasExtension(nullptr, "GL_EXT_fog_coord"));
}

TEST_F(GLBindingTest, WithoutMultitextureThereIsOneUnitAndTheReportSaysDisabled)
{
   PrintCapture capture;
   GLBinding::initExtensionsFrom("Software Rasterizer", "GL_EXT_blend_color GL_SGIS_texture_edge_clamp", "");
   EXPECT_FALSE(gGLState.ARBMultitexture);
   EXPECT_EQ(gGLState.maxTextureUnits, 1);
   EXPECT_TRUE(gGLState.EXTBlendColor);
   EXPECT_TRUE(gGLState.edgeClamp);
   EXPECT_FALSE(gGLState.rendererIsDirect3D);
   size_t enabled = indexOf(capture, "OpenGL Init: Enabled Extensions");
   size_t disabled = indexOf(capture, "OpenGL Init: Disabled Extensions");
   size_t multitexture = indexOf(capture, "  ARB_multitexture");
   size_t blendColor = indexOf(capture, "  EXT_blend_color");
   // With this heading known to be present, the two less-than checks below also fail if the
   // enabled heading or the blend line is missing, because size_t(-1) is less than nothing.
   ASSERT_NE(disabled, size_t(-1));
   EXPECT_LT(enabled, blendColor);
   EXPECT_LT(blendColor, disabled);
   EXPECT_GT(multitexture, disabled);
   EXPECT_EQ(Con::getVariableString("$FogCoordSupported"), std::string("0"));
}

TEST_F(GLBindingTest, BlendExtensionsBindTheirEntries)
{
   ASSERT_TRUE(GLBinding::load("libGL.so.1", "libGLU.so.1"));
   GLBinding::initExtensionsFrom("x", "GL_EXT_blend_color GL_EXT_blend_minmax", "GLX_EXT_swap_control");
   EXPECT_TRUE(gGLState.EXTBlendColor);
   EXPECT_TRUE(gGLState.EXTBlendMinMax);
   PrintCapture capture;
   // Bound through the library (no context needed to hold the address).
   EXPECT_EQ(reinterpret_cast<void *>(glBlendColorEXT), reinterpret_cast<void *>(GLBound::glBlendColorEXT));
   // The swap control entry comes from the GLX list in the third argument, which also drives the
   // flag and the console variable below.
   EXPECT_NE(reinterpret_cast<void *>(glXSwapIntervalEXT), nullptr);
   EXPECT_TRUE(gGLState.swapInterval);
   EXPECT_EQ(Con::getVariableString("$SwapIntervalSupported"), std::string("1"));

   // Unloading clears the flag but leaves the variable as it was.
   GLBinding::unload();
   EXPECT_FALSE(gGLState.swapInterval);
   EXPECT_EQ(Con::getVariableString("$SwapIntervalSupported"), std::string("1"));
}

// With no paletted texture extension in the list, the forced preference is switched off and 16-bit
// textures are forced in its place.
TEST_F(GLBindingTest, ForcedPalettedTexturesFallBackTo16BitWhenUnsupported)
{
   Con::setVariableBool("$pref::OpenGL::forcePalettedTexture", true);
   Con::setVariableBool("$pref::OpenGL::force16BitTexture", false);
   GLBinding::initExtensionsFrom("x", "GL_ARB_multitexture", "");
   EXPECT_FALSE(Con::getVariableBool("$pref::OpenGL::forcePalettedTexture"));
   EXPECT_TRUE(Con::getVariableBool("$pref::OpenGL::force16BitTexture"));

   // The first pass cleared the preference, so it is set again to show that it survives when the
   // extension is present.
   Con::setVariableBool("$pref::OpenGL::forcePalettedTexture", true);
   GLBinding::initExtensionsFrom("x", "GL_EXT_paletted_texture", "");
   EXPECT_TRUE(Con::getVariableBool("$pref::OpenGL::forcePalettedTexture"));
   EXPECT_EQ(Con::getVariableString("$PalettedTextureSupported"), std::string("1"));
   // Console variables are not reset by unload, so the preference is switched off again for the
   // tests that follow.
   Con::setVariableBool("$pref::OpenGL::forcePalettedTexture", false);
}

TEST_F(GLBindingTest, ARendererNamingDirect3DIsTheWrapper)
{
   GLBinding::initExtensionsFrom("Direct3D wrapper", "", "");
   EXPECT_TRUE(gGLState.rendererIsDirect3D);
   // Null strings count as empty ones, and the flag set by the call before is worked out afresh
   // instead of being kept.
   GLBinding::initExtensionsFrom(nullptr, nullptr, nullptr);
   EXPECT_FALSE(gGLState.rendererIsDirect3D);
   EXPECT_FALSE(gGLState.ARBMultitexture);
   EXPECT_EQ(gGLState.maxTextureUnits, 1);
}
