// One view of the world for one frame: the camera, the view frustum and
// viewport, one ZoneState per zone saying whether and through which
// sub-frustum the zone is seen, the fog of this view (distance haze and the
// fog bands met going up and down from the camera), and the render images
// that visible objects hand in. Transform portals (mirrors) give child
// states, filled the same way from a transformed camera.
//
// Drawing order (renderCurrentImages): opaque images by sort type, then
// sort key; the images sorted before translucent ones in the order handed
// in; the translucent BSP (plane images split space far first, the point
// images of each leaf far first, tieFirst winning ties); then the images
// sorted after translucent ones in the order handed in.
//
// Invariants a caller must know:
// - The state owns every image handed to addRenderImage and every child
//   state; they go with it.
// - The fog volumes are the scene graph's own array, not copied: the state
//   lives no longer than one frame of its scene graph.
// - Every fog query answers a finite value; the fog amount lies in [0, 1].
// - Main thread only.
#pragma once
#include "core/tVector.h"
#include "dgl/textureManager.h"
#include "math/mathColor.h"
#include "math/mathMatrix.h"
#include "math/mathPlane.h"
#include "math/mathRect.h"
#include "platform/types.h"
#include "sceneGraph/sceneRenderImage.h"

struct FogVolume;
class SceneObject;
class SceneGraph;

/// Whether and how one zone is seen.
struct ZoneState
{
   bool render;
   F64 frustum[4];   ///< left, right, bottom, top at the near plane, camera space
   RectI viewport;
   bool clipPlanesValid;
   Plane3F clipPlanes[5];   ///< left, top, right, bottom, far; world space, facing inward
};

/// A mirror or other transform portal seen during the traversal.
struct TransformPortalRequest
{
   SceneObject *manager;
   S32 portalIndex;
   S32 zone;        ///< the zone through which the portal is seen
   Point3F point;   ///< a point behind the portal: where the child traversal starts
   bool flip;       ///< the portal mirrors, so face culling flips
};

/// A node of the translucent BSP: a plane image's plane with front and back
/// children, or a leaf holding point-sorted images.
struct TranslucentBspNode
{
   enum : U32
   {
      NoChild = 0xFFFFFFFF,
   };
   Plane3F plane;
   SceneRenderImage *leafImages;
   U32 front;   ///< NoChild in a leaf
   U32 back;
   SceneRenderImage *image;   ///< the plane image drawn at this node, or null

   bool isLeaf() const { return front == NoChild; }
};

/// A layer of the air above or below the camera: fog, or a clear gap.
struct FogBand
{
   bool isFog;
   F32 depth;    ///< vertical extent
   F32 factor;   ///< fog per unit of distance travelled inside
   ColorF color;
};

class SceneState
{
public:
   /// A fog band crossed on the way to a point: its colour and the fog it adds.
   struct BandFog
   {
      ColorF color;
      F32 amount;
   };

   SceneState(SceneState *parent, U32 numZones, F64 left, F64 right, F64 bottom, F64 top, F64 nearPlane,
              F64 farPlane, const RectI &viewport, const Point3F &camera, const MatrixF &modelview,
              F32 fogDistance, F32 visibleDistance, const ColorF &fogColor, U32 numFogVolumes,
              const FogVolume *fogVolumes, const TextureRef &environmentMap, F32 visibleDistanceFactor);
   ~SceneState();
   SceneState(const SceneState &) = delete;
   SceneState &operator=(const SceneState &) = delete;

   // Whether some rendered zone of the object sees it (global bounds: any
   // rendered zone of the object); an object in no rendered zone is never
   // visible.
   bool isObjectVisible(SceneObject *object);
   // Whether the object's box, scaled and carried by its render transform,
   // lies wholly behind one of the planes.
   static bool isBoxOutsidePlanes(const SceneObject *object, const Plane3F *planes, U32 numPlanes);
   // Files the image (the state owns it from now on).
   void addRenderImage(SceneRenderImage *image);
   // The image's sort point becomes the point of the object's box nearest
   // the camera.
   void setImageSortPoint(SceneObject *object, SceneRenderImage *image);
   void insertTransformPortal(SceneObject *manager, S32 portalIndex, S32 zone, const Point3F &point, bool flip);
   void setPortal(SceneObject *owner, S32 portalIndex);

   // Load the GL projection (and viewport) of the whole view, of one zone,
   // or of the union of the rendered zones an object lies in.
   void loadBaseProjection();
   void loadZoneProjection(U32 zone);
   void loadObjectProjection(SceneObject *object);

   // Sorts and draws this state's images (not its children's).
   void renderCurrentImages();

   const Vector<SceneRenderImage *> &getOpaqueImages() const { return mOpaqueImages; }
   const Vector<SceneRenderImage *> &getPlaneImages() const { return mPlaneImages; }
   const Vector<SceneRenderImage *> &getPointImages() const { return mPointImages; }
   const Vector<SceneRenderImage *> &getBeforeImages() const { return mBeforeImages; }
   const Vector<SceneRenderImage *> &getAfterImages() const { return mAfterImages; }
   const Vector<TranslucentBspNode> &getBspNodes() const { return mBspNodes; }
   const Vector<SceneState *> &getChildStates() const { return mChildStates; }
   const Vector<TransformPortalRequest> &getPortalRequests() const { return mPortalRequests; }
   SceneObject *getPortalOwner() const { return mPortalOwner; }
   S32 getPortalIndex() const { return mPortalIndex; }
   bool isFlipCull() const { return mFlipCull; }
   // Set by a building that keeps the terrain drawn while the camera looks
   // from inside it: the terrain then draws whether or not its zones are
   // seen, through the whole view's projection.
   void setShowTerrain(bool show) { mShowTerrain = show; }
   bool getShowTerrain() const { return mShowTerrain; }
   const MatrixF &getModelview() const { return mModelview; }
   F64 getNearPlane() const { return mNearPlane; }
   F64 getFarPlane() const { return mFarPlane; }
   // For an object drawn beyond the view's far plane; the projections
   // loaded afterwards use it.
   void setFarPlane(F64 farPlane) { mFarPlane = farPlane; }

   // Distance haze at distance d: 0 up to the fog distance, 1 beyond the
   // visible distance, rising as 1 - x^2 between.
   F32 getHaze(F32 distance) const;
   // Fog of the bands alone on a line of length distance that rises (or
   // falls) by heightDifference.
   F32 getHeightFog(F32 distance, F32 heightDifference) const;
   // Haze plus band fog, at most 1.
   F32 getFogAmount(F32 distance, F32 heightDifference) const;
   // The fog bands crossed, at most MaxFogBands of them.
   void getFogBands(F32 distance, F32 heightDifference, BandFog *bands, U32 &numBands) const;
   // Whether a box at distance d spanning bottom..top can show through fog.
   bool isBoxFogVisible(F32 distance, F32 top, F32 bottom) const;

   const Vector<FogBand> &getFogBandsAbove() const { return mFogBandsAbove; }
   const Vector<FogBand> &getFogBandsBelow() const { return mFogBandsBelow; }
   F32 getFogScale() const { return mFogScale; }
   F32 getFogDistance() const { return mFogDistance; }
   F32 getVisibleDistance() const { return mVisibleDistance; }
   F32 getVisibleDistanceFactor() const { return mVisibleDistanceFactor; }
   const ColorF &getFogColor() const { return mFogColor; }
   const Point3F &getCameraPosition() const { return mCameraPosition; }
   TextureRef getEnvironmentMap() const { return mEnvironmentMap; }

   ZoneState &getZoneState(U32 zone) { return mZoneStates[zone]; }
   U32 getNumZones() const { return mZoneStates.size(); }
   const ZoneState &getBaseZoneState() const { return mBaseZoneState; }
   // Narrows the whole view (an interior whose outside is the view's root).
   void setBaseView(const F64 *frustum, const RectI &viewport);
   SceneState *getParent() const { return mParent; }

   enum
   {
      MaxFogBands = 2 * 3 + 2,   ///< a clear gap and a fog band per volume, each way
   };

private:
   friend class SceneGraph;

   void setupFog();
   void setupClipPlanes(ZoneState &zone);
   // The four far corners of a frustum (left, right, bottom, top at the
   // near plane) in world space: left-top, left-bottom, right-top,
   // right-bottom.
   void farCorners(const F64 *frustum, Point3F *corners) const;
   void loadProjection(const F64 *frustum, const RectI &viewport);
   void insertIntoBsp(SceneRenderImage *image);
   void renderTranslucentBsp();
   void renderImage(SceneRenderImage *image);

   bool isBandFogVisible(const Vector<FogBand> &bands, F32 distance, F32 haze, F32 nearDistance,
                         F32 farDistance) const;
   F32 walkBands(F32 distance, F32 heightDifference, BandFog *bands, U32 *numBands) const;

   Vector<TranslucentBspNode> mBspNodes;
   Vector<ZoneState> mZoneStates;
   Vector<SceneRenderImage *> mOpaqueImages;
   Vector<SceneRenderImage *> mPlaneImages;
   Vector<SceneRenderImage *> mPointImages;
   Vector<SceneRenderImage *> mBeforeImages;
   Vector<SceneRenderImage *> mAfterImages;
   Vector<SceneState *> mChildStates;
   Vector<TransformPortalRequest> mPortalRequests;
   Vector<FogBand> mFogBandsAbove;
   Vector<FogBand> mFogBandsBelow;
   ZoneState mBaseZoneState;
   Point3F mCameraPosition;
   F64 mNearPlane;
   F64 mFarPlane;
   F32 mVisibleDistanceFactor;
   SceneState *mParent;
   SceneObject *mPortalOwner;
   S32 mPortalIndex;
   ColorF mFogColor;
   F32 mFogDistance;
   F32 mVisibleDistance;
   F32 mFogScale;
   U32 mNumFogVolumes;
   const FogVolume *mFogVolumes;
   TextureRef mEnvironmentMap;
   bool mFlipCull;
   bool mShowTerrain = false;
   MatrixF mModelview;
   MatrixF mCameraToWorld;   ///< inverse of the modelview
};
