// The interned string table: chained hash buckets over a DataChunker.
#include "core/stringTable.h"
#include "platform/platformAssert.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

// Interns strings by hashing them into chained buckets, so a repeated text yields the address
// already stored. An insert searches first, and on a miss find hands back the chain's last link,
// where the new node is attached without a second walk. Nodes and shorter texts come from mMemory;
// longer texts are allocated singly. Growing relinks the nodes but leaves the texts in place, so
// addresses handed out earlier stay valid. createGlobal must run before the global pointer is
// used.
class StringTable *StringTable = nullptr;

namespace
{
   // Entry b: the low byte of the square of b's lower-case value, where only
   // 'A'-'Z' are lowered.
   struct FoldTable
   {
      U8 entries[256];

      FoldTable()
      {
         for (U32 b = 0; b < 256; b++)
         {
            // 'A' (65) is lowered to 97, and 97 * 97 = 9409 has the low byte 193, so 'A' and 'a'
            // share that entry.
            U32 lower = (b >= 'A' && b <= 'Z') ? b + ('a' - 'A') : b;
            entries[b] = U8(lower * lower);
         }
      }
   };

   const U8 *foldTable()
   {
      static const FoldTable table;
      return table.entries;
   }

   bool equalPrefix(const char *entry, const char *text, U32 length, bool caseSensitive)
   {
      if (caseSensitive ? strCompareN(entry, text, length) != 0
                        : strCompareNNoCase(entry, text, length) != 0)
         return false;
      // Only length characters were compared, so "name2" would pass for "name" without this test
      // for the entry's end.
      return entry[length] == 0;
   }
}

StringTable::StringTable()
   : mBuckets(nullptr), mBucketCount(0), mEntryCount(0), mMemory(DataChunker::ChunkSize)
{
   mBucketCount = InitialBucketCount;
   mBuckets = static_cast<Node **>(memoryAlloc(U32(mBucketCount * sizeof(Node *)), true));
   memSet(mBuckets, 0, mBucketCount * sizeof(Node *));
}

StringTable::~StringTable()
{
   memoryFree(mBuckets);
   // These texts lie outside mMemory, so they are released one by one.
   for (char *text : mLongTexts)
      memoryFree(text);
}

void StringTable::createGlobal()
{
   // Inside the class the name is the class itself; the global is ::StringTable.
   AssertFatal(::StringTable == nullptr, "StringTable::createGlobal - the string table already exists");
   if (!::StringTable)
      ::StringTable = new class StringTable;
}

void StringTable::destroyGlobal()
{
   delete ::StringTable;
   ::StringTable = nullptr;
}

U32 StringTable::hashText(const char *text)
{
   const U8 *fold = foldTable();
   U32 hash = 0;
   // The shift makes order count: "ab" gives (193 << 1) ^ 132 = 262, which is bucket 1 of 29,
   // while "ba" gives 457, bucket 22.
   for (const U8 *c = reinterpret_cast<const U8 *>(text); *c; c++)
      hash = (hash << 1) ^ fold[*c];
   return hash;
}

// Must give the same value as hashText for the same characters, because entries are placed by
// hashText and lookupPrefix searches by this one.
U32 StringTable::hashPrefix(const char *text, S32 n)
{
   const U8 *fold = foldTable();
   U32 hash = 0;
   const U8 *c = reinterpret_cast<const U8 *>(text);
   for (S32 i = 0; i < n && c[i]; i++)
      hash = (hash << 1) ^ fold[c[i]];
   return hash;
}

InternedString StringTable::find(const char *text, U32 length, U32 hash, bool caseSensitive, Node ***tail)
{
   // Holds the address of a link rather than a node, so an empty bucket and the end of a chain are
   // handled alike.
   Node **link = &mBuckets[hash % mBucketCount];
   for (; *link; link = &(*link)->next)
   {
      if (equalPrefix((*link)->text, text, length, caseSensitive))
         return (*link)->text;
   }
   if (tail)
      *tail = link;
   return nullptr;
}

char *StringTable::copyText(const char *text, U32 length)
{
   char *copy;
   if (length + 1 > U32(mMemory.getBlockSize()))
   {
      copy = static_cast<char *>(memoryAlloc(length + 1, true));
      mLongTexts.pushBack(copy);
   }
   else
      copy = static_cast<char *>(mMemory.alloc(S32(length + 1)));
   memCopy(copy, text, length);
   copy[length] = 0;
   return copy;
}

InternedString StringTable::insert(const char *text, bool caseSensitive)
{
   if (!text)
      text = "";
   U32 length = U32(strLength(text));
   Node **tail = nullptr;
   InternedString found = find(text, length, hashText(text), caseSensitive, &tail);
   if (found)
      return found;

   Node *node = static_cast<Node *>(mMemory.alloc(S32(sizeof(Node))));
   node->text = copyText(text, length);
   node->next = nullptr;
   *tail = node;
   mEntryCount++;

   InternedString result = node->text;
   // With 29 buckets the 59th entry exceeds 58 and the table grows to 4 * 29 - 1 = 115.
   if (mEntryCount > 2 * mBucketCount)
      resize(4 * mBucketCount - 1);
   return result;
}

InternedString StringTable::insertPrefix(const char *text, S32 n, bool caseSensitive)
{
   AssertFatal(n >= 0 && n <= MaxPrefixLength, "StringTable::insertPrefix - prefix longer than 255 characters");
   if (n < 0)
      n = 0;
   if (n > MaxPrefixLength)
      n = MaxPrefixLength;
   char buffer[MaxPrefixLength + 1];
   strCopyN(buffer, text ? text : "", U32(n));
   buffer[n] = 0;
   return insert(buffer, caseSensitive);
}

InternedString StringTable::lookup(const char *text, bool caseSensitive)
{
   if (!text)
      text = "";
   return find(text, U32(strLength(text)), hashText(text), caseSensitive, nullptr);
}

InternedString StringTable::lookupPrefix(const char *text, S32 n, bool caseSensitive)
{
   if (!text)
      text = "";
   // The 255 limit of insertPrefix doesn't apply, since the text is searched in place without a
   // fixed buffer.
   if (n < 0)
      n = 0;
   // A prefix stops at the text's end.
   U32 length = 0;
   while (length < U32(n) && text[length])
      length++;
   return find(text, length, hashPrefix(text, S32(length)), caseSensitive, nullptr);
}

void StringTable::resize(U32 count)
{
   // Bucket indexes are taken modulo the count, so 0 can't be used.
   if (count == 0)
      return;

   // The nodes are gathered into one list before the bucket array is reallocated. Gathering
   // reverses their order and relinking at the heads reverses it again, so forms differing only in
   // case keep their order and a case-insensitive search still finds the earliest.
   Node *all = nullptr;
   for (U32 i = 0; i < mBucketCount; i++)
   {
      Node *node = mBuckets[i];
      while (node)
      {
         Node *next = node->next;
         node->next = all;
         all = node;
         node = next;
      }
   }

   mBuckets = static_cast<Node **>(memoryRealloc(U32(count * sizeof(Node *)), mBuckets));
   memSet(mBuckets, 0, count * sizeof(Node *));
   mBucketCount = count;

   while (all)
   {
      Node *next = all->next;
      Node **head = &mBuckets[hashText(all->text) % count];
      all->next = *head;
      *head = all;
      all = next;
   }
}
