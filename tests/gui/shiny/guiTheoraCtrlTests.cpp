// The video control drawn for real: a video written by the test plays into
// the control's rectangle in the engine's window, read back as pixels; the
// background before and after, done, a missing file, the script's clock, and
// stopping at sleep.
#include "gui/guiRenderTestSupport.h"

#include "audio/audioDevice.h"
#include "gui/shiny/guiTheoraCtrl.h"
#include "testing/oggVideoWriter.h"
#include "testing/printCapture.h"
#include "testing/wavReader.h"
#include "testing/waveBackend.h"

#include <atomic>
#include <set>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
   template <typename Condition> bool waitFor(Condition condition, int milliseconds = 10000)
   {
      for (int i = 0; i < milliseconds / 2 && !condition(); i++)
         std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return condition();
   }

   // Colour distance of two packed pixels.
   int distance(U32 a, U32 b)
   {
      auto channel = [](U32 c, int shift) { return int((c >> shift) & 0xFF); };
      return std::abs(channel(a, 16) - channel(b, 16)) + std::abs(channel(a, 8) - channel(b, 8)) +
             std::abs(channel(a, 0) - channel(b, 0));
   }
}

class GuiTheoraCtrlTest : public GuiRenderTest
{
protected:
   // Quadrants of the picture: grey-white top left, red top right, green
   // bottom left, blue bottom right; the coded margin yellow.
   void putQuadrants(const std::string &path, int frames, int fps)
   {
      oggVideo::Settings s;
      s.frameWidth = 64;
      s.frameHeight = 48;
      s.picWidth = 60;
      s.picHeight = 40;
      s.picX = 2;
      s.picY = 4;
      s.frames = frames;
      s.fpsNumerator = fps;
      const std::string file = oggVideo::write(s, [&](int, oggVideo::Planes &p) {
         p.fill(0, 0, 64, 48, 210, 16, 146);
         p.fill(2, 4, 30, 20, 180, 128, 128);
         p.fill(32, 4, 30, 20, 81, 90, 240);
         p.fill(2, 24, 30, 20, 145, 54, 34);
         p.fill(32, 24, 30, 20, 41, 240, 110);
      });
      put(path, bitmapTest::Bytes(file.begin(), file.end()));
   }

   GuiTheoraCtrl *makeControl(const std::string &fields)
   {
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };"
           "new GuiControl(VideoRoot) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) +
           "\"; };"
           "VideoRoot.add(new GuiTheoraCtrl(Video) { Position = \"100 100\"; Extent = \"120 80\";"
           "   backgroundColor = \"0 0 255 255\"; " + fields + " });");
      return find<GuiTheoraCtrl>("Video");
   }

   // A clock held at 0 s: the first frame shows and the next is a second of
   // counted waits away, whatever the machine's load.
   std::atomic<F64> mHeldClock{0.0};
};

TEST_F(GuiTheoraCtrlTest, AnEmptyFileFillsTheBackgroundAndSetFileOfNothingOnlyClearsDone)
{
   GuiTheoraCtrl *video = makeControl("");
   ASSERT_NE(video, nullptr);
   find<GuiControl>("VideoRoot")->awaken();
   frame(find<GuiControl>("VideoRoot"));
   EXPECT_EQ(at(100, 100), 0x0000FFu);
   EXPECT_EQ(at(219, 179), 0x0000FFu);
   EXPECT_EQ(at(220, 180), 0u);
   EXPECT_FALSE(video->isDone());
   eval("Video.done = true; Video.setFile(\"\");");
   EXPECT_FALSE(video->isDone());
   EXPECT_FALSE(video->getVideo().isReady());

   // A file that is not there: the texture's message, still the background.
   PrintCapture capture;
   eval("Video.setFile(\"video/missing.ogv\");");
   EXPECT_TRUE(capture.hasError("TheoraTexture::setFile - Theora file 'video/missing.ogv' not found."));
   EXPECT_FALSE(video->getVideo().isReady());
   frame(find<GuiControl>("VideoRoot"));
   EXPECT_EQ(at(150, 150), 0x0000FFu);
}

TEST_F(GuiTheoraCtrlTest, APlayingVideoFillsTheControlUprightAndStopShowsTheBackground)
{
   putQuadrants("video/quad.ogv", 40, 10);
   GuiTheoraCtrl *video = makeControl("theoraFile = \"video/quad.ogv\";");
   GuiControl *root = find<GuiControl>("VideoRoot");
   video->getVideo().setTestClock(&mHeldClock);
   root->awaken();
   ASSERT_TRUE(video->getVideo().isPlaying());
   ASSERT_TRUE(waitFor([&] { return video->getVideo().getFramesShown() >= 1; }));
   frame(root);
   // Quadrant centres and the control's own corners: the picture, no margin.
   const U32 grey = 0xC2C2C2u, red = 0xFF0000u, green = 0x00FF00u, blue = 0x0000FFu, yellow = 0xFFFF00u;
   EXPECT_LT(distance(at(130, 120), grey), 60);
   EXPECT_LT(distance(at(190, 120), red), 90);
   EXPECT_LT(distance(at(130, 160), green), 90);
   EXPECT_LT(distance(at(190, 160), blue), 90);
   for (auto corner : {std::make_pair(100, 100), std::make_pair(219, 100), std::make_pair(100, 179),
                       std::make_pair(219, 179)})
      EXPECT_GT(distance(at(corner.first, corner.second), yellow), 150) << corner.first << "," << corner.second;
   EXPECT_EQ(at(99, 99), 0u);
   EXPECT_FALSE(video->isDone());

   // The script's time is the video's playback clock.
   mHeldClock = 1.25;
   const std::string time = Con::evaluateText("return Video.getCurrentTime();");
   EXPECT_DOUBLE_EQ(std::atof(time.c_str()), 1.25);

   eval("Video.stop();");
   EXPECT_TRUE(video->isDone());
   EXPECT_FALSE(video->getVideo().isPlaying());
   frame(root);
   EXPECT_EQ(at(130, 120), 0x0000FFu);
}

TEST_F(GuiTheoraCtrlTest, TheEndSetsDoneAndShowsTheBackground)
{
   putQuadrants("video/short.ogv", 3, 30);
   GuiTheoraCtrl *video = makeControl("theoraFile = \"video/short.ogv\";");
   GuiControl *root = find<GuiControl>("VideoRoot");
   root->awaken();
   ASSERT_TRUE(waitFor([&] { return !video->getVideo().isPlaying(); }));
   EXPECT_FALSE(video->isDone());
   frame(root);
   EXPECT_TRUE(video->isDone());
   EXPECT_EQ(at(130, 120), 0x0000FFu);
}

TEST_F(GuiTheoraCtrlTest, SleepStopsPlaybackOnlyWithStopOnSleep)
{
   putQuadrants("video/sleep.ogv", 60, 10);
   GuiTheoraCtrl *video = makeControl("theoraFile = \"video/sleep.ogv\";");
   GuiControl *root = find<GuiControl>("VideoRoot");
   root->awaken();
   root->sleep();
   EXPECT_TRUE(video->getVideo().isPlaying());
   EXPECT_FALSE(video->isDone());
   root->awaken();   // already loaded: not started again
   eval("Video.stopOnSleep = true;");
   root->sleep();
   EXPECT_FALSE(video->getVideo().isPlaying());
   EXPECT_TRUE(video->isDone());
}

TEST_F(GuiTheoraCtrlTest, AVideoWithSoundIsHeardWhileItsFramesShow)
{
   waveBackend::outputFile();
   ASSERT_TRUE(alxOpenDevice());
   oggVideo::Settings s;
   s.frames = 20;
   s.fpsNumerator = 10;
   s.audioChannels = 1;
   const std::string file = oggVideo::write(s, [&](int frame, oggVideo::Planes &p) {
      p.fill(0, 0, 32, 32, frame % 2 ? 81 : 180, frame % 2 ? 90 : 128, frame % 2 ? 240 : 128);
   });
   put("video/sound.ogv", bitmapTest::Bytes(file.begin(), file.end()));
   PrintCapture capture;
   GuiTheoraCtrl *video = makeControl("theoraFile = \"video/sound.ogv\";");
   GuiControl *root = find<GuiControl>("VideoRoot");
   root->awaken();
   EXPECT_TRUE(video->getVideo().hasAudio()) << "the soundtrack plays through the audio layer";
   EXPECT_FALSE(capture.has("oggMixedStream"));
   // Frames show in the window while the sound plays.
   std::set<U32> colours;
   for (int i = 0; i < 2000 && video->getVideo().isPlaying(); i++)
   {
      frame(root);
      colours.insert(at(150, 140));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
   }
   EXPECT_FALSE(video->getVideo().isPlaying());
   // The clock steps a soundtrack buffer (0.37 s) at a time: frames between
   // its steps are late and skipped.
   EXPECT_GE(video->getVideo().getFramesShown(), 4u);
   EXPECT_GE(colours.size(), 2u) << "the picture changed";
   alxCloseDevice();

   WavReader wav;
   ASSERT_TRUE(wav.load(waveBackend::outputFile()));
   ASSERT_FALSE(wav.channels.empty());
   const long onset = wav.onset(0, 0.01f), last = wav.lastSound(0, 0.01f);
   ASSERT_GE(onset, 0) << "the soundtrack was heard";
   ASSERT_GT(last - onset, wav.rate) << "over a second of it";
   EXPECT_NEAR(wav.pitch(0, size_t(onset) + 2000, size_t(last) - 2000), 440, 2);
}
