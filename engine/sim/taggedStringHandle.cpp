/*
 * Keeps the table's reference counts in step with the handles: copying goes through the id
 * constructor, the one place here that calls addRef, and every release goes through clear.
 */
#include "sim/taggedStringHandle.h"
#include "sim/netStringTable.h"

TaggedStringHandle::TaggedStringHandle(U32 id) : mId(0)
{
   NetStringTable *table = NetStringTable::get();
   if (table && table->getText(id))
   {
      table->addRef(id);
      mId = id;
   }
}

TaggedStringHandle TaggedStringHandle::fromText(const char *text)
{
   return adopt(NetStringTable::internGlobal(text));
}

TaggedStringHandle TaggedStringHandle::adopt(U32 id)
{
   TaggedStringHandle handle;
   NetStringTable *table = NetStringTable::get();
   // No addRef here: the caller's reference passes to the handle, and an id without text gives an
   // empty handle.
   handle.mId = table && table->getText(id) ? id : 0;
   return handle;
}

TaggedStringHandle::TaggedStringHandle(const TaggedStringHandle &other) : TaggedStringHandle(other.mId)
{
}

TaggedStringHandle::TaggedStringHandle(TaggedStringHandle &&other) noexcept : mId(other.mId)
{
   other.mId = 0;
}

TaggedStringHandle &TaggedStringHandle::operator=(const TaggedStringHandle &other)
{
   if (this != &other)
   {
      // The new reference first: releasing ours may free the entry.
      TaggedStringHandle copy(other);
      clear();
      mId = copy.mId;
      // The copy gives up its id, so its destructor does not release the reference this handle has
      // just taken over.
      copy.mId = 0;
   }
   return *this;
}

TaggedStringHandle &TaggedStringHandle::operator=(TaggedStringHandle &&other) noexcept
{
   if (this != &other)
   {
      clear();
      mId = other.mId;
      other.mId = 0;
   }
   return *this;
}

TaggedStringHandle::~TaggedStringHandle()
{
   clear();
}

const char *TaggedStringHandle::getText() const
{
   NetStringTable *table = NetStringTable::get();
   return table && mId ? table->getText(mId) : nullptr;
}

void TaggedStringHandle::clear()
{
   if (mId)
      if (NetStringTable *table = NetStringTable::get())
         table->release(mId);
   mId = 0;
}
