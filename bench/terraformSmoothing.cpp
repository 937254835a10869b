// The terraformer's smoothing: 10 passes over a 256 x 256 register per
// second, beside the anchor: 10 passes of a plain 3 x 3 weighted blur over
// the same grid with wrapped edges, written as simply as it can be. The
// goal is the smoothing within 1.2 x the anchor's time.
#include "console/console.h"
#include "core/stringTable.h"
#include "editor/terraformer.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
   template <class Run>
   double perSecond(Run run)
   {
      S32 runs = 0;
      const auto start = std::chrono::steady_clock::now();
      double seconds = 0;
      do
      {
         run();
         runs++;
         seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      } while (seconds < 0.5);
      return runs / seconds;
   }

   const S32 Side = 256;

   // The anchor: centre 1 - f, edges f / 6, corners f / 12, wrapped.
   void plainBlur(std::vector<float> &cells, std::vector<float> &work, float f, S32 passes)
   {
      const float centre = 1 - f, edge = f / 6, corner = f / 12;
      for (S32 pass = 0; pass < passes; pass++)
      {
         for (S32 y = 0; y < Side; y++)
            for (S32 x = 0; x < Side; x++)
            {
               auto at = [&](S32 dx, S32 dy) { return cells[size_t(((y + dy) & 255) * Side + ((x + dx) & 255))]; };
               work[size_t(y * Side + x)] = at(0, 0) * centre + (at(-1, 0) + at(1, 0) + at(0, -1) + at(0, 1)) * edge +
                                            (at(-1, -1) + at(1, -1) + at(-1, 1) + at(1, 1)) * corner;
            }
         cells.swap(work);
      }
   }
}

int main()
{
   StringTable::createGlobal();
   Con::init();
   std::mt19937 random(11);
   std::vector<float> cells(size_t(Side * Side)), work(cells.size());
   for (float &c : cells)
      c = float(random() % 1000) / 10.0f;
   {
      Terraformer terraformer;
      TerraformRegister *reg = terraformer.getRegister(0);
      for (U32 i = 0; i < reg->getCellCount(); i++)
         reg->cells()[i] = cells[i];

      std::printf("%-44s %12s %10s\n", "10 passes over 256 x 256", "per second", "x anchor");
      const double anchor = perSecond([&] { plainBlur(cells, work, 0.5f, 10); });
      const double smooth = perSecond([&] { terraformer.smooth(0, 1, 0.5f, 10); });
      const double water = perSecond([&] { terraformer.smoothWater(0, 1, 0.5f, 10); });
      const double ridges = perSecond([&] { terraformer.smoothRidges(0, 1, 0.5f, 10, 0.01f); });
      std::printf("%-44s %12.1f %10s\n", "anchor: plain 3 x 3 weighted blur", anchor, "1.00");
      std::printf("%-44s %12.1f %10.2f\n", "smooth", smooth, anchor / smooth);
      std::printf("%-44s %12.1f %10.2f\n", "smoothWater", water, anchor / water);
      std::printf("%-44s %12.1f %10.2f\n", "smoothRidges", ridges, anchor / ridges);
   }
   Con::shutdown();
   return 0;
}
