// A counted reference to an entry of the tagged-string table, for engine
// code that keeps a tagged string (a replicated name, a string in flight).
//
// A handle holds one ordinary reference on its id while it holds the id:
// copying takes another, assignment and destruction release the old one, so
// the entry lives exactly as long as some handle (or script) refers to it.
// Id 0 means none. Handles are let go before the table is destroyed (one
// that outlives it releases nothing).
#pragma once
#include "platform/types.h"

class TaggedStringHandle
{
public:
   TaggedStringHandle() : mId(0) {}
   /// Takes a reference on the id (0 or an id without an entry: none).
   explicit TaggedStringHandle(U32 id);
   /// The entry of the text (made when there is none).
   static TaggedStringHandle fromText(const char *text);
   /// Holds the reference the caller already owned on the id.
   static TaggedStringHandle adopt(U32 id);

   TaggedStringHandle(const TaggedStringHandle &other);
   TaggedStringHandle(TaggedStringHandle &&other) noexcept;
   TaggedStringHandle &operator=(const TaggedStringHandle &other);
   TaggedStringHandle &operator=(TaggedStringHandle &&other) noexcept;
   ~TaggedStringHandle();

   U32 getId() const { return mId; }
   bool isNull() const { return mId == 0; }
   /// The text, or null for none.
   const char *getText() const;
   /// Releases the reference; the handle then holds none.
   void clear();

   bool operator==(const TaggedStringHandle &other) const { return mId == other.mId; }
   bool operator!=(const TaggedStringHandle &other) const { return mId != other.mId; }

private:
   U32 mId;
};
