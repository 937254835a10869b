/*
 * Runs a storm whose strikes are chosen on the server and drawn and heard on clients. The server's
 * tick picks a random point in the storm's box, may replace it by a nearby object that it damages,
 * and queues an event to each client connection. The client turns that event into a set of bolts
 * from the top of the box to the ground, and into thunder delayed by the distance to the camera.
 * advanceTime() ages bolts and thunder, and renderObject() draws what is left. Both sides compute
 * the point from the same two fractions and the replicated position and scale, so the box formulas
 * and the update's field order must stay in step.
 */
#include "game/fx/lightning.h"

#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "collision/collision.h"
#include "core/bitStream.h"
#include "dgl/dgl.h"
#include "game/fx/lightningData.h"
#include "game/fx/stormStrikes.h"
#include "game/fx/lightningStrikeEvent.h"
#include "game/gameConnection.h"
#include "game/shapeBase.h"
#include "math/mathFinite.h"
#include "math/mathRandom.h"
#include "platform/platformGL.h"
#include "platform/platformString.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"
#include "sim/netConnection.h"
#include "terrain/terrData.h"

#include <cmath>
#include <vector>

ImplementNetObjectClass(Lightning);

namespace
{
   /// Picks the thunder of every Lightning; seeded once at start-up.
   MRandomLCG thunderRandom;

   // Gives a sound a place in the world; only the position is set.
   MatrixF placedAt(const Point3F &point)
   {
      MatrixF transform;
      transform.setPosition(point);
      return transform;
   }

   // Callback of the box search in findTarget(): user must point to a vector of SceneObject
   // pointers, as the cast is unchecked. Objects that are not scene objects are dropped.
   void collectTarget(CollisionObject *object, void *user)
   {
      if (SceneObject *scene = dynamic_cast<SceneObject *>(object))
         static_cast<std::vector<SceneObject *> *>(user)->push_back(scene);
   }

   // Alpha is left out because the update does not carry it.
   bool finiteColour(const ColorF &colour)
   {
      return std::isfinite(colour.red) && std::isfinite(colour.green) && std::isfinite(colour.blue);
   }
}

Lightning::Lightning()
   : strikesPerMinute(12), strikeWidth(2.5f), chanceToHitTarget(0.5f), strikeRadius(20.0f), boltStartRadius(20.0f),
     color(1, 1, 1, 1), fadeColor(0.1f, 0.1f, 1, 1), useFog(true), mLightningData(nullptr), mStrikeTimer(0)
{
   // The object is replicated to clients whatever the distance, so a storm far from the viewer
   // still delivers its bolts and thunder.
   mTypeMask |= StaticObjectType | EnvironmentObjectType;
   mNetFlags |= ScopeAlways | Ghostable;
   // The scale is the size of the storm in world units, since onAdd() gives it a box of one unit:
   // by default it reaches 256 to each side and 150 up and down.
   mObjScale.set(512, 512, 300);
}

Lightning::~Lightning()
{
}

void Lightning::declareFields()
{
   // Each field is written through its offset, so the console type named here must match the
   // member's C++ type.
   Parent::declareFields();
   beginFieldGroup("Strikes");
   addField("strikesPerMinute", TypeS32, FieldOffset(strikesPerMinute, Lightning));
   addField("strikeWidth", TypeF32, FieldOffset(strikeWidth, Lightning));
   addField("strikeRadius", TypeF32, FieldOffset(strikeRadius, Lightning));
   endFieldGroup("Strikes");
   beginFieldGroup("Colors");
   addField("color", TypeColorF, FieldOffset(color, Lightning));
   addField("fadeColor", TypeColorF, FieldOffset(fadeColor, Lightning));
   endFieldGroup("Colors");
   beginFieldGroup("Bolts");
   addField("chanceToHitTarget", TypeF32, FieldOffset(chanceToHitTarget, Lightning));
   addField("boltStartRadius", TypeF32, FieldOffset(boltStartRadius, Lightning));
   addField("useFog", TypeBool, FieldOffset(useFog, Lightning));
   endFieldGroup("Bolts");
}

bool Lightning::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A unit cube about the origin, so that half of mObjScale is the distance from centre to face.
   // The strike code relies on this when it subtracts mObjScale / 2.
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   recomputeWorldBox();
   setRenderMatrix(mObjToWorld);
   return enterScene();
}

void Lightning::onRemove()
{
   leaveScene();
   Parent::onRemove();
}

bool Lightning::onNewDataBlock(GameBaseData *db)
{
   // The type is tested before the parent is called, so a data block of another class, or null, is
   // refused before anything is stored. mLightningData is the same block as the parent's, kept
   // with its own type, and is set before the script callback runs.
   LightningData *data = dynamic_cast<LightningData *>(db);
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   mLightningData = data;
   scriptOnNewDataBlock();
   return true;
}

//----------------------------------------------------------------------------
// Replication

U32 Lightning::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 result = Parent::packUpdate(connection, mask, stream);
   // The flag is written even when nothing follows, because unpackUpdate() reads it each time. The
   // values after it have no tags: a change in their order or type must be made in both methods.
   if (stream->writeBit((mask & (InitialUpdateMask | ExtendedInfoMask)) != 0))
   {
      stream->writePoint3F(getPosition());
      stream->writePoint3F(mObjScale);
      stream->write(strikeWidth);
      stream->write(chanceToHitTarget);
      stream->write(strikeRadius);
      stream->write(boltStartRadius);
      // Alpha is not sent; the receiver ends up with 1 for both colours.
      stream->write(color.red);
      stream->write(color.green);
      stream->write(color.blue);
      stream->write(fadeColor.red);
      stream->write(fadeColor.green);
      stream->write(fadeColor.blue);
      stream->write(U8(useFog ? 1 : 0));
      stream->write(strikesPerMinute);
   }
   return result;
}

void Lightning::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   // If the parent has reported an error, the stream's position can no longer be trusted, so not
   // even the flag bit is read.
   if (NetConnection::getPacketError()[0] || !stream->readBit())
      return;
   // Everything is read into locals and checked first, so that a packet that is cut short or
   // invalid leaves the storm's own values as they were.
   Point3F position;
   Point3F scale;
   stream->readPoint3F(&position);
   stream->readPoint3F(&scale);
   F32 width = 0, chance = 0, radius = 0, startRadius = 0;
   stream->read(&width);
   stream->read(&chance);
   stream->read(&radius);
   stream->read(&startRadius);
   ColorF bright(1, 1, 1, 1);
   ColorF faded(1, 1, 1, 1);
   stream->read(&bright.red);
   stream->read(&bright.green);
   stream->read(&bright.blue);
   stream->read(&faded.red);
   stream->read(&faded.green);
   stream->read(&faded.blue);
   U8 fog = 0;
   stream->read(&fog);
   S32 rate = 0;
   stream->read(&rate);
   if (!stream->isValid())
      return;
   // One infinity or NaN here would spread into the transform and into every bolt built later, so
   // the whole update is rejected.
   if (!isFinite(position) || !isFinite(scale) || !std::isfinite(width) || !std::isfinite(chance) ||
       !std::isfinite(radius) || !std::isfinite(startRadius) || !finiteColour(bright) || !finiteColour(faded))
   {
      connection->setPacketError("Invalid packet Lightning::unpackUpdate()");
      return;
   }
   strikeWidth = width;
   chanceToHitTarget = chance;
   strikeRadius = radius;
   boltStartRadius = startRadius;
   color = bright;
   fadeColor = faded;
   useFog = fog != 0;
   strikesPerMinute = rate;
   // Only the position travels: the present transform is taken and its translation replaced, which
   // keeps its other parts.
   MatrixF transform = getTransform();
   transform.setPosition(position);
   setTransform(transform);
   setScale(scale);
}

//----------------------------------------------------------------------------
// Server strikes

U32 Lightning::strikeInterval() const
{
   return StormStrikes::interval(strikesPerMinute);
}

void Lightning::processTick(const Move *move)
{
   Parent::processTick(move);
   // The server test comes first so that a client never advances the timer; clients get strikes
   // through events alone.
   if (isServerObject() && StormStrikes::tick(&mStrikeTimer, strikesPerMinute))
      strikeRandomPoint();
}

// The centre is scaled before it is transformed, because the scale is held apart from the object's
// transform. A box centre of (0, 0, 1) with a z scale of 2 becomes (0, 0, 2) and is then rotated
// and moved.
Point3F Lightning::worldCentre(const SceneObject *object)
{
   Point3F centre = object->getObjBox().getCenter();
   const Point3F &scale = object->getScale();
   centre.set(centre.x * scale.x, centre.y * scale.y, centre.z * scale.z);
   object->getTransform().transformPoint(centre);
   return centre;
}

SceneObject *Lightning::findTarget(const Point3F &strikePoint)
{
   Container *container = getContainer();
   if (!container)
      return nullptr;
   // The strike point lies at the storm's mid height, so half the height up and down covers the
   // whole storm. Sideways it is a square, not a circle: with a radius of 20, an object 19 away on
   // both axes is found although it is about 27 away.
   const Point3F reach(strikeRadius, strikeRadius, mObjScale.z / 2.0f);
   std::vector<SceneObject *> found;
   container->findObjectsInBox(Box3F(strikePoint.minus(reach), strikePoint.plus(reach)), TargetTypes,
                               collectTarget, &found);
   const F32 top = getPosition().z + mObjScale.z / 2.0f;
   const F32 bottom = getPosition().z - mObjScale.z / 2.0f;
   SceneObject *best = nullptr;
   F32 bestHeight = 0.0f;
   for (SceneObject *object : found)
   {
      const Point3F centre = worldCentre(object);
      RayHit hit;
      // A candidate counts only if a ray straight down through its centre meets it before anything
      // else. An object under a roof is passed over, since the mask lets the ray stop at any type.
      if (!container->castRay(Point3F(centre.x, centre.y, top), Point3F(centre.x, centre.y, bottom), 0xFFFFFFFF,
                              &hit) ||
          hit.object != object)
         continue;
      // The highest centre wins, and the first found wins a tie. The test for no best yet is
      // needed because heights may be negative, while bestHeight starts at 0.
      if (!best || centre.z > bestHeight)
      {
         best = object;
         bestHeight = centre.z;
      }
   }
   return best;
}

void Lightning::strikeRandomPoint()
{
   if (!isServerObject())
      return;
   const F32 r1 = sharedRandom.nextFloat();
   const F32 r2 = sharedRandom.nextFloat();
   const Point3F position = getPosition();
   // A fraction of 0 to 1 spans the box from one face to the other: with position.x 100, a scale
   // of 512 and r2 = 0.75, x is 100 + 384 - 256 = 228. r2 belongs to x and r1 to y, which is why
   // sendStrike() below gets them in that order.
   const Point3F strikePoint(position.x + r2 * mObjScale.x - mObjScale.x / 2.0f,
                             position.y + r1 * mObjScale.y - mObjScale.y / 2.0f, position.z);
   SceneObject *target = nullptr;
   SceneObject *candidate = findTarget(strikePoint);
   // The chance is drawn only when there is a candidate, so the shared random sequence advances by
   // two or three numbers a strike.
   if (candidate && sharedRandom.nextFloat() <= chanceToHitTarget)
   {
      GameBase *game = dynamic_cast<GameBase *>(candidate);
      // A player without a controlling client is spared: no damage is done, and the bolt goes to
      // the random point instead. Candidates of other types need no client.
      const bool unmannedPlayer =
         (candidate->getTypeMask() & PlayerObjectType) && !(game && game->getControllingClient());
      if (!unmannedPlayer)
      {
         applyDamage(worldCentre(candidate), VectorF(0, 0, 1), candidate);
         target = candidate;
      }
   }
   sendStrike(r2, r1, target);
}

void Lightning::warningFlashes()
{
   if (isServerObject())
   {
      // Any point of the box will do: a random one, as the timer's.
      const F32 y = sharedRandom.nextFloat();
      sendStrike(sharedRandom.nextFloat(), y, nullptr);
   }
}

void Lightning::sendStrike(F32 x, F32 y, SceneObject *target)
{
   if (!Sim::gClientGroup)
      return;
   // Each connection gets an event object of its own. Members of the group that are not
   // connections are skipped.
   for (SimObject *member : *Sim::gClientGroup)
      if (NetConnection *connection = dynamic_cast<NetConnection *>(member))
         connection->queueEvent(new LightningStrikeEvent(this, x, y, target));
}

void Lightning::applyDamage(const Point3F &position, const VectorF &normal, SceneObject *target)
{
   if (!isServerObject() || !target || !mDataBlock)
      return;
   // The damage itself is left to the data block's script method, which takes its arguments as
   // text. %g keeps six significant digits, so a coordinate of 1234.567 arrives as 1234.57.
   char lightningId[16], targetId[16], positionText[96], normalText[96];
   strFormat(lightningId, sizeof(lightningId), "%d", S32(getId()));
   strFormat(targetId, sizeof(targetId), "%d", S32(target->getId()));
   strFormat(positionText, sizeof(positionText), "%g %g %g", position.x, position.y, position.z);
   strFormat(normalText, sizeof(normalText), "%g %g %g", normal.x, normal.y, normal.z);
   Con::callMethod(mDataBlock, 5, "applyDamage", lightningId, targetId, positionText, normalText);
}

//----------------------------------------------------------------------------
// Client strikes and thunder

F32 Lightning::getGroundHeight(const Point3F &point) const
{
   // Without a terrain, or where the terrain has no height at the point, the ground is taken to be
   // at 0.
   TerrainBlock *terrain = gClientSceneGraph ? gClientSceneGraph->getCurrentTerrain() : nullptr;
   if (!terrain)
      return 0.0f;
   Point3F local = point;
   terrain->getWorldTransform().transformPoint(local);
   F32 height = 0.0f;
   return terrain->getHeight(Point2F(local.x, local.y), &height) ? height : 0.0f;
}

void Lightning::receiveStrike(const LightningStrikeEvent *event)
{
   const Point3F position = getPosition();
   const F32 top = position.z + mObjScale.z / 2.0f;
   Point3F ground;
   // A target that the client knows is hit where the client has it, not where the server saw it.
   // Otherwise the event's fractions are expanded by the formula of strikeRandomPoint().
   if (SceneObject *target = event->getTarget())
      ground = worldCentre(target);
   else
   {
      ground.x = position.x + event->getX() * mObjScale.x - mObjScale.x / 2.0f;
      ground.y = position.y + event->getY() * mObjScale.y - mObjScale.y / 2.0f;
      RayHit hit;
      const Point3F from(ground.x, ground.y, top);
      const Point3F to(ground.x, ground.y, position.z - mObjScale.z / 2.0f);
      Container *container = getContainer() ? getContainer() : &gClientContainer;
      // The ray runs down the full height of the storm; the terrain height is the fallback when it
      // meets no ground type.
      ground.z = container->castRay(from, to, GroundTypes, &hit) ? hit.point.z : getGroundHeight(ground);
   }

   mStrikes.emplace_front();
   LightningStrike &strike = mStrikes.front();
   strike.groundX = ground.x;
   strike.groundY = ground.y;
   for (BoltStrand &bolt : strike.bolts)
   {
      // The strands start at scattered points of a square on the storm's top face and all end at
      // the same ground point.
      const F32 r1 = sharedRandom.nextFloatInRange(-boltStartRadius, boltStartRadius);
      const F32 r2 = sharedRandom.nextFloatInRange(-boltStartRadius, boltStartRadius);
      bolt.fromPoint = Point3F(strike.groundX + r2, strike.groundY + r1, top);
      bolt.toPoint = ground;
      bolt.width = strikeWidth;
      bolt.coarseCount = 10;
      bolt.coarseSpread = 30.0f;
      bolt.fineCount = 4;
      bolt.fineSpread = 15.0f;
      // The end points, width, counts and spreads are filled in before the strand is built, and
      // branches are added to the built strand.
      bolt.build();
      bolt.addBranches();
      bolt.fadeSpan = 1.0f;
      bolt.holdSpan = 0.2f;
      // Each strand waits up to a quarter of a second of its own, so the strands of one strike
      // flicker instead of appearing together.
      bolt.showDelay = sharedRandom.nextFloatInRange(0.0f, 0.25f);
   }
   queueThunder(strike);
   if (mLightningData && mLightningData->strikeSound)
   {
      const MatrixF at = placedAt(ground);
      alxPlayProfile(mLightningData->strikeSound, &at);
   }
}

// The delay uses the horizontal distance from the control camera and ignores height. Without a
// connection or camera there is no listener to measure from, and the strike gets no thunder.
void Lightning::queueThunder(const LightningStrike &strike)
{
   if (!mLightningData || mLightningData->thunderCount == 0)
      return;
   GameConnection *connection = GameConnection::getServerConnection();
   MatrixF camera;
   if (!connection || !connection->getControlCameraTransform(0.0f, &camera))
      return;
   const Point3F eye = camera.getPosition();
   const F32 dx = strike.groundX - eye.x;
   const F32 dy = strike.groundY - eye.y;
   const F32 delay = std::sqrt(dx * dx + dy * dy) / SpeedOfSound;
   // A delay of 0.03 seconds or less is not worth queueing, and the thunder plays at once.
   if (delay <= 0.03f)
      playThunder();
   else
      mThunders.push_front(delay);
}

void Lightning::playThunder()
{
   // Checked again although queueThunder() did so, because the data block may change while thunder
   // waits; the count must not be 0 for the modulo below. The sound has no position, unlike the
   // strike sound.
   if (!mLightningData || mLightningData->thunderCount == 0)
      return;
   const U32 pick = thunderRandom.nextInt() % mLightningData->thunderCount;
   alxPlayProfile(mLightningData->thunderSounds[pick]);
}

void Lightning::advanceTime(F32 seconds)
{
   Parent::advanceTime(seconds);
   for (auto strike = mStrikes.begin(); strike != mStrikes.end();)
   {
      for (BoltStrand &bolt : strike->bolts)
         bolt.advance(seconds);
      strike->age += seconds;
      // erase() returns the next element, so the loop must not step again after removing a strike.
      strike = strike->age > strike->lifeSpan ? mStrikes.erase(strike) : std::next(strike);
   }
   for (auto thunder = mThunders.begin(); thunder != mThunders.end();)
   {
      *thunder -= seconds;
      // With 0.05 seconds left and steps of 0.03, the entry falls to 0.02, then to -0.01, and
      // plays on the second step.
      if (*thunder <= 0.0f)
      {
         thunder = mThunders.erase(thunder);
         playThunder();
      }
      else
         ++thunder;
   }
}

//----------------------------------------------------------------------------
// Drawing

bool Lightning::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // The same state and key mean that the storm was already handled in this pass, and a second
   // image would add the bolts' light twice. The pair is stored before the visibility test, so an
   // unseen storm is not tested again either.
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

void Lightning::renderObject(SceneState *state, SceneRenderImage *)
{
   // Viewport and projection are saved here and put back at the end, as the object's projection
   // replaces them for the drawing.
   const RectI viewport = dgl::GetViewport();
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   state->loadObjectProjection(this);
   glMatrixMode(GL_MODELVIEW);

   glDisable(GL_CULL_FACE);
   glEnable(GL_TEXTURE_2D);
   glEnable(GL_BLEND);
   // Additive blending: a bolt brightens what is behind it in proportion to its alpha, and at
   // alpha 0 adds nothing. Depth writes are off so that strands do not cut each other out.
   glBlendFunc(GL_SRC_ALPHA, GL_ONE);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   glDepthMask(0);

   // Fog needs both extensions and neither preference set against them. The range of 0 to 1 makes
   // the fog coordinate the fog's share: at 0.25, a quarter is fog colour and three quarters the
   // bolt's.
   const bool fog = useFog && gGLState.ARBMultitexture && gGLState.EXTFogCoord &&
                    !Con::getVariableBool("$pref::OpenGL::disableARBMultitexture") &&
                    !Con::getVariableBool("$pref::OpenGL::disableEXTFogCoord");
   if (fog)
   {
      const ColorF &sceneFog = state->getFogColor();
      const GLfloat fogColour[4] = {sceneFog.red, sceneFog.green, sceneFog.blue, 0.5f};
      glEnable(GL_FOG);
      glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
      glFogfv(GL_FOG_COLOR, fogColour);
      glFogi(GL_FOG_MODE, GL_LINEAR);
      glFogf(GL_FOG_START, 0.0f);
      glFogf(GL_FOG_END, 1.0f);
   }

   const U32 texture =
      mLightningData && !mLightningData->textures[0].isNull() ? mLightningData->textures[0].getGLTexture() : 0;
   const Point3F camera = state->getCameraPosition();
   for (LightningStrike &strike : mStrikes)
   {
      glBindTexture(GL_TEXTURE_2D, texture);
      for (BoltStrand &bolt : strike.bolts)
      {
         // A fading strand changes to fadeColor and takes its alpha from its own progress, so
         // strands of one strike can be in different stages.
         if (bolt.fading)
            glColor4f(fadeColor.red, fadeColor.green, fadeColor.blue, bolt.fadeAlpha());
         else
            glColor4f(color.red, color.green, color.blue, color.alpha);
         bolt.draw(camera);
      }
   }

   // The state changed above is reset for whatever is drawn next. Disabling fog is harmless when
   // it was never enabled.
   glDepthMask(1);
   glDisable(GL_FOG);
   glDisable(GL_TEXTURE_2D);
   glDisable(GL_BLEND);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glColor4f(1, 1, 1, 1);
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   dgl::SetViewport(viewport);
}

//----------------------------------------------------------------------------
// Script methods

ConsoleMethod(Lightning, warningFlashes, void, 2, 2, "")
{
   // Sends one strike without a target, so it harms nothing; on a client object the call does
   // nothing.
   object->warningFlashes();
}

ConsoleMethod(Lightning, strikeRandomPoint, void, 2, 2, "")
{
   // Runs the same strike as the timer, damage included, without touching the timer.
   object->strikeRandomPoint();
}

ConsoleMethod(Lightning, strikeObject, void, 3, 3, "(ShapeBase id)")
{
   // The target is resolved; what a strike on it should do is not settled.
   ShapeBase *target = nullptr;
   Sim::findObject(argv[2], target);
   (void)object;
}
