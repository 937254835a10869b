#include "interior/planeSet.h"

#include <cstring>

PlaneSet::PlaneSet()
{
   clear();
}

void PlaneSet::clear()
{
   mCount = 0;
   mHoldsEmptySlotValue = false;
   std::memset(mTable, 0xFF, sizeof(mTable));
}

bool PlaneSet::contains(U32 value) const
{
   // The value that marks an empty slot is remembered apart, so that it is
   // a member like any other.
   if (value == EmptySlot)
      return mHoldsEmptySlotValue;
   for (U32 slot = value & (Capacity - 1), probes = 0; probes < Capacity; slot = (slot + 1) & (Capacity - 1), probes++)
   {
      if (mTable[slot] == value)
         return true;
      if (mTable[slot] == EmptySlot)
         return false;
   }
   return false;
}

void PlaneSet::insert(U32 value)
{
   if (mCount >= Capacity || contains(value))
      return;
   if (value == EmptySlot)
      mHoldsEmptySlotValue = true;
   else
   {
      U32 slot = value & (Capacity - 1);
      while (mTable[slot] != EmptySlot)
         slot = (slot + 1) & (Capacity - 1);
      mTable[slot] = value;
   }
   mValues[mCount++] = value;
}
