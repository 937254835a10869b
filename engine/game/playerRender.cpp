// Drawing the player: when one's own body and weapons are left out, cloak,
// environment map and fog, a weapon drawn pulled back out of a wall, the
// shadow, and the death pose that
// lays a dead body along the ground while its death animation plays.
#include "game/player.h"

#include "collision/collision.h"
#include "dgl/dgl.h"
#include "game/gameConnection.h"
#include "game/shapeImage.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"
#include "ts/tsMesh.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

#include <cmath>

namespace
{
   /// The texture offsets of the creeping cloak, shared by every player.
   U32 sCloakCounterA = 0;
   U32 sCloakCounterB = 0;

   /// What a dead body lies on.
   constexpr U32 DeathPoseMask = Player::StaticObjectType | Player::TerrainObjectType |
                                 Player::InteriorObjectType | Player::StaticShapeObjectType;

   F32 fogFor(SceneState *state, const Point3F &position)
   {
      const Point3F camera = state->getCameraPosition();
      return state->getFogAmount(position.minus(camera).length(), position.z - camera.z);
   }

   // Moves by at most the given step and stops at the target: from 0.2 toward 1 by 0.25 gives
   // 0.45, and from 0.9 gives 1.
   F32 stepToward(F32 value, F32 target, F32 most)
   {
      if (value < target)
         return value + most < target ? value + most : target;
      return value - most > target ? value - most : target;
   }
}

F32 Player::cloakedAlpha(F32 cloakLevel)
{
   // Runs from 1 when uncloaked down to 0.04 at full cloak, so that a cloaked player is still
   // faintly drawn.
   return (1 - cloakLevel) * 0.96f + 0.04f;
}

//-----------------------------------------------------------------------------
// The death pose

void Player::updateDeathOffsets()
{
   if (!inDeathAnim() || !mShapeInstance)
   {
      // Leaving the death animation clears the state, so the next death starts afresh.
      mDeathState = DeathState();
      return;
   }
   const F32 position = mActionAnimation.thread->getPos();
   MatrixF ground;
   // Takes the ground movement of the animation between the last call and now. lastPos moves on
   // afterwards; left behind, the same stretch would be counted again next time.
   mShapeInstance->getGroundTransform(mActionAnimation.thread, mDeathState.lastPos, position, &ground);
   mDeathState.posAdd = ground.getPosition();
   mDeathState.lastPos = position;
}

// Lays the body along the ground below it; on false the pose is untouched. A positive adjust is
// the share of a tick to step by, and the result is kept in mDeathState. With 0 there is no step,
// and a negative value steps a whole tick; neither is stored.
bool Player::deathPose(F32 adjust, const Point3F &position, F32 yaw, F32 r, MatrixF *pose)
{
   PROFILE_SCOPE(ConformToGround);
   Container *container = getContainer();
   if (!container)
      return false;
   RayHit hit;
   // Starts slightly above the position, so that ground level with it is still hit.
   if (!container->castRay(position.plus(Point3F(0, 0, 0.1f)), position.minus(Point3F(0, 0, 4)), DeathPoseMask,
                           &hit))
      return false;
   const F32 drop = position.z - hit.point.z;
   Point3F normal = hit.normal;
   const F32 step = adjust >= 0 ? adjust * TickSec : TickSec;

   bool threeRays = false;
   if (normal.z > 0.995f)
   {
      // Almost flat: the plane through three points under the box's
      // corners says more.
      const Point3F offsets[3] = {Point3F(-r, -r, 0), Point3F(r, -r, 0), Point3F(-r, r, 0)};
      Point3F points[3];
      bool all = true;
      // One miss, as at an edge, ends the loop, and the normal of the first ray stays in use.
      for (S32 i = 0; i < 3 && all; i++)
      {
         const Point3F at = position.plus(offsets[i]);
         RayHit corner;
         all = container->castRay(Point3F(at.x, at.y, position.z + 1), Point3F(at.x, at.y, position.z - 4),
                                  DeathPoseMask, &corner);
         points[i] = corner.point;
      }
      if (all)
      {
         // The two edges run along +x and +y, and in this order their cross product points up.
         normal = mathCross(points[1].minus(points[0]), points[2].minus(points[0]));
         mathNormalize3F(normal);
         threeRays = true;
      }
   }

   Point3F current = mDeathState.curNormal;
   // A quarter per second for each component, so the body tips over gradually instead of snapping
   // to a slope.
   const F32 most = step * 0.25f;
   current.set(stepToward(current.x, normal.x, most), stepToward(current.y, normal.y, most),
               stepToward(current.z, normal.z, most));
   // No pose on ground too far off or too steep, or while the kept normal is still nearly zero.
   // The limit on normal.z also keeps the division for sink away from zero.
   if (std::fabs(drop) >= 2.2f || normal.z <= 0.01f ||
       (current.x * current.x <= 0.0001f && current.y * current.y <= 0.0001f && current.z * current.z <= 0.0001f))
      return false;

   const MatrixF turn = rotationAboutZ(yaw);
   // The heading crossed with the up vector gives the side, and up crossed with the side gives a
   // forward that lies in the slope.
   Point3F side = mathCross(turn.getColumn(1), current);
   mathNormalize3F(side);
   const Point3F forward = mathCross(current, side);
   pose->identity();
   pose->setColumn(0, side);
   pose->setColumn(1, forward);
   pose->setColumn(2, current);

   // The slope's rise over the radius: a normal of (0.6, 0, 0.8) and r = 1 give 0.75.
   F32 sink = std::sqrt(normal.x * normal.x + normal.y * normal.y) * r / normal.z;
   if (threeRays)
      sink *= 0.5f;
   const F32 currentSink = stepToward(mDeathState.curSink, sink, step * 0.15f);
   pose->setPosition(position.minus(Point3F(0, 0, currentSink)));
   if (adjust > 0)
   {
      mDeathState.curNormal = current;
      mDeathState.curSink = currentSink;
   }
   return true;
}

//-----------------------------------------------------------------------------
// Drawing

bool Player::isHiddenFirstPerson(bool firstPersonSwitch) const
{
   if (!isClientControlObject())
      return false;
   GameConnection *connection = GameConnection::getServerConnection();
   return connection->isFirstPerson() && !firstPersonSwitch;
}

bool Player::isOwnBodyDrawn() const
{
   const PlayerData *data = getPlayerData();
   return !isHiddenFirstPerson(data && data->renderFirstPerson && sRenderMyPlayer);
}

void Player::renderPrimary(SceneState *state, SceneRenderImage *image)
{
   PROFILE_SCOPE(PlayerRenderPrimary);
   PlayerData *data = getPlayerData();
   const bool drawn = isOwnBodyDrawn();
   const bool detail = mShapeInstance && mShapeInstance->getCurrentDetail() >= 0;
   const bool firstPersonHere = isClientControlObject() && GameConnection::getServerConnection()->isFirstPerson();
   F32 fog = 0, distance = 0;
   if (drawn && detail)
   {
      distance = getRenderedPosition().minus(state->getCameraPosition()).length();
      fog = firstPersonHere || mCloakLevel > 0 ? 0.0f : fogFor(state, getRenderedPosition());
      glPushMatrix();
      dgl::MultMatrix(getRenderTransform());
      glScalef(mObjScale.x, mObjScale.y, mObjScale.z);
      const bool cloaked = mCloakLevel > 0;
      if (cloaked)
      {
         // Periods of 128 and 127 draws let the two offsets drift apart, so the pair repeats only
         // after 16256 steps. Both offsets run from 0 to 1.
         sCloakCounterA = (sCloakCounterA + 1) & 127;
         sCloakCounterB = (sCloakCounterB + 1) % 127;
         glMatrixMode(GL_TEXTURE);
         glPushMatrix();
         glTranslatef(F32(sCloakCounterA) / 127, F32(sCloakCounterB) / 126, 0);
         glMatrixMode(GL_MODELVIEW);
         mShapeInstance->setAlphaAlways(cloakedAlpha(mCloakLevel));
         mShapeInstance->setEnvironmentMap(mCloakTexture);
         mShapeInstance->setEnvironmentMapOn(true, 1);
         // A static shared by all shape instances, as the mesh fade is by all meshes: both are put
         // back after render, or the next shape would be drawn with them.
         TSShapeInstance::renderDecals = false;
      }
      else
      {
         mShapeInstance->setAlphaAlways(1);
         setupEnvironmentMap(state, mShapeInstance, data && data->emap);
      }
      TSMesh::setFade(mFadeVal);
      TSShapeInstance::prepareFogTexture(fog, &state->getFogColor());
      mShapeInstance->animate();
      mShapeInstance->render(&mObjScale);
      TSMesh::setFade(1);
      TSShapeInstance::renderDecals = true;
      mShapeInstance->setEnvironmentMapOn(false, 1);
      // cloaked was fixed before drawing, so the texture matrix is popped exactly when it was
      // pushed.
      if (cloaked)
      {
         glMatrixMode(GL_TEXTURE);
         glPopMatrix();
         glMatrixMode(GL_MODELVIEW);
      }
      glPopMatrix();
   }

   {
      PROFILE_SCOPE(PlayerRenderShadow);
      // The shadow goes with the translucent image only. With no detail level chosen the body was
      // skipped, and the shadow gets 0 for distance and fog.
      if (mShapeInstance && drawn && mCloakLevel == 0 && !mMountObject && image->isTranslucent)
      {
         TSMesh::setFade(mFadeVal);
         renderShadow(detail ? distance : 0, detail ? fog : 0);
         TSMesh::setFade(1);
         dgl::ResetGLState();
      }
   }
}

void Player::getWeaponRenderTransform(U32 slot, MatrixF *transform)
{
   getRenderImageTransform(slot, transform);
   // Only the weapon in slot 0 of a living player is pulled back.
   if (slot != 0 || mDamageState != Enabled || mWeaponBackFraction == 0)
      return;
   // The muzzle where the weapon's shape has it, not where the wall stops it.
   MatrixF muzzle;
   ShapeBase::getRenderMuzzleTransform(slot, &muzzle);
   // The way from the muzzle to the weapon's origin, scaled: a fraction of 0.5 draws it back by
   // half that length.
   const Point3F back = transform->getPosition().minus(muzzle.getPosition()).times(mWeaponBackFraction);
   transform->setPosition(transform->getPosition().plus(back));
}

void Player::renderMountedImage(SceneState *state, ShapeImageRenderImage *image)
{
   PROFILE_SCOPE(PlayerRenderMounted);
   if (isHiddenFirstPerson(sRenderMyItems))
      return;
   const MountedImage *mounted = getImageSlot(image->slot);
   if (!mounted || !mounted->dataBlock || !mounted->shapeInstance || mounted->shapeInstance->getCurrentDetail() < 0)
      return;
   TSShapeInstance *instance = mounted->shapeInstance;
   MatrixF transform;
   getWeaponRenderTransform(image->slot, &transform);
   glPushMatrix();
   dgl::MultMatrix(transform);
   const bool cloakable = mounted->dataBlock->cloakable;
   // A weapon that is not cloakable stays opaque and may keep its environment map while its bearer
   // is cloaked.
   instance->setAlphaAlways(cloakable && mCloakLevel > 0 ? cloakedAlpha(mCloakLevel) : 1.0f);
   setupEnvironmentMap(state, instance, cloakable && mCloakLevel == 0 && mounted->dataBlock->emap);
   TSShapeInstance::prepareFogTexture(fogFor(state, transform.getPosition()), &state->getFogColor());
   instance->animate();
   instance->render();
   instance->setEnvironmentMapOn(false, 1);
   glPopMatrix();
}
