/*
 * Settings travel from server to client through packUpdate and unpackUpdate, and on a client that
 * has started replication they become placed billboards and a tree of cells over them.
 * buildFoliage drives the work in a fixed order: clear, check the settings, reseed, place items by
 * ray hits, set animation phases, then split the item pointers among cells. Placement and
 * animation draw from one generator, so adding, removing or moving a draw changes everything after
 * it. The cells point into mItems, so that vector must not grow or be reordered while a tree
 * exists.
 */
#include "game/fx/fxFoliageReplicator.h"

#include "game/shapeBase.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "math/mathFinite.h"
#include "platform/platformString.h"
#include "platform/platformTime.h"
#include "sim/container.h"
#include "sim/editorActive.h"
#include "sim/netConnection.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

ImplementNetObjectClass(fxFoliageReplicator);

namespace
{
   const F32 TwoPi = 6.2831854f;
   // One full turn in 720 steps, indexed by table position rather than by radians or degrees; the
   // frame code advances positions and looks up sway and brightness here.
   F32 gCos[fxFoliageReplicator::TableSize];
   F32 gSin[fxFoliageReplicator::TableSize];
   bool gTablesBuilt = false;

   void buildTables()
   {
      if (gTablesBuilt)
         return;
      for (U32 i = 0; i < fxFoliageReplicator::TableSize; i++)
      {
         // The factor is half a degree in radians, so entry 180 stands for 90 degrees (cosine 0,
         // sine 1), and entry 720 would be entry 0 again.
         gCos[i] = std::cos(F32(i) * 0.0087266462f);
         gSin[i] = std::sin(F32(i) * 0.0087266462f);
      }
      gTablesBuilt = true;
   }

   // Covers the F32 members of Fields, which arrive as raw bits and could be NaN or infinite.
   // Integers cannot be, and the colour travels as bytes. A new F32 field has to be added to this
   // list by hand.
   bool isFiniteFields(const fxFoliageReplicator::Fields &f)
   {
      const F32 values[] = {f.debugBoxHeight, f.minWidth,     f.maxWidth,     f.minHeight,    f.maxHeight,
                            f.offsetZ,        f.viewDistance, f.viewClosest,  f.fadeInRegion, f.fadeOutRegion,
                            f.alphaCutoff,    f.groundAlpha,  f.swayMagSide,  f.swayMagFront, f.minSwayTime,
                            f.maxSwayTime,    f.minLuminance, f.maxLuminance, f.lightTime};
      for (F32 value : values)
         if (!std::isfinite(value))
            return false;
      return true;
   }

   /// Quadrant q of a node's box, with the node's full z range.
   Box3F quadrantBox(const Box3F &box, U32 quadrant)
   {
      // Quadrants 0 and 1 are the high-y half and 2 and 3 the low-y half, with odd numbers on the
      // high-x side. For a box of 0 to 100 in x and y, quadrant 1 spans 50 to 100 in both.
      // Neighbours share their middle edge.
      const Point3F mid = box.getCenter();
      const bool right = quadrant == 1 || quadrant == 3;
      const bool top = quadrant < 2;
      return Box3F(right ? mid.x : box.min.x, top ? mid.y : box.min.y, box.min.z, right ? box.max.x : mid.x,
                   top ? box.max.y : mid.y, box.max.z);
   }
}

// Fills the tables on first use, so a caller needs no set-up call. The pointer stays valid for the
// whole run because the table is static.
const F32 *fxFoliageReplicator::cosTable()
{
   buildTables();
   return gCos;
}

const F32 *fxFoliageReplicator::sinTable()
{
   buildTables();
   return gSin;
}

fxFoliageReplicator::fxFoliageReplicator()
   : mLevels(0), mPotentialNodes(0), mLeafReferences(0), mFadeInReciprocal(0), mFadeOutReciprocal(0),
     mSwayAnimated(false), mLightAnimated(false), mSharedSwayAngle(0), mSharedSwayStep(0), mSharedLightAngle(0),
     mSharedLightStep(0), mFrame(0), mLastRenderTime(0), mPlacementStartAngle(0), mAdded(false),
     mClientReplicationStarted(false)
{
   mTypeMask |= fxPlacementStaticType | fxPlacementStaticTSType | 0x4000000;
   mNetFlags |= Ghostable | ScopeAlways;
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   // The remainder lies in 0 to 1,000,000,000, which fits an S32 without turning negative. It is a
   // starting value that script or a network update can replace.
   mFields.seed = S32(sharedRandom.nextInt() % 1000000001u);
   // Derives the fade factors from the default regions: 10 gives 0.1 and 1 gives 1.
   storeReciprocals();
}

fxFoliageReplicator::~fxFoliageReplicator()
{
}

void fxFoliageReplicator::declareFields()
{
   Parent::declareFields();
// The offset reaches into the nested mFields, so the console type given must match the member's
// C++ type. No range is enforced at this point; buildFoliage limits the values when it uses them.
#define FOLIAGE_FIELD(name, type, member) addField(name, type, FieldOffset(mFields.member, fxFoliageReplicator))
   beginFieldGroup("Debugging");
   FOLIAGE_FIELD("UseDebugInfo", TypeBool, useDebugInfo);
   FOLIAGE_FIELD("DebugBoxHeight", TypeF32, debugBoxHeight);
   FOLIAGE_FIELD("HideFoliage", TypeBool, hideFoliage);
   FOLIAGE_FIELD("ShowPlacementArea", TypeBool, showPlacementArea);
   FOLIAGE_FIELD("PlacementAreaHeight", TypeS32, placementAreaHeight);
   FOLIAGE_FIELD("PlacementColour", TypeColorF, placementColour);
   endFieldGroup("Debugging");
   beginFieldGroup("Media");
   FOLIAGE_FIELD("Seed", TypeS32, seed);
   FOLIAGE_FIELD("FoliageFile", TypeFilename, foliageFile);
   FOLIAGE_FIELD("FoliageCount", TypeS32, foliageCount);
   FOLIAGE_FIELD("FoliageRetries", TypeS32, foliageRetries);
   endFieldGroup("Media");
   beginFieldGroup("Area");
   FOLIAGE_FIELD("InnerRadiusX", TypeS32, innerRadiusX);
   FOLIAGE_FIELD("InnerRadiusY", TypeS32, innerRadiusY);
   FOLIAGE_FIELD("OuterRadiusX", TypeS32, outerRadiusX);
   FOLIAGE_FIELD("OuterRadiusY", TypeS32, outerRadiusY);
   endFieldGroup("Area");
   beginFieldGroup("Dimensions");
   FOLIAGE_FIELD("MinWidth", TypeF32, minWidth);
   FOLIAGE_FIELD("MaxWidth", TypeF32, maxWidth);
   FOLIAGE_FIELD("MinHeight", TypeF32, minHeight);
   FOLIAGE_FIELD("MaxHeight", TypeF32, maxHeight);
   FOLIAGE_FIELD("FixAspectRatio", TypeBool, fixAspectRatio);
   FOLIAGE_FIELD("FixSizeToMax", TypeBool, fixSizeToMax);
   FOLIAGE_FIELD("OffsetZ", TypeF32, offsetZ);
   FOLIAGE_FIELD("RandomFlip", TypeBool, randomFlip);
   endFieldGroup("Dimensions");
   beginFieldGroup("Culling");
   FOLIAGE_FIELD("UseCulling", TypeBool, useCulling);
   FOLIAGE_FIELD("CullResolution", TypeS32, cullResolution);
   FOLIAGE_FIELD("ViewDistance", TypeF32, viewDistance);
   FOLIAGE_FIELD("ViewClosest", TypeF32, viewClosest);
   FOLIAGE_FIELD("FadeInRegion", TypeF32, fadeInRegion);
   FOLIAGE_FIELD("FadeOutRegion", TypeF32, fadeOutRegion);
   FOLIAGE_FIELD("AlphaCutoff", TypeF32, alphaCutoff);
   FOLIAGE_FIELD("GroundAlpha", TypeF32, groundAlpha);
   endFieldGroup("Culling");
   beginFieldGroup("Animation");
   FOLIAGE_FIELD("SwayOn", TypeBool, swayOn);
   FOLIAGE_FIELD("SwaySync", TypeBool, swaySync);
   FOLIAGE_FIELD("SwayMagSide", TypeF32, swayMagSide);
   FOLIAGE_FIELD("SwayMagFront", TypeF32, swayMagFront);
   FOLIAGE_FIELD("MinSwayTime", TypeF32, minSwayTime);
   FOLIAGE_FIELD("MaxSwayTime", TypeF32, maxSwayTime);
   endFieldGroup("Animation");
   beginFieldGroup("Lighting");
   FOLIAGE_FIELD("LightOn", TypeBool, lightOn);
   FOLIAGE_FIELD("LightSync", TypeBool, lightSync);
   FOLIAGE_FIELD("MinLuminance", TypeF32, minLuminance);
   FOLIAGE_FIELD("MaxLuminance", TypeF32, maxLuminance);
   FOLIAGE_FIELD("LightTime", TypeF32, lightTime);
   endFieldGroup("Lighting");
   beginFieldGroup("Restrictions");
   FOLIAGE_FIELD("AllowOnTerrain", TypeBool, allowOnTerrain);
   FOLIAGE_FIELD("AllowOnInteriors", TypeBool, allowOnInteriors);
   FOLIAGE_FIELD("AllowOnStatics", TypeBool, allowOnStatics);
   FOLIAGE_FIELD("AllowOnWater", TypeBool, allowOnWater);
   FOLIAGE_FIELD("AllowWaterSurface", TypeBool, allowWaterSurface);
   FOLIAGE_FIELD("AllowedTerrainSlope", TypeS32, allowedTerrainSlope);
   endFieldGroup("Restrictions");
#undef FOLIAGE_FIELD
}

bool fxFoliageReplicator::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Server and client objects both join the set, which is why StartFoliageReplication has to test
   // which side a member belongs to.
   if (Sim::gFxFoliageSet)
      Sim::gFxFoliageSet->addObject(this);
   // A unit cube stands in until buildFoliage widens the box to cover the placed items. The world
   // box is derived from it before the object enters the scene.
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   recomputeWorldBox();
   setRenderMatrix(mObjToWorld);
   enterScene();
   mAdded = true;
   if (isClientObject())
   {
      // The name is a null pointer by default and an empty string after an update without a file,
      // so both have to be tested.
      if (mFields.foliageFile && mFields.foliageFile[0])
         mTexture.set(mFields.foliageFile, TextureKind::Mipped, false);
      // Only the flag is set here. Items appear with the next update that carries the fields, or
      // when startClientReplication is called.
      if (editorActive)
         mClientReplicationStarted = true;
   }
   return true;
}

void fxFoliageReplicator::onRemove()
{
   // Undoes onAdd: the object leaves the set and the scene before its items and texture go, and
   // the parent's removal runs last.
   if (Sim::gFxFoliageSet)
      Sim::gFxFoliageSet->removeObject(this);
   leaveScene();
   mAdded = false;
   if (isClientObject())
   {
      clearFoliage();
      mTexture.release();
   }
   Parent::onRemove();
}

void fxFoliageReplicator::inspectPostApply()
{
   Parent::inspectPostApply();
   // Makes packUpdate send the whole field set again, from which started clients rebuild their
   // foliage.
   markDirty(FoliageMask);
}

void fxFoliageReplicator::startClientReplication()
{
   // The flag is set before building and stays set even if the build is refused, so a later update
   // with usable settings builds without another start.
   mClientReplicationStarted = true;
   buildFoliage();
}

// Has to run after mFields is replaced, since fadeAt multiplies by these factors instead of
// dividing for each item. With a region of 10 the factor is 0.1, so 4 units into the region the
// fade has dropped by 0.4.
void fxFoliageReplicator::storeReciprocals()
{
   // A region of 0 or less is a hard edge: nothing lies inside it to fade.
   mFadeInReciprocal = mFields.fadeInRegion > 0 ? 1.0f / mFields.fadeInRegion : 0.0f;
   mFadeOutReciprocal = mFields.fadeOutRegion > 0 ? 1.0f / mFields.fadeOutRegion : 0.0f;
}

//----------------------------------------------------------------------------
// Placement

fxPlacementRules fxFoliageReplicator::placementRules() const
{
   // Assembled from the current fields on each call, so there is no cached copy to keep in step
   // with them.
   fxPlacementRules rules;
   rules.onTerrain = mFields.allowOnTerrain;
   rules.onInteriors = mFields.allowOnInteriors;
   rules.onStatics = mFields.allowOnStatics;
   rules.onWater = mFields.allowOnWater;
   rules.waterSurface = mFields.allowWaterSurface;
   rules.allowedSlope = mFields.allowedTerrainSlope;
   return rules;
}

void fxFoliageReplicator::clearFoliage()
{
   // Cells, render list and drawn list hold raw pointers to the items, so they are all emptied
   // together; keeping any one of them would leave dangling pointers.
   mItems.clear();
   mCells.clear();
   // The root is a member rather than an entry of mCells, so it needs its own reset to drop its
   // pointers to the freed children.
   mRoot = FoliageCell();
   mLevels = mPotentialNodes = mLeafReferences = 0;
   mView.renderList().clear();
   mDrawn.clear();
}

// radii holds inner x, inner y, outer x, outer y. The item is written only on success; when every
// try fails the result is false and the caller drops the item.
bool fxFoliageReplicator::placeItem(Container &container, U32 tries, const S32 *radii, FoliageBillboard *item)
{
   const fxPlacementRules rules = placementRules();
   RayHit hit;
   bool found = false;
   // Each attempt uses three draws, so a failed one shifts all later numbers. Two clients get the
   // same foliage from one seed only if their rays succeed and fail alike.
   for (U32 attempt = 0; attempt < tries && !found; attempt++)
   {
      // Interpolates between the inner and outer radius: with 20 and 100, a draw of 0.25 gives 20
      // + 0.25 x 80 = 40. The x and y radii are drawn separately, so a point need not lie on a
      // scaled copy of either ellipse.
      const F32 rx = F32(radii[0]) + mRandom.nextFloat() * F32(radii[2] - radii[0]);
      const F32 ry = F32(radii[1]) + mRandom.nextFloat() * F32(radii[3] - radii[1]);
      const F32 angle = mRandom.nextFloat() * TwoPi;
      Point3F point(std::cos(angle) * rx, std::sin(angle) * ry, 0.0f);
      // The offset is in object space, so the object's rotation turns the ring. Only x and y are
      // used afterwards; the height comes from the ray hit.
      mObjToWorld.transformPoint(point);
      found = fxFindPlacement(container, point.x, point.y, rules, &hit);
   }
   if (!found)
      return false;

   const Fields &f = mFields;
   const Point3F base(hit.point.x, hit.point.y, hit.point.z + f.offsetZ);
   // The transform is a pure translation to the item's base. Turning towards the camera happens at
   // draw time.
   item->transform.identity();
   item->transform.setPosition(base);
   // The fixed size uses no random numbers, so switching this field also changes where later items
   // land for the same seed.
   if (f.fixSizeToMax)
   {
      item->height = f.maxHeight;
      item->width = f.fixAspectRatio ? f.maxHeight : f.maxWidth;
   }
   else
   {
      item->height = mRandom.nextFloatInRange(f.minHeight, f.maxHeight);
      item->width = f.fixAspectRatio ? item->height : mRandom.nextFloatInRange(f.minWidth, f.maxWidth);
   }
   // A draw of 0.5 or more mirrors the picture, about half the items. With RandomFlip off the &&
   // stops early and no number is drawn.
   item->flipped = f.randomFlip && mRandom.nextFloat() * 1000.0f >= 500.0f;
   // Relies on mSwayAnimated having been set before placement. The box is widened by the sway so
   // that a leaning top edge still counts as inside its cells.
   const F32 swayX = mSwayAnimated ? f.swayMagSide : 0.0f;
   const F32 swayY = mSwayAnimated ? f.swayMagFront : 0.0f;
   // For base (10, 20, 5), width 2, height 3 and sways of 0.1 and 0.2, the box runs from (8.9,
   // 19.3, 5) to (11.1, 20.7, 8).
   item->box = Box3F(base.x - item->width / 2 - swayX, base.y - 0.5f - swayY, base.z, base.x + item->width / 2 + swayX,
                     base.y + 0.5f + swayY, base.z + item->height);
   return true;
}

// Runs after all placement, so its draws cannot move any item. The animated flags guarantee
// positive times, which keeps the divisions below away from zero.
void fxFoliageReplicator::setupAnimation()
{
   const Fields &f = mFields;
   if (mLightAnimated)
      for (FoliageBillboard &item : mItems)
      {
         if (f.lightSync)
         {
            mSharedLightAngle = 0;
            // Steps are table entries per second: a LightTime of 5 gives 719 / 5 = 143.8, so one
            // pulse takes about five seconds.
            mSharedLightStep = 719.0f / f.lightTime;
         }
         else
         {
            item.lightAngle = mRandom.nextFloat() * 719.0f;
            item.lightStep = 719.0f / f.lightTime;
         }
      }
   if (mSwayAnimated)
      for (FoliageBillboard &item : mItems)
      {
         if (f.swaySync)
         {
            mSharedSwayAngle = 0;
            mSharedSwayStep = 719.0f / mRandom.nextFloatInRange(f.minSwayTime, f.maxSwayTime);
         }
         else
         {
            // A random starting phase and a separate period keep neighbours from moving in unison.
            // With times of 3 to 10 seconds the step lies between about 239.7 and 71.9 entries a
            // second.
            item.swayAngle = mRandom.nextFloat() * 719.0f;
            item.swayStep = 719.0f / mRandom.nextFloatInRange(f.minSwayTime, f.maxSwayTime);
         }
      }
}

void fxFoliageReplicator::buildFoliage()
{
   const Fields &f = mFields;
   // This test and the next come before clearFoliage, so a build refused here keeps the items
   // already placed. The resolution test further down comes after it and leaves none.
   if (!f.foliageFile || !f.foliageFile[0])
      return;
   if (!placementRules().anyAllowed())
   {
      Con::printWarning("fxFoliageReplicator - Could not place Foliage, All alloweds are off!");
      return;
   }
   clearFoliage();
   // Only a notice: the tree is still built, and chooseItems then lists all the items instead of
   // walking it.
   if (!f.useCulling)
      Con::printWarning("fxFoliageReplicator - Culling has been disabled!");

   bool clamped = false;
   const U32 count = fxReplicaCount(f.foliageCount, MaxItems, &clamped);
   const U32 tries = fxReplicaTries(f.foliageRetries);
   const S32 radii[4] = {fxReplicaRadius(f.innerRadiusX, &clamped), fxReplicaRadius(f.innerRadiusY, &clamped),
                         fxReplicaRadius(f.outerRadiusX, &clamped), fxReplicaRadius(f.outerRadiusY, &clamped)};
   if (clamped)
      Con::printWarning("fxFoliageReplicator - FoliageCount held to at most %u and radii to 0 .. %d.",
                        U32(MaxItems), S32(fxMostPlacementRadius));

   // The wider of the two outer axes decides the depth of the tree, so a long thin ellipse is
   // divided as if it were a circle.
   const F32 diameter = 2.0f * F32(radii[2] > radii[3] ? radii[2] : radii[3]);
   // Outer radii of 128 accept resolutions from 8 to 128. Passing this test means the ratio below
   // is at least 2, so there is at least one level and the root is never a leaf.
   if (F32(f.cullResolution) > diameter / 2 || f.cullResolution < 8)
   {
      Con::printWarning("fxFoliageReplicator - Could create Foliage, invalid Culling Resolution!");
      Con::printWarning("fxFoliageReplicator - Culling Resolution *must* be >=8 or <= %0.2f!", diameter / 2);
      return;
   }
   const auto started = std::chrono::steady_clock::now();
   // Rounds up so that leaves come out no wider than the resolution across this diameter: 256 / 64
   // = 4 gives 2 levels, while 256 / 60 gives 3.
   mLevels = U32(std::ceil(std::log2(diameter / F32(f.cullResolution))));
   mPotentialNodes = 0;
   // Sums the nodes of a full tree with the root included; 2 levels give 1 + 4 + 16 = 21. At the
   // widest radius and finest resolution there are 15 levels, and the sum still fits a U32.
   for (U32 i = 0, power = 1; i <= mLevels; i++, power *= 4)
      mPotentialNodes += power;

   // Restarting the sequence on every build is what makes a rebuild with unchanged settings begin
   // with the same numbers.
   mRandom.reseed(f.seed);
   buildTables();
   // Both flags must be settled before placeItem runs, because item boxes depend on the sway flag,
   // and before setupAnimation divides by the times.
   mLightAnimated = f.lightOn && f.lightTime > 0;
   mSwayAnimated = f.swayOn && f.minSwayTime > 0 && f.maxSwayTime > 0;

   // Rays are cast in the world of the side this object lives on.
   Container &container = isClientObject() ? gClientContainer : gServerContainer;
   mItems.reserve(count);
   // Starts from the unit cube, so the object keeps a box of some size even if no item finds a
   // place.
   Box3F objectBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   const Point3F origin = getPosition();
   for (U32 i = 0; i < count; i++)
   {
      FoliageBillboard item;
      if (!placeItem(container, tries, radii, &item))
      {
         Con::printWarning("fxFoliageReplicator - Could not find satisfactory position for Foliage!");
         // A failed item is skipped rather than retried later, so mItems can end up shorter than
         // the requested count.
         continue;
      }
      // Item boxes are in world coordinates; subtracting the object's position gives extents
      // relative to the object.
      objectBox.min.set(std::fmin(objectBox.min.x, item.box.min.x - origin.x),
                        std::fmin(objectBox.min.y, item.box.min.y - origin.y),
                        std::fmin(objectBox.min.z, item.box.min.z - origin.z));
      objectBox.max.set(std::fmax(objectBox.max.x, item.box.max.x - origin.x),
                        std::fmax(objectBox.max.y, item.box.max.y - origin.y),
                        std::fmax(objectBox.max.z, item.box.max.z - origin.z));
      mItems.push_back(item);
   }
   setupAnimation();

   // The order matters: the new object box goes in first, setTransform is then applied with the
   // same matrix, and only after that is the world box read for the root.
   mObjBox = objectBox;
   setTransform(mObjToWorld);
   setRenderMatrix(mObjToWorld);
   mRoot.level = mLevels;
   mRoot.box = mWorldBox;
   std::vector<FoliageBillboard *> all;
   all.reserve(mItems.size());
   // Addresses are taken only now, after the last push_back, since a growing vector could have
   // moved the items.
   for (FoliageBillboard &item : mItems)
      all.push_back(&item);
   for (U32 quadrant = 0; quadrant < 4; quadrant++)
      splitCell(mRoot, all, quadrant);

   const F64 seconds = std::chrono::duration<F64>(std::chrono::steady_clock::now() - started).count();
   // Objs counts leaf entries, so an item lying across two leaves is counted twice. Used leaves
   // out the root, while PotNodes includes it.
   Con::printNormal("fxFoliageReplicator - Lev: %d  PotNodes: %d  Used: %d  Objs: %d  Time: %0.4fs.", S32(mLevels),
                    S32(mPotentialNodes), S32(mCells.size()), S32(mLeafReferences), seconds);
   Con::printNormal("fxFoliageReplicator - Approx. %0.2fMb allocated.",
                    F64(mCells.size() * sizeof(FoliageCell) +
                        mItems.size() * (sizeof(FoliageBillboard) + sizeof(FoliageBillboard *))) /
                       1048576.0);
   // renderObject measures its first step from here, so the time spent building does not show up
   // as a jump in the animation.
   mLastRenderTime = Platform::getVirtualMilliseconds();
}

// Builds one child and everything below it, depth first. An item overlapping several quadrants
// goes into each of them, so the frame code has to skip repeats. A quadrant without items gets no
// cell, which keeps the tree sparse.
void fxFoliageReplicator::splitCell(FoliageCell &node, const std::vector<FoliageBillboard *> &list, U32 quadrant)
{
   const Box3F box = quadrantBox(node.box, quadrant);
   std::vector<FoliageBillboard *> inside;
   for (FoliageBillboard *item : list)
      if (item->box.overlaps(box))
         inside.push_back(item);
   if (inside.empty())
      return;
   // Each cell is allocated on its own, so references to it stay good while the recursion makes
   // mCells grow.
   mCells.emplace_back(new FoliageCell);
   FoliageCell &child = *mCells.back();
   child.level = node.level - 1;
   child.box = box;
   node.children[quadrant] = &child;
   // Levels count down from mLevels at the root to 0 at the leaves. Inner cells only pass their
   // list on; items are stored in leaves alone.
   if (child.level != 0)
   {
      for (U32 q = 0; q < 4; q++)
         splitCell(child, inside, q);
      return;
   }
   // Counted before the move, which takes the contents out of the list.
   mLeafReferences += U32(inside.size());
   child.items = std::move(inside);
}

//----------------------------------------------------------------------------
// Network

U32 fxFoliageReplicator::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   Parent::packUpdate(connection, mask, stream);
   // With the bit clear nothing more is written, and the reader stops at the same point.
   // Everything after it must keep the same order and width as in unpackUpdate.
   if (!stream->writeBit((mask & FoliageMask) != 0))
      return 0;
   const Fields &f = mFields;
   stream->writeTransform(mObjToWorld);
   stream->writeBit(f.useDebugInfo);
   stream->write(f.debugBoxHeight);
   stream->write(f.seed);
   stream->write(f.foliageCount);
   stream->write(f.foliageRetries);
   // A null name is sent as an empty string, so the receiver tests the first character rather than
   // the pointer.
   stream->writeText(f.foliageFile ? f.foliageFile : "");
   stream->write(f.innerRadiusX);
   stream->write(f.innerRadiusY);
   stream->write(f.outerRadiusX);
   stream->write(f.outerRadiusY);
   stream->write(f.minWidth);
   stream->write(f.maxWidth);
   stream->write(f.minHeight);
   stream->write(f.maxHeight);
   // This flag and the others sent with write take a whole byte, unlike those sent with writeBit,
   // and must be read back with read.
   stream->write(f.fixAspectRatio);
   stream->write(f.fixSizeToMax);
   stream->write(f.offsetZ);
   stream->write(f.randomFlip);
   stream->write(f.useCulling);
   stream->write(f.cullResolution);
   stream->write(f.viewDistance);
   stream->write(f.viewClosest);
   stream->write(f.fadeInRegion);
   stream->write(f.fadeOutRegion);
   stream->write(f.alphaCutoff);
   stream->write(f.groundAlpha);
   stream->writeBit(f.swayOn);
   stream->writeBit(f.swaySync);
   stream->write(f.swayMagSide);
   stream->write(f.swayMagFront);
   stream->write(f.minSwayTime);
   stream->write(f.maxSwayTime);
   stream->writeBit(f.lightOn);
   stream->writeBit(f.lightSync);
   stream->write(f.minLuminance);
   stream->write(f.maxLuminance);
   stream->write(f.lightTime);
   stream->writeBit(f.allowOnTerrain);
   stream->writeBit(f.allowOnInteriors);
   stream->writeBit(f.allowOnStatics);
   stream->writeBit(f.allowOnWater);
   stream->writeBit(f.allowWaterSurface);
   stream->write(f.allowedTerrainSlope);
   stream->writeBit(f.hideFoliage);
   stream->writeBit(f.showPlacementArea);
   stream->write(f.placementAreaHeight);
   stream->writeColorF(f.placementColour);
   return 0;
}

void fxFoliageReplicator::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readBit())
      return;
   // Values are read into a copy, so a rejected packet leaves the current fields, transform,
   // texture and foliage as they were.
   Fields f = mFields;
   MatrixF transform;
   stream->readTransform(&transform);
   f.useDebugInfo = stream->readBit();
   stream->read(&f.debugBoxHeight);
   stream->read(&f.seed);
   stream->read(&f.foliageCount);
   stream->read(&f.foliageRetries);
   f.foliageFile = stream->readInternedString();
   stream->read(&f.innerRadiusX);
   stream->read(&f.innerRadiusY);
   stream->read(&f.outerRadiusX);
   stream->read(&f.outerRadiusY);
   stream->read(&f.minWidth);
   stream->read(&f.maxWidth);
   stream->read(&f.minHeight);
   stream->read(&f.maxHeight);
   stream->read(&f.fixAspectRatio);
   stream->read(&f.fixSizeToMax);
   stream->read(&f.offsetZ);
   stream->read(&f.randomFlip);
   stream->read(&f.useCulling);
   stream->read(&f.cullResolution);
   stream->read(&f.viewDistance);
   stream->read(&f.viewClosest);
   stream->read(&f.fadeInRegion);
   stream->read(&f.fadeOutRegion);
   stream->read(&f.alphaCutoff);
   stream->read(&f.groundAlpha);
   f.swayOn = stream->readBit();
   f.swaySync = stream->readBit();
   stream->read(&f.swayMagSide);
   stream->read(&f.swayMagFront);
   stream->read(&f.minSwayTime);
   stream->read(&f.maxSwayTime);
   f.lightOn = stream->readBit();
   f.lightSync = stream->readBit();
   stream->read(&f.minLuminance);
   stream->read(&f.maxLuminance);
   stream->read(&f.lightTime);
   f.allowOnTerrain = stream->readBit();
   f.allowOnInteriors = stream->readBit();
   f.allowOnStatics = stream->readBit();
   f.allowOnWater = stream->readBit();
   f.allowWaterSurface = stream->readBit();
   stream->read(&f.allowedTerrainSlope);
   f.hideFoliage = stream->readBit();
   f.showPlacementArea = stream->readBit();
   stream->read(&f.placementAreaHeight);
   stream->readColorF(&f.placementColour);

   // An empty name means no texture and skips the path test.
   const bool nameSafe = !f.foliageFile[0] || ResourceManager::isWritablePath(f.foliageFile);
   // Checked once after all the reads, so a stream that ran out partway is caught here before any
   // value is used.
   if (!stream->isValid() || !isFinite(transform) || !isFiniteFields(f) || !nameSafe)
   {
      if (connection)
         connection->setPacketError("Invalid packet fxFoliageReplicator::unpackUpdate()");
      return;
   }
   // Fields are committed first because storeReciprocals and buildFoliage read mFields, not the
   // local copy.
   mFields = f;
   storeReciprocals();
   setTransform(transform);
   // Before the object is added this is left to onAdd, which sets the render matrix itself.
   if (isProperlyAdded())
      setRenderMatrix(mObjToWorld);
   if (f.foliageFile[0])
      mTexture.set(f.foliageFile, TextureKind::Mipped, false);
   else if (TextureManager::isActive())
      mTexture.release();
   mView.setDebugBoxHeight(f.debugBoxHeight);
   // Comes last so that the rebuild sees the new transform as well as the new fields.
   if (mClientReplicationStarted)
      buildFoliage();
}

//----------------------------------------------------------------------------
// Script

ConsoleFunction(StartFoliageReplication, void, 1, 1, "StartFoliageReplication()")
{
   SimSet *set = nullptr;
   if (!Sim::findObject("fxFoliageSet", set))
   {
      Con::printWarning("fxFoliageReplicator - Cannot locate the 'fxFoliageSet', this is bad!");
      return;
   }
   // Members of nested sets count as well.
   std::vector<SimSet *> sets = {set};
   // An explicit stack replaces recursion: each set is taken off, its replicators are started, and
   // the sets inside it are pushed for a later round.
   while (!sets.empty())
   {
      SimSet *current = sets.back();
      sets.pop_back();
      for (SimObject *member : *current)
      {
         if (fxFoliageReplicator *replicator = dynamic_cast<fxFoliageReplicator *>(member))
         {
            // Server copies in the set are passed over; they hold settings only.
            if (replicator->isClientObject())
               replicator->startClientReplication();
         }
         else if (SimSet *nested = dynamic_cast<SimSet *>(member))
            sets.push_back(nested);
      }
   }
   Con::printNormal("fxFoliageReplicator - Client Foliage Replication Startup is complete.");
}

// Can be lower than FoliageCount, since items without a valid position are dropped, and is 0
// before a build.
ConsoleMethod(fxFoliageReplicator, getItemCount, S32, 2, 2, "() How many items this copy placed.")
{
   return S32(object->getItems().size());
}

ConsoleMethod(fxFoliageReplicator, getItemPosition, const char *, 3, 3,
              "(index) The base point of an item this copy placed (\"\" outside the items).")
{
   // The index is the first script argument, after the method name and the object. atoi turns text
   // that is not a number into 0, which selects the first item.
   const S32 index = atoi(argv[2]);
   const std::vector<FoliageBillboard> &items = object->getItems();
   // The sign is tested before the cast, because a negative index would become a huge size_t.
   if (index < 0 || size_t(index) >= items.size())
      return "";
   return scriptPointText(items[size_t(index)].transform.getPosition());
}
