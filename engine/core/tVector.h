// Vector: the growable array behind every list in the engine.
//
// Every vector grows through vectorReallocate, which sets the capacity to the
// requested count rounded up to a multiple of 16 elements (0 frees the
// storage). Removing elements never shrinks the storage by itself; compact()
// does. Elements are moved as raw bytes when the storage is reallocated and
// the destructor does not run element destructors, so element types are plain
// records, pointers or numbers (types whose bytes may be moved freely).
//
// Indexing checks the index with an assertion.
#pragma once
#include "platform/platformAssert.h"
#include "platform/platformMemory.h"
#include "platform/types.h"

#include <new>

// The one growth routine: see the comment above. Returns false, changing
// nothing, only for a request whose bytes do not fit in 32 bits.
bool vectorReallocate(U32 *capacity, U32 *count, void **storage, U32 newCount, U32 elementSize);

template <class T>
class Vector
{
public:
   typedef T *iterator;
   typedef const T *const_iterator;

   Vector();
   explicit Vector(U32 initialCapacity);
   Vector(const Vector &other);
   ~Vector();

   Vector &operator=(const Vector &other);

   // Size and storage.
   U32  size() const { return mElementCount; }
   bool empty() const { return mElementCount == 0; }
   U32  capacity() const { return mCapacity; }
   T *address() { return mArray; }
   const T *address() const { return mArray; }
   U32 memoryUse() const { return mCapacity * U32(sizeof(T)); }

   // Element access.
   T &operator[](U32 index);
   const T &operator[](U32 index) const;
   T &first() { return (*this)[0]; }
   const T &first() const { return (*this)[0]; }
   T &last() { return (*this)[mElementCount - 1]; }
   const T &last() const { return (*this)[mElementCount - 1]; }

   iterator begin() { return mArray; }
   iterator end() { return mArray + mElementCount; }
   const_iterator begin() const { return mArray; }
   const_iterator end() const { return mArray + mElementCount; }

   // Count + 1, storing the value last (or first).
   void pushBack(const T &value);
   void pushFront(const T &value);
   // Removes the last (or first) element.
   void popBack();
   void popFront();

   // Count + n; the new elements are default-constructed (left uninitialised
   // for plain records).
   void growBy(U32 count);
   // Sets the count; grows when needed and never shrinks the storage.
   void resize(U32 count);
   // Reallocates for at least count elements when the capacity is below it.
   void reserve(U32 count);
   // Fits the storage to the count (rounded up to 16); a count of 0 frees it.
   void compact();
   // Count becomes 0; the storage stays.
   void clear() { mElementCount = 0; }

   // Moves the later elements down one place.
   void erase(U32 index);
   // Moves the last element into the index (order is not kept).
   void eraseFast(U32 index);
   // Grows by one and moves the elements from index up one place; insert
   // leaves the new element default-constructed.
   void insertPtr(U32 index, const T &value);
   void insert(U32 index);

   // Index of the first element equal to value, or -1.
   S32  indexOf(const T &value) const;
   bool contains(const T &value) const { return indexOf(value) >= 0; }

private:
   bool growTo(U32 count);
   bool insertEmpty(U32 index);

   U32 mElementCount;
   U32 mCapacity;
   T  *mArray;
};

template <class T>
inline Vector<T>::Vector()
   : mElementCount(0), mCapacity(0), mArray(nullptr)
{
}

template <class T>
inline Vector<T>::Vector(U32 initialCapacity)
   : mElementCount(0), mCapacity(0), mArray(nullptr)
{
   reserve(initialCapacity);
}

template <class T>
inline Vector<T>::Vector(const Vector &other)
   : mElementCount(0), mCapacity(0), mArray(nullptr)
{
   *this = other;
}

template <class T>
inline Vector<T>::~Vector()
{
   memoryFree(mArray);
}

template <class T>
inline Vector<T> &Vector<T>::operator=(const Vector &other)
{
   if (this == &other)
      return *this;
   mElementCount = 0;
   reserve(other.mElementCount);
   for (U32 i = 0; i < other.mElementCount; i++)
      new (&mArray[i]) T(other.mArray[i]);
   mElementCount = other.mElementCount;
   return *this;
}

template <class T>
inline T &Vector<T>::operator[](U32 index)
{
   AssertFatal(index < mElementCount, "Vector<T>::operator[] - out of bounds array access!");
   return mArray[index];
}

template <class T>
inline const T &Vector<T>::operator[](U32 index) const
{
   AssertFatal(index < mElementCount, "Vector<T>::operator[] - out of bounds array access!");
   return mArray[index];
}

template <class T>
inline bool Vector<T>::growTo(U32 count)
{
   void *storage = mArray;
   bool grown = vectorReallocate(&mCapacity, &mElementCount, &storage, count, U32(sizeof(T)));
   mArray = static_cast<T *>(storage);
   return grown;
}

template <class T>
inline void Vector<T>::pushBack(const T &value)
{
   // The value may live inside this vector: copy it before the storage moves.
   T copy(value);
   U32 index = mElementCount;
   if (index + 1 > mCapacity)
   {
      if (!growTo(index + 1))
         return;
   }
   else
      mElementCount++;
   new (&mArray[index]) T(copy);
}

template <class T>
inline void Vector<T>::pushFront(const T &value)
{
   insertPtr(0, value);
}

template <class T>
inline void Vector<T>::popBack()
{
   AssertFatal(mElementCount != 0, "Vector<T>::popBack - vector empty");
   if (mElementCount)
      mElementCount--;
}

template <class T>
inline void Vector<T>::popFront()
{
   AssertFatal(mElementCount != 0, "Vector<T>::popFront - vector empty");
   if (mElementCount)
      erase(0);
}

template <class T>
inline void Vector<T>::growBy(U32 count)
{
   resize(mElementCount + count);
}

template <class T>
inline void Vector<T>::resize(U32 count)
{
   U32 oldCount = mElementCount;
   if (count > mCapacity)
   {
      if (!growTo(count))
         return;
   }
   else
      mElementCount = count;
   for (U32 i = oldCount; i < count; i++)
      new (&mArray[i]) T;
}

template <class T>
inline void Vector<T>::reserve(U32 count)
{
   if (count <= mCapacity)
      return;
   U32 keep = mElementCount;
   if (growTo(count))
      mElementCount = keep;
}

template <class T>
inline void Vector<T>::compact()
{
   growTo(mElementCount);
}

template <class T>
inline void Vector<T>::erase(U32 index)
{
   AssertFatal(index < mElementCount, "Vector<T>::erase - out of bounds index");
   if (index >= mElementCount)
      return;
   memMove(&mArray[index], &mArray[index + 1], (mElementCount - index - 1) * sizeof(T));
   mElementCount--;
}

template <class T>
inline void Vector<T>::eraseFast(U32 index)
{
   AssertFatal(index < mElementCount, "Vector<T>::eraseFast - out of bounds index");
   if (index >= mElementCount)
      return;
   if (index < mElementCount - 1)
      memMove(&mArray[index], &mArray[mElementCount - 1], sizeof(T));
   mElementCount--;
}

template <class T>
inline bool Vector<T>::insertEmpty(U32 index)
{
   if (mElementCount + 1 > mCapacity)
   {
      if (!growTo(mElementCount + 1))
         return false;
   }
   else
      mElementCount++;
   memMove(&mArray[index + 1], &mArray[index], (mElementCount - index - 1) * sizeof(T));
   return true;
}

template <class T>
inline void Vector<T>::insertPtr(U32 index, const T &value)
{
   AssertFatal(index <= mElementCount, "Vector<T>::insertPtr - out of bounds index");
   T copy(value);
   if (index > mElementCount)
      index = mElementCount;
   if (insertEmpty(index))
      new (&mArray[index]) T(copy);
}

template <class T>
inline void Vector<T>::insert(U32 index)
{
   AssertFatal(index <= mElementCount, "Vector<T>::insert - out of bounds index");
   if (index > mElementCount)
      index = mElementCount;
   if (insertEmpty(index))
      new (&mArray[index]) T;
}

template <class T>
inline S32 Vector<T>::indexOf(const T &value) const
{
   for (U32 i = 0; i < mElementCount; i++)
   {
      if (mArray[i] == value)
         return S32(i);
   }
   return -1;
}
