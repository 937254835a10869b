// Video figures, printed as text: 640x480 Ogg Theora frames per second
// through the video texture (decoded, converted to RGBA and uploaded to its
// texture, as the video control shows them) against libtheora decoding the
// same frames alone, and the ratio of their times (the goal is at most 2).
// The file is written in memory by the tests' Ogg writer: a moving gradient
// with a block that travels across it, so that every frame carries changes.
// GL is Mesa in a private Xvfb that the benchmark starts and ends.
//
//    build-rel/bench/bench_theoraVideo
#include "benchDrawing.h"
#include "core/memStream.h"
#include "dgl/theoraTexture.h"
#include "platform/platformGL.h"
#include "testing/oggVideoWriter.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace
{
   const int Width = 640, Height = 480, Frames = 90, Rounds = 5;

   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   std::string writeVideo()
   {
      oggVideo::Settings s;
      s.frameWidth = s.picWidth = Width;
      s.frameHeight = s.picHeight = Height;
      s.frames = Frames;
      s.fpsNumerator = 30;
      return oggVideo::write(s, [](int frame, oggVideo::Planes &p) {
         for (int y = 0; y < Height; y++)
            for (int x = 0; x < Width; x++)
               p.y[size_t(y * Width + x)] = (unsigned char)(16 + (x + y + frame * 4) % 220);
         for (int y = 0; y < Height / 2; y++)
            for (int x = 0; x < Width / 2; x++)
            {
               p.u[size_t(y * Width / 2 + x)] = (unsigned char)(64 + (x + frame) % 128);
               p.v[size_t(y * Width / 2 + x)] = (unsigned char)(64 + (y + frame) % 128);
            }
         p.fill((frame * 6) % (Width - 64), 200, 64, 64, 235, 128, 128);
      });
   }

   // Every frame decoded, converted and (when upload is set) uploaded:
   // seconds and frames.
   double engineRound(const std::string &file, U32 &frames, bool upload = true)
   {
      TheoraTexture video;
      const auto start = std::chrono::steady_clock::now();
      frames = 0;
      if (!video.setStream(new MemStream(U32(file.size()), const_cast<char *>(file.data()), true, false), false,
                           false))
         return 0;
      while (video.decodeFrames(1) == 1)
      {
         if (upload)
            video.refreshTexture();
         frames++;
      }
      glFinish();
      return secondsSince(start);
   }

   // libtheora alone: the same packets decoded and each frame's planes
   // fetched, nothing converted or uploaded.
   double libraryRound(const std::string &file, U32 &frames)
   {
      const auto start = std::chrono::steady_clock::now();
      ogg_sync_state sync;
      ogg_sync_init(&sync);
      char *buffer = ogg_sync_buffer(&sync, long(file.size()));
      std::copy(file.begin(), file.end(), buffer);
      ogg_sync_wrote(&sync, long(file.size()));
      th_info info;
      th_comment comment;
      th_setup_info *setup = nullptr;
      th_info_init(&info);
      th_comment_init(&comment);
      th_dec_ctx *decoder = nullptr;
      ogg_stream_state stream;
      bool streamLive = false;
      ogg_page page;
      ogg_packet packet;
      frames = 0;
      while (ogg_sync_pageout(&sync, &page) > 0)
      {
         if (!streamLive)
         {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            streamLive = true;
         }
         if (ogg_page_serialno(&page) != stream.serialno)
            continue;
         ogg_stream_pagein(&stream, &page);
         while (ogg_stream_packetout(&stream, &packet) > 0)
         {
            if (!decoder)
            {
               if (th_decode_headerin(&info, &comment, &setup, &packet) > 0)
                  continue;
               decoder = th_decode_alloc(&info, setup);
            }
            if (th_decode_packetin(decoder, &packet, nullptr) == 0)
            {
               th_ycbcr_buffer planes;
               th_decode_ycbcr_out(decoder, planes);
               frames++;
            }
         }
      }
      if (decoder)
         th_decode_free(decoder);
      th_setup_free(setup);
      th_comment_clear(&comment);
      th_info_clear(&info);
      if (streamLive)
         ogg_stream_clear(&stream);
      ogg_sync_clear(&sync);
      return secondsSince(start);
   }
}

int main()
{
   XvfbDisplay xvfb;
   if (!startDrawingBench(xvfb, "Video"))
      return 1;
   Con::setVariableBool("Con::logBufferEnabled", false);
   const std::string file = writeVideo();

   // The fastest of several rounds of each, taking turns so that the
   // machine's other load falls on both alike.
   double engineSeconds = 1e30, librarySeconds = 1e30, convertSeconds = 1e30;
   U32 engineFrames = 0, libraryFrames = 0, convertFrames = 0;
   for (int round = 0; round < Rounds; round++)
   {
      const double e = engineRound(file, engineFrames);
      const double l = libraryRound(file, libraryFrames);
      const double c = engineRound(file, convertFrames, false);
      engineSeconds = e < engineSeconds ? e : engineSeconds;
      librarySeconds = l < librarySeconds ? l : librarySeconds;
      convertSeconds = c < convertSeconds ? c : convertSeconds;
   }
   std::printf("Theora %dx%d, %u frames (%zu KB): decoded, converted and uploaded %.1f frames/s (%.2f ms each); "
               "libtheora decoding alone %.1f frames/s (%.2f ms each); ratio %.2f\n",
               Width, Height, engineFrames, file.size() / 1024, engineFrames / engineSeconds,
               1000.0 * engineSeconds / engineFrames, libraryFrames / librarySeconds,
               1000.0 * librarySeconds / libraryFrames, engineSeconds / librarySeconds);
   std::printf("   of which decoding and converting without the upload: %.2f ms a frame\n",
               1000.0 * convertSeconds / convertFrames);
   if (engineFrames != libraryFrames)
      std::printf("frame counts differ: %u against %u\n", engineFrames, libraryFrames);
   stopDrawingBench();
   return 0;
}
