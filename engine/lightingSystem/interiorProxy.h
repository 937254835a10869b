// SceneLighting::InteriorProxy: the lighting of one interior instance in a
// scene-lighting run.
//
// At the first light that can reach the building it turns every surface of
// every detail level, and every primitive of the static meshes in them,
// into a surface record placed on its light map; the run then lights the
// surfaces in slices (surface count / accepted lights per call, the last
// accepted light finishing the rest), every surface with all accepted
// lights at once, and adds each lit grid into the instance's own copy of
// its light map. Its cache chunk holds the instance's light maps as the
// difference from the interior's own and its vertex colours.
//
// Invariants a caller must know:
// - A surface whose light-map planes give no finite placement (planes not
//   on one axis each, or the surface edge-on to the remaining axis) is
//   never lit: it keeps the interior's own light map, and is named once in
//   a warning when the records are built.
// - setPersistInfo checks the whole chunk against the instance before it
//   changes anything: a refused chunk leaves the instance as it was.
// - Main thread only.
#pragma once
#include "lightingSystem/qnPlanarLightMap.h"
#include "lightingSystem/sceneLighting.h"
#include "math/mathPoint.h"

#include <vector>

class ConstructorSimpleMesh;
class GBitmap;
class Interior;
class InteriorInstance;
class ShadowBspTree;

class SceneLighting::InteriorProxy : public SceneLighting::ObjectProxy
{
public:
   struct SurfaceRecord
   {
      U32 detail = 0;
      /// qnPlanarLightMap::StaticMeshSurface for a static-mesh primitive.
      S32 surface = 0;
      ConstructorSimpleMesh *mesh = nullptr;
      /// World space.
      Plane3F plane;
      bool outsideVisible = false;
      std::vector<qnPlanarLightMap::SurfacePoint> points;
      /// False when the light-map planes give no place: never lit.
      bool placed = false;
      Point3D start, columnStep, rowStep;
      U32 width = 0, height = 0;
      S32 originX = 0, originY = 0;
      U32 lightmapIndex = 0;
   };

   /// What the placement needs of a surface, in interior space.
   struct PlacementInput
   {
      Plane3F planeS, planeT;
      /// The surface plane, normalised or not.
      Plane3F plane;
      /// The light-map bitmap's size (1 for 0).
      U32 bitmapWidth = 1, bitmapHeight = 1;
      S32 offsetX = 0, offsetY = 0;
      U32 border = 0;
   };

   explicit InteriorProxy(InteriorInstance *instance);
   ~InteriorProxy() override;

   bool loadResources() override;
   void processLightingStart() override;
   bool qnAddLight(qnLightRecord *light) override;
   void light(qnLightRecord *light) override;
   void processLightingCompleted(bool success) override;
   U32 getResourceCRC() override;
   bool getPersistInfo(PersistInfo::PersistChunk *chunk) override;
   bool setPersistInfo(PersistInfo::PersistChunk *chunk) override;
   const char *getInteriorFile() const override;

   /// The outside-visible surfaces of the detail level (-1: the coarsest)
   /// that face the directional light, as shadow volumes pushed into the
   /// tree; nothing unless the instance stands outside.
   void addShadowVolumes(ShadowBspTree &tree, const qnLightRecord &light, S32 detail = -1);

   /// The interior-space placement (start, column and row steps) of the
   /// light-map grid; false when the planes give none or it is not finite.
   static bool computePlacement(const PlacementInput &input, Point3D &start, Point3D &columnStep,
                                Point3D &rowStep);

   InteriorInstance *getInstance() const;
   const std::vector<SurfaceRecord *> &getSurfaces() const { return mSurfaces; }
   const std::vector<qnLightRecord *> &getAcceptedLights() const { return mLights; }
   U32 getNextSurface() const { return mNextSurface; }
   U32 getSurfacesPerStep() const { return mSurfacesPerStep; }

private:
   void deleteSurfaces();
   void buildSurfaces(InteriorInstance *instance);
   void addInteriorSurface(InteriorInstance *instance, U32 detail, Interior *interior, U32 surface);
   void addMeshPrimitive(InteriorInstance *instance, U32 detail, Interior *interior, ConstructorSimpleMesh *mesh,
                         U32 primitive);
   /// Places the record from its planes; warns once when it cannot.
   void place(SurfaceRecord &record, InteriorInstance *instance, const PlacementInput &input);
   static void checkOrientation(SurfaceRecord &record);
   void lightSurface(InteriorInstance *instance, const SurfaceRecord &record);
   bool appliesTo(const qnLightRecord *light, const SurfaceRecord &record) const;
   /// The chunk fits the instance in every count and size.
   bool chunkFits(InteriorInstance *instance, const PersistInfo::InteriorChunk &chunk) const;

   std::vector<qnLightRecord *> mLights;
   std::vector<SurfaceRecord *> mSurfaces;
   U32 mNextSurface;
   U32 mSurfacesPerStep;
};
