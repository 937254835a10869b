// InteriorInstance's script side: the methods and "isPointInside", and the
// operations behind them (alarm, skins, the file's entities and doors, the
// inside scale for ambient sound).
#include "interior/interiorInstance.h"

#include "collision/collision.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/stringTable.h"
#include "dgl/materialList.h"
#include "game/gameBase.h"
#include "game/trigger.h"
#include "interior/interior.h"
#include "interior/interiorRes.h"
#include "platform/platformString.h"
#include "sim/container.h"
#include "sim/netConnection.h"
#include "sim/pathMarker.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace
{
   const char *const GhostRefusal = "InteriorInstance: client objects may not receive console commands.  Ignored";

   // The directory part of a file name ("" for none).
   void directoryOf(const char *file, char *out, U32 size)
   {
      // The precision argument of "%.*s" cuts the copy off at the last slash, so "a/b/c.dif" gives
      // "a/b" with no trailing slash. A null file, or one without a slash, gets precision 0 and
      // leaves out empty. Callers must add the separator themselves.
      const char *slash = file ? std::strrchr(file, '/') : nullptr;
      std::snprintf(out, size, "%.*s", slash ? S32(slash - file) : 0, file ? file : "");
   }

   // A property pair as a dynamic field: names of the class's own fields
   // are left alone.
   void setDynamicField(SimObject *object, const PropertyPair &pair)
   {
      const InternedString name = StringTable->insert(pair.name);
      // A match drops the pair with a warning, so a property read from the file can't overwrite a
      // field that belongs to the class. An object without a class rep skips the test and takes
      // the pair as it is.
      if (object->getClassRep() && object->getClassRep()->findField(name))
      {
         Con::printWarning("InteriorInstance::magicButton: property %s names a field of %s; skipped", pair.name,
                           object->getClassName());
         return;
      }
      object->setDataField(name, nullptr, pair.value);
   }

   // Unlike setDynamicField this makes no check against the class's fields, as it serves the
   // values that this code sets itself. A null value is stored as an empty string.
   void setField(SimObject *object, const char *name, const char *value)
   {
      object->setDataField(StringTable->insert(name), nullptr, value ? value : "");
   }

   // Multiplies axis by axis: (1, 2, 3) with scale (2, 2, 0.5) gives (2, 4, 1.5). Callers apply it
   // to positions from the file before the instance's transform, so the scale acts along the
   // interior's own axes.
   Point3F scaled(const Point3F &p, const Point3F &scale)
   {
      return Point3F(p.x * scale.x, p.y * scale.y, p.z * scale.z);
   }
}

//-----------------------------------------------------------------------------
// Alarm and skins.

void InteriorInstance::setAlarmMode(bool alarm)
{
   // The level count is tested first because the next test reads detail level 0. An unchanged
   // state also returns here, which keeps repeated calls from marking the object dirty again.
   if (!getNumDetailLevels() || !getResource()->detailLevels[0]->alarmCapable || alarm == mAlarmState)
      return;
   mAlarmState = alarm;
   // Only the server object has a change to send; elsewhere the new state just stays in this
   // object.
   if (isServerObject())
      markDirty(AlarmMask);
}

void InteriorInstance::setSkinBase(const char *name)
{
   // Names are compared without regard to case, so "Red" after "red" changes nothing. The
   // comparison reads mSkinBase, which must therefore not be null.
   if (!name || !strcasecmp(name, mSkinBase))
      return;
   mSkinBase = StringTable->insert(name);
   // A ghost swaps its textures at once. Any other object only marks the change, and its own
   // material lists keep their textures.
   if (isGhost())
      reskin();
   else
      markDirty(SkinBaseMask);
}

void InteriorInstance::reskin()
{
   // The skin name takes the place of the file extension, so "base" has to map back to "blnd" to
   // select the unskinned textures.
   const char *newBase = !strcasecmp(mSkinBase, "base") ? "blnd" : mSkinBase;
   char directory[1024];
   directoryOf(mInteriorFile, directory, sizeof(directory));
   for (MaterialList *list : mMaterialLists)
   {
      if (!list)
         continue;
      for (U32 i = 0; i < list->size(); i++)
      {
         const char *name = list->getMaterialName(i);
         const size_t length = name ? std::strlen(name) : 0;
         // Only names that end in ".blnd" can be skinned. The length test comes first so that name
         // + length - 5 stays within the string, and it also rejects a bare ".blnd" with no stem.
         if (length <= 5 || strcasecmp(name + length - 5, ".blnd"))
            continue;
         char skinned[1024], own[1024];
         // With directory "data/x", name "wall.blnd" and skin "red", the precision is 9 - 5 = 4,
         // which keeps "wall" and gives "data/x/wall.red". The slash is left out when the
         // directory is empty.
         strFormat(skinned, sizeof(skinned), "%s%s%.*s.%s", directory, *directory ? "/" : "", S32(length - 5),
                       name, newBase);
         strFormat(own, sizeof(own), "%s%s%s", directory, *directory ? "/" : "", name);
         TextureRef texture(skinned, TextureKind::Mipped, false);
         // Without GL (a machine with no display) a texture that loaded
         // counts, since none has a GL texture there.
         const bool loaded = !texture.isNull() && (texture.getGLTexture() != 0 || !TextureManager::isGLUsable());
         // A skin need not cover every material: where its texture did not load, the material gets
         // its own ".blnd" texture, which also replaces one left from an earlier skin.
         list->getMaterial(i) = loaded ? texture : TextureRef(own, TextureKind::Mipped, false);
      }
   }
}

//-----------------------------------------------------------------------------
// The file's entities and doors.

void InteriorInstance::magicButton()
{
   // Works in two passes. Entities become single scene objects next to this instance; each child
   // becomes a group of its own that holds a path with markers, the triggers and the door.
   // Failures are handled one object at a time, so a bad record does not stop the rest.
   InteriorResource *resource = getResource();
   if (!resource)
      return;
   SimGroup *group = getGroup();
   const Point3F &scale = getScale();

   for (const InteriorEntityRecord *entity : resource->entities)
   {
      const char *className = entity->gameClass ? entity->gameClass : "";
      const char *dataBlock = entity->dataBlock ? entity->dataBlock : "";
      // Only scene objects are made: the class is checked before anything
      // of it is created.
      const AbstractClassRep *rep = AbstractClassRep::findClassRep(className);
      if (!rep || !rep->isClass(SceneObject::getStaticClassRep()))
      {
         Con::printError("Invalid game class for entity: %s", className);
         continue;
      }
      SceneObject *object = dynamic_cast<SceneObject *>(ConsoleObject::createByClassName(className));
      if (!object)
      {
         Con::printError("Invalid game class for entity: %s", className);
         continue;
      }
      // Only GameBase objects are given a datablock. It is set, like the properties and the
      // transform, before registerObject, so the object is complete by the time it registers.
      if (dynamic_cast<GameBase *>(object))
         setField(object, "dataBlock", dataBlock);
      for (const PropertyPair &pair : entity->properties)
         setDynamicField(object, pair);
      MatrixF placement;
      // The file's position is scaled first and then moved by the instance's transform. With scale
      // (2, 1, 1) and an unrotated instance at (10, 0, 0), an entity at (1, 0, 0) ends at (12, 0,
      // 0). Only the position is passed on; the instance's rotation is not given to the object.
      Point3F position = scaled(entity->position, scale);
      getTransform().transformPoint(position);
      placement.setPosition(position);
      object->setTransform(placement);
      if (object->registerObject())
      {
         Con::printError("Created entity: %s: %s", className, dataBlock);
         // An instance outside any group still gets its entities; they are registered but filed
         // nowhere.
         if (group)
            group->addObject(object);
      }
      else
      {
         Con::printError("Failed to register entity: %s: %s", className, dataBlock);
         // An object that failed to register was not added to a group, so it is still owned here
         // and must be deleted.
         delete object;
      }
   }

   for (const InteriorChildRecord *child : resource->children)
   {
      const char *childName = child->name ? child->name : "";
      char groupName[300];
      // A child named "lift" gets the group "lift_g", while the door itself takes the plain name
      // further down.
      std::snprintf(groupName, sizeof(groupName), "%s_g", childName);
      SimGroup *doorGroup = new SimGroup;
      doorGroup->assignName(groupName);
      // The group holds everything made for this child, so without it the path, triggers and door
      // are skipped too.
      if (!doorGroup->registerObject())
      {
         delete doorGroup;
         continue;
      }
      if (group)
         group->addObject(doorGroup);

      // A path that fails to register is dropped alone; the triggers and the door are still made.
      // Markers are added only to a registered path.
      Path *path = new Path;
      if (path->registerObject())
      {
         doorGroup->addObject(path);
         for (U32 i = 0; i < child->waypoints.size(); i++)
         {
            const InteriorWaypoint &waypoint = child->waypoints[i];
            Marker *marker = new Marker;
            char text[32];
            // Sequence numbers start at 0 and follow the order of the waypoints in the file.
            std::snprintf(text, sizeof(text), "%u", i);
            setField(marker, "seqNum", text);
            std::snprintf(text, sizeof(text), "%u", waypoint.msToNext);
            setField(marker, "msToNext", text);
            // Any value other than zero selects "Spline".
            setField(marker, "smoothingType", waypoint.smoothingType ? "Spline" : "Linear");
            MatrixF at;
            Point3F position = scaled(waypoint.position, scale);
            getTransform().transformPoint(position);
            at.setPosition(position);
            marker->setTransform(at);
            if (marker->registerObject())
               path->addObject(marker);
            else
               delete marker;
         }
      }
      else
         delete path;

      for (U32 id : child->triggerIds)
      {
         // The ids index the resource's whole trigger list, not one kept per child, and an id past
         // its end is skipped.
         if (id >= resource->triggers.size())
            continue;
         const InteriorTriggerRecord &record = *resource->triggers[id];
         Trigger *trigger = new Trigger;
         trigger->assignName(record.name);
         setField(trigger, "dataBlock", record.dataBlock);
         for (const PropertyPair &pair : record.properties)
            setDynamicField(trigger, pair);
         trigger->setTriggerPolyhedron(record.volume);
         trigger->setScale(scale);
         // The trigger takes the instance's full transform, rotation included, and is then shifted
         // by its offset. The offset goes through transformVector because placement already holds
         // the translation: for an unrotated instance at (100, 0, 0) and offset (2, 0, 0) the
         // result is (102, 0, 0), where transformPoint would count the 100 twice.
         MatrixF placement = getTransform();
         Point3F offset = scaled(record.offset, scale);
         getTransform().transformVector(offset);
         placement.setPosition(placement.getPosition().plus(offset));
         trigger->setTransform(placement);
         if (trigger->registerObject())
            doorGroup->addObject(trigger);
         else
            delete trigger;
      }

      // The door itself, a moving part of the building.
      SceneObject *door = dynamic_cast<SceneObject *>(ConsoleObject::createByClassName("PathedInterior"));
      // The group, path and triggers made above stay in place when the door can't be created.
      if (!door)
      {
         Con::printWarning("Warning, could not register door. Door skipped!");
         continue;
      }
      door->assignName(childName);
      char text[64];
      std::snprintf(text, sizeof(text), "%u", child->subObjectIndex);
      setField(door, "interiorIndex", text);
      std::snprintf(text, sizeof(text), "%u", child->pathIndex);
      setField(door, "pathIndex", text);
      // The offset is written as the file has it, without the instance's scale; the scale is set
      // on the door separately below.
      std::snprintf(text, sizeof(text), "%g %g %g", child->offset.x, child->offset.y, child->offset.z);
      setField(door, "offset", text);
      setField(door, "interiorResource", mInteriorFile);
      setField(door, "dataBlock", child->dataBlock);
      for (const PropertyPair &pair : child->properties)
         setDynamicField(door, pair);
      Point3F p = scaled(child->offset, scale);
      getTransform().transformPoint(p);
      MatrixF base;
      base.setPosition(Point3F(-p.x, -p.y, -p.z));
      base.postMultiply(getTransform());
      door->setTransform(base);
      door->setScale(scale);
      if (door->registerObject())
         doorGroup->addObject(door);
      else
      {
         Con::printWarning("Warning, could not register door. Door skipped!");
         delete door;
      }
   }
}

//-----------------------------------------------------------------------------
// Inside scale for ambient sound.

bool InteriorInstance::getPointInsideScale(const Point3F &point, F32 *scale)
{
   // A false return leaves *scale untouched, so callers must test the result before they read it.
   // On true, 1 means fully inside and 0 means outside.
   if (!getNumDetailLevels())
      return false;
   const Interior &interior = *getResource()->detailLevels[0];
   Point3F local;
   if (!toInteriorSpace(point, local))
      return false;
   const S32 zone = interior.findZone(local);
   // A point in no zone, or in one past the zone list, counts as fully inside. This test must
   // precede the use of zone as an index.
   if (zone == -1 || U32(zone) >= interior.zones.size())
   {
      *scale = 1.0f;
      return true;
   }
   // Zone 0 is the outside.
   if (zone == 0)
   {
      *scale = 0.0f;
      return true;
   }

   // The zone's portals to the outside, as many as it has.
   const Interior::Zone &z = interior.zones[zone];
   std::vector<const Interior::Portal *> outside;
   for (U32 i = 0; i < z.portalCount; i++)
   {
      // A zone names a run of entries in zonePortalRefs, and each entry is in turn an index into
      // portals. Both steps are range-checked, and a bad entry is skipped.
      const U32 ref = U32(z.portalStart) + i;
      if (ref >= interior.zonePortalRefs.size() || interior.zonePortalRefs[ref] >= interior.portals.size())
         continue;
      const Interior::Portal &portal = interior.portals[interior.zonePortalRefs[ref]];
      if (portal.frontZone == 0 || portal.backZone == 0)
         outside.push_back(&portal);
   }
   // With no opening straight to the outside there is nothing to fade towards.
   if (outside.empty())
   {
      *scale = 1.0f;
      return true;
   }

   // The distance, in interior space, at which an opening stops having an effect. Scripts can
   // change it, and it is read again on each call that gets this far.
   const F32 falloff = Con::getVariableFloat("Interior::insideDistanceFalloff", 10.0f);
   F32 sum = 0.0f;
   for (const Interior::Portal *portal : outside)
      for (U32 s = 0; s < portal->shapeCount; s++)
      {
         const U32 run = portal->shapeStart + s;
         if (run >= interior.windingRuns.size() || interior.windingRuns[run].count == 0)
            continue;
         const Interior::WindingRun &r = interior.windingRuns[run];
         Point3F centre(0, 0, 0);
         U32 points = 0;
         for (U32 k = 0; k < r.count; k++)
         {
            // Points that can't be read are left out of both the sum and the count, so the centre
            // is the average of the readable ones.
            Point3F p;
            if (interior.getWindingPoint(r.start + k, p))
            {
               centre = centre.plus(p);
               points++;
            }
         }
         if (points == 0)
            continue;
         centre = centre.times(1.0f / F32(points));
         // Openness falls off linearly from the opening's centre. With falloff 10 and distance 4
         // the ratio is 0.4 and the winding adds 0.6, for a scale of 0.4; two such windings add up
         // to 1.2, which is clamped to 1 and gives 0. A falloff of zero or less makes the ratio 1,
         // so the winding adds nothing and no division by zero occurs.
         F32 ratio = falloff > 0.0f ? local.minus(centre).length() / falloff : 1.0f;
         ratio = ratio < 0.0f ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
         sum += 1.0f - ratio;
      }
   sum = sum < 0.0f ? 0.0f : (sum > 1.0f ? 1.0f : sum);
   *scale = 1.0f - sum;
   return true;
}

//-----------------------------------------------------------------------------
// Script methods.

ConsoleMethod(InteriorInstance, setAlarmMode, void, 3, 3, "(string mode) Mode is 'On' or 'Off'")
{
   if (object->isGhost())
   {
      Con::printError("%s", GhostRefusal);
      return;
   }
   // Only "On", in any case, switches the alarm on; every other word switches it off.
   object->setAlarmMode(!strcasecmp(argv[2], "On"));
}

ConsoleMethod(InteriorInstance, activateLight, void, 3, 3, "(string lightName)")
{
   if (object->isGhost())
   {
      Con::printError("%s", GhostRefusal);
      return;
   }
   object->activateLight(argv[2]);
}

ConsoleMethod(InteriorInstance, deactivateLight, void, 3, 3, "(string lightName)")
{
   if (object->isGhost())
   {
      Con::printError("%s", GhostRefusal);
      return;
   }
   object->deactivateLight(argv[2]);
}

ConsoleMethod(InteriorInstance, echoTriggerableLights, void, 2, 2,
              "List lights usable with activateLight()/deactivateLight().")
{
   if (object->isGhost())
   {
      Con::printError("%s", GhostRefusal);
      return;
   }
   object->dumpTriggerableLights();
}

ConsoleMethod(InteriorInstance, magicButton, void, 2, 2, "adds children to the mission")
{
   if (object->isGhost())
   {
      Con::printError("InteriorInstance: client objects may not receive console commands. Ignored");
      return;
   }
   object->magicButton();
}

ConsoleMethod(InteriorInstance, setSkinBase, void, 3, 3, "(string basename)")
{
   if (object->isGhost())
   {
      Con::printError("%s", GhostRefusal);
      return;
   }
   // Ghosts are refused above, so from script the skin always takes the branch of setSkinBase that
   // marks the mask.
   object->setSkinBase(argv[2]);
}

ConsoleMethod(InteriorInstance, getNumDetailLevels, S32, 2, 2, "")
{
   return S32(object->getNumDetailLevels());
}

ConsoleMethod(InteriorInstance, setDetailLevel, void, 3, 3, "(int level)")
{
   // Text that is not a number gives level 0.
   const S32 level = std::atoi(argv[2]);
   if (object->isGhost())
   {
      object->setForcedDetailLevel(level);
      return;
   }
   // The forced level belongs to the ghost, so a call on the server object has to find its
   // counterpart. That works only when client and server share this process and both connections
   // exist; otherwise the call does nothing.
   NetConnection *toClient = NetConnection::getLocalClientConnection();
   NetConnection *toServer = NetConnection::getServerConnection();
   if (!toClient || !toServer)
      return;
   // The index that the server's connection uses for this object names the ghost on the client's
   // side. -1 means the object has no ghost there.
   const S32 index = toClient->findGhostIndex(object);
   if (index == -1)
      return;
   if (InteriorInstance *ghost = dynamic_cast<InteriorInstance *>(toServer->ghostForIndex(index)))
      ghost->setForcedDetailLevel(level);
}

ConsoleFunctionGroupBegin(Interiors, "");

ConsoleFunction(isPointInside, bool, 2, 4, "(Point3F pos) or (float x, float y, float z)")
{
   Point3F point;
   if (argc == 2)
   {
      // Text that does not hold three numbers makes the test run at the origin instead of failing.
      if (std::sscanf(argv[1], "%g %g %g", &point.x, &point.y, &point.z) != 3)
         point.set(0, 0, 0);
   }
   else if (argc == 4)
      point.set(F32(std::atof(argv[1])), F32(std::atof(argv[2])), F32(std::atof(argv[3])));
   else
   {
      // The registered range of 2 to 4 also admits a call with two coordinates, which ends here.
      Con::printError("cIsPointInside: invalid parameters");
      return false;
   }

   RayHit hit;
   // Looks straight down for an interior surface within 2000 units and judges the point by the
   // face it hits. No hit means the point is not inside.
   if (!gClientContainer.castRay(point, Point3F(point.x, point.y, point.z - 2000.0f),
                                 InteriorInstance::InteriorObjectType, &hit))
      return false;
   // The face number is compared as signed because -1 marks a hit without a face.
   if (S32(hit.face) == -1)
   {
      Con::printError("cIsPointInside: failed to find hit face on interior");
      return false;
   }
   InteriorInstance *instance = dynamic_cast<InteriorInstance *>(hit.object);
   if (!instance || !instance->getNumDetailLevels())
   {
      Con::printError("cIsPointInside: invalid interior on collision");
      return false;
   }
   const Interior &interior = *instance->getResource()->detailLevels[0];
   // A face number past the surface list counts as inside; otherwise the surface's outside flag
   // decides.
   bool inside = true;
   if (hit.face < interior.surfaces.size())
      inside = (interior.surfaces[hit.face].flags & Interior::SurfaceOutside) == 0;
   return inside;
}

ConsoleFunctionGroupEnd(Interiors);
