/*
 * Interns strings under small numbers and turns the numbers back into text, for engine code and
 * for script. Live entries hang in hash buckets and free ones on a free list, both chained through
 * the same next field by entry number, so the array may move when it grows. addString finds or
 * makes an entry, and release drops a reference and recycles the entry once neither count is left.
 * The script functions at the end work on the one global table, which create makes when there is
 * none.
 */
#include "sim/netStringTable.h"
#include "console/codeInterpreter.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "core/stringTable.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

namespace
{
   NetStringTable *globalTable = nullptr;
}

void NetStringTable::create()
{
   // Repeated calls keep the existing table and its ids, so callers such as internGlobal can call
   // this every time.
   if (!globalTable)
      globalTable = new NetStringTable;
   // Tag literals of scripts are interned here the first time they run.
   Interpreter::setTagInterner(&NetStringTable::internGlobal);
}

void NetStringTable::destroy()
{
   // The interner is unhooked first: internGlobal creates a table on demand, so a tag literal run
   // later would bring the table back.
   Interpreter::setTagInterner(nullptr);
   delete globalTable;
   globalTable = nullptr;
}

NetStringTable *NetStringTable::get()
{
   return globalTable;
}

U32 NetStringTable::internGlobal(const char *text)
{
   create();
   return globalTable->addString(text ? text : "");
}

NetStringTable::NetStringTable()
   : mEntries(nullptr), mEntryCount(0), mFirstFree(0)
{
   memSet(mBuckets, 0, sizeof(mBuckets));
   grow();
}

NetStringTable::~NetStringTable()
{
   // Starts at 1 because entry 0 never receives a text.
   for (U32 i = 1; i < mEntryCount; i++)
      memoryFree(mEntries[i].text);
   memoryFree(mEntries);
}

/// Doubles the entry array; entry 0 is never used, so 0 can mean "none".
void NetStringTable::grow()
{
   U32 oldCount = mEntryCount;
   U32 newCount = oldCount ? oldCount * 2 : InitialEntries;
   mEntries = static_cast<Entry *>(memoryRealloc(newCount * sizeof(Entry), mEntries));
   for (U32 i = oldCount; i < newCount; i++)
   {
      mEntries[i].text = nullptr;
      mEntries[i].refCount = 0;
      mEntries[i].scriptRefCount = 0;
      // Chains the new entries in rising order, the last one to the old free list. The first call
      // makes 16 entries, links 1 to 15 and ends the chain with 0; the second makes 32 and links
      // 16 to 31.
      mEntries[i].next = i + 1 < newCount ? i + 1 : mFirstFree;
   }
   U32 firstNew = oldCount ? oldCount : 1;
   mFirstFree = firstNew;
   mEntryCount = newCount;
}

U32 NetStringTable::addString(const char *text)
{
   U32 bucket = StringTable::hashText(text) % BucketCount;
   for (U32 id = mBuckets[bucket]; id; id = mEntries[id].next)
   {
      if (strCompare(mEntries[id].text, text) == 0)
      {
         mEntries[id].refCount++;
         return id;
      }
   }
   // Growing may move mEntries, so it happens before any entry is read through the new id. Ids and
   // bucket links are numbers and stay valid.
   if (!mFirstFree)
      grow();
   U32 id = mFirstFree;
   // The next field changes its meaning here: the free-list link must be read out before the
   // bucket link overwrites it.
   mFirstFree = mEntries[id].next;

   mEntries[id].text = strDuplicate(text);
   mEntries[id].refCount = 1;
   mEntries[id].scriptRefCount = 0;
   mEntries[id].next = mBuckets[bucket];
   mBuckets[bucket] = id;
   return id;
}

const char *NetStringTable::lookupString(U32 id) const
{
   return id && id < mEntryCount ? mEntries[id].text : nullptr;
}

U32 NetStringTable::getReferenceCount(U32 id) const
{
   return id && id < mEntryCount ? mEntries[id].refCount : 0;
}

U32 NetStringTable::getScriptReferenceCount(U32 id) const
{
   return isLive(id) ? mEntries[id].scriptRefCount : 0;
}

void NetStringTable::addRef(U32 id)
{
   if (isLive(id))
      mEntries[id].refCount++;
}

void NetStringTable::addScriptRef(U32 id)
{
   if (isLive(id))
      mEntries[id].scriptRefCount++;
}

void NetStringTable::release(U32 id, bool script)
{
   if (!isLive(id))
      return;
   Entry &entry = mEntries[id];
   if (script)
   {
      if (entry.scriptRefCount == 0)
      {
         if (entry.refCount != 0)
            Con::printError("removeTaggedString failed!  Ref count is already 0 for string: %s", entry.text);
         return;
      }
      entry.scriptRefCount--;
   }
   else if (entry.refCount)
      entry.refCount--;
   // Reached after either kind of release; the entry survives while the other kind still holds it.
   freeIfUnreferenced(id);
}

/// An entry without references leaves its bucket, frees its text (so a peer
/// sending endless new strings grows nothing) and heads the free list.
void NetStringTable::freeIfUnreferenced(U32 id)
{
   Entry &entry = mEntries[id];
   if (entry.refCount || entry.scriptRefCount)
      return;
   // The bucket is found by hashing the text again, so this must come before the text is freed.
   U32 bucket = StringTable::hashText(entry.text) % BucketCount;
   // Walking the links rather than the entries lets the bucket head and a middle entry be unlinked
   // in the same way.
   for (U32 *link = &mBuckets[bucket]; *link; link = &mEntries[*link].next)
   {
      if (*link == id)
      {
         *link = entry.next;
         break;
      }
   }
   memoryFree(entry.text);
   entry.text = nullptr;
   entry.next = mFirstFree;
   mFirstFree = id;
}

void NetStringTable::expandTaggedString(U32 id, char *buffer, U32 size, const char *const *arguments, U32 count)
{
   if (!size)
      return;
   U32 at = 0;
   // Drops characters once only the terminator's place is left, so with size 1 the result is an
   // empty string.
   auto put = [&](char c) {
      if (at + 1 < size)
         buffer[at++] = c;
   };
   // Room for the marker byte, at most ten digits, the blank and the terminator, 13 bytes in all.
   char prefix[16];
   strFormat(prefix, sizeof(prefix), "%c%u ", 1, id);
   for (const char *p = prefix; *p; p++)
      put(*p);
   const char *text = globalTable ? globalTable->getText(id) : nullptr;
   if (!text)
      text = "<NULL>";
   for (const char *p = text; *p; p++)
   {
      // With id 5, text "Hi %1" and argument "Bob", the output after the marker byte is "5 Hi
      // Bob". Inserted text is not scanned again, so a "%1" inside an argument stays as it is.
      if (p[0] == '%' && p[1] >= '1' && p[1] <= '9')
      {
         U32 index = U32(p[1] - '1');
         // Steps onto the digit; the loop's own increment then passes it.
         p++;
         if (index >= count)
            continue;
         const char *argument = arguments[index];
         if (argument[0] == 1)
         {
            const char *blank = strFindChar(argument, ' ');
            argument = blank ? blank + 1 : "";
         }
         for (; *argument; argument++)
            put(*argument);
         continue;
      }
      put(*p);
   }
   buffer[at] = 0;
}

U32 NetStringTable::tagId(const char *text)
{
   if (text[0] != 1)
      return 0;
   U32 id = 0;
   // The bound is tested before each digit is added, so the largest result is 99999999 * 10 + 9 =
   // 999999999, which fits a U32.
   for (const char *p = text + 1; *p >= '0' && *p <= '9' && id < 100000000; p++)
      id = id * 10 + U32(*p - '0');
   return id;
}

//------------------------------------------------------------------------------
// Script

namespace
{
   /// The id of a tagged text: the number after its first character.
   U32 scriptTagId(const char *text)
   {
      // An empty text has nothing after its first character; text + 1 would point past the
      // terminator.
      if (!text[0])
         return 0;
      S32 id = strToInt(text + 1);
      return id > 0 ? U32(id) : 0;
   }
}

ConsoleFunctionGroupBegin(Net, "Functions for use with the network; tagged strings and remote commands.");

ConsoleFunction(addTaggedString, const char *, 2, 2, "(string str)")
{
   (void)argc;
   NetStringTable::create();
   NetStringTable *table = NetStringTable::get();
   U32 id = table->intern(argv[1]);
   // The script reference is taken before the engine reference from intern is dropped. The other
   // way round, a new entry would reach zero on both counts and be freed. The net effect of a call
   // is one more script reference.
   table->addScriptRef(id);
   table->release(id);
   char *result = Con::allocReturnBuffer(16);
   strFormat(result, 16, "%c%u", 1, id);
   return result;
}

ConsoleFunction(removeTaggedString, void, 2, 2, "(int tag)")
{
   (void)argc;
   if (NetStringTable *table = NetStringTable::get())
      table->release(scriptTagId(argv[1]), true);
}

ConsoleFunction(getTaggedString, const char *, 2, 2, "(int tag)")
{
   (void)argc;
   const char *text = argv[1];
   // Accepts a tagged text or a bare number. A negative number turns into a huge id, which getText
   // answers with null.
   U32 id = U32(strToInt(text[0] == 1 ? text + 1 : text));
   NetStringTable *table = NetStringTable::get();
   const char *found = table ? table->getText(id) : nullptr;
   return found ? found : "";
}

ConsoleFunction(buildTaggedString, const char *, 2, 11, "(string format, ...)")
{
   NetStringTable *table = NetStringTable::get();
   const char *format = table ? table->getText(scriptTagId(argv[1])) : nullptr;
   const U32 Size = 512;
   char *result = Con::allocReturnBuffer(Size);
   U32 at = 0;
   for (const char *p = format ? format : ""; *p && at < Size - 1; p++)
   {
      if (p[0] == '%' && p[1] >= '1' && p[1] <= '9')
      {
         // argv[0] is the function name and argv[1] the format, so "%1" is argv[2].
         S32 index = p[1] - '1' + 2;
         // A missing argument ends the result here, whereas expandTaggedString leaves it out and
         // goes on.
         if (index >= argc)
            break;
         U32 length = U32(strLength(argv[index]));
         // An argument that does not fit whole is not cut; the result ends before it. Size - 1
         // keeps a byte for the terminator.
         if (at + length > Size - 1)
            break;
         memCopy(result + at, argv[index], length);
         at += length;
         p++;
         continue;
      }
      result[at++] = *p;
   }
   result[at] = 0;
   return result;
}

ConsoleFunctionGroupEnd(Net);
