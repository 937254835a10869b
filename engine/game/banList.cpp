/*
 * Keeps bans in one in-memory vector searched from the front, with the player id as key. The
 * script functions at the end turn their text arguments into numbers, add the current time where
 * it matters and call the single list, so the methods take the time as a parameter. A ban given as
 * a length is first turned into an end time and then follows the same path as one given as a time.
 * No timer removes old bans; a lookup does so as it passes them.
 */
#include "game/banList.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/escapeSequences.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "platform/platformString.h"
#include "platform/platformTime.h"

#include <climits>
#include <cstdlib>

ImplementConsoleClass(BanList);

namespace
{
   // A script number as an S32, held at the ends of the range.
   S32 scriptInt(const char *text)
   {
      // Parsing in 64 bits lets a number outside the S32 range be clamped instead of wrapping:
      // "3000000000" gives 2147483647. Text that begins with no number gives 0.
      long long value = strtoll(text, nullptr, 10);
      return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : S32(value);
   }

   bool hasIpPrefix(const char *address)
   {
      return (address[0] == 'i' || address[0] == 'I') && (address[1] == 'p' || address[1] == 'P') && address[2] == ':';
   }

   // The address as the list keeps it: cut to its most characters, and for
   // "ip:" addresses "*" in place of the port.
   void storeAddress(char (&out)[BanList::MaxAddressLength + 1], const char *address)
   {
      strCopyN(out, address, BanList::MaxAddressLength);
      out[BanList::MaxAddressLength] = 0;
      if (!hasIpPrefix(out))
         return;
      // The search starts behind the prefix, whose own colon would otherwise be found first:
      // "IP:host:28000" becomes "IP:host:*". The bound keeps the star and its terminator inside
      // the array.
      char *port = strchr(out + 3, ':');
      if (port && port + 1 < out + BanList::MaxAddressLength)
      {
         port[1] = '*';
         port[2] = 0;
      }
   }
}

BanList *BanList::get()
{
   static BanList list;
   return &list;
}

S32 BanList::now()
{
   return S32(Platform::getTime());
}

S32 BanList::findEntry(S32 uniqueId) const
{
   for (U32 i = 0; i < mList.size(); i++)
      if (mList[i].uniqueId == uniqueId)
         return S32(i);
   return -1;
}

void BanList::addAbsolute(S32 uniqueId, const char *transportAddress, S32 bannedUntil, S32 now)
{
   // Forever is 0 and would count as long past, so it is tested first. A past end returns before
   // the lookup and so does not shorten a ban the id already has.
   if (bannedUntil != Forever && bannedUntil < now)
      return;
   S32 index = findEntry(uniqueId);
   if (index >= 0)
   {
      // Changing the entry in place keeps one entry for an id, which removeBan relies on since it
      // erases just one. The address first stored stays.
      mList[U32(index)].bannedUntil = bannedUntil;
      return;
   }
   BanInfo info;
   info.uniqueId = uniqueId;
   storeAddress(info.transportAddress, transportAddress);
   info.bannedUntil = bannedUntil;
   mList.pushBack(info);
}

S32 BanList::endOfBan(S32 now, S32 length)
{
   if (length == -1)
      return Forever;
   // The sum is made in 64 bits because it can leave the S32 range: 2000000000 plus 1000000000 is
   // held at 2147483647 instead of wrapping to a negative time.
   S64 end = S64(now) + S64(length);
   if (end > INT_MAX)
      end = INT_MAX;
   else if (end < INT_MIN)
      end = INT_MIN;
   // A negative length ending exactly at 0 ends in the past, not never.
   if (end == Forever)
      end = -1;
   return S32(end);
}

void BanList::add(S32 uniqueId, const char *transportAddress, S32 length, S32 now)
{
   addAbsolute(uniqueId, transportAddress, endOfBan(now, length), now);
}

void BanList::removeBan(S32 uniqueId)
{
   S32 index = findEntry(uniqueId);
   if (index >= 0)
      mList.erase(U32(index));
}

// Expiry is tested before the id, so a player's own ban, once over, is erased and not reported. A
// match returns at once and leaves expired entries behind it in the list.
bool BanList::isBanned(S32 uniqueId, S32 now)
{
   U32 i = 0;
   while (i < mList.size())
   {
      const BanInfo &info = mList[i];
      if (info.bannedUntil != Forever && info.bannedUntil < now)
      {
         // The next entry now sits at index i, so i must not advance, and info must not be used
         // after the erase.
         mList.erase(i);
         continue;
      }
      if (info.uniqueId == uniqueId)
         return true;
      i++;
   }
   return false;
}

// Export file, text lines each ended by CR LF, in the list's order:
//    BanList::addAbsolute(<uniqueId>, "<address>", <bannedUntil>);
// with the address's quotes, backslashes and control bytes written as the
// script's string escapes. An empty list gives an empty file.
void BanList::writeScript(Stream &stream) const
{
   for (const BanInfo &info : mList)
   {
      // Room for four characters for each stored one, and the terminator. In the line below, the
      // 31 fixed characters and two numbers of at most 11 characters each need 53 of the 64 bytes
      // added.
      char address[MaxAddressLength * 4 + 1];
      Con::expandEscapeSequences(address, info.transportAddress, sizeof(address));
      char line[sizeof(address) + 64];
      S32 length = strFormat(line, sizeof(line), "BanList::addAbsolute(%d, \"%s\", %d);\r\n", info.uniqueId, address,
                             info.bannedUntil);
      stream.writeBytes(U32(length), line);
   }
}

bool BanList::exportFile(const char *fileName) const
{
   char path[1024];
   FileStream stream;
   if (!Con::expandScriptFilename(path, sizeof(path), fileName) || !ResourceManager ||
       !ResourceManager->openWritableFile(stream, path, File::Write))
   {
      Con::printError("BanList::export: unable to open file '%s' for writing.", fileName);
      return false;
   }
   writeScript(stream);
   // writeScript returns no result, so the close decides whether the export succeeded.
   if (!stream.closeAfterWriting())
   {
      Con::printError("BanList::export: writing '%s' failed.", fileName);
      return false;
   }
   return true;
}

//------------------------------------------------------------------------------
// Script functions: all act on the one list, whatever object they are
// called on.

ConsoleNamespaceFunction(BanList, addAbsolute, void, 4, 4,
                         "( int ID, TransportAddress TA, int banTime )Ban a user until a given time.\n\n"
                         "@param   ID       Unique ID of the player.\n"
                         "@param   TA       Address from which the player connected.\n"
                         "@param   banTime  Time at which they will be allowed back in.")
{
   BanList::get()->addAbsolute(scriptInt(argv[1]), argv[2], scriptInt(argv[3]), BanList::now());
}

ConsoleNamespaceFunction(BanList, add, void, 4, 4,
                         "( int ID, TransportAddress TA, int banLength )Ban a user for banLength seconds.\n\n"
                         "@param   ID       Unique ID of the player.\n"
                         "@param   TA       Address from which the player connected.\n"
                         "@param   banTime  Time at which they will be allowed back in.")
{
   // The third argument counts seconds from now, and -1 there means a ban without end.
   BanList::get()->add(scriptInt(argv[1]), argv[2], scriptInt(argv[3]), BanList::now());
}

ConsoleNamespaceFunction(BanList, removeBan, void, 3, 3,
                         "( int ID, TransportAddress TA )Unban someone.\n\n"
                         "@param   ID       Unique ID of the player.\n"
                         "@param   TA       Address from which the player connected.\n")
{
   BanList::get()->removeBan(scriptInt(argv[1]));
}

ConsoleNamespaceFunction(BanList, isBanned, bool, 3, 3,
                         "( int ID, TransportAddress TA )Is someone banned?\n\n"
                         "@param   ID       Unique ID of the player.\n"
                         "@param   TA       Address from which the player connected.\n")
{
   return BanList::get()->isBanned(scriptInt(argv[1]), BanList::now());
}

ConsoleNamespaceFunction(BanList, export, void, 2, 2, "(string filename)Dump the banlist to a file.")
{
   BanList::get()->exportFile(argv[1]);
}
