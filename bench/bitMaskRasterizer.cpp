// Fill rate of the bit-mask rasteriser in pixels per second, against a plain
// scan-line fill that sets the same triangles' pixels one bit at a time.
#include "core/bitMaskRasterizer.h"
#include "math/mathRandom.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

const U32 Dim = 256;
const S32 TriangleCount = 1024;

struct Triangle
{
   Point2I p[3];
};

// The same rows and spans as the rasteriser, one pixel at a time.
void plainFill(const Triangle &t, U32 *mask)
{
   const Point2I &a = t.p[0], &b = t.p[1], &c = t.p[2];
   if ((S64(a.y) - b.y) * (S64(c.x) - b.x) < (S64(a.x) - b.x) * (S64(c.y) - b.y))
      return;
   S32 top = std::min(a.y, std::min(b.y, c.y)), bottom = std::max(a.y, std::max(b.y, c.y));
   for (S32 y = top; y <= bottom; y++)
   {
      // Span of the triangle on this row from its three edges.
      S32 lo = 1 << 30, hi = -(1 << 30);
      const Point2I *edges[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
      for (auto &e : edges)
      {
         const Point2I *u = e[0]->y <= e[1]->y ? e[0] : e[1];
         const Point2I *l = e[0]->y <= e[1]->y ? e[1] : e[0];
         if (y < u->y || y > l->y)
            continue;
         S32 x = l->y == u->y ? u->x : S32(u->x + S64(y - u->y) * (l->x - u->x) / (l->y - u->y));
         lo = std::min(lo, x);
         hi = std::max(hi, x);
      }
      for (S32 x = lo; x <= hi; x++)
         mask[y * (Dim / 32) + (x >> 5)] |= 1u << (x & 31);
   }
}

double seconds(std::chrono::steady_clock::time_point start)
{
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}

int main()
{
   MRandomLCG random(5);
   std::vector<Triangle> triangles(TriangleCount);
   for (Triangle &t : triangles)
   {
      for (Point2I &p : t.p)
         p.set(S32(random.nextFloat() * (Dim - 1)), S32(random.nextFloat() * (Dim - 1)));
      // Keep the filled winding.
      if ((S64(t.p[0].y) - t.p[1].y) * (S64(t.p[2].x) - t.p[1].x) <
          (S64(t.p[0].x) - t.p[1].x) * (S64(t.p[2].y) - t.p[1].y))
         std::swap(t.p[1], t.p[2]);
   }
   std::vector<U32> mask(Dim * Dim / 32);

   // Pixels one pass fills (counted once, by the plain fill).
   double pixels = 0;
   for (const Triangle &t : triangles)
   {
      std::fill(mask.begin(), mask.end(), 0);
      plainFill(t, mask.data());
      for (U32 w : mask)
         pixels += __builtin_popcount(w);
   }

   auto time = [&](auto fill) {
      S32 passes = 0;
      auto start = std::chrono::steady_clock::now();
      do
      {
         std::memset(mask.data(), 0, mask.size() * 4);
         for (const Triangle &t : triangles)
            fill(t);
         passes++;
      } while (seconds(start) < 0.5);
      return passes * pixels / seconds(start);
   };
   double words = time([&](const Triangle &t) {
      BitMaskRasterizer::renderTriangle(t.p[0], t.p[1], t.p[2], Dim, mask.data());
   });
   double plain = time([&](const Triangle &t) { plainFill(t, mask.data()); });
   std::printf("%d triangles in a %u x %u mask, %.0f pixels per pass\n", TriangleCount, Dim, Dim, pixels);
   std::printf("rasteriser (word spans): %.3g pixels/s\n", words);
   std::printf("plain scan-line fill:    %.3g pixels/s (%.1fx slower)\n", plain, words / plain);
   return 0;
}
