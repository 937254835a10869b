// The tagged-string table: the process-wide table of strings that scripts
// tag (the 'text' literals) and connections send by number.
//
// Equal texts (compared case-sensitively) share one entry with two reference
// counts, one for engine code and one for script ("addTaggedString" and
// "removeTaggedString"); ids are the entry numbers, from 1. An entry whose
// counts both reach 0 is freed with its text and its id is reused. Ids that
// name no live entry are ignored everywhere. The table exists between
// NetStringTable::create and destroy.
//
// In script a tagged string is the byte 0x01 followed by the decimal id.
#pragma once
#include "platform/types.h"

class NetStringTable
{
public:
   static const U32 BucketCount = 2128;
   static const U32 InitialEntries = 16;

   static void create();
   static void destroy();
   static NetStringTable *get();

   /// The id of the text's entry, made when there is none (its count is
   /// raised when there is). Never fails.
   static U32 internGlobal(const char *text);

   /// The id in a tagged text (0x01 and the decimal id), 0 for any other
   /// text. Digits past the ninth are ignored.
   static U32 tagId(const char *text);

   /// The text of an id, or null for an id without an entry.
   const char *lookupString(U32 id) const;
   const char *getText(U32 id) const { return lookupString(id); }
   U32 getReferenceCount(U32 id) const;
   U32 getScriptReferenceCount(U32 id) const;
   U32 getEntryCount() const { return mEntryCount; }

   U32 intern(const char *text) { return addString(text ? text : ""); }
   void addRef(U32 id);
   void addScriptRef(U32 id);
   /// Drops one reference of the kind; a script release without script
   /// references prints an error while an engine reference holds the entry.
   void release(U32 id, bool script = false);

   /// Writes 0x01, the decimal id and a blank, then the id's text with "%1"
   /// to "%9" replaced by the arguments (a tagged argument gives its text
   /// after its first blank; a number beyond count gives nothing), or
   /// "<NULL>" for an id without text; cut to size - 1 characters.
   static void expandTaggedString(U32 id, char *buffer, U32 size, const char *const *arguments, U32 count);

private:
   struct Entry
   {
      char *text;    ///< null for a free entry
      U32 refCount;
      U32 scriptRefCount;
      U32 next;      ///< next entry of the bucket, or of the free list (0: none)
   };

   NetStringTable();
   ~NetStringTable();
   U32 addString(const char *text);
   void grow();
   bool isLive(U32 id) const { return id && id < mEntryCount && mEntries[id].text; }
   void freeIfUnreferenced(U32 id);

   Entry *mEntries;
   U32 mEntryCount;
   U32 mFirstFree;
   U32 mBuckets[BucketCount];
};
