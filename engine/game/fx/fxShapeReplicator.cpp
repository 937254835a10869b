/*
 * Scatters copies of one shape over an elliptical ring of ground, from a seed. Only the settings
 * travel: the server and each client build their own copies by running the same random sequence
 * against their own container. The server builds when the object is added or edited; a client
 * builds once replication has been started, and again on each later replication update. Each build
 * goes through createShapes, which drops the old copies, reseeds and calls placeCopy for each new
 * one. The order and number of random draws are therefore part of the result.
 */
#include "game/fx/fxShapeReplicator.h"

#include "game/shapeBase.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "dgl/dgl.h"
#include "math/mathFinite.h"
#include "platform/platformString.h"
#include "math/mathQuaternion.h"
#include "math/mathTypes.h"
#include "platform/platformGL.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"
#include "sim/editorActive.h"
#include "sim/netConnection.h"

#include <cmath>
#include <cstdlib>

ImplementNetObjectClass(fxShapeReplicatedStatic);
ImplementNetObjectClass(fxShapeReplicator);

namespace
{
   const F32 TwoPi = 6.2831854f;
   const F32 DegreesToRadians = 3.1415927f / 180.0f;

   // An unnamed object gives empty text, so the %s in the warnings is not handed a null pointer.
   const char *nameOf(const SimObject *object)
   {
      return object->getName() ? object->getName() : "";
   }

   // These five points feed the rotation and scale of the copies, where a single NaN or infinity
   // would spread into the transforms.
   bool isFiniteFields(const fxShapeReplicator::Fields &f)
   {
      return isFinite(f.shapeScaleMin) && isFinite(f.shapeScaleMax) && isFinite(f.shapeRotateMin) &&
             isFinite(f.shapeRotateMax) && isFinite(f.terrainAlignment);
   }
}

//----------------------------------------------------------------------------
// fxShapeReplicatedStatic

void fxShapeReplicatedStatic::copyLighting(const SceneObject &from)
{
   // Runs before createShapes registers the copy, so the settings are in place by then. They are
   // taken once: a later lighting change reaches the copies only when they are built anew.
   mReceiveSunLight = from.getReceiveSunLight();
   mReceiveLMLighting = from.getReceiveLMLighting();
   mUseAdaptiveSelfIllumination = from.getUseAdaptiveSelfIllumination();
   mUseCustomAmbientLighting = from.getUseCustomAmbientLighting();
   mCustomAmbientSelfIllumination = from.getCustomAmbientSelfIllumination();
   mCustomAmbientLighting = from.getCustomAmbientLighting();
   mLightGroupName = from.getLightGroupName();
   mLightIds = from.getLightGroupGhosts();
   mUseLightingOcclusion = from.getUseLightingOcclusion();
}

//----------------------------------------------------------------------------
// fxShapeReplicator

fxShapeReplicator::fxShapeReplicator()
   : mInEditorScene(false), mClientReplicationStarted(false), mPlacementStartAngle(0)
{
   mTypeMask |= fxPlacementStaticType | fxPlacementStaticTSType | TSStatic::StaticRenderedObjectType;
   // ScopeAlways keeps the replicator known to clients wherever they are, since its copies can
   // stand far away from the object itself.
   mNetFlags |= Ghostable | ScopeAlways;
   // The remainder lies within 0 to 1000000000 and so fits an S32. It is only a starting value,
   // which the Seed field can replace.
   mFields.seed = S32(sharedRandom.nextInt() % 1000000001u);
}

// Frees no copies: onRemove has to do that, while the replicator is still registered.
fxShapeReplicator::~fxShapeReplicator()
{
}

void fxShapeReplicator::declareFields()
{
   Parent::declareFields();
   // The fields store values as given. Counts, tries and radii are limited only when createShapes
   // uses them, so the inspector goes on showing what was entered.
   beginFieldGroup("Debugging");
   addField("HideReplications", TypeBool, FieldOffset(mFields.hideReplications, fxShapeReplicator));
   addField("ShowPlacementArea", TypeBool, FieldOffset(mFields.showPlacementArea, fxShapeReplicator));
   addField("PlacementAreaHeight", TypeS32, FieldOffset(mFields.placementAreaHeight, fxShapeReplicator));
   addField("PlacementColour", TypeColorF, FieldOffset(mFields.placementColour, fxShapeReplicator));
   endFieldGroup("Debugging");
   beginFieldGroup("Media");
   addField("ShapeFile", TypeFilename, FieldOffset(mFields.shapeFile, fxShapeReplicator));
   endFieldGroup("Media");
   beginFieldGroup("Replications");
   addField("Seed", TypeS32, FieldOffset(mFields.seed, fxShapeReplicator));
   addField("ShapeCount", TypeS32, FieldOffset(mFields.shapeCount, fxShapeReplicator));
   addField("ShapeRetries", TypeS32, FieldOffset(mFields.shapeRetries, fxShapeReplicator));
   endFieldGroup("Replications");
   beginFieldGroup("Placement Radius");
   addField("InnerRadiusX", TypeS32, FieldOffset(mFields.innerRadiusX, fxShapeReplicator));
   addField("InnerRadiusY", TypeS32, FieldOffset(mFields.innerRadiusY, fxShapeReplicator));
   addField("OuterRadiusX", TypeS32, FieldOffset(mFields.outerRadiusX, fxShapeReplicator));
   addField("OuterRadiusY", TypeS32, FieldOffset(mFields.outerRadiusY, fxShapeReplicator));
   endFieldGroup("Placement Radius");
   beginFieldGroup("Restraints");
   addField("AllowOnTerrain", TypeBool, FieldOffset(mFields.allowOnTerrain, fxShapeReplicator));
   addField("AllowOnInteriors", TypeBool, FieldOffset(mFields.allowOnInteriors, fxShapeReplicator));
   addField("AllowOnStatics", TypeBool, FieldOffset(mFields.allowOnStatics, fxShapeReplicator));
   addField("AllowOnWater", TypeBool, FieldOffset(mFields.allowOnWater, fxShapeReplicator));
   addField("AllowWaterSurface", TypeBool, FieldOffset(mFields.allowWaterSurface, fxShapeReplicator));
   addField("AlignToTerrain", TypeBool, FieldOffset(mFields.alignToTerrain, fxShapeReplicator));
   addField("Interactions", TypeBool, FieldOffset(mFields.interactions, fxShapeReplicator));
   addField("AllowedTerrainSlope", TypeS32, FieldOffset(mFields.allowedTerrainSlope, fxShapeReplicator));
   addField("TerrainAlignment", TypePoint3F, FieldOffset(mFields.terrainAlignment, fxShapeReplicator));
   endFieldGroup("Restraints");
   beginFieldGroup("Object Transforms");
   addField("FixShapeAspect", TypeBool, FieldOffset(mFields.fixShapeAspect, fxShapeReplicator));
   addField("ShapeScaleMin", TypePoint3F, FieldOffset(mFields.shapeScaleMin, fxShapeReplicator));
   addField("ShapeScaleMax", TypePoint3F, FieldOffset(mFields.shapeScaleMax, fxShapeReplicator));
   addField("ShapeRotateMin", TypePoint3F, FieldOffset(mFields.shapeRotateMin, fxShapeReplicator));
   addField("ShapeRotateMax", TypePoint3F, FieldOffset(mFields.shapeRotateMax, fxShapeReplicator));
   addField("OffsetZ", TypeS32, FieldOffset(mFields.offsetZ, fxShapeReplicator));
   endFieldGroup("Object Transforms");
   declareLightingFields();
}

bool fxShapeReplicator::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // StartClientReplication finds the replicators through this set; one that is not in it would
   // not be started from there.
   if (Sim::gFxReplicatorSet)
      Sim::gFxReplicatorSet->addObject(this);
   // The box covers only a one-unit marker at the replicator, not the area of its copies, which
   // are scene objects with boxes of their own.
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   recomputeWorldBox();
   // The replicator itself has nothing to show but its placement rings, so it enters the scene
   // only while the editor is active.
   if (editorActive)
   {
      setRenderMatrix(mObjToWorld);
      enterScene();
      mInEditorScene = true;
      // This only sets the flag. The copies follow with the next replication update or with
      // StartClientReplication.
      if (isGhost())
         mClientReplicationStarted = true;
   }
   // A ghost builds nothing here; its builds come from unpackUpdate and startClientReplication.
   if (isServerObject())
      createShapes();
   return true;
}

void fxShapeReplicator::onRemove()
{
   if (Sim::gFxReplicatorSet)
      Sim::gFxReplicatorSet->removeObject(this);
   // Tested because the replicator may never have entered the scene, or onEditorDisable may have
   // taken it out already.
   if (mInEditorScene)
   {
      leaveScene();
      mInEditorScene = false;
   }
   // The copies are registered objects in their own right and would stay in the world if they were
   // not deleted here.
   destroyShapes();
   Parent::onRemove();
}

void fxShapeReplicator::inspectPostApply()
{
   Parent::inspectPostApply();
   // The server rebuilds at once from the edited fields. Marking both masks then sends lighting
   // and settings together, so clients that have started rebuild with the new lighting too.
   createShapes();
   markDirty(ReplicationMask | LightingMask);
}

void fxShapeReplicator::onEditorEnable()
{
   // onAdd may have entered the scene already; the flag keeps the object from being entered twice.
   if (mInEditorScene)
      return;
   setRenderMatrix(mObjToWorld);
   enterScene();
   mInEditorScene = true;
}

void fxShapeReplicator::onEditorDisable()
{
   if (!mInEditorScene)
      return;
   leaveScene();
   mInEditorScene = false;
}

void fxShapeReplicator::startClientReplication()
{
   // The flag is not cleared again: from here on each replication update rebuilds the copies,
   // where before it only stored the settings.
   mClientReplicationStarted = true;
   createShapes();
}

//----------------------------------------------------------------------------
// The copies

fxPlacementRules fxShapeReplicator::placementRules() const
{
   fxPlacementRules rules;
   rules.onTerrain = mFields.allowOnTerrain;
   rules.onInteriors = mFields.allowOnInteriors;
   rules.onStatics = mFields.allowOnStatics;
   rules.onWater = mFields.allowOnWater;
   rules.waterSurface = mFields.allowWaterSurface;
   rules.allowedSlope = mFields.allowedTerrainSlope;
   return rules;
}

void fxShapeReplicator::destroyShapes()
{
   // Undoes the lock createShapes put on each copy it kept, then deletes the copy. The list is
   // cleared afterwards because its pointers no longer lead to live objects.
   for (fxShapeReplicatedStatic *copy : mCopies)
   {
      copy->setLocked(false);
      copy->deleteObject();
   }
   mCopies.clear();
}

void fxShapeReplicator::createShapes()
{
   // Comes before the early returns, so that switching on HideReplications or emptying ShapeFile
   // also removes the copies already standing.
   destroyShapes();
   // Without Interactions the server makes no copies, and the shapes exist on clients only.
   if (!isGhost() && !mFields.interactions)
      return;
   if (mFields.hideReplications || !mFields.shapeFile || !mFields.shapeFile[0])
      return;
   // Asked once before anything is made, which gives one warning instead of one for each copy.
   if (!placementRules().anyAllowed())
   {
      Con::printWarning("[%s] - Could not place object, All alloweds are off!", nameOf(this));
      return;
   }

   // The limit functions only ever set this flag, so one variable gathers the outcome of five
   // values and one warning covers them.
   bool clamped = false;
   const U32 count = fxReplicaCount(mFields.shapeCount, MaxShapes, &clamped);
   const U32 tries = fxReplicaTries(mFields.shapeRetries);
   // placeCopy reads this array by position: inner x, inner y, outer x, outer y.
   const S32 radii[4] = {fxReplicaRadius(mFields.innerRadiusX, &clamped),
                         fxReplicaRadius(mFields.innerRadiusY, &clamped),
                         fxReplicaRadius(mFields.outerRadiusX, &clamped),
                         fxReplicaRadius(mFields.outerRadiusY, &clamped)};
   if (clamped)
      Con::printWarning("[%s] - ShapeCount held to at most %u and radii to 0 .. %d.", nameOf(this), U32(MaxShapes),
                        S32(fxMostPlacementRadius));

   // Reseeding on each build makes equal settings give equal draws. Server and client agree as
   // long as their rays meet the same ground; a try refused on one side only uses up extra draws
   // there and shifts each copy after it.
   mRandom.reseed(mFields.seed);
   mCopies.reserve(count);
   // The rays have to run through the world of the side the copy is made for.
   Container &container = isGhost() ? gClientContainer : gServerContainer;
   for (U32 i = 0; i < count; i++)
   {
      fxShapeReplicatedStatic *copy = new fxShapeReplicatedStatic;
      copy->copyLighting(*this);
      // The shape name has to be set before registerObject, whose failure is reported below as a
      // shape that could not be loaded.
      copy->setDataField(StringTable->insert("shapeName"), nullptr, mFields.shapeFile);
      // The side is chosen before registration as well, so the copy is already a client or server
      // object when it registers.
      if (isGhost())
         copy->makeClientCopy();
      else
         copy->makeServerCopy();
      // A copy that failed to register is deleted directly, not through deleteObject. The others
      // use the same file, so the whole build is given up and the copies made so far are removed.
      if (!copy->registerObject())
      {
         Con::printWarning("[%s] - Could not load shape file '%s'!", nameOf(this), mFields.shapeFile);
         delete copy;
         destroyShapes();
         return;
      }
      // A copy without a place is dropped and the loop goes on, so mCopies can end up shorter than
      // count. This copy is registered, hence deleteObject.
      if (!placeCopy(copy, container, tries, radii))
      {
         Con::printWarning("[%s: %d] - Could not find satisfactory position for shape '%s' on %s!", nameOf(this),
                           S32(getId()), mFields.shapeFile, isGhost() ? "Client" : "Server");
         copy->deleteObject();
         continue;
      }
      // Only a placed copy is locked and listed; destroyShapes relies on the list holding each one
      // that was kept.
      copy->setLocked(true);
      mCopies.pushBack(copy);
   }
}

bool fxShapeReplicator::placeCopy(fxShapeReplicatedStatic *copy, Container &container, U32 tries, const S32 *radii)
{
   // The copy still stands at the origin: its own rays pass through it.
   copy->suspendCollision();
   const fxPlacementRules rules = placementRules();
   RayHit hit;
   bool found = false;
   // Stops at the first accepted point. Each attempt takes three draws (x radius, y radius,
   // angle), whether it succeeds or not.
   for (U32 attempt = 0; attempt < tries && !found; attempt++)
   {
      // Blends from the inner to the outer radius: with 10 and 50, a draw of 0.25 gives 20. An
      // inner radius above the outer one still works, as the difference turns negative: 50 and 10
      // give 40.
      const F32 rx = F32(radii[0]) + mRandom.nextFloat() * F32(radii[2] - radii[0]);
      const F32 ry = F32(radii[1]) + mRandom.nextFloat() * F32(radii[3] - radii[1]);
      const F32 angle = mRandom.nextFloat() * TwoPi;
      Point3F point(std::cos(angle) * rx, std::sin(angle) * ry, 0.0f);
      // The offset is in the replicator's object space, so turning or moving the replicator turns
      // or moves the ring. Only x and y are used afterwards; the height comes from the ray.
      mObjToWorld.transformPoint(point);
      found = fxFindPlacement(container, point.x, point.y, rules, &hit);
   }
   // Placed before the failure return so that collision is resumed on both paths.
   copy->resumeCollision();
   if (!found)
      return false;

   Point3F angles;
   // Aligned copies take no draws for their rotation, so switching AlignToTerrain also changes the
   // numbers that later draws receive.
   if (mFields.alignToTerrain)
      angles.set(mFields.terrainAlignment.x * hit.normal.x, mFields.terrainAlignment.y * hit.normal.y,
                 mFields.terrainAlignment.z * hit.normal.z);
   else
   {
      // The draws go z, y, x. Another order would hand the same random numbers to other axes and
      // change the look of placements already seeded. The fields are in degrees, the Euler angles
      // in radians: 90 becomes about 1.5708.
      angles.z = mRandom.nextFloatInRange(mFields.shapeRotateMin.z, mFields.shapeRotateMax.z) * DegreesToRadians;
      angles.y = mRandom.nextFloatInRange(mFields.shapeRotateMin.y, mFields.shapeRotateMax.y) * DegreesToRadians;
      angles.x = mRandom.nextFloatInRange(mFields.shapeRotateMin.x, mFields.shapeRotateMax.x) * DegreesToRadians;
   }
   QuaternionF rotation;
   rotation.setFromEuler(angles);
   MatrixF transform;
   rotation.toMatrix(transform);
   // The position is set after toMatrix has filled in the rotation. OffsetZ moves the copy along
   // world z, not along the surface normal: a hit at 12.5 with an offset of -2 puts it at 10.5.
   transform.setPosition(Point3F(hit.point.x, hit.point.y, hit.point.z + F32(mFields.offsetZ)));
   copy->setTransform(transform);

   Point3F scale;
   scale.x = mRandom.nextFloatInRange(mFields.shapeScaleMin.x, mFields.shapeScaleMax.x);
   // A fixed aspect uses one draw for all three axes, a free one uses three, which shifts the
   // sequence for the copies that follow.
   if (mFields.fixShapeAspect)
      scale.y = scale.z = scale.x;
   else
   {
      scale.y = mRandom.nextFloatInRange(mFields.shapeScaleMin.y, mFields.shapeScaleMax.y);
      scale.z = mRandom.nextFloatInRange(mFields.shapeScaleMin.z, mFields.shapeScaleMax.z);
   }
   copy->setScale(scale);
   return true;
}

//----------------------------------------------------------------------------
// Network

U32 fxShapeReplicator::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   Parent::packUpdate(connection, mask, stream);
   // Each part has its own leading bit, so a lighting change can travel without the settings.
   if (stream->writeBit((mask & LightingMask) != 0))
      packLightingOptions(connection, stream);
   if (stream->writeBit((mask & ReplicationMask) != 0))
   {
      const Fields &f = mFields;
      // unpackUpdate reads these values in exactly this order and with these widths; a field added
      // or moved here has to be added or moved there too.
      stream->writeTransform(mObjToWorld);
      // Signed values pass through U32 and are cast back on arrival: -5 travels as 4294967291 and
      // is -5 again.
      stream->write(U32(f.seed));
      stream->write(U32(f.shapeCount));
      stream->write(U32(f.shapeRetries));
      stream->writeText(f.shapeFile ? f.shapeFile : "");
      stream->write(U32(f.innerRadiusX));
      stream->write(U32(f.innerRadiusY));
      stream->write(U32(f.outerRadiusX));
      stream->write(U32(f.outerRadiusY));
      stream->writeBit(f.fixShapeAspect);
      stream->writePoint3F(f.shapeScaleMin);
      stream->writePoint3F(f.shapeScaleMax);
      stream->writePoint3F(f.shapeRotateMin);
      stream->writePoint3F(f.shapeRotateMax);
      stream->writeSignMagnitudeInt(f.offsetZ, 32);
      stream->writeBit(f.allowOnTerrain);
      stream->writeBit(f.allowOnInteriors);
      stream->writeBit(f.allowOnStatics);
      stream->writeBit(f.allowOnWater);
      stream->writeBit(f.allowWaterSurface);
      stream->writeSignMagnitudeInt(f.allowedTerrainSlope, 32);
      stream->writeBit(f.alignToTerrain);
      stream->writePoint3F(f.terrainAlignment);
      stream->writeBit(f.hideReplications);
      stream->writeBit(f.interactions);
      stream->writeBit(f.showPlacementArea);
      stream->write(U32(f.placementAreaHeight));
      stream->writeColorF(f.placementColour);
   }
   return 0;
}

void fxShapeReplicator::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readBit())
      unpackLightingOptions(stream);
   // An update with lighting alone ends here and leaves the standing copies as they are.
   if (!stream->readBit())
      return;
   // The packet is read into a copy, so mFields changes only after the whole packet has passed the
   // checks.
   Fields f = mFields;
   MatrixF transform;
   U32 value = 0;
   stream->readTransform(&transform);
   stream->read(&value);
   f.seed = S32(value);
   stream->read(&value);
   f.shapeCount = S32(value);
   stream->read(&value);
   f.shapeRetries = S32(value);
   f.shapeFile = stream->readInternedString();
   stream->read(&value);
   f.innerRadiusX = S32(value);
   stream->read(&value);
   f.innerRadiusY = S32(value);
   stream->read(&value);
   f.outerRadiusX = S32(value);
   stream->read(&value);
   f.outerRadiusY = S32(value);
   f.fixShapeAspect = stream->readBit();
   stream->readPoint3F(&f.shapeScaleMin);
   stream->readPoint3F(&f.shapeScaleMax);
   stream->readPoint3F(&f.shapeRotateMin);
   stream->readPoint3F(&f.shapeRotateMax);
   f.offsetZ = stream->readSignMagnitudeInt(32);
   f.allowOnTerrain = stream->readBit();
   f.allowOnInteriors = stream->readBit();
   f.allowOnStatics = stream->readBit();
   f.allowOnWater = stream->readBit();
   f.allowWaterSurface = stream->readBit();
   f.allowedTerrainSlope = stream->readSignMagnitudeInt(32);
   f.alignToTerrain = stream->readBit();
   stream->readPoint3F(&f.terrainAlignment);
   f.hideReplications = stream->readBit();
   f.interactions = stream->readBit();
   f.showPlacementArea = stream->readBit();
   stream->read(&value);
   f.placementAreaHeight = S32(value);
   stream->readColorF(&f.placementColour);

   // Empty text is accepted: it means no shape, and createShapes then builds nothing.
   const bool nameSafe = !f.shapeFile[0] || ResourceManager::isWritablePath(f.shapeFile);
   if (!stream->isValid() || !isFinite(transform) || !isFiniteFields(f) || !nameSafe)
   {
      // Without a connection there is nowhere to report the error, but the update is still
      // dropped.
      if (connection)
         connection->setPacketError("Invalid packet fxShapeReplicator::unpackUpdate()");
      return;
   }
   // Settings and transform both have to be in place before createShapes, because placeCopy uses
   // the two together.
   mFields = f;
   setTransform(transform);
   if (mClientReplicationStarted)
      createShapes();
}

//----------------------------------------------------------------------------
// Drawing the placement area

bool fxShapeReplicator::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // One image for each state and key: a second one would draw the rings twice in a frame and also
   // advance their start angle twice.
   if (mLastRenderState == state && mLastRenderKey == stateKey)
      return false;
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   if (!state->isObjectVisible(this))
      return false;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   image->sortType = SortNormal;
   state->addRenderImage(image);
   return false;
}

void fxShapeReplicator::renderObject(SceneState *state, SceneRenderImage *)
{
   // The image is queued whether or not the area is shown, so the choice is made here, before any
   // GL state is touched.
   if (!mFields.showPlacementArea)
      return;
   PROFILE_SCOPE(ShapeReplicator_renderObject);
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   const RectI viewport = dgl::GetViewport();
   state->loadBaseProjection();
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   dgl::LoadMatrix(state->getModelview());
   // The rings use the same object-to-world matrix that placeCopy applies to its points, and so
   // they turn and move with the area.
   dgl::MultMatrix(mObjToWorld);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   const F32 height = F32(mFields.placementAreaHeight);
   // A ring with both radii zero would shrink to a line at the centre and is left out; one radius
   // other than zero is enough to draw it.
   if (mFields.innerRadiusX || mFields.innerRadiusY)
      fxDrawPlacementRing(F32(mFields.innerRadiusX), F32(mFields.innerRadiusY), height, mFields.placementColour,
                          mPlacementStartAngle);
   if (mFields.outerRadiusX || mFields.outerRadiusY)
      fxDrawPlacementRing(F32(mFields.outerRadiusX), F32(mFields.outerRadiusY), height, mFields.placementColour,
                          mPlacementStartAngle);
   glDisable(GL_BLEND);
   // The rings leave their own colour and alpha as the current GL colour; white is put back for
   // whatever is drawn next.
   glColor4f(1, 1, 1, 1);
   glPopMatrix();
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   dgl::SetViewport(viewport);
   // The fading ring appears to spin by 20 degrees per drawn frame: 340 goes to 0, so a turn takes
   // 18 frames and its speed follows the frame rate.
   mPlacementStartAngle = (mPlacementStartAngle + 20) % 360;
}

//----------------------------------------------------------------------------
// Script

ConsoleFunctionGroupBegin(GameFunctions, "General game functionality.");

ConsoleFunction(StartClientReplication, void, 1, 1, "StartClientReplication()")
{
   SimSet *set = nullptr;
   // Without the set the function ends silently, and the closing message is not printed.
   if (!Sim::findObject("fxReplicatorSet", set))
      return;
   for (SimObject *member : *set)
   {
      // onAdd puts server objects and ghosts into the same set, so a process running both sides
      // meets both here; only the client ones are started. The cast passes over members of other
      // classes.
      fxShapeReplicator *replicator = dynamic_cast<fxShapeReplicator *>(member);
      if (replicator && replicator->isClientObject())
         replicator->startClientReplication();
   }
   Con::printNormal("Client Replication Startup has Happened!");
}

ConsoleFunctionGroupEnd(GameFunctions);

ConsoleMethod(fxShapeReplicator, getCopyCount, S32, 2, 2, "() How many copies this machine made.")
{
   // Counts the copies that found a place, which can be fewer than ShapeCount, and is 0 on a
   // server without Interactions.
   return S32(object->getCopies().size());
}

ConsoleMethod(fxShapeReplicator, getCopyPosition, const char *, 3, 3,
              "(index) Where a copy this machine made stands (\"\" outside the copies).")
{
   // atoi yields 0 for text that is not a number, so such an argument asks for the first copy.
   const S32 index = atoi(argv[2]);
   const Vector<fxShapeReplicatedStatic *> &copies = object->getCopies();
   // The sign is tested first, so the cast to U32 only meets values from 0 up; with no copies each
   // index gives empty text.
   if (index < 0 || U32(index) >= copies.size())
      return "";
   return scriptPointText(copies[U32(index)]->getPosition());
}
