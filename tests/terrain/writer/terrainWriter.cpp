/*
 * Turns a line-based description into a terrain in memory, and a terrain into the bytes of its
 * file. parseTerrainText applies each statement to the Terrain as it reads it, so later statements
 * work on what earlier ones left. write then lays the finished Terrain out in file order and
 * changes nothing in it. Heights given in world units pass through one rounding and clamping step,
 * and vertex and square coordinates go through Terrain::index, which wraps them.
 */
#include "terrain/writer/terrainWriter.h"

#include <cmath>
#include <sstream>

namespace terrainWriter
{
   namespace
   {
      void putU8(std::vector<uint8_t> &out, uint8_t v) { out.push_back(v); }
      // Shifts and masks put the low byte first whatever the byte order of the host.
      void putU16(std::vector<uint8_t> &out, uint16_t v)
      {
         out.push_back(uint8_t(v & 0xFF));
         out.push_back(uint8_t(v >> 8));
      }
      void putU32(std::vector<uint8_t> &out, uint32_t v)
      {
         for (int i = 0; i < 4; i++)
            out.push_back(uint8_t((v >> (8 * i)) & 0xFF));
      }

      // Adding 0.5 before the floor rounds to the nearest step: 50 gives 1600, and 0.02 (0.64 raw)
      // gives 1. The clamp comes before the cast because converting an out-of-range double to
      // uint16_t is undefined.
      uint16_t rawOf(double height)
      {
         const double raw = std::floor(height * 32.0 + 0.5);
         return uint16_t(raw < 0 ? 0 : (raw > 65535 ? 65535 : raw));
      }

      // Only a backslash followed by n is translated; a lone backslash, even the last character,
      // is copied as it stands.
      std::string unescape(const std::string &text)
      {
         std::string out;
         for (size_t i = 0; i < text.size(); i++)
         {
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n')
            {
               out += '\n';
               i++;
            }
            else
               out += text[i];
         }
         return out;
      }

      // Reads on from where the last >> stopped. Leading blanks go, while inner and trailing ones
      // stay, so a name may hold spaces. Nothing but blanks gives an empty string.
      std::string restOfLine(std::istringstream &words)
      {
         std::string rest;
         std::getline(words, rest);
         const size_t first = rest.find_first_not_of(" \t");
         return first == std::string::npos ? std::string() : rest.substr(first);
      }

      // Adds (or with sign -1 takes away) a cosine bump around a vertex.
      void bump(Terrain *terrain, int cx, int cy, double radius, double height, double sign)
      {
         const int reach = int(std::ceil(radius));
         for (int dy = -reach; dy <= reach; dy++)
            for (int dx = -reach; dx <= reach; dx++)
            {
               const double distance = std::sqrt(double(dx * dx + dy * dy));
               // Past the radius the cosine would climb again, so the bump has to stop here.
               if (distance >= radius)
                  continue;
               // Falls from the full height at the centre to 0 at the radius: with radius 4 and
               // height 10, the lift is 10 at distance 0 and 5 at distance 2.
               const double lift = height * 0.5 * (1.0 + std::cos(3.14159265358979 * distance / radius));
               uint16_t &raw = terrain->heights[Terrain::index(cx + dx, cy + dy)];
               // Works on the current height, so overlapping bumps add up. Each result is clamped
               // at once: a pit of 10 in ground at 4 leaves 0, and a hill of 10 on the same spot
               // then gives 10, not 4.
               raw = rawOf(raw / 32.0 + sign * lift);
            }
      }
   }

   // Creates the slot's map on first use, so setting one vertex leaves the rest at 0. The caller
   // must pass a slot from 0 to 7.
   uint8_t &Terrain::alphaAt(int slot, int x, int y)
   {
      if (alpha[slot].empty())
         alpha[slot].assign(Count, 0);
      return alpha[slot][index(x, y)];
   }

   std::vector<uint8_t> write(const Terrain &terrain)
   {
      std::vector<uint8_t> out;
      // Room for the fixed parts, names of up to 255 bytes with their length byte, and all eight
      // maps; scripts may still make the vector grow.
      out.reserve(1 + Count * 3 + 8 * 256 + Slots * Count);
      putU8(out, terrain.version);
      for (uint16_t h : terrain.heights)
         putU16(out, h);
      for (uint8_t s : terrain.squares)
         putU8(out, s);
      for (const std::string &name : terrain.names)
      {
         // The length is stored in one byte, so a longer name is cut to 255.
         const size_t length = name.size() > 255 ? 255 : name.size();
         putU8(out, uint8_t(length));
         out.insert(out.end(), name.begin(), name.begin() + long(length));
      }
      if (terrain.version != 1)
         for (int slot = 0; slot < Slots; slot++)
         {
            if (terrain.names[slot].empty())
               continue;
            // A named slot without a map still takes its full 65536 bytes, or everything after it
            // would shift.
            if (terrain.alpha[slot].empty())
               out.insert(out.end(), Count, 0);
            else
               out.insert(out.end(), terrain.alpha[slot].begin(), terrain.alpha[slot].end());
         }
      if (terrain.version == 3)
      {
         // An override changes only the stored number; the script's own bytes are still written
         // whole.
         putU32(out, terrain.overrideScriptLength ? terrain.scriptLength : uint32_t(terrain.textureScript.size()));
         out.insert(out.end(), terrain.textureScript.begin(), terrain.textureScript.end());
         putU32(out, uint32_t(terrain.heightfieldScript.size()));
         out.insert(out.end(), terrain.heightfieldScript.begin(), terrain.heightfieldScript.end());
      }
      // Done last, so the cut can fall inside any part. A count beyond the end leaves the file
      // whole.
      if (terrain.truncateAt >= 0 && size_t(terrain.truncateAt) < out.size())
         out.resize(size_t(terrain.truncateAt));
      return out;
   }

   // Stops at the first bad statement with its line number in error; the statements before it stay
   // applied. The terrain is not reset first, and error is untouched on success.
   bool parseTerrainText(const std::string &text, Terrain *terrain, std::string *error)
   {
      std::istringstream lines(text);
      std::string line;
      int number = 0;
      while (std::getline(lines, line))
      {
         number++;
         // Without a '#', find returns npos and substr keeps the whole line. Names and scripts are
         // cut here too, so they cannot contain a '#'.
         const size_t hash = line.find('#');
         const std::string body = line.substr(0, hash);
         std::istringstream words(body);
         std::string word;
         if (!(words >> word))
            continue;
         auto fail = [&](const char *what) {
            *error = "line " + std::to_string(number) + ": " + what;
            return false;
         };
         auto slotOk = [](int slot) { return slot >= 0 && slot < Slots; };
         if (word == "version")
         {
            // Read as an int, since >> into a uint8_t would take a single character instead of a
            // number.
            int v;
            if (!(words >> v) || v < 0 || v > 255)
               return fail("version needs a number 0-255");
            terrain->version = uint8_t(v);
         }
         else if (word == "height")
         {
            double h;
            if (!(words >> h))
               return fail("height needs a value");
            // Replaces every vertex, wiping out hills, pits and raw values set earlier.
            terrain->heights.assign(Count, rawOf(h));
         }
         else if (word == "hill" || word == "pit")
         {
            int x, y;
            double radius, h;
            if (!(words >> x >> y >> radius >> h) || radius <= 0)
               return fail("hill needs x y radius height");
            bump(terrain, x, y, radius, h, word == "hill" ? 1.0 : -1.0);
         }
         else if (word == "raw")
         {
            int x, y, v;
            if (!(words >> x >> y >> v) || v < 0 || v > 65535)
               return fail("raw needs x y value");
            terrain->heights[Terrain::index(x, y)] = uint16_t(v);
         }
         else if (word == "square")
         {
            int x, y, v;
            if (!(words >> x >> y >> v) || v < 0 || v > 255)
               return fail("square needs x y byte");
            terrain->squares[Terrain::index(x, y)] = uint8_t(v);
         }
         else if (word == "squares")
         {
            int x0, y0, x1, y1, v;
            if (!(words >> x0 >> y0 >> x1 >> y1 >> v) || v < 0 || v > 255)
               return fail("squares needs x0 y0 x1 y1 byte");
            // Wrapping happens per square, so x from 250 to 260 covers 250-255 and then 0-4. A
            // first corner greater than the second sets nothing.
            for (int y = y0; y <= y1; y++)
               for (int x = x0; x <= x1; x++)
                  terrain->squares[Terrain::index(x, y)] = uint8_t(v);
         }
         else if (word == "material")
         {
            int slot;
            if (!(words >> slot) || !slotOk(slot))
               return fail("material needs a slot 0-7 and a name");
            terrain->names[slot] = restOfLine(words);
         }
         else if (word == "alpha")
         {
            int slot, v;
            if (!(words >> slot >> v) || !slotOk(slot) || v < 0 || v > 255)
               return fail("alpha needs a slot and a value");
            terrain->alpha[slot].assign(Count, uint8_t(v));
         }
         else if (word == "alphaat")
         {
            int slot, x, y, v;
            if (!(words >> slot >> x >> y >> v) || !slotOk(slot) || v < 0 || v > 255)
               return fail("alphaat needs slot x y value");
            terrain->alphaAt(slot, x, y) = uint8_t(v);
         }
         else if (word == "alphadisc")
         {
            int slot, x, y, v;
            double radius;
            if (!(words >> slot >> x >> y >> radius >> v) || !slotOk(slot) || v < 0 || v > 255)
               return fail("alphadisc needs slot x y radius value");
            // The rim counts here, unlike in bump: radius 1 sets the centre and its four
            // neighbours.
            const int reach = int(std::ceil(radius));
            for (int dy = -reach; dy <= reach; dy++)
               for (int dx = -reach; dx <= reach; dx++)
                  if (dx * dx + dy * dy <= radius * radius)
                     terrain->alphaAt(slot, x + dx, y + dy) = uint8_t(v);
         }
         else if (word == "texturescript")
            terrain->textureScript = unescape(restOfLine(words));
         else if (word == "heightscript")
            terrain->heightfieldScript = unescape(restOfLine(words));
         else if (word == "scriptlength")
         {
            unsigned long n;
            if (!(words >> n) || n > 0xFFFFFFFFul)
               return fail("scriptlength needs a number");
            // A separate flag lets a stored length of 0 be forced as well.
            terrain->overrideScriptLength = true;
            terrain->scriptLength = uint32_t(n);
         }
         else if (word == "truncate")
         {
            long n;
            if (!(words >> n) || n < 0)
               return fail("truncate needs a byte count");
            terrain->truncateAt = n;
         }
         else
            return fail(("unknown statement " + word).c_str());
      }
      return true;
   }
}
