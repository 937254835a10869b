// fxFoliageReplicator: many small billboards (grass, bushes) scattered over
// the ground in an elliptical ring around the object. The server holds only
// the object and its settings; each client rebuilds the same foliage from
// them, every placement drawing its numbers from a generator seeded with
// Seed, by rays cast down onto the client's world. The items are sorted into
// a quad-tree whose leaves are CullResolution wide, and each frame only the
// leaves inside the view are drawn: billboards turned to the camera, faded
// at both ends of the visible range and in fog, optionally swaying at the
// top and pulsing in brightness.
//
// Invariants a caller must know:
// - Foliage is built on a client by "StartFoliageReplication" and again by
//   every later update carrying the fields; a ghost added while the editor
//   is awake counts as started.
// - FoliageCount is held within 0 to MaxItems, FoliageRetries to at least
//   one try and the radii within 0 to 100,000, with one warning a build.
// - LightTime, MinSwayTime or MaxSwayTime of 0 or less mean no pulse or no
//   sway; a fade region of 0 or less is a hard edge.
//
// Object update (packUpdate / unpackUpdate, after NetObject's part):
//   1 bit   FoliageMask was dirty; then
//     transform   BitStream::writeTransform
//     1 bit       UseDebugInfo
//     F32, S32 x 3  DebugBoxHeight, Seed, FoliageCount, FoliageRetries
//     text        FoliageFile (at most 255 characters)
//     S32 x 4     InnerRadiusX, InnerRadiusY, OuterRadiusX, OuterRadiusY
//     F32 x 4     MinWidth, MaxWidth, MinHeight, MaxHeight
//     U8, U8      FixAspectRatio, FixSizeToMax
//     F32         OffsetZ
//     U8, U8      RandomFlip, UseCulling
//     S32         CullResolution
//     F32 x 6     ViewDistance, ViewClosest, FadeInRegion, FadeOutRegion,
//                 AlphaCutoff, GroundAlpha
//     2 bits      SwayOn, SwaySync
//     F32 x 4     SwayMagSide, SwayMagFront, MinSwayTime, MaxSwayTime
//     2 bits      LightOn, LightSync
//     F32 x 3     MinLuminance, MaxLuminance, LightTime
//     5 bits      AllowOnTerrain, AllowOnInteriors, AllowOnStatics,
//                 AllowOnWater, AllowWaterSurface
//     S32         AllowedTerrainSlope
//     2 bits      HideFoliage, ShowPlacementArea
//     S32         PlacementAreaHeight
//     4 bytes     PlacementColour (0 to 255 a channel)
// A number that is not finite, or a foliage file naming an absolute path or
// climbing out of a folder, is an invalid packet
// ("Invalid packet fxFoliageReplicator::unpackUpdate()").
#pragma once
#include "dgl/textureManager.h"
#include "game/fx/fxPlacement.h"
#include "game/fx/foliageCell.h"
#include "game/fx/foliageView.h"
#include "math/mathRandom.h"
#include "sim/sceneObject.h"

#include <memory>
#include <vector>

class fxFoliageReplicator : public SceneObject
{
   DeclareConsoleClass(fxFoliageReplicator, SceneObject);

public:
   enum
   {
      FoliageMask = 0x1,
      MaxItems = 100000,
      /// Entries of the shared cosine and sine tables (half a degree each).
      TableSize = 720,
   };

   struct Fields
   {
      bool useDebugInfo = false;
      F32 debugBoxHeight = 1.0f;
      bool hideFoliage = false;
      bool showPlacementArea = true;
      S32 placementAreaHeight = 25;
      ColorF placementColour = ColorF(0.4f, 0, 0.8f, 1);
      S32 seed = 0;
      InternedString foliageFile = nullptr;
      S32 foliageCount = 10;
      S32 foliageRetries = 100;
      S32 innerRadiusX = 0;
      S32 innerRadiusY = 0;
      S32 outerRadiusX = 128;
      S32 outerRadiusY = 128;
      F32 minWidth = 1.0f;
      F32 maxWidth = 3.0f;
      F32 minHeight = 1.0f;
      F32 maxHeight = 5.0f;
      bool fixAspectRatio = true;
      bool fixSizeToMax = false;
      F32 offsetZ = 0.0f;
      bool randomFlip = true;
      bool useCulling = true;
      S32 cullResolution = 64;
      F32 viewDistance = 50.0f;
      F32 viewClosest = 1.0f;
      F32 fadeInRegion = 10.0f;
      F32 fadeOutRegion = 1.0f;
      F32 alphaCutoff = 0.2f;
      F32 groundAlpha = 1.0f;
      bool swayOn = false;
      bool swaySync = false;
      F32 swayMagSide = 0.1f;
      F32 swayMagFront = 0.2f;
      F32 minSwayTime = 3.0f;
      F32 maxSwayTime = 10.0f;
      bool lightOn = false;
      bool lightSync = false;
      F32 minLuminance = 0.7f;
      F32 maxLuminance = 1.0f;
      F32 lightTime = 5.0f;
      bool allowOnTerrain = true;
      bool allowOnInteriors = true;
      bool allowOnStatics = true;
      bool allowOnWater = false;
      bool allowWaterSurface = false;
      S32 allowedTerrainSlope = 90;
   };

   /// What one frame draws of one item.
   struct DrawnItem
   {
      FoliageBillboard *item;
      F32 alpha;
      /// The top edge's sway offsets.
      F32 side;
      F32 front;
      F32 luminance;
   };

   fxFoliageReplicator();
   ~fxFoliageReplicator() override;
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;

   /// Places the items again and sorts them into the tree (client).
   void buildFoliage();
   void clearFoliage();
   void startClientReplication();

   /// One frame's choice of items, dt seconds after the last: the shared and
   /// the items' own animation advance, the tree is walked (with culling),
   /// and each item not yet drawn this frame is faded or skipped. Draws
   /// nothing but the debug boxes.
   const std::vector<DrawnItem> &chooseItems(const SceneState &state, F32 dt);
   /// The fade of an item dist units from the camera, before fog; false when
   /// the item is not drawn at all.
   bool fadeAt(F32 dist, F32 *fade) const;

   Fields &fields() { return mFields; }
   const std::vector<FoliageBillboard> &getItems() const { return mItems; }
   const FoliageCell &getRoot() const { return mRoot; }
   U32 getLevels() const { return mLevels; }
   U32 getPotentialNodes() const { return mPotentialNodes; }
   U32 getUsedNodes() const { return U32(mCells.size()); }
   U32 getLeafReferences() const { return mLeafReferences; }
   bool isClientReplicationStarted() const { return mClientReplicationStarted; }
   const FoliageView &getView() const { return mView; }
   U32 getPlacementStartAngle() const { return mPlacementStartAngle; }

   static const F32 *cosTable();
   static const F32 *sinTable();

private:
   fxPlacementRules placementRules() const;
   bool placeItem(Container &container, U32 tries, const S32 *radii, FoliageBillboard *item);
   void setupAnimation();
   void splitCell(FoliageCell &node, const std::vector<FoliageBillboard *> &list, U32 quadrant);
   void storeReciprocals();
   /// The GL part of renderObject, under the view's model-view.
   void drawItems(const MatrixF &modelview) const;
   void drawPlacementArea(F32 dt);

   Fields mFields;
   MRandomLCG mRandom;
   TextureRef mTexture;
   std::vector<FoliageBillboard> mItems;
   FoliageCell mRoot;
   std::vector<std::unique_ptr<FoliageCell>> mCells;
   U32 mLevels;
   U32 mPotentialNodes;
   U32 mLeafReferences;
   F32 mFadeInReciprocal;
   F32 mFadeOutReciprocal;
   bool mSwayAnimated;
   bool mLightAnimated;
   F32 mSharedSwayAngle;
   F32 mSharedSwayStep;
   F32 mSharedLightAngle;
   F32 mSharedLightStep;
   U32 mFrame;
   U32 mLastRenderTime;
   U32 mPlacementStartAngle;
   bool mAdded;
   bool mClientReplicationStarted;
   FoliageView mView;
   std::vector<DrawnItem> mDrawn;
};
