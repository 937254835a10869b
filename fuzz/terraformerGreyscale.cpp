// Fuzzes the terraformer's image load: the first byte picks the register
// side (2 to 64), the second the image reader, the rest is the image file.
// Images too small or of too few bytes a pixel must be refused; a larger
// one fills the register from its own pixels only.
#include "fuzzBitmap.h"

#include "editor/terraformer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size < 2)
      return 0;
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   if (!ScratchArena::isInitialized())
      ScratchArena::init();
   static bool (GBitmap::*const readers[])(Stream &) = {&GBitmap::readPNG, &GBitmap::readBMP, &GBitmap::readJPEG,
                                                         &GBitmap::readGIF};
   const S32 side = 2 << (data[0] % 6);
   MemStream stream(U32(size - 2), const_cast<uint8_t *>(data + 2), true, false);
   GBitmap bitmap;
   if (!(bitmap.*readers[data[1] % 4])(stream))
      return 0;
   static Terraformer *terraformer = new Terraformer;
   terraformer->setTerrainInfo(side, 8.0f, 0.0f, 100.0f, 0.0f);
   if (terraformer->loadGreyscale(1, bitmap))
   {
      F32 min, max;
      terraformer->getMinMax(1, &min, &max);
      volatile F32 keep = min + max;
      (void)keep;
   }
   return 0;
}
