// The records every collision query fills: contacts, contact lists and ray
// hits.
//
// Contacts name the other object and their normals point from the other
// object towards the querying body. A contact list holds at most 64 entries;
// producers stop adding, without error, when it is full.
#pragma once
#include "math/mathPoint.h"
#include "platform/types.h"

class CollisionObject;

struct CollisionContact
{
   CollisionObject *object = nullptr;
   Point3F point;
   VectorF normal;
   U32 material = 0;
   U32 face = 0;
   F32 faceDot = 0.0f;
   F32 distance = 0.0f;
};

struct CollisionContactList
{
   enum
   {
      MaxContacts = 64,
   };

   U32 count = 0;
   CollisionContact contacts[MaxContacts];
   F32 t = 0.0f;
   F32 maxHeight = 0.0f;

   bool isFull() const { return count >= U32(MaxContacts); }
   // The next free entry, or null when the list is full.
   CollisionContact *append() { return isFull() ? nullptr : &contacts[count++]; }
};

// A ray's hit: a contact plus the fraction t of the ray at the hit.
struct RayHit : CollisionContact
{
   F32 t = 0.0f;
};
