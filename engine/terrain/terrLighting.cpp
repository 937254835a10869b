// The terrain's light map for one directional light with shadows: a sweep
// of shadow heights along the light's major axis, 512 << level samples a
// side, each texel the mean of its samples' colours.
#include "console/console.h"
#include "dgl/gBitmap.h"
#include "math/mathRoutineTable.h"
#include "terrain/terrData.h"

#include <cmath>
#include <vector>

U16 packLightmapColor(F32 red, F32 green, F32 blue, F32)
{
   auto five = [](F32 c) { return U32((c > 1.0f ? 1.0f : (c > 0.0f ? c : 0.0f)) * 31.0f); };
   return U16((((five(blue) << 5 | five(green)) << 5 | five(red)) << 1) | 1);
}

U32 significantBits(U32 n)
{
   U32 bits = 0;
   for (; n; n >>= 1)
      bits++;
   return bits;
}

namespace
{
   void add(ColorF &sum, const ColorF &colour, F32 scale)
   {
      sum.red += colour.red * scale;
      sum.green += colour.green * scale;
      sum.blue += colour.blue * scale;
      sum.alpha += colour.alpha * scale;
   }

   // The ground height (terrain units) at a point given in squares, on the
   // triangle of its square that holds it; empty squares count as ground.
   F32 groundAt(const TerrainFile &file, F32 px, F32 py)
   {
      const F32 fx = std::floor(px), fy = std::floor(py);
      const S32 xi = S32(fx), yi = S32(fy);
      const F32 xf = px - fx, yf = py - fy;
      const F32 z00 = file.getHeight(xi, yi), z10 = file.getHeight(xi + 1, yi);
      const F32 z01 = file.getHeight(xi, yi + 1), z11 = file.getHeight(xi + 1, yi + 1);
      F32 h;
      if (((xi + yi) & 1) == 0)
         h = yf < xf ? z00 + xf * (z10 - z00) + yf * (z11 - z10) : z00 + xf * (z11 - z01) + yf * (z01 - z00);
      else
      {
         const F32 xr = 1.0f - xf;
         h = yf < xr ? z10 + xr * (z00 - z10) + yf * (z01 - z00) : z10 + xr * (z01 - z11) + yf * (z11 - z10);
      }
      return h / 32.0f;
   }
}

S32 TerrainBlock::relightLevel()
{
   const S32 level = Con::getVariableInt("$pref::sceneLighting::terrainGenerateLevel", 0);
   return level < 0 ? 0 : (level > MaxRelightLevel ? MaxRelightLevel : level);
}

void TerrainBlock::relight(const ColorF &lightColor, const ColorF &ambient, const Point3F &lightDir)
{
   if (lightDir.x == 0.0f && lightDir.y == 0.0f)
      return;
   if (!mLightMap || mLightMap->getWidth() != 512 || mLightMap->getHeight() != 512 ||
       mLightMap->getFormat() != GBitmap::RGB5551 || mSquareSize < 1)
      return;
   const S32 level = relightLevel();
   const S32 n = 512 << level, t = 2 << level, group = 1 << level;
   const F32 s = F32(mSquareSize);

   const bool alongY = std::fabs(lightDir.y) > std::fabs(lightDir.x);
   const F32 major = alongY ? lightDir.y : lightDir.x, minor = alongY ? lightDir.x : lightDir.y;
   const bool upward = major > 0.0f;
   const F32 rise = (lightDir.z / std::fabs(major)) * (s / F32(t));
   F32 drift = minor / std::fabs(major);
   const S32 neighbour = drift >= 0.0f ? -1 : 1;
   drift = std::fabs(drift);

   // Sample (u, line) in squares: along the minor axis u / t from vertex 0,
   // along the major axis line / t from the sweep's start.
   auto majorAt = [&](S32 line) { return upward ? F32(line) / F32(t) : 256.0f - F32(line) / F32(t); };
   auto ground = [&](S32 u, S32 line) {
      const F32 a = F32(u) / F32(t), b = majorAt(line);
      return alongY ? groundAt(*mFile, a, b) : groundAt(*mFile, b, a);
   };

   std::vector<F32> shadow(static_cast<size_t>(n)), previous(static_cast<size_t>(n));
   for (S32 u = 0; u < n; u++)
      shadow[size_t(u)] = ground(u, 0);
   auto carry = [&](S32 u) {
      const S32 from = (u + neighbour + n) % n;
      return previous[size_t(u)] * (1.0f - drift) + previous[size_t(from)] * drift + rise;
   };
   for (S32 line = 1; line < n; line++)
   {
      previous.swap(shadow);
      for (S32 u = 0; u < n; u++)
      {
         const F32 g = ground(u, line), p = carry(u);
         shadow[size_t(u)] = p > g ? p : g;
      }
   }

   // Corner normals of the two vertex lines of the current square row,
   // indexed by the vertex along the minor axis.
   std::vector<Point3F> normals[2] = {std::vector<Point3F>(257), std::vector<Point3F>(257)};
   auto vertexNormal = [&](S32 a, S32 b) {
      Point3F normal(0, 0, 1);
      const Point2F at = alongY ? Point2F(F32(a) * s, F32(b) * s) : Point2F(F32(b) * s, F32(a) * s);
      if (!getNormal(at, &normal, true))
         normal.set(0, 0, 1);   // an empty square has no slope of its own
      return normal;
   };
   std::vector<ColorF> accumulators(512);
   const F32 samplesPerTexel = F32(group * group);
   U16 *texels = reinterpret_cast<U16 *>(mLightMap->getBits());
   S32 rowLow = 0;
   for (S32 line = 0; line < n; line++)
   {
      if (line % group == 0)
         for (ColorF &c : accumulators)
            c.set(0, 0, 0, 0);
      if (line % t == 0)
      {
         // The square row holding this line lies between vertex lines
         // rowLow and rowLow + 1 along the major axis.
         const S32 row = line / t;
         rowLow = upward ? row : 255 - row;
         for (S32 a = 0; a <= 256; a++)
         {
            normals[0][size_t(a)] = vertexNormal(a, rowLow);
            normals[1][size_t(a)] = vertexNormal(a, rowLow + 1);
         }
      }
      previous.swap(shadow);
      const F32 b = upward ? (F32(line % t) + 0.5f) / F32(t) : 1.0f - (F32(line % t) + 0.5f) / F32(t);
      for (S32 u = 0; u < n; u++)
      {
         const F32 g = ground(u, line), p = carry(u);
         ColorF &sum = accumulators[size_t(u >> level)];
         if (p > g)
         {
            shadow[size_t(u)] = p;
            add(sum, ambient, 1.0f);
            continue;
         }
         shadow[size_t(u)] = g;
         const S32 square = u / t;
         const F32 a = (F32(u % t) + 0.5f) / F32(t);
         // Corners (a, b) = (0, 0), (1, 0), (0, 1), (1, 1) of the square.
         Point3F normal(0, 0, 0);
         const F32 ca[4] = {0, 1, 0, 1}, cb[4] = {0, 0, 1, 1};
         for (U32 c = 0; c < 4; c++)
         {
            const F32 da = a - ca[c], db = b - cb[c];
            const F32 distance = std::sqrt(da * da + db * db);
            const F32 w = 1.0f - (distance < 1.0f ? distance : 1.0f);
            normal.addInPlace(normals[U32(cb[c])][size_t(square + S32(ca[c]))].times(w));
         }
         mathNormalize3F(normal);
         const F32 d = mathDot(normal, lightDir);
         if (d < 0.0f)
            add(sum, lightColor, -d);
         add(sum, ambient, 1.0f);
      }
      if (line % group == group - 1)
      {
         const S32 out = line >> level;
         const S32 majorIndex = (upward ? out : 511 - out) & 511;
         for (S32 i = 0; i < 512; i++)
         {
            const ColorF c = accumulators[size_t(i)];
            const U16 texel = packLightmapColor(c.red / samplesPerTexel, c.green / samplesPerTexel,
                                                c.blue / samplesPerTexel, 1.0f);
            const S32 row = alongY ? majorIndex : i, column = alongY ? i : majorIndex;
            U8 *bytes = reinterpret_cast<U8 *>(texels + row * 512 + column);
            bytes[0] = U8(texel & 0xFF);
            bytes[1] = U8(texel >> 8);
         }
      }
   }
}
