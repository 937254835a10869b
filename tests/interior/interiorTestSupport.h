// Test helpers: a started console, string table and scratch arena, interior
// files built with the test writer and read through the ".dif" loader, and
// a small valid building to vary.
#pragma once
#include "console/console.h"
#include "core/memStream.h"
#include "core/scratchArena.h"
#include "core/stringTable.h"
#include "dgl/gBitmap.h"
#include "interior/interior.h"
#include "interior/interiorRes.h"
#include "interior/writer/difText.h"
#include "interior/writer/difWriter.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace interiorTest
{
   inline void start()
   {
      static bool started = false;
      if (started)
         return;
      started = true;
      if (!StringTable)
         StringTable::createGlobal();
      Con::init();
      if (!ScratchArena::isInitialized())
         ScratchArena::init();
   }

   // The resource the ".dif" loader makes from the bytes, or null.
   inline std::unique_ptr<InteriorResource> load(std::vector<uint8_t> bytes)
   {
      start();
      MemStream stream(U32(bytes.size()), bytes.data(), true, false);
      return std::unique_ptr<InteriorResource>(static_cast<InteriorResource *>(constructInteriorResource(stream)));
   }

   inline std::unique_ptr<InteriorResource> load(const difWriter::Dif &dif,
                                                 const difWriter::Breakage &breakage = difWriter::Breakage())
   {
      return load(difWriter::write(dif, breakage));
   }

   // The description parsed; a failed parse fails the test.
   inline difWriter::Dif parse(const std::string &text, difWriter::Breakage *breakage = nullptr)
   {
      difWriter::Dif dif;
      difWriter::Breakage unused;
      std::string error;
      EXPECT_TRUE(difWriter::parseDifText(text, &dif, breakage ? breakage : &unused, &error)) << error;
      return dif;
   }

   // One room from (0, 0, 0) to (4, 4, 3) in zone 1 behind the BSP plane
   // x = 0 (its back is solid), with a 4 x 4 lightmap, one texGen and one
   // material; valid at every version.
   inline std::string roomLevel(int version, const std::string &extra = "")
   {
      return "level " + std::to_string(version) +
             "\n"
             "   room 0 0 0 4 4 3 0 0\n"
             "   texgen 1 0 0 0  0 1 0 0\n"
             "   material wall\n"
             "   lightmap 4 4 200 180 160\n"
             "   zone 0 0 0 0\n"
             "   zone 0 0 0 6\n"
             "   zonesurfaces 0 1 2 3 4 5\n"
             "   node 0 z1 s0\n"
             "   leaf 0 1\n"
             "   leafsurfaces 0\n" +
             extra + "end\n";
   }

   inline difWriter::Dif room(int version, const std::string &extra = "")
   {
      return parse(roomLevel(version, extra));
   }
}
