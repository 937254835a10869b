// Test helper and tool core: writes sine tones as ".wav" files (8 or 16 bit,
// mono or stereo, with an optional "LIST" chunk before "fmt ", a "smpl"
// chunk and odd-sized chunks with their pad byte) and as Ogg Vorbis ".ogg"
// files (through libvorbisenc). The sound tests and the game's sounds come
// from here. Stereo tones carry the same wave on both channels.
//
// WAV layout written (little-endian): "RIFF", U32 riffSize, "WAVE", then the
// chunks ["LIST" (odd size, padded)], "fmt " (16 bytes: tag 1, channels,
// rate, byte rate, block align, bits), ["smpl" (60 bytes)], "data" (samples,
// a pad byte when odd).
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <vorbis/vorbisenc.h>

namespace soundWriter
{
   struct Tone
   {
      double frequency = 440;
      double seconds = 1;
      int rate = 44100;
      int channels = 1;
      int bits = 16;
      double amplitude = 0.5;   ///< of full scale
      bool listBeforeFormat = false;   ///< a 7-byte "LIST" chunk before "fmt "
      bool samplerChunk = false;   ///< a "smpl" chunk after "fmt "
   };

   inline void putU16(std::string &out, uint32_t value)
   {
      out += char(value & 0xFF);
      out += char((value >> 8) & 0xFF);
   }

   inline void putU32(std::string &out, uint32_t value)
   {
      putU16(out, value & 0xFFFF);
      putU16(out, value >> 16);
   }

   inline void putChunk(std::string &out, const char *id, const std::string &body)
   {
      out.append(id, 4);
      putU32(out, uint32_t(body.size()));
      out += body;
      if (body.size() & 1)
         out += char(0);
   }

   /// The tone's sample value at frame i, -1 to 1.
   inline double sample(const Tone &tone, long i)
   {
      return tone.amplitude * std::sin(2 * M_PI * tone.frequency * double(i) / tone.rate);
   }

   inline long frameCount(const Tone &tone)
   {
      return long(std::lround(tone.seconds * tone.rate));
   }

   /// The PCM samples of the tone as the "data" chunk holds them.
   inline std::string pcmBytes(const Tone &tone)
   {
      std::string data;
      const long frames = frameCount(tone);
      for (long i = 0; i < frames; i++)
      {
         const double value = sample(tone, i);
         for (int c = 0; c < tone.channels; c++)
         {
            if (tone.bits == 8)
               data += char(uint8_t(std::lround(128 + value * 127)));
            else
               putU16(data, uint16_t(int16_t(std::lround(value * 32767))));
         }
      }
      return data;
   }

   /// The whole ".wav" file for a tone.
   inline std::string wavBytes(const Tone &tone)
   {
      std::string chunks;
      if (tone.listBeforeFormat)
         putChunk(chunks, "LIST", std::string("INFOab", 6) + char('c'));
      std::string format;
      const int blockAlign = tone.channels * tone.bits / 8;
      putU16(format, 1);
      putU16(format, uint32_t(tone.channels));
      putU32(format, uint32_t(tone.rate));
      putU32(format, uint32_t(tone.rate * blockAlign));
      putU16(format, uint32_t(blockAlign));
      putU16(format, uint32_t(tone.bits));
      putChunk(chunks, "fmt ", format);
      if (tone.samplerChunk)
         putChunk(chunks, "smpl", std::string(60, '\0'));
      putChunk(chunks, "data", pcmBytes(tone));
      std::string file = "RIFF";
      putU32(file, uint32_t(4 + chunks.size()));
      file += "WAVE";
      return file + chunks;
   }

   /// The whole Ogg Vorbis file for a tone (16-bit source, quality 0.6);
   /// empty when the encoder refuses the settings.
   inline std::string oggBytes(const Tone &tone)
   {
      std::string out;
      vorbis_info info;
      vorbis_info_init(&info);
      if (vorbis_encode_init_vbr(&info, tone.channels, tone.rate, 0.6f) != 0)
      {
         vorbis_info_clear(&info);
         return out;
      }
      vorbis_comment comment;
      vorbis_comment_init(&comment);
      vorbis_dsp_state dsp;
      vorbis_block block;
      vorbis_analysis_init(&dsp, &info);
      vorbis_block_init(&dsp, &block);
      ogg_stream_state stream;
      ogg_stream_init(&stream, 93);
      ogg_packet header, commentHeader, codeHeader;
      vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
      ogg_stream_packetin(&stream, &header);
      ogg_stream_packetin(&stream, &commentHeader);
      ogg_stream_packetin(&stream, &codeHeader);
      ogg_page page;
      auto putPage = [&out](const ogg_page &p) {
         out.append(reinterpret_cast<const char *>(p.header), size_t(p.header_len));
         out.append(reinterpret_cast<const char *>(p.body), size_t(p.body_len));
      };
      while (ogg_stream_flush(&stream, &page))
         putPage(page);

      const long frames = frameCount(tone);
      const long piece = 1024;
      bool ended = false;
      for (long start = 0; !ended;)
      {
         const long count = frames - start < piece ? frames - start : piece;
         if (count > 0)
         {
            float **buffer = vorbis_analysis_buffer(&dsp, int(count));
            for (long i = 0; i < count; i++)
            {
               // The same 16-bit values the WAV twin holds.
               const double value = double(std::lround(sample(tone, start + i) * 32767)) / 32768.0;
               for (int c = 0; c < tone.channels; c++)
                  buffer[c][i] = float(value);
            }
            vorbis_analysis_wrote(&dsp, int(count));
            start += count;
         }
         else
            vorbis_analysis_wrote(&dsp, 0);
         while (vorbis_analysis_blockout(&dsp, &block) == 1)
         {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
            {
               ogg_stream_packetin(&stream, &packet);
               while (ogg_stream_pageout(&stream, &page))
               {
                  putPage(page);
                  if (ogg_page_eos(&page))
                     ended = true;
               }
            }
         }
      }
      ogg_stream_clear(&stream);
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
      vorbis_comment_clear(&comment);
      vorbis_info_clear(&info);
      return out;
   }

   inline bool writeFile(const std::string &path, const std::string &bytes)
   {
      std::ofstream out(path, std::ios::binary);
      out.write(bytes.data(), std::streamsize(bytes.size()));
      return bool(out) && !bytes.empty();
   }

   /// Writes the tone as ".ogg" when the path ends so, else as ".wav".
   inline bool writeTone(const std::string &path, const Tone &tone)
   {
      const bool ogg = path.size() >= 4 && path.compare(path.size() - 4, 4, ".ogg") == 0;
      return writeFile(path, ogg ? oggBytes(tone) : wavBytes(tone));
   }
}
