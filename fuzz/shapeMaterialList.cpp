// Fuzzes the shape material list reader: the first byte picks the shape file
// version (0 to 25) that decides which arrays follow the names, the rest is
// the list as a shape file holds it. A list that reads is indexed through
// its maps, as the renderer does.
#include "fuzzConsole.h"

#include "core/memStream.h"
#include "ts/tsMaterialList.h"
#include "ts/tsShape.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   if (size < 1)
      return 0;
   TSShape::shapeReadVersion = data[0] % 26;
   MemStream stream(U32(size - 1), const_cast<uint8_t *>(data + 1), true, false);
   TSMaterialList list;
   if (list.read(stream))
   {
      volatile U32 sum = 0;
      for (U32 i = 0; i < list.size(); i++)
      {
         const S32 maps[4] = {list.getReflectanceMap(i), list.getBumpMap(i), list.getDetailMap(i),
                              list.getSecondMap(i)};
         for (S32 map : maps)
            if (map >= 0)
               sum = sum + list.getFlags(U32(map));
      }
      TSMaterialList copy(list);
      if (copy.size() > 1 && (copy.getFlags(0) & TSMaterialList::IflMaterial))
         copy.copyIflFrame(0, 1);
   }
   return 0;
}
