// UTF16StringBuffer: the editable text of text-entry controls, kept as UTF-16
// units with a UTF-8 copy rebuilt only when asked for after a change.
//
// The units always end with one 0 unit that the count includes, so an empty
// text has count 1 and getLength() is count - 1. Indexes and counts past the
// text's end are cut to it: no operation reads or writes outside the units.
// New UTF-8 and UTF-16 copies are freed by the caller with memoryFree.
#pragma once
#include "core/tVector.h"
#include "platform/types.h"

class UTF16StringBuffer
{
public:
   UTF16StringBuffer();
   explicit UTF16StringBuffer(const UTF8 *text);
   UTF16StringBuffer(const UTF16StringBuffer &other);
   UTF16StringBuffer &operator=(const UTF16StringBuffer &other);

   void setUTF8(const UTF8 *text);
   void setUTF16(const UTF16 *units);
   void assign(const UTF16StringBuffer &other);

   void appendUnits(const UTF16 *units, U32 count);
   void appendUTF16(const UTF16 *units);
   void appendBuffer(const UTF16StringBuffer &other);
   void appendUTF8(const UTF8 *text);

   /// Inserts before unit index; an index at or past the end appends.
   void insertUnits(U32 index, const UTF16 *units, U32 count);
   void insertUTF16(U32 index, const UTF16 *units);
   void insertBuffer(U32 index, const UTF16StringBuffer &other);
   void insertUTF8(U32 index, const UTF8 *text);

   void removeRange(U32 index, U32 count);

   UTF16StringBuffer substring(U32 index, U32 count) const;
   UTF8 *copyRangeToNewUTF8(U32 index, U32 count) const;
   /// The unit at index, 0 past the end.
   UTF16 unitAt(U32 index) const;

   /// The UTF-8 form, valid until the next change.
   const UTF8 *getUTF8();
   U32 copyToUTF8(UTF8 *destination, U32 size) const;
   /// Copies up to count units; the last one written is set to 0.
   void copyToUTF16(UTF16 *destination, U32 count) const;
   UTF8 *createUTF8Copy() const;

   /// Units before the terminator.
   U32 getLength() const { return mUnits.size() - 1; }
   const UTF16 *getUTF16() const { return mUnits.address(); }

private:
   Vector<UTF16> mUnits;
   Vector<UTF8> mUTF8;
   bool mStale;

   void makeEmpty();
   U32 clampCount(U32 index, U32 count) const;
};
