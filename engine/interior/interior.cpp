/*
 * Holds the lifetime of one building level, the lists derived from its BSP and zones, its texture
 * setup and a few lookups. The three derivations read the planes, surfaces, zones and nodes with
 * hardly any range checks, so they belong after those lists are filled and verified. Preparing for
 * rendering needs a material list; it loads the textures and registers the lightmaps with the
 * global lightmap manager, and the destructor withdraws that registration. The vertex colours are
 * then sampled from the bitmaps that manager returns for an instance.
 */
#include "interior/interior.h"

#include "console/console.h"
#include "console/simManager.h"
#include "constructor/constructorSimpleMesh.h"
#include "dgl/gBitmap.h"
#include "dgl/materialList.h"
#include "dgl/materialPropertyMap.h"
#include "interior/interiorLMManager.h"
#include "interior/interiorSubObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

Interior::Interior()
   : trailerValue(0), lightmapHandle(-1), fileVersion(0), detailLevel(0), minPixelSize(0), averageTexelDensity(0),
     boundingBox(0, 0, 0, 0, 0, 0), boundingSphereCenter(0, 0, 0), boundingSphereRadius(0),
     normalAmbient(0, 0, 0, 0), alarmAmbient(0, 0, 0, 0), preparedForRender(false), materialList(nullptr),
     environmentMapCount(0), alarmCapable(false), lightStateEntryCount(0), triggerableLightCount(0),
     hullGridMode(0), queryStamp(0)
{
   // Gives every cell start 0 and count 0, so the grid of a level that was never read holds no
   // hulls.
   std::memset(hullGrid, 0, sizeof(hullGrid));
}

Interior::~Interior()
{
   // -1 is the constructor's value and means there is no registration to withdraw. The manager was
   // handed this object, so it lets go before the lightmaps are deleted.
   if (lightmapHandle != -1)
      gInteriorLMManager.removeInterior(lightmapHandle);
   freeOwned();
}

// Deletes what the level holds by raw pointer. The lists end empty and the material list null, so
// a second call finds nothing to delete.
void Interior::freeOwned()
{
   delete materialList;
   materialList = nullptr;
   for (TextureRef *map : environmentMaps)
      delete map;
   environmentMaps.clear();
   for (GBitmap *bitmap : lightmaps)
      delete bitmap;
   lightmaps.clear();
   for (GBitmap *bitmap : lightDirectionMaps)
      delete bitmap;
   lightDirectionMaps.clear();
   for (InteriorSubObject *object : subObjects)
      delete object;
   subObjects.clear();
   for (ConstructorSimpleMesh *mesh : staticMeshes)
      delete mesh;
   staticMeshes.clear();
}

// Negating all four terms keeps the same points on the plane but swaps its front and back: 0x8003
// gives plane 3 turned round. The index is not checked here; callers with doubtful records go
// through getSurfacePlane.
Plane3F Interior::resolvePlane(U16 planeRef) const
{
   const Plane3F &plane = planes[planeRef & PlaneIndexMask];
   if (planeRef & PlaneFlipBit)
      return Plane3F(-plane.x, -plane.y, -plane.z, -plane.d);
   return plane;
}

// Walks from node 0 to a leaf, a point exactly on a plane going to the front. Leaf 0x8002 answers
// zone 2, while 0xC005 (solid) and 0x8FFF (no zone) both answer -1. The outside is zone 0, so
// callers must not treat 0 as a failure.
S32 Interior::findZone(const Point3F &p) const
{
   if (bspNodes.empty())
      return -1;
   U16 ref = 0;
   // A loaded tree has no cycle; the bound keeps records built elsewhere
   // from looping.
   for (U32 steps = 0; !(ref & LeafBit) && steps <= bspNodes.size(); steps++)
   {
      if (ref >= bspNodes.size())
         return -1;
      const BspNode &node = bspNodes[ref];
      ref = resolvePlane(node.planeRef).distanceTo(p) >= 0.0f ? node.front : node.back;
   }
   // An inner reference here means the step bound ran out.
   if (!(ref & LeafBit) || (ref & SolidLeafBit))
      return -1;
   const U32 zone = ref & LeafIndexMask;
   return zone == NoZone ? -1 : S32(zone);
}

// Gives each zone a run of the distinct planes its surfaces lie on, in ascending order and without
// the flip bit. Surfaces with plane references 5, 0x8002 and 5 yield the run 2, 5 and a planeCount
// of 2.
void Interior::buildZonePlaneRefs()
{
   Vector<U8> marked;
   marked.resize(planes.size());
   zonePlaneRefs.clear();
   for (Zone &zone : zones)
   {
      for (U8 &mark : marked)
         mark = 0;
      for (U32 i = 0; i < zone.surfaceCount; i++)
         marked[surfaces[zoneSurfaceRefs[zone.surfaceStart + i]].planeRef & PlaneIndexMask] = 1;
      zone.planeStart = zonePlaneRefs.size();
      for (U32 plane = 0; plane < marked.size(); plane++)
         if (marked[plane])
            zonePlaneRefs.pushBack(U16(plane));
      zone.planeCount = U16(zonePlaneRefs.size() - zone.planeStart);
   }
}

// Works in two passes with an explicit stack: the first finds what each subtree has in common, the
// second writes it to the topmost uniform nodes. Solid beside a zone counts as mixed, so only a
// subtree whose leaves all agree gets a value.
void Interior::computeSubtreeZones()
{
   // The common zone of each node, bottom up: -1 all solid, a zone, or
   // Mixed. A loaded tree is acyclic; nodes are visited once each.
   enum : S32
   {
      Solid = -1,
      Mixed = -2,
      Unknown = -3,
   };
   const U32 count = bspNodes.size();
   // 0 means no common zone, and it is what every node keeps if the function leaves early.
   for (BspNode &node : bspNodes)
      node.subtreeZone = 0;
   if (count == 0)
      return;
   Vector<S32> common;
   common.resize(count);
   for (S32 &value : common)
      value = Unknown;
   auto childZone = [&](U16 ref) -> S32 {
      if (ref & LeafBit)
         return (ref & SolidLeafBit) ? S32(Solid) : S32(ref & LeafIndexMask);
      return ref < count ? common[ref] : S32(Mixed);
   };
   Vector<U16> stack;
   stack.pushBack(0);
   while (!stack.empty())
   {
      const U16 index = stack.last();
      // A node can be pushed twice before it is resolved, for instance when two parents share it;
      // the later copy is dropped here.
      if (common[index] != Unknown)
      {
         stack.popBack();
         continue;
      }
      const BspNode &node = bspNodes[index];
      bool ready = true;
      // The node stays on the stack until its inner children are known, then is looked at again.
      for (U16 child : {node.front, node.back})
         if (!(child & LeafBit) && child < count && common[child] == Unknown)
         {
            stack.pushBack(child);
            ready = false;
         }
      if (!ready)
      {
         // A child already on the stack below would be a cycle; a loaded
         // tree has none, and records built elsewhere stop here.
         if (stack.size() > 2 * count + 2)
            return;
         continue;
      }
      stack.popBack();
      const S32 front = childZone(node.front), back = childZone(node.back);
      common[index] = front == back && front != Mixed ? front : S32(Mixed);
   }

   // Top down: a node with a common zone carries it and hides its subtree.
   Vector<U8> visited;
   visited.resize(count);
   std::memset(visited.address(), 0, count);
   stack.clear();
   stack.pushBack(0);
   while (!stack.empty())
   {
      const U16 index = stack.last();
      stack.popBack();
      if (visited[index])
         continue;
      visited[index] = 1;
      BspNode &node = bspNodes[index];
      if (common[index] != Mixed)
      {
         // Zone 3 is stored as 0x8003 and the outside as 0x8000, which keeps it apart from the 0
         // of a mixed node. Leaf indices have 14 bits, so no zone can collide with 0xFFFF.
         node.subtreeZone = common[index] == Solid ? U16(SubtreeSolid) : U16(SubtreeZoneBit | common[index]);
         continue;
      }
      if (!(node.back & LeafBit) && node.back < count)
         stack.pushBack(node.back);
      if (!(node.front & LeafBit) && node.front < count)
         stack.pushBack(node.front);
   }
}

// Stores the zone number less one: a surface of zone 3 gets 2. Surfaces of the outside and those
// in no zone both get -1. When several zones list a surface, the last one wins.
void Interior::assignSurfaceZones()
{
   surfaceZones.resize(surfaces.size());
   for (S32 &zone : surfaceZones)
      zone = -1;
   for (U32 z = 0; z < zones.size(); z++)
      for (U32 i = 0; i < zones[z].surfaceCount; i++)
         surfaceZones[zoneSurfaceRefs[zones[z].surfaceStart + i]] = S32(z) - 1;
}

// Fails without a material list or when a needed texture is missing. Both exits come before the
// lightmaps are registered and the flag is set, so a later call tries again.
bool Interior::prepareForRendering(const char *path)
{
   if (preparedForRender)
      return true;
   if (!materialList)
      return false;

   // Editor materials name no texture: they are skipped, keeping their names.
   static const char *const untextured[] = {"NULL", "ORIGIN", "TRIGGER", "FORCEFIELD"};
   materialList->setTextureKind(TextureKind::Interior);
   materialList->setClamp(false);
   bool loaded = true;
   for (U32 i = 0; i < materialList->size(); i++)
   {
      const char *name = materialList->getMaterialName(i);
      if (!name || !*name)
         continue;
      bool skip = false;
      for (const char *special : untextured)
         skip = skip || std::strcmp(name, special) == 0;
      if (skip)
         continue;
      materialList->loadEntry(i, path);
      // A missing texture does not end the loop; the remaining materials are still loaded.
      loaded = loaded && !materialList->getMaterial(i).isNull();
   }
   if (!loaded)
      return false;
   gInteriorLMManager.addInterior(lightmapHandle, lightmaps.size(), this);
   detailMapping.loadDetailTextures(materialList);

   MaterialPropertyMap *propertyMap = nullptr;
   Sim::findObject("MaterialPropertyMap", propertyMap);
   for (TextureRef *map : environmentMaps)
      delete map;
   environmentMaps.resize(materialList->size());
   environmentMapFactors.resize(materialList->size());
   environmentMapCount = 0;
   for (U32 i = 0; i < materialList->size(); i++)
   {
      environmentMaps[i] = nullptr;
      environmentMapFactors[i] = 1.0f;
      const char *name = materialList->getMaterialName(i);
      const MaterialPropertyMap::MapEntry *entry = propertyMap && name ? propertyMap->getMapEntry(name) : nullptr;
      if (!entry || !entry->environMapName)
         continue;
      environmentMaps[i] = new TextureRef(entry->environMapName, TextureKind::Mipped, false);
      environmentMapFactors[i] = entry->environStrength;
      // A map whose texture failed to load keeps its slot but is not counted.
      if (!environmentMaps[i]->isNull())
         environmentMapCount++;
   }

   whiteTexture.set("common/lighting/whiteAlpha255", TextureKind::Mipped, false);
   whiteNoAlphaTexture.set("common/lighting/whiteNoAlpha", TextureKind::Mipped, false);
   lightFalloffTexture.set("common/lighting/lightFalloffMono", TextureKind::OneLevel, true);

   preparedForRender = true;
   F32 density = 0.0f;
   for (const Surface &surface : surfaces)
   {
      // The length of the S normal is the texture coordinate's change per unit of distance, so
      // times the width it gives texels per unit: 0.25 on a 256-wide texture is 64. A surface
      // without a texture adds 0 yet still counts in the average.
      const Point3F s = texGens[surface.texGenIndex].planeS.getNormal();
      const TextureRef &texture = materialList->getMaterial(surface.textureIndex);
      density += std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z) * F32(texture.isNull() ? 0 : texture.getWidth());
   }
   averageTexelDensity = surfaces.empty() ? 0.0f : density / F32(surfaces.size());
   return true;
}

bool Interior::getSurfacePlane(U32 surface, Plane3F &plane) const
{
   // The flip bit is masked off before the range test, since it is no part of the index.
   if (surface >= surfaces.size() || (surfaces[surface].planeRef & PlaneIndexMask) >= planes.size())
      return false;
   plane = resolvePlane(surfaces[surface].planeRef);
   return true;
}

bool Interior::getWindingPoint(U32 winding, Point3F &point) const
{
   if (winding >= windings.size() || windings[winding] >= vertices.size())
      return false;
   point = vertices[windings[winding]].point;
   return true;
}

const char *Interior::getLightName(U32 light) const
{
   if (light >= animatedLights.size() || animatedLights[light].nameOffset >= lightNames.size())
      return "";
   // The pointer leads into lightNames itself, so it must not be kept once that list changes.
   return lightNames.address() + animatedLights[light].nameOffset;
}

// Every entry starts white and keeps it where no texel can be read. Colours are stored per winding
// entry, not per vertex, so a vertex shared by two surfaces can have a different colour on each.
void Interior::computeVertexColors(S32 instanceHandle, Vector<ColorI> &normal, Vector<ColorI> &alarm) const
{
   normal.resize(windings.size());
   alarm.resize(alarmCapable ? windings.size() : 0);
   for (ColorI &colour : normal)
      colour = ColorI(255, 255, 255, 255);
   for (ColorI &colour : alarm)
      colour = ColorI(255, 255, 255, 255);

   // Lightmap coordinates are normalised: 0 to 1 spans the whole bitmap.
   auto sample = [&](const GBitmap *bitmap, const TexGenPair &planes, const Point3F &p, ColorI &colour) {
      if (!bitmap)
         return;
      const F32 s = (mathDot(planes.planeS.getNormal(), p) + planes.planeS.d) * F32(bitmap->getWidth());
      const F32 t = (mathDot(planes.planeT.getNormal(), p) + planes.planeT.d) * F32(bitmap->getHeight());
      // Written as a negated test so that a NaN coordinate is rejected too, before the conversion
      // to unsigned.
      if (!(s >= 0.0f && t >= 0.0f && s <= F32(bitmap->getWidth()) && t <= F32(bitmap->getHeight())))
         return; // off the bitmap: the colour stays white
      // A vertex on the bitmap's far edge takes the last texel.
      const U32 x = std::min(U32(std::floor(s)), bitmap->getWidth() - 1);
      // On a bitmap 128 high, a t of 0.5 reads row 64, and 1.0 gives 128, which is brought back to
      // row 127.
      const U32 y = std::min(U32(std::floor(t)), bitmap->getHeight() - 1);
      ColorI texel;
      if (bitmap->getWidth() && bitmap->getHeight() && bitmap->getColor(x, y, texel))
         colour = ColorI(texel.red, texel.green, texel.blue, 255);
   };
   for (U32 i = 0; i < surfaces.size(); i++)
   {
      const Surface &surface = surfaces[i];
      // Records built outside the reader may have shorter lists; the surfaces from here on stay
      // white.
      if (i >= lightmapTexGens.size() || i >= normalLightmapOf.size() || i >= alarmLightmapOf.size())
         break;
      const GBitmap *normalMap = gInteriorLMManager.getBitmap(lightmapHandle, instanceHandle, normalLightmapOf[i]);
      const GBitmap *alarmMap =
         alarmCapable ? gInteriorLMManager.getBitmap(lightmapHandle, instanceHandle, alarmLightmapOf[i]) : nullptr;
      for (U32 w = 0; w < surface.windingCount; w++)
      {
         const U32 entry = surface.windingStart + w;
         Point3F p;
         // Success also proves that entry lies inside windings, and therefore inside the colour
         // lists sized from it.
         if (!getWindingPoint(entry, p))
            continue;
         sample(normalMap, lightmapTexGens[i], p, normal[entry]);
         if (alarmCapable)
            sample(alarmMap, lightmapTexGens[i], p, alarm[entry]);
      }
   }
}
