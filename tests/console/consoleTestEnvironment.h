// Test helper: a started console, and a consumer that records what is printed.
//
// consoleTest::start() creates the global string table when there is none and
// runs Con::init once per process; tests share that console, so each test uses
// names of its own.
#pragma once
#include "console/console.h"
#include "core/stringTable.h"

#include <string>
#include <vector>

namespace consoleTest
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
   }

   struct PrintedLine
   {
      S32 level;
      std::string text;
   };

   // Records every print while it lives.
   class Capture
   {
   public:
      Capture()
      {
         lines().clear();
         Con::addConsumer(record);
      }
      ~Capture() { Con::removeConsumer(record); }

      const std::vector<PrintedLine> &printed() const { return lines(); }
      bool contains(const std::string &text) const
      {
         for (const PrintedLine &line : lines())
            if (line.text == text)
               return true;
         return false;
      }
      void clear() { lines().clear(); }

   private:
      static std::vector<PrintedLine> &lines()
      {
         static std::vector<PrintedLine> recorded;
         return recorded;
      }
      static void record(S32 level, const char *text) { lines().push_back({level, text}); }
   };
}
