// The test terrain writer: turns a description of a terrain into the bytes
// of a ".ter" file of version 0, 1, 2 or 3, or of any other version byte
// for the reader's refusal, truncated on request.
//
// It is written from the file layout alone and shares no code with the
// engine's reader, so that the two check each other.
//
// File layout (little-endian, no magic):
//   U8 version; 65536 x U16 heights (vertex order, y * 256 + x);
//   65536 x U8 square bytes; 8 x (U8 length, bytes) material names;
//   versions other than 1: one 65536-byte alpha map per non-empty name, in
//   slot order; version 3: U32 length + bytes texture script, then the
//   heightfield script the same way.
//
// Description: one statement a line, '#' starts a comment; coordinates are
// vertex or square numbers (wrapping modulo 256), heights in world units
// (raw = height x 32, rounded, clamped to 0-65535).
//   version N                 the version byte (default 3)
//   height H                  every vertex
//   hill X Y RADIUS H         adds a smooth hill (cosine profile, RADIUS
//                             squares) of peak H centred on vertex (X, Y)
//   pit X Y RADIUS H          the same, downwards (clamped at 0)
//   raw X Y VALUE             one vertex's raw value
//   square X Y BYTE           one square's byte (material index | 0x80)
//   squares X0 Y0 X1 Y1 BYTE  a rectangle of squares, corners included
//   material SLOT NAME        the name of slot 0-7 (rest of the line)
//   alpha SLOT VALUE          the slot's whole alpha map
//   alphaat SLOT X Y VALUE    one vertex of the slot's map
//   alphadisc SLOT X Y RADIUS VALUE   the vertices within RADIUS of (X, Y)
//   texturescript TEXT        rest of the line (\n stands for a line break)
//   heightscript TEXT
//   scriptlength N            the stored length of the texture script
//   truncate N                keep only the first N bytes of the file
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace terrainWriter
{
   enum
   {
      Side = 256,
      Count = Side * Side,
      Slots = 8,
   };

   struct Terrain
   {
      uint8_t version = 3;
      std::vector<uint16_t> heights = std::vector<uint16_t>(Count, 0);
      std::vector<uint8_t> squares = std::vector<uint8_t>(Count, 0);
      std::string names[Slots];
      std::vector<uint8_t> alpha[Slots];   ///< empty: written as zeros
      std::string textureScript;
      std::string heightfieldScript;
      bool overrideScriptLength = false;
      uint32_t scriptLength = 0;
      long truncateAt = -1;   ///< bytes kept; -1 for all

      static uint32_t index(int x, int y) { return uint32_t((y & 255) * Side + (x & 255)); }
      uint8_t &alphaAt(int slot, int x, int y);
   };

   std::vector<uint8_t> write(const Terrain &terrain);
   bool parseTerrainText(const std::string &text, Terrain *terrain, std::string *error);
}
