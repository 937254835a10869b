// InteriorResource: a loaded ".dif" file: the detail levels of a building,
// the interiors of its moving parts, and the records from which an instance
// makes triggers, doors and other game objects.
//
// The resource owns every interior and record it holds. A read that fails
// leaves what was read so far for the destructor; the create function for
// ".dif" then deletes the resource. After a successful read every mirror
// names a detail level and a run of that level's surfaces, and every child
// names a sub-object interior.
#pragma once
#include "collision/convexPolyhedron.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "math/mathPoint.h"
#include "math/mathQuaternion.h"

class ForceField;
class Interior;
class Stream;

struct PropertyPair
{
   enum
   {
      TextBytes = 32, // 31 characters and the terminator; longer texts are cut
   };
   char name[TextBytes];
   char value[TextBytes];
};

struct InteriorTriggerRecord
{
   char name[256];
   InternedString dataBlock = nullptr;
   Vector<PropertyPair> properties;
   Point3F offset;
   ConvexPolyhedron volume;
};

struct InteriorWaypoint
{
   Point3F position;
   QuaternionF rotation;
   U32 msToNext;
   U32 smoothingType;
};

struct InteriorChildRecord
{
   InternedString name = nullptr;
   InternedString dataBlock = nullptr;
   U32 subObjectIndex = 0;
   U32 pathIndex = 0;
   Point3F offset;
   Vector<U32> triggerIds;
   Vector<InteriorWaypoint> waypoints;
   U32 totalTime = 0;
   Vector<PropertyPair> properties;
};

struct SpecNode
{
   InternedString name = nullptr;
   Point3F position;
};

struct InteriorEntityRecord
{
   InternedString dataBlock = nullptr;
   InternedString gameClass = nullptr;
   Point3F position;
   Vector<PropertyPair> properties;
};

class InteriorResource : public ResourceInstance
{
public:
   enum
   {
      FileVersion = 44,
      EntityMarker = 2,
   };

   InteriorResource();
   ~InteriorResource() override;

   // The layout is beside the reader (interiorRes.cpp).
   bool read(Stream &stream);

   Vector<Interior *> detailLevels;
   Vector<Interior *> subObjectInteriors;
   Vector<InteriorTriggerRecord *> triggers;
   Vector<InteriorChildRecord *> children;
   Vector<ForceField *> forceFields;
   Vector<SpecNode *> specNodes;
   Vector<InteriorEntityRecord *> entities;

private:
   bool readLevels(Stream &stream, Vector<Interior *> &levels, const char *list, const char *failure);
   bool checkReferences() const;

   InteriorResource(const InteriorResource &) = delete;
   InteriorResource &operator=(const InteriorResource &) = delete;
};

// The ".dif" loader: the resource, or null when the file does not read.
ResourceInstance *constructInteriorResource(Stream &stream);
