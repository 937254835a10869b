#include "game/main/demoMover.h"
#include "game/fx/cameraFX.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "platform/platformString.h"
#include "game/gameConnection.h"
#include "game/moveManager.h"
#include "game/trigger.h"
#include "sim/container.h"
#include "collision/collision.h"
#include "math/mathMatrix.h"
#include "platform/platformGL.h"
#include "lightingSystem/lightManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sim/decalData.h"
#include "ts/tsShapeInstance.h"
#include <cmath>
#include <cstdio>

ImplementNetObjectClass(DemoMover);
ImplementDataBlockClass(DemoMoverData);

namespace
{
   const F32 TwoPi = 6.28318530718f;
   const F32 TickSeconds = 0.032f;

   F32 wrapYaw(F32 yaw)
   {
      yaw = std::fmod(yaw, TwoPi);
      return yaw < 0 ? yaw + TwoPi : yaw;
   }
}

DemoMoverData::DemoMoverData() : texture(StringTable->insert("")), trailDecal(nullptr), trailDecalId(0)
{
   // Shadows as a vehicle's, once the game enables them.
   fullShadowLevel = 0.7f;
   noShadowLevel = 0.2f;
}

void DemoMoverData::declareFields()
{
   Parent::declareFields();
   addField("texture", TypeFilename, FieldOffset(texture, DemoMoverData));
   addField("trailDecal", TypeDecalDataPtr, FieldOffset(trailDecal, DemoMoverData));
}

void DemoMoverData::packData(BitStream *stream)
{
   Parent::packData(stream);
   stream->writeText(texture ? texture : "");
   // A datablock read from the network and not yet preloaded sends the id it
   // read (it is packed again when it replaces a client's copy in place).
   const SimObjectId decal = trailDecal ? trailDecal->getId() : trailDecalId;
   if (stream->writeBit(decal != 0))
      SimDataBlock::writeId(stream, decal);
}

void DemoMoverData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   char text[256];
   stream->readText(text);
   texture = StringTable->insert(text);
   trailDecal = nullptr;
   trailDecalId = stream->readBit() ? SimDataBlock::readId(stream) : 0;
}

bool DemoMoverData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   if (!server && trailDecalId != 0 && !trailDecal && !Sim::findObject(trailDecalId, trailDecal))
      Con::printError("DemoMoverData::preload: Invalid packet, bad datablockId(trailDecal): 0x%x", U32(trailDecalId));
   if (server || !texture || !texture[0] || (ResourceManager && ResourceManager->find(texture)))
      return true;
   strFormat(errorText, errorSize, "DemoMoverData: missing texture %s", texture);
   return false;
}

namespace
{
   /// The block drawn for a mover without a shape, in object space (forward
   /// is +y); a shape's bounds take its place.
   const Box3F MoverBox(-0.6f, -0.9f, -0.4f, 0.6f, 0.9f, 0.4f);
}

DemoMover::DemoMover() : mYaw(0), mLastYaw(0)
{
   mTypeMask |= PlayerObjectType;
   mObjBox = MoverBox;
}

void DemoMover::declareFields()
{
   Parent::declareFields();
}

bool DemoMover::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Every client sees every mover (the demonstration has a handful).
   if (isServerObject())
      setScopeAlways();
   mLastPosition = getPosition();
   mLastYaw = mYaw;
   // Ghosts are drawn; the server's movers need no place in its scene.
   if (isGhost())
      enterScene();
   return true;
}

void DemoMover::onRemove()
{
   leaveScene();
   Parent::onRemove();
}

void DemoMover::getEyeTransform(MatrixF *transform)
{
   *transform = getRenderTransform();
   transform->setPosition(getRenderedPosition().plus(Point3F(0, 0, EyeHeight)));
}

void DemoMover::advanceTime(F32 seconds)
{
   Parent::advanceTime(seconds);
   // The client's own mover runs the camera effects (explosions shake it).
   GameConnection *connection = GameConnection::getServerConnection();
   if (isGhost() && connection && connection->getControlObject() == this)
      gCameraFXList.update(seconds);
}

void DemoMover::getCameraTransform(F32 *pos, MatrixF *transform)
{
   placeCamera(pos, transform);
   GameConnection *connection = GameConnection::getServerConnection();
   if (isGhost() && connection && connection->getControlObject() == this)
      transform->postMultiply(gCameraFXList.getTransform());
}

void DemoMover::placeCamera(F32 *pos, MatrixF *transform)
{
   getEyeTransform(transform);
   const F32 blend = pos ? (*pos < 0 ? 0 : (*pos > 1 ? 1 : *pos)) : 0;
   if (blend == 0)
      return;
   // Back along the facing and up, tilted down toward the mover a little.
   const Point3F forward = transform->getColumn(1);
   Point3F eye = transform->getPosition();
   Point3F place = eye.plus(forward.times(-ChaseDistance * blend)).plus(Point3F(0, 0, ChaseHeight * blend));
   const F32 tilt = -0.25f * blend;
   const F32 c = std::cos(tilt), s = std::sin(tilt);
   const Point3F right = transform->getColumn(0);
   const Point3F look = forward.times(c).plus(Point3F(0, 0, s));
   const Point3F up = mathCross(right, look);
   transform->setColumn(1, look);
   transform->setColumn(2, up);
   transform->setPosition(place);
}

bool DemoMover::prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState)
{
   // The camera is inside the connection's own mover in first person.
   GameConnection *connection = GameConnection::getServerConnection();
   if (connection && connection->getControlObject() == this && connection->isFirstPerson())
      return false;
   if (getShapeInstance())
      return Parent::prepRenderImage(state, stateKey, startZone, modifyBaseState);
   if (!state->isObjectVisible(this))
      return false;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   state->addRenderImage(image);
   return false;
}

void DemoMover::renderObject(SceneState *state, SceneRenderImage *image)
{
   // With a shape the images go through ShapeBase, which calls renderPrimary
   // for the block.
   if (getShapeInstance())
      Parent::renderObject(state, image);
   else
      renderPrimary(state, image);
}

void DemoMover::renderPrimary(SceneState *, SceneRenderImage *image)
{
   // Six faces: a corner per bit (x from bit 0, y from bit 1, z from bit 2),
   // the nose (+y) lighter, the top a little lighter than the sides.
   static const U8 faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
   static const S8 normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
   static const U8 shades[6][3] = {{20, 90, 130}, {60, 190, 240}, {30, 120, 170}, {250, 220, 60},
                                   {35, 140, 195}, {35, 140, 195}};
   // While a sun is among the frame's lights (the demonstration's sun) the
   // block is lit by them: its colours, paler so that the lights' own show,
   // are the material. The mission's sun, the scene's sun alone, lights it
   // only through the ground's light below it.
   LightManager *lights = gClientSceneGraph ? &gClientSceneGraph->getLightManager() : nullptr;
   bool lit = false;
   if (lights)
      for (const qnLightRecord *light : lights->getLights())
         lit = lit || light->type == qnLightRecord::Directional;
   if (lit)
   {
      lights->qnSetupLights(this);
      glEnable(GL_COLOR_MATERIAL);
      glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
   }
   else
      glDisable(GL_LIGHTING);   // ShapeBase's draw set the lights up for shapes
   // Damage reddens the block, a destroyed one is grey; the cloak and a
   // fade make it see-through.
   const F32 damage = getDamageValue();
   const bool destroyed = getDamageState() == Destroyed;
   const F32 alpha = (1 - 0.85f * getCloakLevel()) * getFadeVal();
   const U8 opacity = U8(alpha < 0 ? 0 : (alpha > 1 ? 255 : alpha * 255));
   // Drawn once a frame: from the translucent image when the mover has one
   // (see ShapeBase::prepRenderImage), else from the solid one.
   const bool clearImage = getCloakedState() || isFading() || !getObjectMount() ||
                           (getShapeInstance() && getShapeInstance()->hasTranslucentParts());
   if (getShapeInstance() && image->isTranslucent != clearImage)
      return;
   if (opacity < 255)
   {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   }
   // Plain colours, whatever the shapes drawn before left bound.
   glDisable(GL_TEXTURE_2D);
   const MatrixF &transform = getRenderTransform();
   glBegin(GL_QUADS);
   for (int face = 0; face < 6; face++)
   {
      U8 shade[3];
      for (int c = 0; c < 3; c++)
      {
         const F32 toward = c == 0 ? 230.0f : 30.0f;
         F32 value = destroyed ? 70.0f : shades[face][c] + (toward - shades[face][c]) * damage;
         if (lit)
            value = (value + 255.0f) * 0.5f;
         shade[c] = U8(value);
      }
      glColor4ub(shade[0], shade[1], shade[2], opacity);
      Point3F normal(normals[face][0], normals[face][1], normals[face][2]);
      transform.transformVector(normal);
      glNormal3f(normal.x, normal.y, normal.z);
      for (U8 corner : faces[face])
      {
         Point3F point((corner & 1) ? mObjBox.max.x : mObjBox.min.x, (corner & 2) ? mObjBox.max.y : mObjBox.min.y,
                       (corner & 4) ? mObjBox.max.z : mObjBox.min.z);
         transform.transformPoint(point);
         glVertex3f(point.x, point.y, point.z);
      }
   }
   glEnd();
   if (opacity < 255)
      glDisable(GL_BLEND);
   if (lit)
   {
      glDisable(GL_COLOR_MATERIAL);
      lights->resetGLLights();
   }
   glColor4ub(255, 255, 255, 255);
}

void DemoMover::updateTransform(const Point3F &position, F32 yaw, bool render)
{
   // A turn of yaw about z: the y axis (forward) goes to (sin, cos).
   F32 s = std::sin(yaw), c = std::cos(yaw);
   MatrixF transform;
   transform.setColumn(0, Point3F(c, -s, 0));
   transform.setColumn(1, Point3F(s, c, 0));
   transform.setPosition(position);
   if (render)
      setRenderMatrix(transform);
   else
      setTransform(transform);
}

void DemoMover::setState(const Point3F &position, F32 yaw)
{
   mYaw = wrapYaw(yaw);
   mLastPosition = position;
   mLastYaw = mYaw;
   mVelocity.set(0, 0, 0);
   updateTransform(position, mYaw, false);
   if (isServerObject())
      markDirty(StateMask);
}

void DemoMover::processTick(const Move *move)
{
   Parent::processTick(move);
   mLastPosition = getPosition();
   mLastYaw = mYaw;
   // A mover carried by another sits on its mount node, facing its way.
   if (ShapeBase *mount = getObjectMount())
   {
      MatrixF place;
      mount->getMountTransform(U32(getMountNode()), &place);
      const Point3F forward = place.getColumn(1);
      mYaw = wrapYaw(std::atan2(forward.x, forward.y));
      mVelocity = mount->getVelocity();
      updateTransform(place.getPosition(), mYaw, false);
      if (isServerObject())
         markDirty(StateMask);
      return;
   }
   if (!move)
   {
      mVelocity.set(0, 0, 0);
      return;
   }
   mYaw = wrapYaw(mYaw + move->yaw);
   F32 s = std::sin(mYaw), c = std::cos(mYaw);
   // Forward is +y turned by yaw; right is +x turned by yaw.
   Point3F forward(s, c, 0), right(c, -s, 0);
   mVelocity = forward.times(move->y * Speed).plus(right.times(move->x * Speed));
   Point3F next = stepAgainstWalls(mLastPosition, mLastPosition.plus(mVelocity.times(TickSeconds)));
   next.z = groundHeight(next);
   updateTransform(next, mYaw, false);
   if (isServerObject())
   {
      markDirty(StateMask);
      // The triggers the mover's box meets hear of it, the movers it touches
      // too (once a 250 ms); the gun follows trigger 0, the launcher trigger 1.
      gServerContainer.forEachObjectInBox(getWorldBox(), Trigger::TriggerObjectType, enterTrigger, this);
      gServerContainer.forEachObjectInBox(getWorldBox(), PlayerObjectType | ItemObjectType, touchMover, this);
      notifyCollision();
      setImageTriggerState(0, move->trigger[0]);
      setImageTriggerState(1, move->trigger[1]);
   }
}

void DemoMover::touchMover(SceneObject *found, void *key)
{
   DemoMover *self = static_cast<DemoMover *>(key);
   if (DemoMover *other = dynamic_cast<DemoMover *>(found))
   {
      if (other != self && other->getObjectMount() != self && self->getObjectMount() != other)
         self->queueCollision(other, self->mVelocity.minus(other->mVelocity));
   }
   else if (ShapeBase *item = dynamic_cast<ShapeBase *>(found))
      self->queueCollision(item, self->mVelocity.minus(item->getVelocity()));
}

void DemoMover::enterTrigger(SceneObject *found, void *key)
{
   if (Trigger *trigger = dynamic_cast<Trigger *>(found))
      trigger->tryEnterObject(static_cast<DemoMover *>(key));
}

F32 DemoMover::groundHeight(const Point3F &place) const
{
   // Straight down onto the terrain of the mover's own side, which the
   // client's copy and the server's read alike.
   Container &container = isGhost() ? gClientContainer : gServerContainer;
   RayHit hit;
   if (container.castRay(Point3F(place.x, place.y, 2100), Point3F(place.x, place.y, -100),
                         TerrainObjectType | StaticSceneryType, &hit))
      return hit.point.z;
   return place.z;
}

bool DemoMover::wallBetween(const Point3F &from, const Point3F &to) const
{
   // Interiors (0x8), map interiors (0x100) and placed scenery shapes.
   const U32 wallTypes = 0x8 | 0x100 | StaticSceneryType;
   const Point3F step = to.minus(from);
   const F32 length = std::sqrt(mathDot(step, step));
   if (length == 0.0f)
      return false;
   const Point3F reach = to.plus(step.times(WallMargin / length));
   Container &container = isGhost() ? gClientContainer : gServerContainer;
   for (F32 height : {0.5f, 1.5f})
   {
      RayHit hit;
      const Point3F lift(0, 0, height);
      if (container.castRay(from.plus(lift), reach.plus(lift), wallTypes, &hit))
         return true;
   }
   return false;
}

Point3F DemoMover::stepAgainstWalls(const Point3F &from, const Point3F &to) const
{
   if (!wallBetween(from, to))
      return to;
   const Point3F alongX(to.x, from.y, to.z), alongY(from.x, to.y, to.z);
   if (to.x != from.x && !wallBetween(from, alongX))
      return alongX;
   if (to.y != from.y && !wallBetween(from, alongY))
      return alongY;
   return Point3F(from.x, from.y, to.z);
}

void DemoMover::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   Point3F position = getPosition();
   Point3F shown = position.plus(mLastPosition.minus(position).times(delta));
   F32 turn = mLastYaw - mYaw;
   if (turn > TwoPi / 2)
      turn -= TwoPi;
   else if (turn < -TwoPi / 2)
      turn += TwoPi;
   updateTransform(shown, mYaw + turn * delta, true);
}

void DemoMover::writePacketData(GameConnection *connection, BitStream *stream)
{
   Parent::writePacketData(connection, stream);
   Point3F position = getPosition();
   stream->write(position.x);
   stream->write(position.y);
   stream->write(position.z);
   stream->write(mYaw);
}

bool DemoMover::readState(BitStream *stream, Point3F *position, F32 *yaw)
{
   stream->read(&position->x);
   stream->read(&position->y);
   stream->read(&position->z);
   stream->read(yaw);
   return stream->isValid() && std::isfinite(position->x) && std::isfinite(position->y) &&
          std::isfinite(position->z) && std::isfinite(*yaw);
}

void DemoMover::readPacketData(GameConnection *connection, BitStream *stream)
{
   Parent::readPacketData(connection, stream);
   Point3F position;
   F32 yaw = 0;
   if (!readState(stream, &position, &yaw))
   {
      if (stream->isValid())
         connection->setPacketError("Invalid packet.");
      return;
   }
   setState(position, yaw);
}

U32 DemoMover::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   U32 left = Parent::packUpdate(connection, mask, stream);
   GameConnection *game = dynamic_cast<GameConnection *>(connection);
   bool controlled = game && game->getControlObject() == this;
   if (stream->writeBit(!controlled && (mask & (StateMask | InitialUpdateMask)) != 0))
   {
      Point3F position = getPosition();
      stream->write(position.x);
      stream->write(position.y);
      stream->write(position.z);
      stream->write(mYaw);
   }
   return left;
}

void DemoMover::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   const ShapeBase::MountedImage *gun = getImageSlot(0);
   const U32 shots = gun->fireCount;
   Parent::unpackUpdate(connection, stream);
   if (isProperlyAdded() && gun->dataBlock && gun->fireCount != shots)
      Con::printNormal("Mover %u's gun fires: shot %u", U32(getId()), gun->fireCount);
   if (NetConnection::getPacketError()[0] || !stream->readBit())
      return;
   Point3F position;
   F32 yaw = 0;
   if (!readState(stream, &position, &yaw))
   {
      if (stream->isValid())
         connection->setPacketError("Invalid packet DemoMover::unpackUpdate()");
      return;
   }
   setState(position, yaw);
}

ConsoleMethod(DemoMover, getState, const char *, 2, 2, "() position x y z and yaw")
{
   Point3F position = object->getPosition();
   char *result = Con::allocReturnBuffer(96);
   snprintf(result, 96, "%g %g %g %g", position.x, position.y, position.z, object->getYaw());
   return result;
}

ConsoleMethod(DemoMover, setState, void, 3, 3, "(\"x y z yaw\")")
{
   Point3F position;
   F32 yaw = 0;
   sscanf(argv[2], "%g %g %g %g", &position.x, &position.y, &position.z, &yaw);
   object->setState(position, yaw);
}

ConsoleMethod(DemoMover, getGunShots, S32, 2, 2, "() The shots the gun in slot 0 counts (modulo 8).")
{
   const ShapeBase::MountedImage *gun = object->getImageSlot(0);
   return gun && gun->dataBlock ? S32(gun->fireCount) : -1;
}

ConsoleMethod(DemoMover, getRenderedPosition, const char *, 2, 2, "() Where the mover is drawn: \"x y z\".")
{
   Point3F position = object->getRenderedPosition();
   char *result = Con::allocReturnBuffer(64);
   snprintf(result, 64, "%g %g %g", position.x, position.y, position.z);
   return result;
}
