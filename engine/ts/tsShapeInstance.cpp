// The shape instance: construction, material lists and skins, the default
// node and object states, and detail selection.
#include "ts/tsShapeInstance.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "dgl/dgl.h"
#include "platform/platformGL.h"
#include "platform/platformString.h"
#include "sceneGraph/detailManager.h"
#include "sim/netStringTable.h"
#include "ts/tsDecalMesh.h"
#include "ts/tsMaterialList.h"
#include "ts/tsMesh.h"
#include "ts/tsThread.h"

#include <algorithm>
#include <cmath>
#include <cstring>

bool TSShapeInstance::smSkipFirstFog = false;
bool TSShapeInstance::renderOpaqueOnly = false;
bool TSShapeInstance::renderTranslucentOnly = false;
bool TSShapeInstance::renderDecals = true;

bool TSShapeInstance::smFogTexturePref = false;
// Multiplies the projected pixel size before a level is picked by size, so 2.0 makes a shape
// choose as if it were twice as large on screen. Selection by error does not use it.
F32 TSShapeInstance::smDetailAdjust = 1.0f;
S32 TSShapeInstance::smSkipLoadDLs = 0;
// Feeds the limit in setDetailLevel(), where levels numbered below the limit are replaced by it; 0
// therefore skips nothing.
S32 TSShapeInstance::smSkipRenderDLs = 0;
bool TSShapeInstance::smSkipFirstFogPref = false;
// Tolerated geometric error in pixels. pickDetailLevel() and chooseDetail() divide it by the
// pixels per unit to get a tolerance in shape units.
F32 TSShapeInstance::smScreenError = 5.0f;
bool TSShapeInstance::smUseTriangles = false;

void TSShapeInstance::initPrefs()
{
   Con::bindVariable("$pref::TS::fogTexture", TypeBool, &smFogTexturePref);
   Con::bindVariable("$pref::TS::detailAdjust", TypeF32, &smDetailAdjust);
   Con::bindVariable("$pref::TS::skipLoadDLs", TypeS32, &smSkipLoadDLs);
   Con::bindVariable("$pref::TS::skipRenderDLs", TypeS32, &smSkipRenderDLs);
   Con::bindVariable("$pref::TS::skipFirstFog", TypeBool, &smSkipFirstFogPref);
   Con::bindVariable("$pref::TS::screenError", TypeF32, &smScreenError);
   Con::bindVariable("$pref::TS::UseTriangles", TypeBool, &smUseTriangles);
   releaseFogTexture();
   renderDecals = true;
}

// ---- Construction -----------------------------------------------------------

TSShapeInstance::TSShapeInstance() = default;

// Holding the handle gives shapeDirectory() a path to report. mShape is the same shape as a plain
// pointer, which the rest of the code uses.
TSShapeInstance::TSShapeInstance(const ResourceHandle<TSShape> &shape, bool loadMaterials)
   : mShapeResource(shape), mShape(shape.operator->())
{
   initShapeInstance(loadMaterials);
}

// The shape stays the caller's: the destructor does not delete it, so it must outlive the
// instance. No resource handle is set here, so texture names are used without a directory.
TSShapeInstance::TSShapeInstance(TSShape *shape, bool loadMaterials) : mShape(shape)
{
   initShapeInstance(loadMaterials);
}

TSShapeInstance::~TSShapeInstance()
{
   for (U32 i = 0; i < threadList.size(); i++)
      delete threadList[i];
   threadList.clear();
   // Goes through the setter because it frees the list only when this instance owns it; the
   // shape's shared list is left alone.
   setMaterialList(nullptr);
   // The record may by now belong to another instance, so its back pointer is cleared only if it
   // still names this one.
   if (mDetailRecord && mDetailRecord->shapeInstance == this)
      mDetailRecord->shapeInstance = nullptr;
}

// Returns "" rather than null when there is no resource or path, which lets callers dereference
// the result without a check.
const char *TSShapeInstance::shapeDirectory() const
{
   const ResourceObject *object = mShapeResource.getObject();
   return object && object->path ? object->path : "";
}

// Order matters here: the material list must be in place before flagMapMeshes() reads it, and the
// mesh objects must be filled before the decals take pointers to them. Without a shape the
// instance stays empty at level 0.
void TSShapeInstance::initShapeInstance(bool loadMaterials)
{
   mCurrentDetailLevel = 0;
   mCurrentIntraDetail = 1.0f;
   if (!mShape)
      return;
   TSShape &shape = *mShape;
   if (loadMaterials)
      setMaterialList(shape.materialList);

   nodeTransforms.resize(shape.nodes.size());
   dirtyFlags.resize(shape.subShapeFirstNode.size());
   // Nothing has been computed yet, so every subshape starts dirty before the animateSubtrees()
   // call below.
   for (U32 i = 0; i < dirtyFlags.size(); i++)
      dirtyFlags[i] = AllDirty;
   meshObjects.resize(shape.objects.size());
   for (U32 i = 0; i < shape.objects.size(); i++)
   {
      const TSShape::Object &object = shape.objects[i];
      MeshObjectInstance &instance = meshObjects[i];
      instance.nodeIndex = object.nodeIndex;
      // Points into the shape's own mesh array at the object's first mesh. An object without
      // meshes gets null, and its firstMesh is not used as an index.
      instance.meshList = object.meshCount > 0 ? &shape.meshes[U32(object.firstMesh)] : nullptr;
      instance.object = &object;
   }
   decalObjects.resize(shape.decals.size());
   for (U32 i = 0; i < shape.decals.size(); i++)
   {
      const TSShape::Decal &decal = shape.decals[i];
      DecalObjectInstance &instance = decalObjects[i];
      instance.decal = &decal;
      // This is the address of an element of meshObjects, so that array must not be resized while
      // the decals exist. A decal without a target object gets null and node -1.
      instance.targetObject = decal.objectIndex >= 0 ? &meshObjects[U32(decal.objectIndex)] : nullptr;
      instance.nodeIndex = instance.targetObject ? instance.targetObject->nodeIndex : -1;
      instance.meshList = decal.meshCount > 0 ? &shape.meshes[U32(decal.firstMesh)] : nullptr;
      // The starting frame comes from the shape's default decal state of the same index, so
      // decalStates needs an entry for each decal.
      instance.frame = shape.decalStates[i].frameIndex;
      // Each decal mesh lies on the target object's mesh of its detail; one
      // whose target has no such mesh keeps none and draws nothing.
      for (S32 j = 0; j < decal.meshCount; j++)
         if (TSDecalMesh *mesh = dynamic_cast<TSDecalMesh *>(shape.meshes[U32(decal.firstMesh + j)]))
            mesh->targetMesh = instance.targetObject ? instance.targetObject->getMesh(j) : nullptr;
   }
   if (loadMaterials)
      for (U32 i = 0; i < shape.iflMaterials.size(); i++)
         iflMaterialInstances.pushBack(IflMaterialInstance{&shape.iflMaterials[i], -1});
   if (loadMaterials)
      flagMapMeshes();
   animateSubtrees(true);
   checkCollisionNames();
   if (loadMaterials && mMaterialList)
   {
      // The shape's billboards are snapshot from its first instance with
      // materials; the instance then starts at its finest level again.
      shape.setupBillboardDetails(this);
      mCurrentDetailLevel = 0;
      mCurrentIntraDetail = 1.0f;
   }
}

// Marks meshes whose materials have a detail map or a second map, and records the last detail
// level using either. The bits go into the shape's meshes, not into per-instance data. Needs
// meshObjects and the material list to be set up.
void TSShapeInstance::flagMapMeshes()
{
   TSShape &shape = *mShape;
   if (!mMaterialList)
      return;
   for (U32 d = 0; d < shape.details.size(); d++)
   {
      const TSShape::Detail &detail = shape.details[d];
      // A detail with a negative subshape has no object range, and the value would be a bad index
      // below.
      if (detail.subShape < 0)
         continue;
      const S32 first = shape.subShapeFirstObject[U32(detail.subShape)];
      const S32 end = first + shape.subShapeObjectCount[U32(detail.subShape)];
      for (S32 i = first; i < end; i++)
      {
         TSMesh *mesh = meshObjects[U32(i)].getMesh(detail.objectDetail);
         if (!mesh)
            continue;
         for (S32 p = 0; p < mesh->primitiveCount; p++)
         {
            const U32 word = mesh->primitives[p].matIndex;
            if (word & TSDrawPrimitive::NoMaterial)
               continue;
            // The word packs flag bits with the material index, so the index must be masked out
            // before it is compared with the list size.
            const U32 index = word & TSDrawPrimitive::MaterialMask;
            if (index >= mMaterialList->size())
               continue;
            const S32 detailMap = mMaterialList->getDetailMap(index);
            if (detailMap >= 0 && U32(detailMap) < mMaterialList->size())
            {
               mesh->meshType |= HasDetailTexture;
               // Details are visited in rising order, so the last write wins: if levels 0 and 2
               // have detail maps, this ends as 2.
               mMaxDetailMapDetail = S32(d);
            }
            const S32 secondMap = mMaterialList->getSecondMap(index);
            if (secondMap >= 0 && U32(secondMap) < mMaterialList->size())
            {
               mesh->meshType |= HasSecondMap;
               mMaxSecondMapDetail = S32(d);
            }
         }
      }
   }
}

// Looks for details named Collision-1 to Collision-16 and reports objects in them whose names lack
// the expected prefix. It only prints; the shape is loaded and used either way.
void TSShapeInstance::checkCollisionNames() const
{
   const TSShape &shape = *mShape;
   for (S32 n = 1; n <= 16; n++)
   {
      char name[32];
      strFormat(name, sizeof(name), "Collision-%d", n);
      const S32 detailIndex = shape.findDetail(shape.findName(name));
      // The second test rejects a detail that was returned for a name the shape does not contain.
      if (detailIndex < 0 || shape.findName(name) < 0)
         continue;
      const TSShape::Detail &detail = shape.details[U32(detailIndex)];
      if (detail.subShape < 0)
         continue;
      const S32 first = shape.subShapeFirstObject[U32(detail.subShape)];
      const S32 end = first + shape.subShapeObjectCount[U32(detail.subShape)];
      for (S32 i = first; i < end; i++)
      {
         if (!meshObjects[U32(i)].getMesh(detail.objectDetail))
            continue;
         const char *objectName = shape.getName(shape.objects[U32(i)].nameIndex);
         if (!objectName)
            objectName = "";
         // Case is ignored and only the prefix counts, so "col3" and "LOSCol-9" both pass. LOSCol
         // needs its own test because it does not begin with Col.
         if (strCompareNNoCase(objectName, "Col", 3) != 0 && strCompareNNoCase(objectName, "LOSCol", 6) != 0)
            Con::printError("%s.dts - Collision mesh names should start with Col or LOSCol, encountered '%s' in "
                            "detail level %d",
                            shapeDirectory(), objectName, detailIndex);
      }
   }
}

// ---- Material lists and skins -----------------------------------------------

void TSShapeInstance::setMaterialList(TSMaterialList *list)
{
   // Only a private copy made by copyMaterialList() is freed. The new list is borrowed, so whoever
   // passes it keeps ownership and must keep it alive until it is replaced.
   if (mOwnMaterialList)
      delete mMaterialList;
   mMaterialList = list;
   mOwnMaterialList = false;
   // A null list is how the destructor detaches. Without a string table the list is still
   // recorded, but no textures are loaded.
   if (!list || !StringTable)
      return;
   const char *directory = shapeDirectory();
   if (mShape && list == mShape->materialList)
      mShape->loadIflMaterials(directory);
   // The texture kind and clamping are set before load() so that they are in effect when the
   // textures are fetched.
   list->setTextureKind(TextureKind::Mipped);
   list->setClamp(true);
   list->load(*directory ? directory : nullptr);
   for (U32 i = 0; i < list->size(); i++)
   {
      const U32 flags = list->getFlags(i);
      // A single material that may be environment mapped and takes its reflectance from another
      // entry is enough to clear the one-unit flag, so the search stops there. Materials marked
      // NeverEnvMap or AuxiliaryMap do not count.
      if (!(flags & (TSMaterialList::NeverEnvMap | TSMaterialList::AuxiliaryMap)) &&
          list->getReflectanceMap(i) != S32(i))
      {
         mEnvironmentMapOneUnit = false;
         break;
      }
   }
}

// Having no material list counts as success, since there is nothing to load; otherwise the result
// is that of the list's load().
bool TSShape::loadMaterialTextures(const char *directory)
{
   if (!materialList)
      return true;
   materialList->setTextureKind(TextureKind::Mipped);
   materialList->setClamp(true);
   return materialList->load(directory ? directory : "");
}

// Copy on write: the first call replaces the borrowed list with a private copy, and later calls do
// nothing. Call it before changing any entry, or the change would reach other users of the shared
// list.
void TSShapeInstance::copyMaterialList()
{
   if (mOwnMaterialList || !mMaterialList)
      return;
   mMaterialList = new TSMaterialList(*mMaterialList);
   mOwnMaterialList = true;
}

// Replaces the first "base." in a material name with the skin and a dot, and returns whether there
// was one. With directory "data/shapes" and skin "blue", "arm_base.hand" becomes
// "data/shapes/arm_blue.hand", while "metal" gives "data/shapes/metal" and false. The match is
// case sensitive and may fall inside a longer word.
bool TSShapeInstance::substituteSkinName(const char *directory, const char *name, const char *skin, char *out,
                                         U32 size)
{
   // Without a directory the names stand alone.
   const char *slash = directory && *directory ? "/" : "";
   if (!directory)
      directory = "";
   const char *base = std::strstr(name, "base.");
   if (!base)
   {
      strFormat(out, size, "%s%s%s", directory, slash, name);
      return false;
   }
   // The precision copies just the characters before the match, 4 in "arm_base.hand", and base + 5
   // steps over "base." to the rest.
   strFormat(out, size, "%s%s%.*s%s.%s", directory, slash, S32(base - name), name, skin, base + 5);
   return true;
}

namespace
{
   // Skin names that may steer a file name: letters, digits, '_' and '-'.
   bool isSafeSkinName(const char *skin)
   {
      if (!skin || !*skin)
         return false;
      for (const char *c = skin; *c; c++)
      {
         // Refusing dots and slashes means a skin can change part of a file name but not the
         // directory. The cast keeps bytes above 127 from becoming negative where char is signed.
         if (!charIsAlnum(U8(*c)) && *c != '_' && *c != '-')
            return false;
      }
      return true;
   }
}

// Tag 0 means the base skin. A tag that cannot be resolved leaves the present textures as they
// are, instead of going back to base.
void TSShapeInstance::applySkin(U32 skinTag)
{
   const char *skin = "base";
   if (skinTag != 0)
   {
      skin = NetStringTable::get() ? NetStringTable::get()->lookupString(skinTag) : nullptr;
      if (!skin)
         return;
   }
   reSkin(skin);
}

// Builds each path from the stored material name and replaces only the texture, so changing from
// one skin to another does not depend on the skin worn before.
void TSShapeInstance::reSkin(const char *skin)
{
   if (!mMaterialList)
      return;
   if (!isSafeSkinName(skin))
   {
      Con::printWarning("TSShapeInstance::reSkin: skin name \"%s\" is not a plain name; the base textures stay",
                        skin ? skin : "");
      skin = "base";
   }
   // Must come before the loop, which writes into the list; otherwise the shape's shared list
   // would be reskinned too.
   copyMaterialList();
   const char *directory = shapeDirectory();
   for (U32 i = 0; i < mMaterialList->size(); i++)
   {
      const char *name = mMaterialList->getMaterialName(i);
      if (!name)
         continue;
      char path[1024];
      TextureRef texture;
      if (substituteSkinName(directory, name, skin, path, sizeof(path)))
      {
         texture.set(path, TextureKind::Mipped, mMaterialList->getClamp());
         // A skin need not supply a file for every material: where its texture does not load, the
         // unchanged material name is tried instead.
         if (texture.isNull() || texture.getGLTexture() == 0)
         {
            strFormat(path, sizeof(path), "%s%s%s", directory, *directory ? "/" : "", name);
            texture.set(path, TextureKind::Mipped, mMaterialList->getClamp());
         }
      }
      else
         texture.set(path, TextureKind::Mipped, mMaterialList->getClamp());
      mMaterialList->getMaterial(i) = texture;
   }
}

// ---- Detail selection -------------------------------------------------------

namespace
{
   F32 clampUnit(F32 value)
   {
      if (!(value >= 0.0f))   // NaN too
         return 0.0f;
      return value > 1.0f ? 1.0f : value;
   }
}

// Stores the level and returns the limit, not the level chosen. Levels count from finest to
// coarsest, so one below the limit is raised to it at full intra detail. With smallest visible
// detail 4, skipRenderDLs 2 and 6 details, the limit is min(4, 2, 5) = 2: level 0 becomes 2 and
// level 3 stays. A negative level passes through unchanged.
S32 TSShapeInstance::setDetailLevel(S32 detail, F32 intraDetail)
{
   mCurrentDetailLevel = detail;
   mCurrentIntraDetail = clampUnit(intraDetail);
   if (!mShape)
      return 0;
   // The file's smallest visible detail may name a level the shape lacks.
   const S32 limit = std::min({mShape->smallestVisibleDetail, smSkipRenderDLs, S32(mShape->details.size()) - 1});
   if (detail >= 0 && detail < limit)
   {
      mCurrentDetailLevel = limit;
      mCurrentIntraDetail = 1.0f;
   }
   return limit;
}

// Level k covers pixel sizes above its own size, up to and including that of level k - 1, so sizes
// must fall as the index rises. With sizes 200, 100 and 30, a pixel size of 150 picks level 1 with
// intra detail (150 - 100) / (200 - 100) = 0.5. At or below smallestVisibleSize the level becomes
// -1.
S32 TSShapeInstance::selectDetailBySize(F32 pixelSize)
{
   if (!mShape)
      return mCurrentDetailLevel;
   const TSShape &shape = *mShape;
   if (shape.smallestVisibleSize >= pixelSize || shape.details.empty())
   {
      mCurrentDetailLevel = -1;
      mCurrentIntraDetail = 0.0f;
      return -1;
   }
   const S32 count = S32(shape.details.size());
   auto fits = [&](S32 k) {
      if (k < 0 || k >= count)
         return false;
      if (k == 0)
         return shape.details[0].size < pixelSize;
      return shape.details[U32(k)].size < pixelSize && pixelSize <= shape.details[U32(k - 1)].size;
   };
   S32 level = mCurrentDetailLevel;
   // The size usually changes little between calls, so the current level is tried first and the
   // search runs only when it no longer fits.
   if (!fits(level))
   {
      level = 0;
      for (S32 i = 0; i < count; i++)
      {
         level = i;
         if (shape.details[U32(i)].size < pixelSize)
            break;
         // Stops before a detail of negative size, so the search does not run on into such levels
         // when no earlier one fits.
         if (i + 1 < count && shape.details[U32(i + 1)].size < 0.0f)
            break;
      }
   }
   const F32 lo = shape.details[U32(level)].size;
   // Level 0 has no larger neighbour, so its range is taken to end at twice its size: for size
   // 200, 300 pixels gives 0.5. Nearly equal bounds give 1 below, which avoids dividing by about
   // 0.
   const F32 hi = level == 0 ? 2.0f * lo : shape.details[U32(level - 1)].size;
   F32 intra = hi - lo > 0.01f ? (pixelSize - lo) / (hi - lo) : 1.0f;
   setDetailLevel(level, clampUnit(intra));
   // Reads the member again because setDetailLevel() may have raised the level above the one found
   // here.
   return mCurrentDetailLevel;
}

// Walks from the smallest visible detail towards level 0 and takes the first whose scaled error is
// below the tolerance. With errors 0.01, 0.05 and 0.2 and tolerance 1, level 2 scales to 2 and
// fails, and level 1 scales to 0.5 and is taken with intra detail 1 - 0.5 / 1.5, about 0.67.
S32 TSShapeInstance::selectDetailByError(F32 tolerance)
{
   if (!mShape)
      return mCurrentDetailLevel;
   const TSShape &shape = *mShape;
   const S32 visible = shape.smallestVisibleDetail;
   if (visible < 0 || visible >= S32(shape.details.size()))
   {
      mCurrentDetailLevel = -1;
      mCurrentIntraDetail = 0.0f;
      return -1;
   }
   F32 previous = 200.0f * shape.details[U32(visible)].error;
   if (tolerance > previous)
   {
      mCurrentDetailLevel = visible;
      mCurrentIntraDetail = 0.0f;
      return visible;
   }
   for (S32 i = visible; i >= 0; i--)
   {
      const F32 error = 10.0f * shape.details[U32(i)].error;
      if (error < tolerance)
      {
         mCurrentDetailLevel = i;
         // The divisor is positive: error is below the tolerance, and previous is not, or an
         // earlier return would have been taken.
         mCurrentIntraDetail = clampUnit(1.0f - (tolerance - error) / (previous - error));
         return i;
      }
      previous = error;
   }
   // No level met the tolerance, so the finest is used at full detail.
   mCurrentDetailLevel = 0;
   mCurrentIntraDetail = 1.0f;
   return 0;
}

namespace
{
   // The first detail decides for the whole shape: a negative maxError there means selection by
   // size.
   bool usesErrorSelection(const TSShape &shape)
   {
      return shape.smallestVisibleDetail >= 0 && !shape.details.empty() && shape.details[0].maxError >= 0.0f;
   }
}

// Takes the distance from the current modelview matrix, which must already hold the shape's
// transform. Dividing by the largest squared row length puts it in shape units: a center 20 away
// under scale 2 gives sqrt(400 / 4) = 10, so the unscaled radius projects to the right size.
S32 TSShapeInstance::pickDetailLevel(bool ignoreScale)
{
   if (!mShape)
      return mCurrentDetailLevel;
   MatrixF modelview;
   dgl::GetModelviewMatrix(modelview);
   Point3F center = mShape->center;
   modelview.transformPoint(center);
   const F32 d2 = center.lengthSquared();
   F32 s2 = 1.0f;
   if (!ignoreScale)
   {
      s2 = 0.0f;
      for (S32 row = 0; row < 3; row++)
      {
         const Point3F r(modelview(row, 0), modelview(row, 1), modelview(row, 2));
         s2 = std::max(s2, r.lengthSquared());
      }
   }
   // A matrix that flattens everything (scale 0) sees the shape as far away
   // as it can be rather than dividing by 0.
   const F32 distance = s2 > 0.0f ? std::sqrt(d2 / s2) : 1e30f;
   if (usesErrorSelection(*mShape))
   {
      const F32 pixelsPerUnit = dgl::GetViewportScale() * dgl::RadiusToPixels(distance, 1.0f);
      // At 50 pixels per unit, a screen error of 5 allows 0.1 units. With no positive pixel scale
      // the huge tolerance leads to the smallest visible detail.
      return selectDetailByError(pixelsPerUnit > 0.0f ? smScreenError / pixelsPerUnit : 1e30f);
   }
   const F32 pixelSize = dgl::GetViewportScale() * dgl::RadiusToPixels(distance, mShape->radius) * smDetailAdjust;
   return selectDetailBySize(pixelSize == pixelSize ? pixelSize : 0.0f);   // NaN: nothing drawn
}

// Like pickDetailLevel(), but with the distance supplied by the caller and no matrix read.
S32 TSShapeInstance::chooseDetail(F32 distance)
{
   if (!mShape)
      return mCurrentDetailLevel;
   if (usesErrorSelection(*mShape))
   {
      const F32 pixelsPerUnit = dgl::GetViewportScale() * dgl::RadiusToPixels(distance, 1.0f);
      return selectDetailByError(pixelsPerUnit > 0.0f ? smScreenError / pixelsPerUnit : 1e30f);
   }
   F32 pixelSize = smDetailAdjust * dgl::GetViewportScale() * dgl::RadiusToPixels(distance, mShape->radius);
   // Keeps a distant shape from being dropped: with a smallest visible size of 10, 3 pixels
   // becomes 10.01. The negated comparison also catches NaN.
   if (!(pixelSize > mShape->smallestVisibleSize))
      pixelSize = mShape->smallestVisibleSize + 0.01f;
   return selectDetailBySize(pixelSize);
}

// Relies on each subshape listing its opaque objects before its translucent ones. With first
// object 4 and count 3, a first translucent index of 7 means there are none, and 5 means objects 5
// and 6. Only the first detail is examined.
bool TSShapeInstance::hasTranslucentParts() const
{
   if (!mShape || mShape->details.empty() || mShape->details[0].subShape < 0)
      return false;
   const U32 s = U32(mShape->details[0].subShape);
   return mShape->subShapeFirstTranslucentObject[s] != mShape->subShapeFirstObject[s] + mShape->subShapeObjectCount[s];
}

// If the first translucent object is also the subshape's first object, nothing opaque comes before
// it.
bool TSShapeInstance::hasOpaqueParts() const
{
   if (!mShape || mShape->details.empty() || mShape->details[0].subShape < 0)
      return false;
   const U32 s = U32(mShape->details[0].subShape);
   return mShape->subShapeFirstTranslucentObject[s] != mShape->subShapeFirstObject[s];
}

void TSShapeInstance::setAlphaAlways(F32 alpha)
{
   mAlphaAlwaysValue = alpha;
   // Values of 0.99 and above count as opaque and switch the override off, though the value is
   // still stored.
   mAlphaAlways = alpha < 0.99f;
}
