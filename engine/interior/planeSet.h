// PlaneSet: a fixed-capacity set of 32-bit values (plane and surface
// references) that collision fills while it gathers a query's pieces.
//
// It keeps at most Capacity distinct values in the order of their first
// insertion; values beyond that are ignored. Lookup is a hash table of
// Capacity slots, home slot value & (Capacity - 1), linear probing.
#pragma once
#include "platform/types.h"

class PlaneSet
{
public:
   enum
   {
      Capacity = 4096,
   };
   static const U32 EmptySlot = 0xFFFFFFFFu;

   PlaneSet();

   // Adds the value unless it is present or the set is full.
   void insert(U32 value);
   void clear();
   bool contains(U32 value) const;

   U32 size() const { return mCount; }
   U32 operator[](U32 index) const { return mValues[index]; }

private:
   U32 mValues[Capacity];
   U32 mCount;
   U32 mTable[Capacity];
   bool mHoldsEmptySlotValue;
};
