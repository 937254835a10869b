/*
 * The server casts a ray when the projector is moved or edited, keeps the hit point and normal,
 * and sends them with the transform; a ghost casts nothing and turns the received hit into a
 * decal. Control runs from setTransform or inspectPostApply through projectDecal to packUpdate,
 * and on the ghost from unpackUpdate to updateClientDecal. Both sides use the same hit fields, and
 * projectDecal clears them on a ghost too, so received values must be stored after the transform.
 * Two script functions place decals without a projector or an owner value.
 */
#include "lightingSystem/qnDecalProjector.h"

#include "collision/collision.h"
#include "console/console.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "math/mathFinite.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"
#include "sim/decalData.h"
#include "sim/decalManager.h"
#include "sim/editorActive.h"
#include "sim/netConnection.h"

#include <cstdio>

ImplementNetObjectClass(qnDecalProjector);

namespace
{
   const U32 StaticObjectType = 0x1;
   const U32 StaticTSObjectType = 0x1000000;
   const U32 StaticRenderedObjectType = 0x4000000;
   const char *const NoDropObject = "Error in _qnDropDecal: no drop object found.";
}

qnDecalProjector::qnDecalProjector()
   : mDecalData(nullptr), mHasProjection(false), mProjectionPoint(0, 0, 0), mProjectionNormal(0, 0, 0),
     mFirstUpdatePending(true)
{
   mTypeMask |= StaticObjectType | StaticTSObjectType | StaticRenderedObjectType;
   mNetFlags |= Ghostable | ScopeAlways;
}

bool qnDecalProjector::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   recomputeWorldBox();
   setRenderMatrix(mObjToWorld);
   enterScene();
   // A ghost's first update arrives before it is added: its decal is placed
   // now, under the id it keeps.
   updateClientDecal();
   return true;
}

void qnDecalProjector::onRemove()
{
   // Decals are looked up by the object's id, so they are taken out here, before the parent's
   // removal runs.
   if (isClientObject() && gDecalManager)
      gDecalManager->removeObjectDecals(getDecalOwner());
   leaveScene();
   Parent::onRemove();
}

bool qnDecalProjector::onNewDataBlock(GameBaseData *db)
{
   mDecalData = dynamic_cast<DecalData *>(db);
   return Parent::onNewDataBlock(db);
}

void qnDecalProjector::setTransform(const MatrixF &transform)
{
   SceneObject::setTransform(transform);
   projectDecal();
   // Marked here as well as in projectDecal: a cast that misses returns before its own markDirty,
   // and clients must still learn of the new transform and the lost projection.
   markDirty(0xFFFFFFFF);
}

void qnDecalProjector::inspectPostApply()
{
   Parent::inspectPostApply();
   projectDecal();
   markDirty(0xFFFFFFFF);
}

void qnDecalProjector::projectDecal()
{
   mProjectionPoint.set(0, 0, 0);
   mProjectionNormal.set(0, 0, 0);
   mHasProjection = false;
   if (isClientObject())
      return;
   const Point3F start = getPosition();
   // transformVector turns the ray without moving it, so the start is added afterwards: an
   // unrotated projector at (10, 20, 5) casts from there to (10, 20, 105).
   Point3F direction(0, 0, RayLength);
   mObjToWorld.transformVector(direction);
   const Point3F end(start.x + direction.x, start.y + direction.y, start.z + direction.z);
   RayHit hit;
   if (!gServerContainer.castRay(start, end, ProjectionMask, &hit))
   {
      Con::printError("%s", NoDropObject);
      return;
   }
   mProjectionPoint = hit.point;
   mProjectionNormal = hit.normal;
   mHasProjection = true;
   markDirty(0xFFFFFFFF);
}

void qnDecalProjector::updateClientDecal()
{
   if (!isClientObject() || !isProperlyAdded() || !mDecalData || !gDecalManager)
      return;
   // A game that is its own server shares the server's datablock, whose
   // texture no client preload has loaded yet.
   if (mDecalData->textureHandle.isNull())
   {
      char error[256] = "";
      mDecalData->preload(false, error, sizeof(error));
   }
   gDecalManager->removeObjectDecals(getDecalOwner());
   // The old decal is already gone at this point, so a projector whose ray now hits nothing ends
   // up with none.
   if (mHasProjection)
      gDecalManager->placeOwnedDecal(mProjectionPoint, mObjToWorld.getColumn(0), mProjectionNormal, getScale(),
                                     mDecalData, getDecalOwner());
}

//----------------------------------------------------------------------------
// Network

U32 qnDecalProjector::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 result = Parent::packUpdate(connection, mask, stream);
   // The first update carries a projection made with the whole world loaded.
   if (mFirstUpdatePending && isServerObject())
   {
      // The flag belongs to the projector, not to a connection: the first pack for whichever
      // client recasts, and later clients get the stored hit. The recast must come before the bit
      // and floats below are written.
      mFirstUpdatePending = false;
      projectDecal();
   }
   stream->writeTransform(mObjToWorld);
   if (stream->writeBit(mHasProjection))
   {
      stream->write(mProjectionPoint.x);
      stream->write(mProjectionPoint.y);
      stream->write(mProjectionPoint.z);
      stream->write(mProjectionNormal.x);
      stream->write(mProjectionNormal.y);
      stream->write(mProjectionNormal.z);
   }
   return result;
}

void qnDecalProjector::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (NetConnection::getPacketError()[0])
      return;
   // Values go into locals first, so a packet refused below leaves the transform and hit as they
   // were. The read order must match packUpdate.
   MatrixF transform;
   stream->readTransform(&transform);
   const bool projection = stream->readBit();
   Point3F point(0, 0, 0), normal(0, 0, 0);
   if (projection)
   {
      stream->read(&point.x);
      stream->read(&point.y);
      stream->read(&point.z);
      stream->read(&normal.x);
      stream->read(&normal.y);
      stream->read(&normal.z);
   }
   if (!isFinite(transform) || !isFinite(point) || !isFinite(normal))
   {
      connection->setPacketError("Invalid packet qnDecalProjector::unpackUpdate()");
      return;
   }
   // setTransform runs projectDecal, which zeroes the hit fields on a ghost, so assigning them
   // earlier would lose them. updateClientDecal comes last because it reads both the new transform
   // and the hit.
   setTransform(transform);
   mHasProjection = projection;
   mProjectionPoint = point;
   mProjectionNormal = normal;
   updateClientDecal();
}

//----------------------------------------------------------------------------
// Drawing (editors only)

bool qnDecalProjector::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   if (!editorActive)
      return false;
   // A repeated call with the same state and key is turned away, so the line is not queued twice
   // in a row for one view.
   if (mLastRenderState == state && mLastRenderKey == stateKey)
      return false;
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   if (!state->isObjectVisible(this))
      return false;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   image->isTranslucent = true;
   image->sortType = SortAfterTranslucent;
   state->addRenderImage(image);
   return false;
}

void qnDecalProjector::renderObject(SceneState *, SceneRenderImage *)
{
   if (!editorActive)
      return;
   // The line runs from the origin to 100 * 0.1 = 10 units along local z, through the same
   // transform that aims the ray.
   Point3F from(0, 0, 0), to(0, 0, RayLength * 0.1f);
   mObjToWorld.transformPoint(from);
   mObjToWorld.transformPoint(to);
   // These factors make the line overwrite what is behind it should blending be on; the white set
   // at the end keeps green from tinting later drawing.
   glBlendFunc(GL_ONE, GL_ZERO);
   glEnable(GL_DEPTH_TEST);
   glDisable(GL_TEXTURE_2D);
   glColor3f(0, 1, 0);
   glBegin(GL_LINES);
   glVertex3f(from.x, from.y, from.z);
   glVertex3f(to.x, to.y, to.z);
   glEnd();
   glColor4f(1, 1, 1, 1);
}

//----------------------------------------------------------------------------
// Script functions (client side)

namespace
{
   /// A vector argument; components it does not give keep their defaults.
   Point3F vectorArgument(const char *text, const Point3F &fallback)
   {
      Point3F value = fallback;
      // sscanf stops at the first component it cannot read: "5 6" with fallback (1, 1, 1) gives
      // (5, 6, 1).
      std::sscanf(text, "%f %f %f", &value.x, &value.y, &value.z);
      return value;
   }

   struct DecalArguments
   {
      Point3F position;
      Point3F tangent;
      Point3F normal;
      Point3F scale;
      DecalData *data;
   };

   // argv[0] is the function's own name, so the arguments start at 1. data is null when the object
   // found is not a DecalData, and both callers then return without placing anything.
   DecalArguments readDecalArguments(const char **argv)
   {
      DecalArguments arguments;
      arguments.position = vectorArgument(argv[1], Point3F(0, 0, 0));
      arguments.tangent = vectorArgument(argv[2], Point3F(1, 0, 0));
      arguments.normal = vectorArgument(argv[3], Point3F(0, 0, 1));
      arguments.scale = vectorArgument(argv[4], Point3F(1, 1, 1));
      arguments.data = dynamic_cast<DecalData *>(Sim::findObject(argv[5]));
      return arguments;
   }
}

ConsoleFunction(_qnCreateDecal, void, 6, 6,
                "(Point3F pos, Point3F tandir, Point3F norm, Point3F scale, decalDataBlock) - this method must be "
                "called on the client side!")
{
   const DecalArguments decal = readDecalArguments(argv);
   if (!decal.data || !gDecalManager)
      return;
   gDecalManager->placeDecal(decal.position, decal.tangent, decal.normal, decal.scale, decal.data);
}

ConsoleFunction(_qnDropDecal, void, 6, 6,
                "(Point3F pos, Point3F tandir, Point3F norm, Point3F scale, decalDataBlock) - this method must be "
                "called on the client side! This method drops a decal onto the interior or terrain directly below "
                "the given position.")
{
   const DecalArguments decal = readDecalArguments(argv);
   if (!decal.data)
      return;
   // The ray runs straight down in world space, whatever the tangent: from height 30 it ends at
   // -70.
   const Point3F end(decal.position.x, decal.position.y, decal.position.z - qnDecalProjector::RayLength);
   RayHit hit;
   if (!gClientContainer.castRay(decal.position, end, qnDecalProjector::ProjectionMask, &hit))
   {
      Con::printError("%s", NoDropObject);
      return;
   }
   // Point and normal come from the surface hit, so the decal lies on it; tangent and scale are
   // passed on as given.
   if (gDecalManager)
      gDecalManager->placeDecal(hit.point, decal.tangent, hit.normal, decal.scale, decal.data);
}
