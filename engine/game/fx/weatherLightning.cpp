/*
 * Runs a thunderstorm whose strikes the server times and its clients show. On the server
 * processTick drives strike, which queues one event per connection with a random place in the
 * storm's box. On a client receiveStrike turns that event into a bolt reaching down to the ground
 * and a thunder that waits for the sound to travel. advanceTime then ages both lists and drops
 * what is finished, while renderObject draws the bolts left as camera-facing, additively blended
 * quads. The textures and thunder are picked on the client, so only the place of a strike is
 * shared.
 */
#include "game/fx/weatherLightning.h"

#include "audio/audio.h"
#include "collision/collision.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "dgl/dgl.h"
#include "game/fx/weatherLightningData.h"
#include "game/fx/stormStrikes.h"
#include "game/fx/weatherLightningStrikeEvent.h"
#include "math/mathFinite.h"
#include "math/mathRandom.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"
#include "sim/netConnection.h"

#include <cmath>

ImplementNetObjectClass(WeatherLightning);

namespace
{
   /// Everything random of every weather lightning; seeded once at start-up.
   MRandomLCG weatherRandom;

   /// The handle a pick names, or none for -1.
   TextureRef picked(const TextureRef *textures, U32 count)
   {
      // The generator is advanced even when count is 0, so an empty texture list does not shift
      // the picks that follow it.
      const S32 index = WeatherLightning::pickIndex(count, weatherRandom.nextFloat());
      return index >= 0 ? textures[index] : TextureRef();
   }

   U32 glName(const TextureRef &texture)
   {
      // Name 0 binds no texture, so a bolt without a datablock's textures can still go through the
      // same drawing path.
      return texture.isNull() ? 0 : texture.getGLTexture();
   }

   void drawFan(const Point3F *corners, const F32 (*coordinates)[2])
   {
      glBegin(GL_TRIANGLE_FAN);
      for (U32 i = 0; i < 4; i++)
      {
         glTexCoord2f(coordinates[i][0], coordinates[i][1]);
         glVertex3f(corners[i].x, corners[i].y, corners[i].z);
      }
      glEnd();
   }

   // Paired with the corner order of computeQuads: on the bolt and glow the first coordinate runs
   // from top to bottom and the second across the width.
   const F32 StripCoordinates[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
   const F32 FlashCoordinates[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
}

//----------------------------------------------------------------------------
// Bolts

F32 WeatherLightningBolt::boltBrightness(F32 t, F32 s)
{
   // A steep cube-root rise, a plateau, then a linear fall, each a third of s. With s = 0.9, t =
   // 0.0375 gives cbrt(0.125) = 0.5, t = 0.45 gives 1 and t = 0.75 gives 0.5 again.
   if (t < s / 3.0f)
      return std::cbrt(t / (s / 3.0f));
   if (t < 2.0f * s / 3.0f)
      return 1.0f;
   return 1.0f - (t - 2.0f * s / 3.0f) / (s / 3.0f);
}

F32 WeatherLightningBolt::glowBrightness(F32 t, F32 s)
{
   // Peaks at half of s and is gone at two thirds. With s = 0.6 it reaches 1 at 0.3, is 0.5 at
   // 0.35 and 0 from 0.4 on.
   if (t < s / 2.0f)
      return t / (s / 2.0f);
   if (t < 2.0f * s / 3.0f)
      return 1.0f - (t - s / 2.0f) / (s / 6.0f);
   return 0.0f;
}

void WeatherLightningBolt::computeQuads(const Point3F &cameraPosition, Quads *out) const
{
   const VectorF direction = top.minus(bottom);
   // Perpendicular to both the bolt and the line to the camera, so the strips turn about the bolt
   // to face the viewer. A camera exactly on the bolt's axis gives a zero vector, which stays zero
   // and collapses the quads instead of dividing by zero.
   VectorF side = mathCross(cameraPosition.minus(bottom), direction);
   side.normalizeIfNonZero();
   VectorF up = mathCross(side, direction);
   up.normalizeIfNonZero();
   // Half the bolt's width, an eighth of its height; z alone is enough because receiveStrike makes
   // bolts vertical. A bolt 80 high gets w = 10: the strip is 20 wide, the glow 80 wide and the
   // flash 80 by 80.
   const F32 w = (top.z - bottom.z) * 0.125f;

   const Point3F narrow = side.times(w);
   out->bolt[0] = top.minus(narrow);
   out->bolt[1] = top.plus(narrow);
   out->bolt[2] = bottom.plus(narrow);
   out->bolt[3] = bottom.minus(narrow);
   const Point3F wide = side.times(4.0f * w);
   out->glow[0] = top.minus(wide);
   out->glow[1] = top.plus(wide);
   out->glow[2] = bottom.plus(wide);
   out->glow[3] = bottom.minus(wide);
   const Point3F rise = up.times(4.0f * w);
   // The flash is centred on the bolt's top and spans side and up, both perpendicular to the bolt,
   // so under a vertical bolt's top it lies level.
   out->flash[0] = top.minus(wide).plus(rise);
   out->flash[1] = top.minus(wide).minus(rise);
   out->flash[2] = top.plus(wide).minus(rise);
   out->flash[3] = top.plus(wide).plus(rise);
}

void WeatherLightningBolt::render(const Point3F &cameraPosition) const
{
   Quads quads;
   computeQuads(cameraPosition, &quads);
   glEnable(GL_DEPTH_TEST);
   glDepthFunc(GL_LEQUAL);
   glDepthMask(0);

   const F32 boltAlpha = boltBrightness(age, flashSpan);
   glColor4f(1, 1, 1, boltAlpha);
   glBindTexture(GL_TEXTURE_2D, glName(strikeTexture));
   drawFan(quads.bolt, StripCoordinates);

   const F32 glowAlpha = glowBrightness(age, flashSpan);
   if (glowAlpha != 0.0f)
   {
      glColor4f(1, 1, 1, glowAlpha);
      glBindTexture(GL_TEXTURE_2D, glName(fuzzyTexture));
      drawFan(quads.glow, StripCoordinates);
      glDepthMask(1);
   }

   // The glow may have left its own alpha as the current colour, so the bolt's is set again for
   // the flash.
   glColor4f(1, 1, 1, boltAlpha);
   glBindTexture(GL_TEXTURE_2D, glName(flashTexture));
   drawFan(quads.flash, FlashCoordinates);
   glDepthMask(1);
}

//----------------------------------------------------------------------------
// The object

WeatherLightning::WeatherLightning()
   : strikesPerMinute(9), boltDeathAge(1.0f), mWeatherData(nullptr), mStrikeTimer(0)
{
   mTypeMask |= StaticObjectType | EnvironmentObjectType;
   // A strike event names its storm by ghost index, so a client needs the ghost before it can show
   // any strike.
   mNetFlags |= ScopeAlways | Ghostable;
}

WeatherLightning::~WeatherLightning()
{
   // onRemove has normally freed the bolts already; freeBolts empties the list, so a second call
   // does nothing.
   freeBolts();
}

void WeatherLightning::declareFields()
{
   Parent::declareFields();
   addField("strikesPerMinute", TypeS32, FieldOffset(strikesPerMinute, WeatherLightning));
   addField("boltDeathAge", TypeF32, FieldOffset(boltDeathAge, WeatherLightning));
}

void WeatherLightning::reseed(S32 seed)
{
   // One generator serves every storm in the process, so reseeding changes the sequence for all of
   // them.
   weatherRandom.reseed(seed);
}

bool WeatherLightning::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A unit cube about the origin: the object's scale is then the storm's full size, which is why
   // receiveStrike works with half of mObjScale on either side of the position.
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   recomputeWorldBox();
   setRenderMatrix(mObjToWorld);
   return enterScene();
}

void WeatherLightning::freeBolts()
{
   for (WeatherLightningBolt *bolt : mBolts)
      delete bolt;
   mBolts.clear();
}

void WeatherLightning::onRemove()
{
   freeBolts();
   mThunders.clear();
   leaveScene();
   Parent::onRemove();
}

bool WeatherLightning::onNewDataBlock(GameBaseData *db)
{
   WeatherLightningData *data = dynamic_cast<WeatherLightningData *>(db);
   // The type is checked before the parent accepts the datablock, so one of the wrong class is
   // refused without replacing mWeatherData.
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   mWeatherData = data;
   scriptOnNewDataBlock();
   return true;
}

U32 WeatherLightning::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 result = Parent::packUpdate(connection, mask, stream);
   if (stream->writeBit((mask & (InitialUpdateMask | ExtendedInfoMask)) != 0))
   {
      stream->writePoint3F(getPosition());
      stream->writePoint3F(mObjScale);
   }
   return result;
}

void WeatherLightning::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   // A parent error leaves the read position unreliable, so nothing further is read.
   if (NetConnection::getPacketError()[0] || !stream->readBit())
      return;
   Point3F position;
   Point3F scale;
   stream->readPoint3F(&position);
   stream->readPoint3F(&scale);
   if (!stream->isValid())
      return;
   // A NaN or infinite value would spread through the transform and world box; the packet is
   // refused and the storm keeps its old placement.
   if (!isFinite(position) || !isFinite(scale))
   {
      connection->setPacketError("Invalid packet WeatherLightning::unpackUpdate()");
      return;
   }
   // Only the position is replaced; the rotation already in the transform stays.
   MatrixF transform = getTransform();
   transform.setPosition(position);
   setTransform(transform);
   setScale(scale);
}

//----------------------------------------------------------------------------
// Strikes

U32 WeatherLightning::strikeInterval() const
{
   return StormStrikes::interval(strikesPerMinute);
}

void WeatherLightning::processTick(const Move *move)
{
   Parent::processTick(move);
   if (isServerObject() && StormStrikes::tick(&mStrikeTimer, strikesPerMinute))
      strike();
}

void WeatherLightning::strike()
{
   if (!isServerObject() || !Sim::gClientGroup)
      return;
   // Drawn once, outside the loop, so that every client sees the strike in the same place.
   const F32 r1 = weatherRandom.nextFloat();
   const F32 r2 = weatherRandom.nextFloat();
   for (SimObject *member : *Sim::gClientGroup)
      if (NetConnection *connection = dynamic_cast<NetConnection *>(member))
         connection->queueEvent(new WeatherLightningStrikeEvent(this, r1, r2));
}

S32 WeatherLightning::pickIndex(U32 count, F32 r)
{
   if (count == 0)
      return -1;
   // Splits 0 to 1 into count equal parts. With count 4, r = 0.3 gives ceil(1.2) - 1 = 1; r = 0
   // gives -1, which the clamp below raises to 0.
   const S32 index = S32(std::ceil(F32(count) * r) - 1.0f);
   return index < 0 ? 0 : (index >= S32(count) ? S32(count) - 1 : index);
}

Point3F WeatherLightning::nearestOnBolt(const Point3F &bottom, const Point3F &top, const Point3F &point)
{
   VectorF direction = top.minus(bottom);
   const F32 length = direction.length();
   if (length > 0.0f)
      direction.divideInPlace(length);
   const F32 t = mathDot(point.minus(bottom), direction);
   // A bolt of zero length has both t and length at 0 and returns here, where top equals bottom.
   // On a bolt 10 high, a point 14 above the bottom gives top and one 4 above it gives a spot 4
   // up.
   if (t >= length)
      return top;
   if (t <= 0.0f)
      return bottom;
   return bottom.plus(direction.times(t));
}

void WeatherLightning::receiveStrike(const WeatherLightningStrikeEvent *event)
{
   const Point3F position = getPosition();
   // Maps the fraction onto the box: position 100, scale 200 and 0.25 give 100 + 50 - 100 = 50.
   const F32 x = position.x + event->getX() * mObjScale.x - mObjScale.x / 2.0f;
   const F32 y = position.y + event->getY() * mObjScale.y - mObjScale.y / 2.0f;
   const Point3F from(x, y, position.z + mObjScale.z / 2.0f);
   const Point3F to(x, y, position.z - mObjScale.z / 2.0f);
   RayHit hit;
   // Where the ray meets no ground, the bolt ends at the bottom of the box.
   const F32 groundZ = gClientContainer.castRay(from, to, GroundTypes, &hit) ? hit.point.z : to.z;

   WeatherLightningBolt *bolt = new WeatherLightningBolt;
   bolt->top = from;
   bolt->bottom = Point3F(x, y, groundZ);
   bolt->lifeSpan = boltDeathAge;
   if (mWeatherData)
   {
      bolt->strikeTexture = picked(mWeatherData->strikeTextures, mWeatherData->strikeCount);
      bolt->flashTexture = picked(mWeatherData->flashTextures, mWeatherData->flashCount);
      bolt->fuzzyTexture = picked(mWeatherData->fuzzyTextures, mWeatherData->fuzzyCount);
   }
   // The list owns the bolt from here on; advanceTime or freeBolts deletes it.
   mBolts.push_back(bolt);

   const Point3F listener = alxGetListenerPosition();
   WeatherThunder thunder;
   thunder.sound = mWeatherData ? pickIndex(mWeatherData->thunderCount, weatherRandom.nextFloat()) : -1;
   const Point3F nearest = nearestOnBolt(bolt->bottom, bolt->top, listener);
   thunder.transform.setPosition(nearest);
   // In hundredths of a second, the unit advanceTime counts down in: a listener two seconds of
   // sound travel away gives 200.
   thunder.delay = U32(listener.minus(nearest).length() / SpeedOfSound * 100.0f);
   mThunders.push_back(thunder);

   if (mWeatherData && mWeatherData->strikeSound)
   {
      MatrixF at;
      at.setPosition(bolt->bottom);
      alxPlayProfile(mWeatherData->strikeSound, &at);
   }
}

void WeatherLightning::playThunder(const WeatherThunder &thunder)
{
   // The index was picked when the bolt struck and the datablock may have changed since, so it is
   // checked against the current count.
   if (mWeatherData && thunder.sound >= 0 && U32(thunder.sound) < mWeatherData->thunderCount)
      alxPlayProfile(mWeatherData->thunderSounds[thunder.sound], &thunder.transform);
}

void WeatherLightning::advanceTime(F32 seconds)
{
   Parent::advanceTime(seconds);
   // A dead bolt's slot takes the last one and i stays put, so the moved bolt is aged in this same
   // pass and none is skipped or aged twice. The order of the list is not kept.
   for (size_t i = 0; i < mBolts.size();)
   {
      mBolts[i]->age += seconds;
      if (mBolts[i]->age > mBolts[i]->lifeSpan)
      {
         delete mBolts[i];
         mBolts[i] = mBolts.back();
         mBolts.pop_back();
      }
      else
         i++;
   }
   // Removal works as for the bolts. A delay of 0, from a listener touching the bolt, plays at the
   // first advance.
   for (size_t i = 0; i < mThunders.size();)
   {
      const F32 remaining = F32(mThunders[i].delay) - seconds * 100.0f;
      if (remaining <= 0.0f)
      {
         playThunder(mThunders[i]);
         mThunders[i] = mThunders.back();
         mThunders.pop_back();
      }
      else
      {
         mThunders[i].delay = U32(remaining);
         i++;
      }
   }
}

//----------------------------------------------------------------------------
// Drawing

bool WeatherLightning::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // Asked again for the same state and key, the storm adds no second image; with additive
   // blending a repeat would draw the bolts twice as bright.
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

void WeatherLightning::renderObject(SceneState *state, SceneRenderImage *)
{
   // Leaves before any GL state is touched, so there is nothing to put back.
   if (mBolts.empty())
      return;
   const RectI viewport = dgl::GetViewport();
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   // Bolts stand far away: the far plane reaches them. The squared distance
   // is what the storm has always used.
   const F64 farPlane = state->getFarPlane();
   const F64 distanceSquared = state->getCameraPosition().minus(getPosition()).lengthSquared();
   if (distanceSquared > farPlane)
      state->setFarPlane(distanceSquared);
   state->loadObjectProjection(this);
   // The wider far plane serves only the projection just loaded; the scene state is shared, so its
   // own value returns at once.
   state->setFarPlane(farPlane);
   glMatrixMode(GL_MODELVIEW);

   // The quads turn with the camera and the flash can be seen from above or below, so either face
   // must draw.
   glDisable(GL_CULL_FACE);
   glEnable(GL_TEXTURE_2D);
   glEnable(GL_BLEND);
   // Additive: alpha scales the light added to the scene, so the brightness curves fade a bolt out
   // and black texels add nothing.
   glBlendFunc(GL_SRC_ALPHA, GL_ONE);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   const Point3F camera = state->getCameraPosition();
   for (const WeatherLightningBolt *bolt : mBolts)
      bolt->render(camera);

   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glDisable(GL_BLEND);
   glDisable(GL_TEXTURE_2D);
   glColor4f(1, 1, 1, 1);
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   dgl::SetViewport(viewport);
}
