// qnPlanarLightMap: the lexel grid of one interior surface (or one static
// mesh primitive), lit light by light with shadow rays, then merged into
// the instance's light-map bitmap.
//
// setup places the surface's lexels: those inside one of its strip
// triangles are inner lexels, the rest of the grid border lexels, each
// with its normal (interpolated over the triangle when the surface's point
// normals differ, else the surface normal). A surface too small to hold a
// lexel gets samples at its triangles' centroids and corners, all on lexel
// (0, 0), so it still receives light.
//
// Invariants a caller must know:
// - The instance may be null (a surface of no placed interior): it is then
//   in no zone, and only the occluder list casts shadows on it.
// - The occluder list (rebuildOccluders) is shared by every surface of a
//   run; it holds pointers only and must be rebuilt for each interior.
// - Main thread only.
#pragma once
#include "core/tVector.h"
#include "lightingSystem/qnLightMap.h"
#include "math/mathBox.h"
#include "math/mathPlane.h"

class ConstructorSimpleMesh;
class GBitmap;
class InteriorInstance;
class SceneObject;

class qnPlanarLightMap : public qnLightMap
{
public:
   struct SurfacePoint
   {
      Point3F position;
      Point3F spare;
      Point3F normal;
   };

   struct Lexel
   {
      F64 x, y;
      Point3F position;
      Point3F normal;
   };

   /// Static-mesh primitives use this surface index.
   static const S32 StaticMeshSurface = -2;

   qnPlanarLightMap(U32 width, U32 height, InteriorInstance *instance, U32 detail, S32 surface,
                    ConstructorSimpleMesh *mesh, const Plane3F &plane, const std::vector<SurfacePoint> &points);

   void setup();
   void light(qnLightRecord *light) override;
   /// Profile copies and the filter, then every lexel added (x 255,
   /// clamped to 0..255) into the RGB bytes of the bitmap from (offsetX,
   /// offsetY); pixels outside the bitmap are left out.
   void mergeIntoBitmap(GBitmap *bitmap, U32 offsetX, U32 offsetY);

   bool isLit() const { return mLit; }
   bool isSmoothed() const { return mSmoothing; }
   const std::vector<Lexel> &getInnerLexels() const { return mInnerLexels; }
   const std::vector<Lexel> &getBorderLexels() const { return mBorderLexels; }
   U32 getColumnAxis() const { return mColumnAxis; }
   U32 getRowAxis() const { return mRowAxis; }

   /// Every static occluder (kind 0x10000000) of the object's container.
   static void rebuildOccluders(SceneObject *object);
   static void clearOccluders();

private:
   struct Triangle
   {
      F32 gradientColumn[3];
      F32 gradientRow[3];
      Point3F corners[3];
      Point3F edges[3];
      Point3F normals[3];
   };

   /// An occluder found for an inner lexel: an object and its hit surface.
   struct Occluder
   {
      const void *object;
      S32 surface;
      bool operator==(const Occluder &other) const { return object == other.object && surface == other.surface; }
   };

   void chooseAxes();
   void buildTriangles();
   void placeLexels();
   void addTinySurfaceSamples();
   bool contains(const Triangle &triangle, const Point3F &position) const;
   Point3F smoothNormal(const Triangle &triangle, const Point3F &position) const;
   U32 nearestEdgeTriangle(const Point3F &position) const;

   bool insideLightZones(const qnLightRecord *light) const;
   void gatherOccluders(const qnLightRecord *light, const Box3F &queryBox);
   /// The first occluder of the segment lexel..light point, or false.
   bool findOccluder(const Lexel &lexel, const Point3F &lightPoint, Occluder &found) const;

   Plane3F mPlane;
   std::vector<SurfacePoint> mPoints;
   bool mLit;
   bool mSmoothing;
   U32 mColumnAxis;
   U32 mRowAxis;
   Box3F mSurfaceBox;
   std::vector<Triangle> mTriangles;
   std::vector<Lexel> mInnerLexels;
   std::vector<Lexel> mBorderLexels;
   InteriorInstance *mInstance;
   U32 mDetail;
   S32 mSurface;
   ConstructorSimpleMesh *mMesh;

   std::vector<SceneObject *> mCandidates;
   std::vector<std::pair<const ConstructorSimpleMesh *, InteriorInstance *>> mMeshOccluders;

   static Vector<SceneObject *> smOccluders;
};
