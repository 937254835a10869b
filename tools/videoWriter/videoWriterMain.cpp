// videowriter: writes the demonstration game's intro video, an Ogg Theora
// file of 40 frames at 10 frames a second (4 seconds), 160 x 120 in a
// 160 x 128 coded frame: four coloured quadrants and a white square that
// travels along the middle, so a person sees it play, stop and end.
//
//    videowriter game/video/intro.ogv
#include "testing/oggVideoWriter.h"

#include <cstdio>
#include <fstream>

int main(int argc, char **argv)
{
   if (argc != 2)
   {
      std::fprintf(stderr, "usage: videowriter out.ogv\n");
      return 2;
   }
   oggVideo::Settings s;
   s.frameWidth = 160;
   s.frameHeight = 128;
   s.picWidth = 160;
   s.picHeight = 120;
   s.picX = 0;
   s.picY = 0;
   s.frames = 40;
   s.fpsNumerator = 10;
   const std::string file = oggVideo::write(s, [](int frame, oggVideo::Planes &p) {
      // Grey-blue, red, green and amber quadrants (Y, Cb, Cr).
      p.fill(0, 0, 80, 60, 110, 160, 120);
      p.fill(80, 0, 80, 60, 81, 90, 240);
      p.fill(0, 60, 80, 60, 145, 54, 34);
      p.fill(80, 60, 80, 60, 170, 40, 170);
      p.fill(0, 120, 160, 8, 16, 128, 128);
      // The square: 16 pixels, 4 pixels further each frame.
      p.fill(frame * 36 / 10, 52, 16, 16, 235, 128, 128);
   });
   std::ofstream out(argv[1], std::ios::binary);
   out.write(file.data(), std::streamsize(file.size()));
   if (!out)
   {
      std::fprintf(stderr, "videowriter: cannot write %s\n", argv[1]);
      return 1;
   }
   std::printf("%s: %zu bytes\n", argv[1], file.size());
   return 0;
}
