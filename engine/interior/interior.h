// Interior: one detail level of a brush-built building, filled from a ".dif"
// file by Interior::read (interiorIO.cpp, where the layout is written down)
// and shared read-only by every instance, collision query and renderer.
//
// Index conventions shared by every list:
// - A plane reference (U16) indexes `planes` with bits 0-14; bit 15 means the
//   plane is used flipped (resolvePlane applies it).
// - A BSP child reference (U16): bit 15 clear is an inner node; bit 15 set is
//   a leaf, solid with bit 14 (bits 0-13 index `solidLeaves`), else empty
//   with bits 0-13 its zone, 0x0FFF for no zone.
// - A solid-leaf surface reference (U32): bit 31 clear indexes `surfaces`,
//   set indexes `hiddenSurfaces` with bits 0-30.
// - Zone 0 is the outside of the building; zones 1 and above are rooms.
//
// Invariant after a successful read: every index stored in the file lies
// inside the list it names (the reader checks each one and refuses the level
// otherwise), the BSP has no cycle, `lightmapTexGens`, `normalLightmapOf`,
// `alarmLightmapOf` and `surfaceZones` have one entry per surface and
// `lightDirectionMaps` and `keepLightmapBitmap` one per lightmap.
#pragma once
#include "core/tVector.h"
#include "dgl/textureManager.h"
#include "lightingSystem/qnDetailMapping.h"
#include "math/mathBox.h"
#include "math/mathColor.h"
#include "math/mathPlane.h"
#include "math/mathPoint.h"
#include "platform/types.h"

class AbstractPolyList;
class ConstructorSimpleMesh;
class GBitmap;
class MatrixF;
struct RayHit;
class RecordBytes;
class SceneState;
class InteriorSubObject;
struct qnLightRecord;
namespace InteriorBatch
{
   struct Setup;
}
struct ZoneVisibilitySource;
class MaterialList;
class Stream;

class Interior
{
public:
   enum
   {
      MaxFileVersion = 13,
      PlaneFlipBit = 0x8000,
      PlaneIndexMask = 0x7FFF,
      LeafBit = 0x8000,
      SolidLeafBit = 0x4000,
      LeafIndexMask = 0x3FFF,
      NoZone = 0x0FFF,
      HiddenSurfaceBit = 0x80000000u,
      SubtreeSolid = 0xFFFF,
      SubtreeZoneBit = 0x8000,
      HullGridCells = 256,
      NoIntensityMap = 0xFFFFFFFFu,
      LMapTGBytes = 10,
   };

   enum SurfaceFlags
   {
      SurfaceOutside = 0x10,
   };

   struct InteriorVertex
   {
      Point3F point;
      F32 spare; // the vertex's fog amount while fog coordinates are in use
   };

   struct TangentFrame
   {
      S32 tangent, normal, binormal; // into frameNormals
   };

   struct TexGenPair
   {
      Plane3F planeS, planeT;
   };

   struct BspNode
   {
      U16 planeRef;
      U16 front; // the side at distance >= 0
      U16 back;
      U16 subtreeZone; // derived: 0, SubtreeSolid or SubtreeZoneBit | zone
   };

   struct SolidLeaf
   {
      U32 surfaceStart;
      U16 surfaceCount;
   };

   struct WindingRun
   {
      U32 start;
      U32 count;
   };

   struct Edge
   {
      S32 value[4];
   };

   struct Zone
   {
      U16 portalStart, portalCount;
      U32 surfaceStart;
      U32 planeStart; // derived
      U16 surfaceCount;
      U16 planeCount; // derived
      U32 staticMeshStart, staticMeshCount;
      U16 flags;
      U16 spare;
   };

   struct Portal
   {
      U16 planeRef;
      U16 shapeCount;
      U32 shapeStart; // in windingRuns
      U16 frontZone, backZone;
   };

   struct Surface
   {
      U32 windingStart;
      U16 planeRef;
      U16 textureIndex;
      U32 texGenIndex;
      U16 lightCount;
      U8 flags;
      U32 windingCount;
      U32 outlineMask;
      U32 lightInfoStart;
      U32 lightmapX, lightmapY;
      U32 lightmapWidth, lightmapHeight;
      bool extraFlag;
   };

   struct HiddenSurface
   {
      U32 windingStart;
      U16 planeRef;
      U8 flags;
      U32 windingCount;
   };

   struct AnimatedLight
   {
      U32 nameOffset; // in lightNames
      U32 firstKeyFrame;
      U16 keyFrameCount;
      U16 flags;
      U32 cycleTime; // ms
   };

   struct LightKeyFrame
   {
      U8 red, green, blue;
      U32 keyTime;
      U32 firstSurface; // in keyFrameSurfaces
      U16 surfaceCount;
   };

   struct KeyFrameSurface
   {
      U32 surfaceIndex;
      U32 mapOffset; // in intensityMaps, or NoIntensityMap
      U16 entryIndex;
   };

   struct ConvexHull
   {
      F32 minX, maxX, minY, maxY, minZ, maxZ;
      U32 pointStart; // in hullPoints and hullFeatureOffsets
      U32 surfaceStart;
      U32 planeStart;
      U16 pointCount;
      U16 surfaceCount;
      U32 polyPlaneStart;
      U32 polyPointStart;
      U32 polyStringStart;
      U16 queryStamp;
      bool meshFlag;
   };

   struct GridCell
   {
      U32 start; // in hullGridRefs
      U32 count;
   };

   Interior();
   ~Interior();

   // One detail level and the vehicle collision block (interiorIO.cpp).
   bool read(Stream &stream);
   bool readVehicleCollision(Stream &stream);
   // The 10-byte encoded lightmap planes of a surface; false (with an error)
   // for an axis-pair code of 6 or 7 and when the stream fails.
   static bool readLMapTG(Stream &stream, Plane3F &planeS, Plane3F &planeT);
   // The same from bytes in memory (LMapTGBytes of them), without a message.
   static bool decodeLMapTG(RecordBytes &bytes, Plane3F &planeS, Plane3F &planeT);

   // The zone of a point in interior space, -1 for none.
   S32 findZone(const Point3F &p) const;
   Plane3F resolvePlane(U16 planeRef) const;
   // Loads the textures from the directory; a second call answers at once.
   bool prepareForRendering(const char *path);

   // Zone walks (interiorZones.cpp, over the context of zoneTraversal.h).
   //
   // Sets the view up from the state (its zone record baseZone, or its
   // whole view with useStateView or outsideIsRoot), walks from startZone
   // (-1: every zone is seen) and writes the seen zones into the state's
   // records from zoneRangeStart; answers whether the outside is seen, and
   // with outsideIsRoot narrows the state's whole view to it. flipped turns
   // the side planes round for mirrored views.
   bool prepareZoneViews(SceneState *state, U32 baseZone, S32 startZone, U32 zoneRangeStart,
                         const MatrixF &objectToWorld, const Point3F &scale, bool outsideIsRoot, bool useStateView,
                         bool flipped);
   // The same walk from zone record baseZone, results left in the context.
   void prepTempRender(SceneState *state, U32 baseZone, S32 startZone, const MatrixF &objectToWorld,
                       const Point3F &scale, bool flipped);
   // The render walk over the context's view.
   void traverseZones(S32 startZone, bool flipped);
   // Marks in zonesSeen (one per zone) the zones seen from the camera point
   // (interior space) through the portals; answers whether the outside is.
   bool scopeVisibleZones(S32 startZone, const Point3F &cameraPoint, bool *zonesSeen);

   // The frame's active surfaces and fog (interiorActiveSurfaces.cpp): the
   // surfaces of the visible zones facing the camera (interior space), the
   // environment-mapped ones, and the fog of the building, into
   // gInteriorActiveSurfaces. upRow is the third row of the instance's
   // rotation, translationZ its height; scale its scale.
   void setupActivePolyList(const ZoneVisibilitySource &source, SceneState *state, const Point3F &cameraPosition,
                            const Point3F &cameraForward, const Point3F &upRow, F32 translationZ,
                            const Point3F &scale);
   // GL multitexture is usable, the preference shows them and some
   // material has one.
   bool environmentMapsUsable() const;
   // Fog from GL fog coordinates (else from the fog texture).
   static bool usesFogCoords();

   // Drawing (interiorRender.cpp), from the active surfaces, with the
   // modelview holding the instance's placement.
   //
   // The active surfaces and the static meshes: lightmapped, or coloured
   // from the instance's vertex colours (alarm or normal list, one per
   // winding entry) without multitexture or with vertex lighting.
   void render(bool alarm, MaterialList *instanceMaterials, S32 instanceLightmapHandle,
               const Vector<ColorI> *normalColours, const Vector<ColorI> *alarmColours);
   // Whether render takes the coloured path (no multitexture, or vertex
   // lighting asked for), which needs the instance's vertex colours.
   static bool drawsColoured();
   // Every surface with GL lighting.
   void renderLit();
   // One point light added onto the listed surfaces (light through
   // worldToInterior, then divided by scale).
   void renderDynamicLight(const qnLightRecord &light, const MatrixF &worldToInterior, const Point3F &scale,
                           const Vector<U16> &surfaceList);
   void renderStaticMeshes(bool modulate2x, bool lightmapUnit, S32 instanceLightmapHandle);
   // GL fog from fog coordinates around render; nothing unless the frame
   // is fogged and fog coordinates are in use.
   static void beginFogCoords(SceneState *state);
   static void endFogCoords();
   // The camera (interior space) the environment maps reflect.
   static void setRenderCameraPosition(const Point3F &point) { smRenderCameraPosition = point; }
   // The fog colour of the fog-texture pass (the state's, set by the
   // instance).
   static void setFogColour(const ColorF &colour) { smFogColour = colour; }
   static Point3F smRenderCameraPosition;
   static ColorF smFogColour;

   // The sphere-map coordinates of the view ray from the render camera
   // reflected at p on the surface (its normal flipped with the plane).
   void environmentMapCoords(const Surface &surface, const Point3F &p, F32 *coords) const;
   // Where a point light of the radius (interior space) meets the surface:
   // the circle's centre, radius and axes on the plane and the pass's alpha;
   // false when the light is behind it (unless backFaces) or out of reach.
   struct DynamicLightCircle
   {
      Point3F centre;
      F32 radius;
      Point3F axisA, axisB;
      F32 alpha;
   };
   bool dynamicLightCircle(const Surface &surface, const Point3F &lightPosition, F32 radius, bool backFaces,
                           DynamicLightCircle &circle) const;

   // Per winding entry the colour of the lightmap texel under it, for the
   // given instance (the alarm list only when the level is alarm capable).
   void computeVertexColors(S32 instanceHandle, Vector<ColorI> &normal, Vector<ColorI> &alarm) const;

   // The derivations that end a read.
   void buildZonePlaneRefs();
   void computeSubtreeZones();
   void assignSurfaceZones();

   // The surface's resolved plane; false for a surface or plane out of range
   // (for records built outside the reader).
   bool getSurfacePlane(U32 surface, Plane3F &plane) const;
   // The point a winding entry names; false for a bad entry or vertex.
   bool getWindingPoint(U32 winding, Point3F &point) const;

   U32 trailerValue;
   S32 lightmapHandle;
   U32 fileVersion;
   U32 detailLevel;
   U32 minPixelSize;
   F32 averageTexelDensity;
   Box3F boundingBox;
   Point3F boundingSphereCenter;
   F32 boundingSphereRadius;

   Vector<Plane3F> planes;
   Vector<InteriorVertex> vertices;
   Vector<U8> vertexFlags;
   Vector<Point3F> frameNormals;
   Vector<TangentFrame> tangentFrames;
   Vector<U32> tangentFrameRefs;
   ColorF normalAmbient;
   ColorF alarmAmbient;
   Vector<BspNode> bspNodes;
   Vector<SolidLeaf> solidLeaves;

   bool preparedForRender;
   MaterialList *materialList;
   TextureRef whiteTexture;
   TextureRef whiteNoAlphaTexture;
   TextureRef lightFalloffTexture;
   Vector<TextureRef *> environmentMaps;
   Vector<F32> environmentMapFactors;
   U32 environmentMapCount;

   Vector<U32> windings;
   Vector<TexGenPair> texGens;
   Vector<TexGenPair> lightmapTexGens;
   Vector<WindingRun> windingRuns;
   Vector<Surface> surfaces;
   Vector<HiddenSurface> hiddenSurfaces;
   Vector<U32> solidLeafSurfaceRefs;
   Vector<Edge> edges;
   Vector<Zone> zones;
   Vector<U16> zonePlaneRefs;
   Vector<U16> zoneSurfaceRefs;
   Vector<U16> zonePortalRefs;
   Vector<Portal> portals;
   Vector<U32> zoneStaticMeshRefs;
   Vector<S32> surfaceZones;
   Vector<InteriorSubObject *> subObjects;

   bool alarmCapable;
   U32 lightStateEntryCount;
   Vector<GBitmap *> lightDirectionMaps;
   Vector<GBitmap *> lightmaps;
   Vector<bool> keepLightmapBitmap;
   Vector<U32> normalLightmapOf;
   Vector<U32> alarmLightmapOf;

   U32 triggerableLightCount;
   Vector<AnimatedLight> animatedLights;
   Vector<LightKeyFrame> lightKeyFrames;
   Vector<KeyFrameSurface> keyFrameSurfaces;
   Vector<U8> intensityMaps;
   Vector<char> lightNames;

   Vector<ConvexHull> convexHulls;
   Vector<U8> hullFeatureStrings;
   Vector<U32> hullPoints;
   Vector<U32> hullFeatureOffsets;
   Vector<U32> hullSurfaceRefs;
   Vector<U16> hullPlaneRefs;
   Vector<U16> polyPlaneRefs;
   Vector<U32> polyPointRefs;
   Vector<U8> polyStrings;
   GridCell hullGrid[HullGridCells];
   Vector<U16> hullGridRefs;
   U32 hullGridMode;

   Vector<ConvexHull> vehicleConvexHulls;
   Vector<U8> vehicleHullFeatureStrings;
   Vector<U32> vehicleHullPoints;
   Vector<U32> vehicleHullFeatureOffsets;
   Vector<U32> vehicleHullSurfaceRefs;
   Vector<U16> vehicleHullPlaneRefs;
   Vector<U16> vehiclePolyPlaneRefs;
   Vector<U32> vehiclePolyPointRefs;
   Vector<U8> vehiclePolyStrings;
   Vector<InteriorVertex> vehicleVertices;
   Vector<HiddenSurface> vehicleHiddenSurfaces;
   Vector<Plane3F> vehiclePlanes;
   Vector<U32> vehicleWindings;
   Vector<WindingRun> vehicleWindingRuns;

   Vector<ConstructorSimpleMesh *> staticMeshes;

   // The detail textures of the materials, drawn over the lightmapped path.
   qnDetailMapping detailMapping;

   U16 queryStamp;

   // The name of an animated light, "" when its offset is out of range.
   const char *getLightName(U32 light) const;

   // Collision on this level (interiorCollision.cpp), all in interior space.
   //
   // Set by the lighting system while it casts its own rays: a solid leaf
   // whose surfaces are all counted hidden surfaces then lets rays through.
   static bool lightingRays;
   // The first solid space along start-end: point, normal (facing back
   // along the ray), face (-1 when no surface holds the point), material
   // (its "MaterialPropertyMap" index, 0 without one; untouched when no
   // face is found) and t. A start in solid space hits at once.
   bool castRay(const Point3F &start, const Point3F &end, RayHit *info);
   // The polygons of the hulls near box (given in the space worldToObject
   // maps from, or the list's own volume) into the list; true when the
   // list holds anything afterwards.
   bool buildPolyList(AbstractPolyList *list, const Box3F &box, const MatrixF &worldToObject,
                      const Point3F &scale);
   // The zones other than the outside that the box (carried by matrix into
   // interior space) reaches; true when it is (also) outside.
   bool getZonesOfBox(const Box3F &box, const MatrixF &matrix, Vector<U16> &zones) const;
   // Main hulls whose bounds meet box, each once, through the hull grid;
   // true when any.
   bool getIntersectingHulls(const Box3F &box, Vector<U16> &hulls);
   bool getIntersectingVehicleHulls(const Box3F &box, Vector<U16> &hulls) const;
   // The convex outline of a surface's strip winding as vertex indices, in
   // outline order, sized to the winding (positions past the mask's 32
   // bits are kept).
   void surfaceOutline(const Surface &surface, Vector<U32> &outline) const;
   // The surfaces (not hidden ones) of solid leaves that the box reaches
   // on a plane that splits it; true when any.
   bool getSurfacesInBox(const Box3F &box, Vector<U32> &surfaceIndices) const;
   // Advances queryStamp, restarting every hull's stamp when it wraps.
   void advanceQueryStamp();

private:
   void renderLightmapped(const InteriorBatch::Setup &setup, bool fogCoordPath);
   void renderColoured(const InteriorBatch::Setup &setup, bool fogCoordPath);
   void renderEnvironmentMaps(bool fogCoordFade);

   // Every reference of the level against its list (interiorCheck.cpp);
   // false with an error naming the list and index.
   bool checkReferences() const;
   bool checkVehicleReferences() const;
   void freeOwned();

   Interior(const Interior &) = delete;
   Interior &operator=(const Interior &) = delete;
};
