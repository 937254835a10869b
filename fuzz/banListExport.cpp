// Fuzzes the ban list's export: the input's 0-separated pieces are banned as
// addresses, the list is exported and executed again. Checks that executing
// the export restores the same ids, ends and addresses and nothing else
// (a statement smuggled in through an address would set $fuzzRan).
#include "console/console.h"
#include "fuzzCheck.h"
#include "core/resManager.h"
#include "fuzzConsole.h"
#include "game/banList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
   const S32 Now = 1800000000;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation, 1000000);
      ResourceManager::createGlobal();
      Con::setVariableBool("Scripts::ignoreDSOs", true);
      return true;
   }();
   (void)ready;
   if (size > 8192)
      return 0;
   BanList *list = BanList::get();
   list->clear();
   std::string piece;
   S32 id = 0;
   for (size_t i = 0; i <= size; i++)
   {
      if (i < size && data[i])
      {
         piece.push_back(char(data[i]));
         continue;
      }
      list->addAbsolute(id, piece.c_str(), id % 3 ? Now + id : BanList::Forever, Now);
      id++;
      piece.clear();
   }
   const Vector<BanList::BanInfo> before = list->getEntries();
   check(list->exportFile("fuzz-bans/bans.cs"));
   list->clear();
   Con::setVariableString("fuzzRan", "");
   Con::evaluateText("exec(\"fuzz-bans/bans.cs\");");
   check(Con::getVariableString("fuzzRan")[0] == 0);

   const Vector<BanList::BanInfo> &after = list->getEntries();
   check(after.size() == before.size());
   for (U32 i = 0; i < before.size(); i++)
   {
      check(after[i].uniqueId == before[i].uniqueId && after[i].bannedUntil == before[i].bannedUntil);
      // A script text never begins with byte 1 (that marks a tag): the
      // literal keeps a 2 before it, which the stored length may then cut.
      std::string expected = before[i].transportAddress;
      if (!expected.empty() && expected[0] == 1)
         expected = ("\x02" + expected).substr(0, BanList::MaxAddressLength);
      check(expected == after[i].transportAddress);
   }
   list->clear();
   return 0;
}
