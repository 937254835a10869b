// Test helpers: a started console and string table, and shapes read from
// writer bytes held in memory.
#pragma once
#include "console/console.h"
#include "core/memStream.h"
#include "core/stringTable.h"
#include "testing/printCapture.h"
#include "ts/tsShape.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace shapeTest
{
   inline void startConsole()
   {
      static bool started = false;
      if (started)
         return;
      started = true;
      if (!StringTable)
         StringTable::createGlobal();
      Con::init();
   }

   // The shape the resource loader makes from the bytes, or null.
   inline std::unique_ptr<TSShape> load(std::vector<uint8_t> bytes)
   {
      startConsole();
      MemStream stream(U32(bytes.size()), bytes.data(), true, false);
      return std::unique_ptr<TSShape>(static_cast<TSShape *>(TSShape::createFromStream(stream)));
   }
}
