// Test helper: writes small Ogg Theora files (optionally with a Vorbis tone)
// in memory with libtheoraenc, libvorbisenc and libogg.
//
// The frame callback fills one 4:2:0 frame of the coded size: luma plane
// frameWidth x frameHeight, chroma planes half each side, rows from the top.
#pragma once
#include <cmath>
#include <cstring>
#include <functional>
#include <ogg/ogg.h>
#include <string>
#include <theora/theoraenc.h>
#include <vector>
#include <vorbis/vorbisenc.h>

namespace oggVideo
{
   // Encodes a short clip into one in-memory Ogg string. The write function sends each drawn frame
   // through the Theora encoder, and the optional tone through Vorbis; the resulting packets enter
   // one logical stream per codec, and finished pages are appended to the output by appendPage and
   // flush. Headers of both streams come before any media data, and all video pages come before
   // the tone's pages, so the two are not interleaved by time. One Planes object serves the whole
   // clip, so whatever a callback draws stays in later frames until it is overdrawn.
   struct Planes
   {
      std::vector<unsigned char> y, u, v;
      int width = 0, height = 0;   // coded size

      // Coordinates are luma pixels and are not clipped, so the rectangle must lie inside the
      // frame. Chroma is shared by 2x2 luma pixels: in a 32-wide frame, pixel (5, 3) writes y[101]
      // but u[18] and v[18]. A rectangle with odd edges therefore also tints the neighbours that
      // share its border chroma samples.
      void fill(int x0, int y0, int w, int h, unsigned char luma, unsigned char cb, unsigned char cr)
      {
         for (int row = y0; row < y0 + h; row++)
            for (int column = x0; column < x0 + w; column++)
            {
               y[row * width + column] = luma;
               u[(row / 2) * (width / 2) + column / 2] = cb;
               v[(row / 2) * (width / 2) + column / 2] = cr;
            }
      }
   };

   struct Settings
   {
      int frameWidth = 32, frameHeight = 32;   // multiples of 16
      int picWidth = 32, picHeight = 32, picX = 0, picY = 0;
      int fpsNumerator = 10, fpsDenominator = 1;
      int frames = 10;
      int audioChannels = 0;                   // 0: no sound
      int audioRate = 22050;
   };

   inline void appendPage(std::string &out, const ogg_page &page)
   {
      out.append(reinterpret_cast<const char *>(page.header), size_t(page.header_len));
      out.append(reinterpret_cast<const char *>(page.body), size_t(page.body_len));
   }

   // Forces out even a partly filled page, where ogg_stream_pageout would wait for more data. This
   // is what ends a page at a header boundary and empties a stream at its end.
   inline void flush(std::string &out, ogg_stream_state &stream)
   {
      ogg_page page;
      while (ogg_stream_flush(&stream, &page) > 0)
         appendPage(out, page);
   }

   inline std::string write(const Settings &s, const std::function<void(int frame, Planes &)> &drawFrame)
   {
      std::string out;
      th_info info;
      th_info_init(&info);
      info.frame_width = unsigned(s.frameWidth);
      info.frame_height = unsigned(s.frameHeight);
      info.pic_width = unsigned(s.picWidth);
      info.pic_height = unsigned(s.picHeight);
      info.pic_x = unsigned(s.picX);
      info.pic_y = unsigned(s.picY);
      info.fps_numerator = unsigned(s.fpsNumerator);
      info.fps_denominator = unsigned(s.fpsDenominator);
      info.aspect_numerator = 1;
      info.aspect_denominator = 1;
      info.colorspace = TH_CS_UNSPECIFIED;
      info.pixel_fmt = TH_PF_420;
      info.quality = 63;
      th_enc_ctx *encoder = th_encode_alloc(&info);
      th_comment comment;
      th_comment_init(&comment);

      ogg_stream_state video, audio;
      ogg_stream_init(&video, 0x1234);
      ogg_stream_init(&audio, 0x5678);
      ogg_packet packet;

      // Beginning-of-stream pages first, each stream's first header alone.
      th_encode_flushheader(encoder, &comment, &packet);
      // The stream copies the packet's bytes, so the one packet variable can be reused for the
      // next packet.
      ogg_stream_packetin(&video, &packet);
      flush(out, video);

      vorbis_info vi;
      vorbis_comment vc;
      vorbis_dsp_state dsp;
      vorbis_block block;
      const bool sound = s.audioChannels > 0;
      if (sound)
      {
         vorbis_info_init(&vi);
         vorbis_encode_init_vbr(&vi, s.audioChannels, s.audioRate, 0.1f);
         vorbis_comment_init(&vc);
         vorbis_analysis_init(&dsp, &vi);
         vorbis_block_init(&dsp, &block);
         ogg_packet id, commentPacket, code;
         vorbis_analysis_headerout(&dsp, &vc, &id, &commentPacket, &code);
         ogg_stream_packetin(&audio, &id);
         flush(out, audio);
         ogg_stream_packetin(&audio, &commentPacket);
         ogg_stream_packetin(&audio, &code);
      }
      // The encoder hands out its remaining headers one per call and returns 0 when none are left;
      // it takes frames only after that.
      while (th_encode_flushheader(encoder, &comment, &packet) > 0)
         ogg_stream_packetin(&video, &packet);
      // Ends the header pages here so that the first media packet of each stream starts on a fresh
      // page.
      flush(out, video);
      if (sound)
         flush(out, audio);

      Planes planes;
      planes.width = s.frameWidth;
      planes.height = s.frameHeight;
      // Starts from black: luma 16 with neutral chroma 128. A 32x32 frame takes 1024 luma bytes
      // and 256 in each chroma plane.
      planes.y.assign(size_t(s.frameWidth * s.frameHeight), 16);
      planes.u.assign(size_t(s.frameWidth * s.frameHeight / 4), 128);
      planes.v.assign(size_t(s.frameWidth * s.frameHeight / 4), 128);
      for (int frame = 0; frame < s.frames; frame++)
      {
         drawFrame(frame, planes);
         th_ycbcr_buffer buffer;
         // Each entry is width, height, stride and data; the stride equals the width because the
         // rows are packed without padding.
         buffer[0] = {s.frameWidth, s.frameHeight, s.frameWidth, planes.y.data()};
         buffer[1] = {s.frameWidth / 2, s.frameHeight / 2, s.frameWidth / 2, planes.u.data()};
         buffer[2] = {s.frameWidth / 2, s.frameHeight / 2, s.frameWidth / 2, planes.v.data()};
         th_encode_ycbcr_in(encoder, buffer);
         // The flag is true for the last frame only, which marks its final packet as the end of
         // the stream.
         while (th_encode_packetout(encoder, frame == s.frames - 1, &packet) > 0)
            ogg_stream_packetin(&video, &packet);
         ogg_page page;
         while (ogg_stream_pageout(&video, &page) > 0)
            appendPage(out, page);
      }
      flush(out, video);

      if (sound)
      {
         // A 440 Hz tone as long as the video.
         const int total = s.audioRate * s.frames * s.fpsDenominator / s.fpsNumerator;
         const int chunk = 1024;
         for (int done = 0; done < total; done += chunk)
         {
            // The last chunk may be short: the default settings at 22050 Hz give 22050 samples, so
            // 21 full chunks leave 546.
            const int count = std::min(chunk, total - done);
            float **buffer = vorbis_analysis_buffer(&dsp, count);
            // The phase comes from done + i, not i alone, so the wave continues without a click
            // across chunks.
            for (int c = 0; c < s.audioChannels; c++)
               for (int i = 0; i < count; i++)
                  buffer[c][i] = 0.25f * std::sin(float(done + i) * 6.2831853f * 440.0f / float(s.audioRate));
            vorbis_analysis_wrote(&dsp, count);
            while (vorbis_analysis_blockout(&dsp, &block) == 1)
            {
               vorbis_analysis(&block, nullptr);
               vorbis_bitrate_addblock(&block);
               while (vorbis_bitrate_flushpacket(&dsp, &packet))
                  ogg_stream_packetin(&audio, &packet);
            }
         }
         // A count of 0 tells Vorbis the input has ended; the loop below then drains the blocks
         // still held back, the last of which carries the end-of-stream mark.
         vorbis_analysis_wrote(&dsp, 0);
         while (vorbis_analysis_blockout(&dsp, &block) == 1)
         {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
               ogg_stream_packetin(&audio, &packet);
         }
         flush(out, audio);
         // Torn down in reverse order of setup, since the block refers to the dsp state and that
         // to the info.
         vorbis_block_clear(&block);
         vorbis_dsp_clear(&dsp);
         vorbis_comment_clear(&vc);
         vorbis_info_clear(&vi);
      }

      ogg_stream_clear(&video);
      ogg_stream_clear(&audio);
      th_comment_clear(&comment);
      th_encode_free(encoder);
      th_info_clear(&info);
      return out;
   }
}
