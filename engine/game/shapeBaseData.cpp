/*
 * Holds the shared settings of shape-based objects, loads their shape, carries them over the
 * network and tests whether a placement is free. On the server, preload loads the shape and
 * derives its collision details, nodes and sequences; packData then sends the names, ids and, if
 * asked for, the checksum that preload stored, so preload has to come first. On the client,
 * unpackData fills in names and ids, and preload turns them into datablocks and a loaded shape.
 * packData and unpackData must handle the same members in the same order, because the stream
 * carries no labels. Some fields, such as maxDamage and repairRate, are not sent.
 */
#include "game/shapeBaseData.h"

#include "collision/earlyOutPolyList.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/dataBlockIds.h"
#include "game/fx/debris.h"
#include "game/fx/explosion.h"
#include "math/mathQuaternion.h"
#include "math/mathRoutineTable.h"
#include "platform/platformString.h"
#include "sim/container.h"
#include "sim/netConnection.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cctype>
#include <cmath>
#include <cstdio>

ImplementDataBlockClass(ShapeBaseData);

namespace
{
   /// One default-constructed datablock, kept for the program's life.
   const ShapeBaseData &classDefaults()
   {
      // Built on the first call and not at program start, as the constructor needs StringTable to
      // exist. packData and unpackData both measure against this object.
      static const ShapeBaseData defaults;
      return defaults;
   }

   /// Whether text holds pattern (lower case) without regard to case.
   bool containsNoCase(const char *text, const char *pattern)
   {
      if (!text)
         return false;
      // The pattern is compared as it stands, so an upper-case letter in it would never match.
      // "Collision-1" holds "collision-".
      const size_t length = strlen(pattern);
      for (; *text; text++)
      {
         size_t i = 0;
         // The cast to U8 matters: tolower is undefined for negative char values. The test of
         // text[i] stops the comparison at the end of the text.
         while (i < length && text[i] && std::tolower(U8(text[i])) == pattern[i])
            i++;
         if (i == length)
            return true;
      }
      return false;
   }

   // Type bits for the container query in checkDeployPos; together they make the mask 0x2008.
   enum
   {
      InteriorObjectType = 0x8,
      StaticShapeObjectType = 0x2000,
   };
}

// These values are also the baseline of the network form: a float equal to its default is not
// sent, so server and client must be built with the same defaults. An index of -1 means not found
// in the shape, and an id of 0 means no effect. A cameraMaxDist of 0 lets preload raise it to fit
// the shape.
ShapeBaseData::ShapeBaseData()
   : shadowEnable(false), shadowCanMove(false), shadowCanAnimate(false), shapeName(StringTable->insert("")),
     cloakTexName(StringTable->insert("")), emap(false), explosion(nullptr), underwaterExplosion(nullptr),
     debris(nullptr), renderWhenDestroyed(true), debrisShapeName(StringTable->insert("")), mass(1), drag(0),
     density(1), maxEnergy(0), maxDamage(1), disabledLevel(1), destroyedLevel(1), repairRate(0.0033f),
     inheritEnergyFromMount(false), isInvincible(false), cameraMaxDist(0), cameraMinDist(0.2f),
     cameraDefaultFov(90), cameraMinFov(5), cameraMaxFov(120), firstPersonOnly(false), useEyePoint(false),
     observeThroughObject(false), aiAvoidThis(false), computeCRC(false), debrisId(0), explosionId(0),
     underwaterExplosionId(0), computedCRC(0), eyeNode(-1), cameraNode(-1), shadowNode(-1), debrisDetail(-1),
     damageSequence(-1), hulkSequence(-1), fullShadowLevel(2.0f), noShadowLevel(2.0f)
{
   for (S32 i = 0; i < MaxMountNodes; i++)
      mountPointNode[i] = -1;
   for (S32 i = 0; i < HudImages; i++)
   {
      // Null here, unlike the interned shape names, so preload tests the pointer before it looks
      // at the first character.
      hudImageNameFriendly[i] = nullptr;
      hudImageNameEnemy[i] = nullptr;
      hudRenderCenter[i] = hudRenderModulated[i] = hudRenderAlways[i] = false;
      hudRenderDistance[i] = hudRenderName[i] = false;
   }
}

ShapeBaseData::~ShapeBaseData() = default;

// Binds script field names to member offsets, so a script assignment lands directly in the member
// that preload and packData read later.
void ShapeBaseData::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Shadows");
   addField("shadowEnable", TypeBool, FieldOffset(shadowEnable, ShapeBaseData));
   addField("shadowCanMove", TypeBool, FieldOffset(shadowCanMove, ShapeBaseData));
   addField("shadowCanAnimate", TypeBool, FieldOffset(shadowCanAnimate, ShapeBaseData));
   endFieldGroup("Shadows");
   beginFieldGroup("Render");
   addField("shapeFile", TypeFilename, FieldOffset(shapeName, ShapeBaseData));
   addField("cloakTexture", TypeFilename, FieldOffset(cloakTexName, ShapeBaseData));
   addField("emap", TypeBool, FieldOffset(emap, ShapeBaseData));
   endFieldGroup("Render");
   beginFieldGroup("Destruction", "Parameters related to the destruction effects of this object.");
   addField("explosion", TypeExplosionDataPtr, FieldOffset(explosion, ShapeBaseData));
   addField("underwaterExplosion", TypeExplosionDataPtr, FieldOffset(underwaterExplosion, ShapeBaseData));
   addField("debris", TypeDebrisDataPtr, FieldOffset(debris, ShapeBaseData));
   addField("renderWhenDestroyed", TypeBool, FieldOffset(renderWhenDestroyed, ShapeBaseData));
   addField("debrisShapeName", TypeFilename, FieldOffset(debrisShapeName, ShapeBaseData));
   endFieldGroup("Destruction");
   beginFieldGroup("Physics");
   addField("mass", TypeF32, FieldOffset(mass, ShapeBaseData));
   addField("drag", TypeF32, FieldOffset(drag, ShapeBaseData));
   addField("density", TypeF32, FieldOffset(density, ShapeBaseData));
   endFieldGroup("Physics");
   beginFieldGroup("Damage/Energy");
   addField("maxEnergy", TypeF32, FieldOffset(maxEnergy, ShapeBaseData));
   addField("maxDamage", TypeF32, FieldOffset(maxDamage, ShapeBaseData));
   addField("disabledLevel", TypeF32, FieldOffset(disabledLevel, ShapeBaseData));
   addField("destroyedLevel", TypeF32, FieldOffset(destroyedLevel, ShapeBaseData));
   addField("repairRate", TypeF32, FieldOffset(repairRate, ShapeBaseData));
   addField("inheritEnergyFromMount", TypeBool, FieldOffset(inheritEnergyFromMount, ShapeBaseData));
   addField("isInvincible", TypeBool, FieldOffset(isInvincible, ShapeBaseData));
   endFieldGroup("Damage/Energy");
   beginFieldGroup("Camera");
   addField("cameraMaxDist", TypeF32, FieldOffset(cameraMaxDist, ShapeBaseData));
   addField("cameraMinDist", TypeF32, FieldOffset(cameraMinDist, ShapeBaseData));
   addField("cameraDefaultFov", TypeF32, FieldOffset(cameraDefaultFov, ShapeBaseData));
   addField("cameraMinFov", TypeF32, FieldOffset(cameraMinFov, ShapeBaseData));
   addField("cameraMaxFov", TypeF32, FieldOffset(cameraMaxFov, ShapeBaseData));
   addField("firstPersonOnly", TypeBool, FieldOffset(firstPersonOnly, ShapeBaseData));
   addField("useEyePoint", TypeBool, FieldOffset(useEyePoint, ShapeBaseData));
   addField("observeThroughObject", TypeBool, FieldOffset(observeThroughObject, ShapeBaseData));
   endFieldGroup("Camera");
   beginFieldGroup("HUD", "@deprecated Likely to be removed soon.");
   // Shares its storage with hudImageNameFriendly: setting either name changes the same array, and
   // the later assignment wins.
   addFieldArray("hudImageName", TypeFilename, FieldOffset(hudImageNameFriendly, ShapeBaseData), HudImages);
   addFieldArray("hudImageNameFriendly", TypeFilename, FieldOffset(hudImageNameFriendly, ShapeBaseData), HudImages);
   addFieldArray("hudImageNameEnemy", TypeFilename, FieldOffset(hudImageNameEnemy, ShapeBaseData), HudImages);
   addFieldArray("hudRenderCenter", TypeBool, FieldOffset(hudRenderCenter, ShapeBaseData), HudImages);
   addFieldArray("hudRenderModulated", TypeBool, FieldOffset(hudRenderModulated, ShapeBaseData), HudImages);
   addFieldArray("hudRenderAlways", TypeBool, FieldOffset(hudRenderAlways, ShapeBaseData), HudImages);
   addFieldArray("hudRenderDistance", TypeBool, FieldOffset(hudRenderDistance, ShapeBaseData), HudImages);
   addFieldArray("hudRenderName", TypeBool, FieldOffset(hudRenderName, ShapeBaseData), HudImages);
   endFieldGroup("HUD");
   beginFieldGroup("Misc");
   addField("aiAvoidThis", TypeBool, FieldOffset(aiAvoidThis, ShapeBaseData));
   addField("computeCRC", TypeBool, FieldOffset(computeCRC, ShapeBaseData));
   endFieldGroup("Misc");
}

bool ShapeBaseData::onAdd()
{
   return Parent::onAdd();
}

//-----------------------------------------------------------------------------
// Preload

bool ShapeBaseData::loadShape(ResourceHandle<TSShape> &handle, const char *name, bool crc, bool server,
                              bool *missingFiles)
{
   // Fails without a resource manager. The handle is replaced even when loading fails, so the
   // caller must go by the return value.
   if (!::ResourceManager)
      return false;
   handle = ResourceHandle<TSShape>(name, crc);
   if (!handle)
      return false;
   // Materials are needed for drawing, so the server skips them, as does a client without an
   // active texture manager.
   if (!server && TextureManager::isActive())
   {
      const ResourceObject *object = handle.getObject();
      // Textures are looked up from the shape's own path. Missing ones do not fail the load; they
      // raise the flag, and then just when files were downloaded. The flag is never cleared here,
      // so one variable can gather the result of several shapes.
      if (!handle->loadMaterialTextures(object && object->path ? object->path : "") &&
          NetConnection::filesWereDownloaded())
         *missingFiles = true;
   }
   return true;
}

// Turns the ids received by unpackData into pointers. A pointer that is already set is kept, and
// an id of 0 is passed over. A bad explosion id is reported but does not stop preload.
void ShapeBaseData::resolveEffects()
{
   if (!explosion && explosionId != 0 && !Sim::findObject(SimObjectId(explosionId), explosion))
      Con::printError("ShapeBaseData::preload: Invalid packet, bad datablockId(explosion): 0x%x", U32(explosionId));
   if (!underwaterExplosion && underwaterExplosionId != 0 &&
       !Sim::findObject(SimObjectId(underwaterExplosionId), underwaterExplosion))
      Con::printError("ShapeBaseData::preload: Invalid packet, bad datablockId(underwaterExplosion): 0x%x",
                      U32(underwaterExplosionId));
   // Unlike the explosions, a debris id that finds nothing passes without a message.
   if (!debris && debrisId != 0)
      Sim::findObject(SimObjectId(debrisId), debris);
}

// Fills both lists with indices into shape.details. The first entries of lineOfSight match the
// collision details one for one; other line-of-sight details follow.
void ShapeBaseData::findDetailLists(const TSShape &shape, Vector<S32> *collision, Vector<S32> *lineOfSight)
{
   collision->clear();
   lineOfSight->clear();
   const S32 detailCount = S32(shape.details.size());
   for (S32 i = 0; i < detailCount; i++)
   {
      if (!containsNoCase(shape.getName(shape.details[U32(i)].nameIndex), "collision-"))
         continue;
      collision->pushBack(i);
      char losName[32];
      // The number comes from the detail's index in the shape, not from its own name: the
      // collision detail at index 2 looks for "LOS-11".
      snprintf(losName, sizeof(losName), "LOS-%d", i + 9);
      const S32 los = shape.findDetail(shape.findName(losName));
      // Without a matching line-of-sight detail, rays test the collision detail itself.
      lineOfSight->pushBack(los >= 0 ? los : i);
   }
   // Second pass, for line-of-sight details that no collision detail claimed. The search through
   // the list keeps one from being tested twice per ray.
   for (S32 i = 0; i < detailCount; i++)
   {
      if (!containsNoCase(shape.getName(shape.details[U32(i)].nameIndex), "los-"))
         continue;
      bool listed = false;
      for (S32 los : *lineOfSight)
         listed |= los == i;
      if (!listed)
         lineOfSight->pushBack(i);
   }
}

void ShapeBaseData::findCollisionDetails(TSShape *shape)
{
   findDetailLists(*shape, &collisionDetails, &losDetails);
   // Kept parallel to collisionDetails: each pass of the loop adds exactly one box, even for bad
   // bounds, since collectConvexes reads both lists at one position.
   collisionBounds.clear();
   for (U32 position = 0; position < collisionDetails.size(); position++)
   {
      const S32 i = collisionDetails[position];
      Box3F box;
      shape->computeDetailBounds(i, box);
      // The result is not used here. Asking now has the shape's hull made at load time and not
      // during the first collision query.
      shape->getDetailHull(i);
      const Box3F &bounds = shape->bounds;
      const bool inside = bounds.min.x <= box.min.x && bounds.min.y <= box.min.y && bounds.min.z <= box.min.z &&
                          bounds.max.x >= box.max.x && bounds.max.y >= box.max.y && bounds.max.z >= box.max.z;
      if (!inside)
      {
         Con::printWarning("Warning: shape %s collision detail %d (Collision-%d) bounds exceed that of shape.",
                           shapeName, S32(position), i);
         // The whole shape's bounds stand in, so the box used to pick this detail stays within the
         // shape.
         box = bounds;
      }
      else if (box.max.x < box.min.x || box.max.y < box.min.y || box.max.z < box.min.z)
      {
         Con::printError("Error: shape %s-collision detail %d (Collision-%d) bounds box invalid!", shapeName,
                         S32(position), i);
         // An inverted box can pass the inside test, hence this second check: in a shape from -1
         // to 1, a box with min 10 and max -10 satisfies both -1 <= 10 and 1 >= -10.
         box = bounds;
      }
      collisionBounds.pushBack(box);
   }
}

// Runs on both sides. On the client it expects unpackData to have filled in the names, ids and
// checksum. A failure leaves its reason in errorText and returns false, with the steps already
// done left in place.
bool ShapeBaseData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   bool missingFiles = false;
   if (!server)
   {
      resolveEffects();
      // The resource test keeps a repeated preload from loading the debris shape again. The server
      // never loads it.
      if (debrisShapeName && debrisShapeName[0] && !debrisShapeResource)
      {
         if (!loadShape(debrisShapeResource, debrisShapeName, false, server, &missingFiles))
         {
            strFormat(errorText, errorSize, "ShapeBaseData::load: Couldn't load shape \"%s\"", debrisShapeName);
            return false;
         }
         // An instance with materials leaves the debris textures loaded.
         if (TextureManager::isActive())
            TSShapeInstance(debrisShapeResource, true);
      }
   }
   if (shapeName && shapeName[0])
   {
      if (!loadShape(shapeResource, shapeName, computeCRC, server, &missingFiles))
      {
         strFormat(errorText, errorSize, "ShapeBaseData: Couldn't load shape \"%s\"", shapeName);
         return false;
      }
      // The server stores the checksum of its own copy, which packData sends. The client arrives
      // here with that value in computedCRC and refuses a shape file whose checksum differs.
      if (computeCRC)
      {
         Con::printNormal("Validation required for shape: %s", shapeName);
         if (server)
            computedCRC = shapeResource.getCrc();
         else if (computedCRC != shapeResource.getCrc())
         {
            strFormat(errorText, errorSize, "Shape \"%s\" does not match version on server.", shapeName);
            return false;
         }
      }
      TSShape *shape = &*shapeResource;
      // Must follow the load, and fills the lists that collision and ray queries walk. The lookups
      // below give -1 for a name the shape lacks.
      findCollisionDetails(shape);
      debrisDetail = shape->findDetail(shape->findName("Debris-17"));
      eyeNode = shape->findNode(shape->findName("eye"));
      cameraNode = shape->findNode(shape->findName("cam"));
      // A shape without a "cam" node uses its eye for the camera; with neither, the index stays
      // -1.
      if (cameraNode == -1)
         cameraNode = eyeNode;
      for (S32 i = 0; i < MaxMountNodes; i++)
      {
         char name[16];
         // Slot i belongs to the node named "mount" plus i, so slot 0 is "mount0".
         snprintf(name, sizeof(name), "mount%d", i);
         mountPointNode[i] = shape->findNode(shape->findName(name));
      }
      // Comes after the loop, so this lookup decides the slot whatever the loop put there.
      mountPointNode[AIRepairNode] = shape->findNode(shape->findName("AIRepairNode"));
      // The hulk sequence goes by the name "Visibility" in the shape.
      hulkSequence = shape->findSequence(shape->findName("Visibility"));
      damageSequence = shape->findSequence(shape->findName("Damage"));
      // The camera distance is raised but never lowered: a shape from y -3 to 5 has a half depth
      // of 4, so a distance of 0 becomes 4 and one of 10 stays. On the server this happens before
      // packing, so the client receives the raised value.
      const F32 halfDepth = (shape->bounds.max.y - shape->bounds.min.y) * 0.5f;
      if (halfDepth > cameraMaxDist)
         cameraMaxDist = halfDepth;
   }
   // The names may be null or empty, and both mean that the slot has no image.
   if (!server && TextureManager::isActive())
      for (S32 i = 0; i < HudImages; i++)
      {
         if (hudImageNameFriendly[i] && hudImageNameFriendly[i][0])
            hudImageFriendly[i].set(hudImageNameFriendly[i]);
         if (hudImageNameEnemy[i] && hudImageNameEnemy[i][0])
            hudImageEnemy[i].set(hudImageNameEnemy[i]);
      }
   // Tested last, as the flag may come from the debris shape or the main one. The shapes stay
   // loaded although preload fails.
   if (missingFiles)
   {
      strFormat(errorText, errorSize, "ShapeBaseData: textures of shape \"%s\" are missing", shapeName);
      return false;
   }
   return true;
}

//-----------------------------------------------------------------------------
// Network form

namespace
{
   /// The members of the network form sent as "differs from the class
   /// default" flags, in their order.
   F32 ShapeBaseData::*const DefaultedFloats[] = {
      &ShapeBaseData::mass,          &ShapeBaseData::drag,          &ShapeBaseData::density,
      &ShapeBaseData::maxEnergy,     &ShapeBaseData::cameraMaxDist, &ShapeBaseData::cameraMinDist,
      &ShapeBaseData::cameraDefaultFov, &ShapeBaseData::cameraMinFov, &ShapeBaseData::cameraMaxFov,
   };

   // Interning gives a pointer that outlives the local buffer, so the member can keep it.
   InternedString readName(BitStream *stream)
   {
      char text[256];
      stream->readText(text);
      return StringTable->insert(text);
   }
}

// Writes the members in a fixed order that unpackData repeats. A member added here needs its read
// at the same place there, or everything after it is misread.
void ShapeBaseData::packData(BitStream *stream)
{
   Parent::packData(stream);
   // The checksum follows just when its flag is set. It is the value preload stored, so packing
   // before preload would send the initial 0.
   if (stream->writeBit(computeCRC))
      stream->write(computedCRC);
   stream->writeBit(shadowEnable);
   stream->writeBit(shadowCanMove);
   stream->writeBit(shadowCanAnimate);
   // A null name goes out as an empty one, as the reader expects text at this place.
   stream->writeText(shapeName ? shapeName : "");
   stream->writeText(cloakTexName ? cloakTexName : "");
   // Changes the datablock itself, not just the sent copy. With limits of 5 and 120, a default of
   // 130 becomes 120 and one of 3 becomes 5. It must come before the loop that sends the value.
   if (cameraDefaultFov < cameraMinFov)
      cameraDefaultFov = cameraMinFov;
   else if (cameraDefaultFov > cameraMaxFov)
      cameraDefaultFov = cameraMaxFov;
   // Each float costs a single flag bit while it equals its default. A mass of 1 sends just the
   // bit; a mass of 90 sends the bit and the value.
   for (F32 ShapeBaseData::*member : DefaultedFloats)
      if (stream->writeBit(this->*member != classDefaults().*member))
         stream->write(this->*member);
   stream->writeText(debrisShapeName ? debrisShapeName : "");
   stream->writeBit(observeThroughObject);
   // Sent as an id, since a pointer means nothing on the other side. The client keeps it in
   // debrisId until resolveEffects looks it up.
   DataBlockIds::write(stream, DataBlockIds::sent(debris, debrisId, isPacked()));
   stream->writeBit(emap);
   stream->writeBit(isInvincible);
   stream->writeBit(renderWhenDestroyed);
   DataBlockIds::write(stream, DataBlockIds::sent(explosion, explosionId, isPacked()));
   DataBlockIds::write(stream, DataBlockIds::sent(underwaterExplosion, underwaterExplosionId, isPacked()));
   stream->writeBit(inheritEnergyFromMount);
   stream->writeBit(firstPersonOnly);
   stream->writeBit(useEyePoint);
}

// Fills in plain values, names and ids without loading anything; preload does that later.
void ShapeBaseData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   computeCRC = stream->readBit();
   // Without the flag there is no checksum in the stream, and computedCRC keeps what it had.
   if (computeCRC)
      stream->read(&computedCRC);
   shadowEnable = stream->readBit();
   shadowCanMove = stream->readBit();
   shadowCanAnimate = stream->readBit();
   shapeName = readName(stream);
   cloakTexName = readName(stream);
   for (F32 ShapeBaseData::*member : DefaultedFloats)
   {
      // Starts from the default, so a clear flag leaves the member at it whatever it held before.
      F32 value = classDefaults().*member;
      if (stream->readBit())
         stream->read(&value);
      // A value that is no number would poison every comparison with it.
      this->*member = std::isfinite(value) ? value : classDefaults().*member;
   }
   debrisShapeName = readName(stream);
   observeThroughObject = stream->readBit();
   // Just the id is stored. The debris pointer stays as it was until resolveEffects, because the
   // datablock may not be there yet.
   debrisId = DataBlockIds::read(stream);
   emap = stream->readBit();
   isInvincible = stream->readBit();
   renderWhenDestroyed = stream->readBit();
   explosionId = DataBlockIds::read(stream);
   underwaterExplosionId = DataBlockIds::read(stream);
   inheritEnergyFromMount = stream->readBit();
   firstPersonOnly = stream->readBit();
   useEyePoint = stream->readBit();
}

//-----------------------------------------------------------------------------
// Deploy checks

MatrixF ShapeBaseData::getDeployTransform(const Point3F &pos, const Point3F &inNormal)
{
   Point3F normal = inNormal;
   // Written as a negated comparison so that a normal containing NaN, which fails every
   // comparison, also ends up upright, like a zero one.
   if (!(mathDot(normal, normal) > 0))
      normal.set(0, 0, 1);   // no direction: stand upright
   mathNormalize3F(normal);
   Point3F xAxis;
   // The reference axis must not be parallel to the normal, or the cross product would vanish. Y
   // serves when z is strictly the largest component, Z otherwise, ties included. For a normal of
   // (0, 0, 1) this gives x (1, 0, 0), and for (1, 0, 0) it gives (0, 1, 0).
   if (std::fabs(normal.z) > std::fabs(normal.x) && std::fabs(normal.z) > std::fabs(normal.y))
      xAxis = mathCross(Point3F(0, 1, 0), normal);
   else
      xAxis = mathCross(Point3F(0, 0, 1), normal);
   // The order normal, then x, keeps the frame right-handed: (0, 0, 1) with x (1, 0, 0) gives y
   // (0, 1, 0), no rotation at all.
   const Point3F yAxis = mathCross(normal, xAxis);
   MatrixF transform;
   transform.setColumn(0, xAxis);
   transform.setColumn(1, yAxis);
   transform.setColumn(2, normal);
   transform.setPosition(pos);
   return transform;
}

// Places a slightly shrunken box of the shape at the transform and asks whether geometry reaches
// into it. Works on the shape's bounds, not its collision details.
bool ShapeBaseData::checkDeployPos(const MatrixF &transform) const
{
   // Without a loaded shape there are no bounds to test, so the answer is no; preload has to run
   // first.
   if (!shapeResource)
      return false;
   const Box3F &bounds = shapeResource->bounds;
   const Point3F center = bounds.getCenter();
   // Half the size times 0.9: bounds of -1 to 1 shrink to -0.9 to 0.9. The margin lets the object
   // rest on a floor or against a wall without that contact counting as blocked.
   const Point3F half = bounds.max.minus(bounds.min).times(0.5f * 0.9f);
   const Box3F shrunk(center.minus(half), center.plus(half));

   EarlyOutPolyList list;
   const Point3F unit(1, 1, 1);
   // The six faces, outward: n . p + d = 0 on the face.
   const Plane3F faces[6] = {
      Plane3F(-1, 0, 0, shrunk.min.x), Plane3F(1, 0, 0, -shrunk.max.x), Plane3F(0, -1, 0, shrunk.min.y),
      Plane3F(0, 1, 0, -shrunk.max.y), Plane3F(0, 0, -1, shrunk.min.z), Plane3F(0, 0, 1, -shrunk.max.z),
   };
   for (const Plane3F &face : faces)
   {
      // The planes go to world space at scale 1, so the test holds for an unscaled object.
      Plane3F placed;
      mathTransformPlane(transform, unit, face, placed);
      list.clipPlanes.pushBack(placed);
   }
   Point3F min = shrunk.min, max = shrunk.max;
   // The axis-aligned box around the turned one is larger than it, so it just narrows the search;
   // the six planes decide what really lies inside.
   mathMatrixTransformBox(transform, min, max);
   // Queries the server's container, and just for the two type bits, so objects of other types do
   // not block a placement.
   gServerContainer.gatherPolys(Box3F(min, max), InteriorObjectType | StaticShapeObjectType, &list, nullptr,
                                nullptr);
   return list.isEmpty();
}

//-----------------------------------------------------------------------------
// Script methods

ConsoleMethod(ShapeBaseData, checkDeployPos, bool, 3, 3, "(Transform xform)")
{
   // Takes seven numbers: position, rotation axis and angle. The rotation starts as zero turn
   // about Z, which stays if the text holds just a position.
   Point3F position;
   AngAxisF rotation(Point3F(0, 0, 1), 0);
   strScan(argv[2], "%g %g %g %g %g %g %g", &position.x, &position.y, &position.z, &rotation.axis.x,
           &rotation.axis.y, &rotation.axis.z, &rotation.angle);
   MatrixF transform;
   // The rotation is put into the matrix before the position is set on it.
   rotation.toMatrix(transform);
   transform.setPosition(position);
   return object->checkDeployPos(transform);
}

ConsoleMethod(ShapeBaseData, getDeployTransform, const char *, 4, 4, "(Point3F pos, Point3F normal)")
{
   Point3F position, normal;
   strScan(argv[2], "%g %g %g", &position.x, &position.y, &position.z);
   strScan(argv[3], "%g %g %g", &normal.x, &normal.y, &normal.z);
   const MatrixF transform = ShapeBaseData::getDeployTransform(position, normal);
   // The matrix is turned back into axis and angle, so the result has the same seven-number form
   // that checkDeployPos takes and can be passed straight on to it.
   AngAxisF rotation;
   rotation.setFromMatrix(transform);
   // The text goes back to script, so it needs the console's return buffer and not a local one.
   // Seven floats of at most 12 characters, six spaces and the terminator need 91 of the 256.
   char *result = Con::allocReturnBuffer(256);
   snprintf(result, 256, "%g %g %g %g %g %g %g", position.x, position.y, position.z, rotation.axis.x,
            rotation.axis.y, rotation.axis.z, rotation.angle);
   return result;
}
