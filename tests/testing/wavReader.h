// Test helper: reads a ".wav" file as the tests hear it (what OpenAL Soft's
// wave backend wrote, or a file of our own) into float samples per channel,
// and measures it: level (RMS) per channel, pitch by zero crossings, and the
// moment the sound starts.
//
// Reads PCM 8/16/32-bit, IEEE float 32-bit and the extensible form of both.
// A file the backend has not finished has size fields of 0 or too large:
// the data then runs to the end of the file.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class WavReader
{
public:
   bool load(const std::string &path)
   {
      std::ifstream in(path, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      return parse(bytes);
   }

   bool parse(const std::string &bytes)
   {
      channels.clear();
      rate = 0;
      if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
         return false;
      size_t at = 12;
      int formatTag = 0, channelCount = 0, bits = 0;
      while (at + 8 <= bytes.size())
      {
         const std::string id = bytes.substr(at, 4);
         size_t size = u32(bytes, at + 4);
         at += 8;
         if (id == "fmt " && at + 16 <= bytes.size())
         {
            formatTag = int(u16(bytes, at));
            channelCount = int(u16(bytes, at + 2));
            rate = int(u32(bytes, at + 4));
            bits = int(u16(bytes, at + 14));
            // The extensible form names its real format in the sub-format.
            if (formatTag == 0xFFFE && size >= 40 && at + 26 <= bytes.size())
               formatTag = int(u16(bytes, at + 24));
         }
         else if (id == "data")
         {
            if (size == 0 || at + size > bytes.size())
               size = bytes.size() - at;
            return decode(bytes.data() + at, size, formatTag, channelCount, bits);
         }
         at += size + (size & 1);
      }
      return false;
   }

   int rate = 0;
   std::vector<std::vector<float>> channels;

   size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }

   /// Root mean square of a channel over frames [first, last).
   double rms(size_t channel, size_t first = 0, size_t last = size_t(-1)) const
   {
      const std::vector<float> &s = channels.at(channel);
      last = last < s.size() ? last : s.size();
      if (first >= last)
         return 0;
      double sum = 0;
      for (size_t i = first; i < last; i++)
         sum += double(s[i]) * s[i];
      return std::sqrt(sum / double(last - first));
   }

   /// The frequency of a steady tone from its rising zero crossings between
   /// the first and the last one inside [first, last).
   double pitch(size_t channel, size_t first = 0, size_t last = size_t(-1)) const
   {
      const std::vector<float> &s = channels.at(channel);
      last = last < s.size() ? last : s.size();
      long firstCrossing = -1, lastCrossing = -1, crossings = 0;
      for (size_t i = first + 1; i < last; i++)
         if (s[i - 1] < 0 && s[i] >= 0)
         {
            if (firstCrossing < 0)
               firstCrossing = long(i);
            lastCrossing = long(i);
            crossings++;
         }
      if (crossings < 2 || rate == 0)
         return 0;
      return double(crossings - 1) * rate / double(lastCrossing - firstCrossing);
   }

   /// The first frame whose magnitude passes the threshold; -1 for none.
   long onset(size_t channel, float threshold = 0.01f) const
   {
      const std::vector<float> &s = channels.at(channel);
      for (size_t i = 0; i < s.size(); i++)
         if (std::fabs(s[i]) > threshold)
            return long(i);
      return -1;
   }

   /// The last frame whose magnitude passes the threshold; -1 for none.
   long lastSound(size_t channel, float threshold = 0.01f) const
   {
      const std::vector<float> &s = channels.at(channel);
      for (size_t i = s.size(); i-- > 0;)
         if (std::fabs(s[i]) > threshold)
            return long(i);
      return -1;
   }

private:
   static uint32_t u16(const std::string &b, size_t at)
   {
      return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
   }

   static uint32_t u32(const std::string &b, size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

   bool decode(const char *data, size_t size, int formatTag, int channelCount, int bits)
   {
      if (channelCount <= 0 || (bits != 8 && bits != 16 && bits != 32) || (formatTag != 1 && formatTag != 3))
         return false;
      const size_t frameBytes = size_t(channelCount) * size_t(bits / 8);
      const size_t count = size / frameBytes;
      channels.assign(size_t(channelCount), std::vector<float>(count));
      const uint8_t *p = reinterpret_cast<const uint8_t *>(data);
      for (size_t i = 0; i < count; i++)
         for (int c = 0; c < channelCount; c++, p += bits / 8)
         {
            float value;
            if (bits == 8)
               value = (float(p[0]) - 128.0f) / 128.0f;
            else if (bits == 16)
               value = float(int16_t(uint16_t(p[0] | p[1] << 8))) / 32768.0f;
            else if (formatTag == 3)
               std::memcpy(&value, p, 4);
            else
               value = float(int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                     uint32_t(p[3]) << 24)) /
                       2147483648.0f;
            channels[size_t(c)][i] = value;
         }
      return true;
   }
};
