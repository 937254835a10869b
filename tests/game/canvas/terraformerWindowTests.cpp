// The Terraform window as a person meets it: the game runs on a private Xvfb
// with the terrain the writer made; on the play screen F9 opens the window,
// xdotool types a seed and clicks Generate, Save and Apply. The preview's
// pixels are the colour preview of the saved heights (green land, blue
// water), scrolled by the camera; the saved raw file holds 256 x 256 words,
// and the terrain's heights are the register's, scaled to 0..60. Over the
// world editor the window follows the editor camera.
#include "testing/gameWindowTest.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
const int Side = 256;
const int PreviewX = 8 + 12, PreviewY = 8 + 104;
const float WaterLevel = 0.3f;

Rgb blend(float r, float g, float b, float t)
{
   return {int(r * t + 0.5f), int(g * t + 0.5f), int(b * t + 0.5f)};
}

// The colour preview of a normalised height.
Rgb previewColour(float v)
{
   if (v > WaterLevel)
      return blend(20, 255, 20, v);
   return blend(20, 20, 255, v / WaterLevel);
}

bool numberAfter(const std::string &text, const std::string &marker, float *value)
{
   const size_t at = text.rfind(marker);
   return at != std::string::npos && std::sscanf(text.c_str() + at + marker.size(), "%f", value) == 1;
}

class TerraformerWindowTest : public GameWindowTest
{
protected:
   void SetUp() override { ASSERT_NO_FATAL_FAILURE(enterGameWithTerrain()); }

   // The preview's square, read back from the X server.
   std::vector<Rgb> previewPixels()
   {
      std::vector<Rgb> pixels;
      XImage *image = XGetImage(mDisplay, mWindow, PreviewX, PreviewY, Side, Side, AllPlanes, ZPixmap);
      if (!image)
         return pixels;
      for (int y = 0; y < Side; y++)
         for (int x = 0; x < Side; x++)
         {
            const unsigned long value = XGetPixel(image, x, y);
            pixels.push_back({int(value >> 16) & 0xFF, int(value >> 8) & 0xFF, int(value) & 0xFF});
         }
      XDestroyImage(image);
      return pixels;
   }
};
} // namespace

TEST_F(TerraformerWindowTest, ASeedGeneratesAPreviewThatApplyWritesIntoTheTerrain)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   mWindow = findWindow(game);
   ASSERT_NE(mWindow, 0u);
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   key("F2");
   ASSERT_TRUE(waitForOutput(game, "Screen: Play.")) << game.output();
   key("F9");
   ASSERT_TRUE(waitForOutput(game, "Terraform window:")) << game.output();

   click(8 + 12 + 128, 8 + 32 + 12);
   mXvfb.run("xdotool type --delay 20 '4242'");
   click(8 + 12 + 40, 8 + 64 + 14);
   ASSERT_TRUE(waitForOutput(game, "Terraform: generated seed 4242;")) << game.output();
   click(8 + 188 + 40, 8 + 64 + 14);
   ASSERT_TRUE(waitForOutput(game, "Terraform: saved terraform/heights.png written, terraform/heights.raw written."))
      << game.output();

   std::ifstream in("terraform/heights.raw", std::ios::binary);
   const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
   ASSERT_EQ(bytes.size(), size_t(Side * Side * 2));
   // v = word / (32 N): the register scaled to 0..1.
   std::vector<float> height(Side * Side);
   for (int i = 0; i < Side * Side; i++)
      height[i] = float(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8) / float(32 * Side);
   // Image row k shows register row N - 1 - k.
   auto expected = [&](int column, int row) { return previewColour(height[(Side - 1 - row) * Side + column]); };
   int land = 0, water = 0;
   for (int i = 0; i < Side * Side; i++)
      (height[i] > WaterLevel ? land : water)++;
   ASSERT_GT(land, 2000);
   ASSERT_GT(water, 2000);

   // The preview shows the image scrolled by the camera: find the scroll
   // from a few pixels, then compare every pixel at it.
   std::vector<Rgb> shown;
   ASSERT_TRUE(gameWindow::waitFor([&] {
      shown = previewPixels();
      return shown.size() == size_t(Side * Side) && nearColour(shown[Side * 200 + 200], Rgb{0, 0, 0}, 2) == false;
   }));
   int bestDx = 0, bestDy = 0;
   long bestError = -1;
   for (int dy = 0; dy < Side; dy++)
      for (int dx = 0; dx < Side; dx++)
      {
         long error = 0;
         for (int k = 0; k < 48 && (bestError < 0 || error < bestError); k++)
         {
            const int x = 30 + (k * 37) % 190, y = 40 + (k * 53) % 170;
            const Rgb a = shown[y * Side + x], b = expected((x + dx) & 255, (y + dy) & 255);
            error += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
         }
         if (bestError < 0 || error < bestError)
         {
            bestError = error;
            bestDx = dx;
            bestDy = dy;
         }
      }
   int matched = 0, matchedLand = 0, matchedWater = 0;
   for (int y = 0; y < Side; y++)
      for (int x = 0; x < Side; x++)
      {
         const Rgb want = expected((x + bestDx) & 255, (y + bestDy) & 255);
         if (nearColour(shown[y * Side + x], want, 10))
         {
            matched++;
            (want.g > want.b ? matchedLand : matchedWater)++;
         }
      }
   // The markers and the wedge cover a few hundred pixels.
   EXPECT_GT(matched, Side * Side * 9 / 10) << bestDx << " " << bestDy << " " << bestError;
   EXPECT_GT(matchedLand, 1000);
   EXPECT_GT(matchedWater, 1000);

   click(8 + 100 + 40, 8 + 64 + 14);
   ASSERT_TRUE(waitForOutput(game, "Terraform: applied, grass and rock spread;")) << game.output();
   float atOrigin = 0, atOther = 0;
   ASSERT_TRUE(numberAfter(game.output(), "heights at 0 0: ", &atOrigin)) << game.output();
   ASSERT_TRUE(numberAfter(game.output(), ", at 64 -96: ", &atOther)) << game.output();
   // World (0, 0) is vertex (128, 128); (64, -96) is (136, 116).
   EXPECT_NEAR(atOrigin, height[128 * Side + 128] * 60.0f, 0.05f) << game.output();
   EXPECT_NEAR(atOther, height[116 * Side + 136] * 60.0f, 0.05f) << game.output();

   key("F9");
   ASSERT_TRUE(waitForOutput(game, "Terraform window closed.")) << game.output();
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}

TEST_F(TerraformerWindowTest, TheWindowOpensOverTheWorldEditorAndFollowsItsCamera)
{
   EngineProcess game({"main.cs", "-window"}, "game.txt");
   mWindow = findWindow(game);
   ASSERT_NE(mWindow, 0u);
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   key("F2");
   ASSERT_TRUE(waitForOutput(game, "Screen: Play.")) << game.output();
   key("F11");
   ASSERT_TRUE(waitForOutput(game, "World editor: click to select")) << game.output();
   key("F9");
   ASSERT_TRUE(waitForOutput(game, "Terraform window:")) << game.output();
   // Nothing generated yet: black under the markers.
   EXPECT_TRUE(gameWindow::waitFor([&] {
      int black = 0;
      for (const Rgb &rgb : previewPixels())
         black += rgb.r + rgb.g + rgb.b < 6;
      return black > Side * Side * 9 / 10;
   })) << game.output();
   click(8 + 12 + 128, 8 + 32 + 12);
   mXvfb.run("xdotool type --delay 20 '77'");
   click(8 + 12 + 40, 8 + 64 + 14);
   ASSERT_TRUE(waitForOutput(game, "Terraform: generated seed 77; camera at 20 -14 ")) << game.output();
   // Green land or blue water fills the preview.
   EXPECT_TRUE(gameWindow::waitFor([&] {
      int coloured = 0;
      for (const Rgb &rgb : previewPixels())
         coloured += rgb.g > rgb.r + 40 || rgb.b > rgb.r + 40;
      return coloured > Side * Side * 9 / 10;
   })) << game.output();
   key("F9");
   ASSERT_TRUE(waitForOutput(game, "Terraform window closed.")) << game.output();
   key("F11");
   ASSERT_TRUE(waitForOutput(game, "World editor closed.")) << game.output();
   key("ctrl+q");
   EXPECT_EQ(game.waitForExit(30), 0) << game.output();
}
