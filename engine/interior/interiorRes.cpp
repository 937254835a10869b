// The ".dif" file, little-endian; "list" = U32 count then the elements, a
// text = U8 length then the bytes, properties = list of (text name, text
// value):
//   | step | field                                                          |
//   |------|----------------------------------------------------------------|
//   |  1   | U32 resource version, 44                                       |
//   |  2   | U8 preview flag; non-zero: a PNG (read and dropped)            |
//   |  3   | list of detail levels (Interior::read, interiorIO.cpp)         |
//   |  4   | list of sub-object interiors (the same)                        |
//   |  5   | list of triggers: text name, text datablock, properties, list  |
//   |      | of points (3 F32), list of planes (4 F32), list of edges (U32  |
//   |      | face0, face1, vertex0, vertex1), 3 F32 offset                  |
//   |  6   | list of children: text name, text datablock, U32 sub-object,   |
//   |      | 3 F32 offset, properties, list of U32 trigger ids, list of     |
//   |      | waypoints (3 F32, 4 F32 rotation, U32 ms, U32 smoothing), U32  |
//   |      | total time                                                     |
//   |  7   | list of force fields (ForceField::read, forceField.cpp)        |
//   |  8   | list of spec nodes: text name, 3 F32 position                  |
//   |  9   | U32 vehicle marker; 1 with a detail level: vehicle collision   |
//   |      | block into level 0 (Interior::readVehicleCollision)            |
//   | 10   | U32 entity marker; 2: list of entities (text datablock, text   |
//   |      | class, 3 F32 position, properties), then U32 (ignored); any    |
//   |      | other value ends the file                                      |
#include "interior/interiorRes.h"

#include "console/console.h"
#include "core/resourceLoaders.h"
#include "core/stream.h"
#include "core/stringTable.h"
#include "dgl/gBitmap.h"
#include "interior/countedRead.h"
#include "interior/forceField.h"
#include "interior/interior.h"
#include "interior/mirrorSubObject.h"

#include <cstring>
#include <initializer_list>

using namespace CountedRead;

namespace
{
   const char *const Reader = "InteriorResource::read";

   // A text cut to the field: at most size - 1 characters and a terminator.
   void readTextInto(Stream &s, char *field, U32 size)
   {
      char text[256];
      text[0] = 0;
      s.readText(text);
      U32 length = 0;
      while (length + 1 < size && text[length])
      {
         field[length] = text[length];
         length++;
      }
      field[length] = 0;
   }

   bool readProperties(Stream &s, Vector<PropertyPair> &properties)
   {
      return readStreamList(s, 2, Reader, "property", properties, [&](PropertyPair &pair) {
         readTextInto(s, pair.name, PropertyPair::TextBytes);
         readTextInto(s, pair.value, PropertyPair::TextBytes);
         return s.getStatus() == Stream::Ok;
      });
   }

   bool readTrigger(Stream &s, InteriorTriggerRecord &trigger)
   {
      readTextInto(s, trigger.name, sizeof(trigger.name));
      trigger.dataBlock = s.readInternedString();
      if (!readProperties(s, trigger.properties) ||
          !readList(s, 12, Reader, "trigger point", trigger.volume.points,
                    [](RecordBytes &b, Point3F &p) { p = b.point(); }) ||
          !readList(s, 16, Reader, "trigger plane", trigger.volume.planes,
                    [](RecordBytes &b, Plane3F &p) { p = b.plane(); }) ||
          !readList(s, 16, Reader, "trigger edge", trigger.volume.edges, [](RecordBytes &b, PolyhedronEdge &e) {
             e.face[0] = b.u32();
             e.face[1] = b.u32();
             e.vertex[0] = b.u32();
             e.vertex[1] = b.u32();
          }))
         return false;
      s.readPoint3F(&trigger.offset);
      for (const PolyhedronEdge &edge : trigger.volume.edges)
         if (edge.face[0] >= trigger.volume.planes.size() || edge.face[1] >= trigger.volume.planes.size() ||
             edge.vertex[0] >= trigger.volume.points.size() || edge.vertex[1] >= trigger.volume.points.size())
         {
            Con::printError("InteriorResource::read: trigger \"%s\" has an edge beyond its %u points and %u planes.",
                            trigger.name, trigger.volume.points.size(), trigger.volume.planes.size());
            return false;
         }
      return s.getStatus() == Stream::Ok;
   }

   bool readChild(Stream &s, InteriorChildRecord &child)
   {
      child.name = s.readInternedString();
      child.dataBlock = s.readInternedString();
      s.read(&child.subObjectIndex);
      s.readPoint3F(&child.offset);
      if (!readProperties(s, child.properties) || !readNumbers(s, Reader, "trigger id", child.triggerIds) ||
          !readList(s, 36, Reader, "waypoint", child.waypoints, [](RecordBytes &b, InteriorWaypoint &w) {
             w.position = b.point();
             w.rotation.x = b.f32();
             w.rotation.y = b.f32();
             w.rotation.z = b.f32();
             w.rotation.w = b.f32();
             w.msToNext = b.u32();
             w.smoothingType = b.u32();
          }))
         return false;
      s.read(&child.totalTime);
      return s.getStatus() == Stream::Ok;
   }

   bool readEntity(Stream &s, InteriorEntityRecord &entity)
   {
      entity.dataBlock = s.readInternedString();
      entity.gameClass = s.readInternedString();
      s.readPoint3F(&entity.position);
      return readProperties(s, entity.properties) && s.getStatus() == Stream::Ok;
   }

   // A list of records made one by one: each is in the list before it is
   // read, so that a failure leaves it for the destructor.
   template <class T, class ReadOne>
   bool readRecords(Stream &s, U32 smallestBytes, const char *list, const char *failure, Vector<T *> &out,
                    ReadOne readOne)
   {
      U32 count = 0;
      if (!readCount(s, smallestBytes, Reader, list, count))
         return false;
      for (U32 i = 0; i < count; i++)
      {
         T *record = new T;
         out.pushBack(record);
         if (!readOne(*record))
         {
            Con::printError(failure, i);
            return false;
         }
      }
      return true;
   }
}

static ResourceLoaderRegistration gInteriorLoader(".dif", constructInteriorResource);

ResourceInstance *constructInteriorResource(Stream &stream)
{
   InteriorResource *resource = new InteriorResource;
   if (!resource->read(stream))
   {
      delete resource;
      return nullptr;
   }
   return resource;
}

InteriorResource::InteriorResource()
{
}

InteriorResource::~InteriorResource()
{
   for (Interior *interior : detailLevels)
      delete interior;
   for (Interior *interior : subObjectInteriors)
      delete interior;
   for (InteriorTriggerRecord *trigger : triggers)
      delete trigger;
   for (InteriorChildRecord *child : children)
      delete child;
   for (ForceField *field : forceFields)
      delete field;
   for (SpecNode *node : specNodes)
      delete node;
   for (InteriorEntityRecord *entity : entities)
      delete entity;
}

bool InteriorResource::readLevels(Stream &s, Vector<Interior *> &levels, const char *list, const char *failure)
{
   return readRecords(s, 4, list, failure, levels, [&](Interior &interior) { return interior.read(s); });
}

bool InteriorResource::read(Stream &s)
{
   U32 version = 0;
   if (!s.read(&version) || version != FileVersion)
   {
      Con::printError("InteriorResource::read: incompatible file version found.");
      return false;
   }
   U8 preview = 0;
   if (!s.read(&preview))
      return false;
   if (preview)
   {
      GBitmap bitmap;
      bitmap.readPNG(s);
   }
   if (!readLevels(s, detailLevels, "detail level", "Unable to read detail level %d in interior resource") ||
       !readLevels(s, subObjectInteriors, "sub-object interior", "Unable to read subobject %d in interior resource") ||
       !readRecords(s, 2 + 4 * 4 + 12, "trigger", "Unable to read trigger %d in interior resource", triggers,
                    [&](InteriorTriggerRecord &trigger) { return readTrigger(s, trigger); }) ||
       !readRecords(s, 2 + 4 + 12 + 4 * 4, "child", "Unable to read child %d in interior resource", children,
                    [&](InteriorChildRecord &child) { return readChild(s, child); }) ||
       !readRecords(s, 4, "force field", "Unable to read field %d in interior resource", forceFields,
                    [&](ForceField &field) { return field.read(s); }) ||
       !readRecords(s, 13, "spec node", "Unable to read SpecNode %d in interior resource", specNodes,
                    [&](SpecNode &node) {
                       node.name = s.readInternedString();
                       return s.readPoint3F(&node.position) && s.getStatus() == Stream::Ok;
                    }))
      return false;

   U32 vehicleMarker = 0;
   if (!s.read(&vehicleMarker))
      return false;
   // Damaged vehicle collision data fails the file: collision would index
   // its lists.
   if (vehicleMarker == 1 && !detailLevels.empty() && !detailLevels[0]->readVehicleCollision(s))
      return false;

   U32 entityMarker = 0;
   if (!s.read(&entityMarker))
      return false;
   if (entityMarker == EntityMarker)
   {
      U32 ignored = 0;
      if (!readRecords(s, 18, "entity", "Unable to read entity %d in interior resource", entities,
                       [&](InteriorEntityRecord &entity) { return readEntity(s, entity); }) ||
          !s.read(&ignored))
         return false;
   }
   return s.getStatus() == Stream::Ok && checkReferences();
}

bool InteriorResource::checkReferences() const
{
   for (U32 i = 0; i < children.size(); i++)
      if (children[i]->subObjectIndex >= subObjectInteriors.size())
      {
         Con::printError("InteriorResource::read: child %u names sub-object %u beyond its %u.", i,
                         children[i]->subObjectIndex, subObjectInteriors.size());
         return false;
      }
   // A mirror names a detail level of the building and a run of that
   // level's surfaces, the first of which gives its plane.
   for (const Vector<Interior *> *levels : {&detailLevels, &subObjectInteriors})
      for (const Interior *interior : *levels)
         for (U32 i = 0; i < interior->subObjects.size(); i++)
         {
            const MirrorSubObject *mirror = dynamic_cast<const MirrorSubObject *>(interior->subObjects[i]);
            if (!mirror)
               continue;
            const bool levelFits = mirror->detailLevel < detailLevels.size();
            const U32 surfaces = levelFits ? detailLevels[mirror->detailLevel]->surfaces.size() : 0;
            if (!levelFits || mirror->surfaceCount == 0 || mirror->surfaceStart >= surfaces ||
                mirror->surfaceCount > surfaces - mirror->surfaceStart)
            {
               Con::printError("InteriorResource::read: mirror %u names surfaces %u-%u of detail level %u; the "
                               "building has %u levels.",
                               i, mirror->surfaceStart, mirror->surfaceStart + mirror->surfaceCount, mirror->detailLevel,
                               detailLevels.size());
               return false;
            }
         }
   return true;
}
