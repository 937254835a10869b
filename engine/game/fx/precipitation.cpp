/*
 * Runs a networked precipitation effect whose settings live on the server while each client's
 * ghost keeps its own drops. packUpdate sends movement settings, amount and storm fades in three
 * separately flagged parts, and unpackUpdate applies them to the ghost. On each tick the ghost
 * first moves a running fade on, which changes the percentage and resizes the drop list, and then
 * moves the drops around the camera's eye. prepRenderImage queues the drawing and starts the
 * ambient sound if it is not yet playing.
 */
#include "game/fx/precipitation.h"

#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/fx/precipitationData.h"
#include "game/gameConnection.h"
#include "game/shapeBase.h"
#include "platform/platformString.h"
#include "platform/platformTime.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/netConnection.h"

#include <cmath>

ImplementNetObjectClass(Precipitation);

namespace
{
   const char *const UpdateError = "Invalid packet Precipitation::unpackUpdate()";

   /// A float of the update; a value that is not a number refuses the packet.
   F32 readFinite(NetConnection *connection, BitStream *stream)
   {
      // A refused value comes back as 0 with the stream marked bad, even without a connection, so
      // callers test isValid before they store anything.
      F32 value = 0.0f;
      stream->read(&value);
      if (!std::isfinite(value))
      {
         if (connection)
            connection->setPacketError(UpdateError);
         stream->setError();
         return 0.0f;
      }
      return value;
   }

   /// The two atlases: 4 x 4 drop frames in steps of 0.25, 2 x 2 splash
   /// frames in steps of 0.5; frame n in row n div side, column n mod side.
   struct Atlases
   {
      Precipitation::FrameCoordinates drops[16];
      Precipitation::FrameCoordinates splashes[4];

      static void fill(Precipitation::FrameCoordinates *frames, U32 side)
      {
         const F32 step = 1.0f / F32(side);
         for (U32 n = 0; n < side * side; n++)
         {
            // With side 4, frame 6 lies in column 2 of row 1: u from 0.5 to 0.75 and v from 0.25
            // to 0.5.
            const F32 uA = F32(n % side) * step, uB = F32(n % side + 1) * step;
            const F32 vA = F32(n / side) * step, vB = F32(n / side + 1) * step;
            // The four pairs go round the frame's edge: (uA, vA), (uB, vA), (uB, vB), (uA, vB).
            frames[n] = {{uA, uB, uB, uA}, {vA, vA, vB, vB}};
         }
      }

      Atlases()
      {
         fill(drops, 4);
         fill(splashes, 2);
      }
   };

   const Atlases &atlases()
   {
      static const Atlases made;
      return made;
   }
}

Precipitation::Precipitation()
   : minSpeed(1.5f), maxSpeed(2.0f), minMass(0.75f), maxMass(0.85f), maxTurbulence(0.1f), turbulenceSpeed(0.2f),
     rotateWithCamVel(true), useTurbulence(false), numDrops(5000), boxWidth(200.0f), boxHeight(100.0f),
     doCollision(true), mPrecipData(nullptr), mPercentage(1.0f), mStormActive(false), mStormStartTime(0),
     mStormDuration(0), mStormStartPercentage(0.0f), mStormEndPercentage(0.0f), mDropHead(nullptr),
     mSplashHead(nullptr), mAmbientHandle(NullAudioHandle), mWind(0, 0, 0), mLastBatches(0)
{
   mTypeMask |= ProjectileObjectType;
   mNetFlags |= ScopeAlways | Ghostable;
   // Builds the shared frame tables now instead of at the first lookup.
   atlases();
}

Precipitation::~Precipitation()
{
   freeDrops();
}

void Precipitation::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Movement");
   addField("minSpeed", TypeF32, FieldOffset(minSpeed, Precipitation));
   addField("maxSpeed", TypeF32, FieldOffset(maxSpeed, Precipitation));
   addField("minMass", TypeF32, FieldOffset(minMass, Precipitation));
   addField("maxMass", TypeF32, FieldOffset(maxMass, Precipitation));
   endFieldGroup("Movement");
   beginFieldGroup("Turbulence");
   addField("maxTurbulence", TypeF32, FieldOffset(maxTurbulence, Precipitation));
   addField("turbulenceSpeed", TypeF32, FieldOffset(turbulenceSpeed, Precipitation));
   addField("rotateWithCamVel", TypeBool, FieldOffset(rotateWithCamVel, Precipitation));
   addField("useTurbulence", TypeBool, FieldOffset(useTurbulence, Precipitation));
   endFieldGroup("Turbulence");
   addField("numDrops", TypeS32, FieldOffset(numDrops, Precipitation));
   addField("boxWidth", TypeF32, FieldOffset(boxWidth, Precipitation));
   addField("boxHeight", TypeF32, FieldOffset(boxHeight, Precipitation));
   addField("doCollision", TypeBool, FieldOffset(doCollision, Precipitation));
}

const Precipitation::FrameCoordinates &Precipitation::dropCoordinates(U32 frame)
{
   // The mask wraps any number into the 16 frames: 17 gives frame 1.
   return atlases().drops[frame & 15];
}

const Precipitation::FrameCoordinates &Precipitation::splashCoordinates(U32 frame)
{
   return atlases().splashes[frame & 3];
}

//----------------------------------------------------------------------------
// Life

bool Precipitation::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A box this large keeps the effect from being culled by its bounds wherever the camera goes.
   // The world box derives from it and has to be recomputed before the object enters the scene.
   mObjBox = Box3F(-1000000.0f, -1000000.0f, -1000000.0f, 1000000.0f, 1000000.0f, 1000000.0f);
   recomputeWorldBox();
   if (!enterScene())
      return false;
   // In the scene first, so that every drop finds what it falls onto: those
   // an update made before the ghost was added are made again.
   if (isGhost())
   {
      startSound();
      loadTextures();
      freeDrops();
      resizeDropList();
   }
   return true;
}

void Precipitation::onRemove()
{
   leaveScene();
   Parent::onRemove();
   if (mAmbientHandle != NullAudioHandle)
      alxStopSource(mAmbientHandle);
   // Clearing the handle keeps a stopped source from being taken for one still playing.
   mAmbientHandle = NullAudioHandle;
   if (isGhost())
      freeDrops();
}

bool Precipitation::onNewDataBlock(GameBaseData *db)
{
   // The type is checked before the parent sees the datablock, so one of another class is refused
   // without changing mPrecipData.
   PrecipitationData *data = dynamic_cast<PrecipitationData *>(db);
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   mPrecipData = data;
   if (isGhost())
      loadTextures();
   scriptOnNewDataBlock();
   return true;
}

void Precipitation::inspectPostApply()
{
   Parent::inspectPostApply();
   if (isGhost())
      resizeDropList();
   // All the numeric and boolean fields declared above travel in the MotionMask part, so this one
   // bit sends any edit of them.
   markDirty(MotionMask);
}

void Precipitation::loadTextures()
{
   // Both are dropped first, so a datablock that names no texture does not keep the previous
   // one's.
   mDropTexture = TextureRef();
   mSplashTexture = TextureRef();
   if (!mPrecipData)
      return;
   if (mPrecipData->dropTexture && mPrecipData->dropTexture[0])
      mDropTexture.set(mPrecipData->dropTexture, TextureKind::Mipped, false);
   if (mPrecipData->splashTexture && mPrecipData->splashTexture[0])
      mSplashTexture.set(mPrecipData->splashTexture, TextureKind::Mipped, false);
}

// Without a sound profile the handle stays null, and prepRenderImage will try again on its next
// pass.
void Precipitation::startSound()
{
   if (mPrecipData && mPrecipData->soundProfile)
      mAmbientHandle = alxPlayProfile(mPrecipData->soundProfile, &getTransform());
}

bool Precipitation::makesSplashes() const
{
   return !mSplashTexture.isNull() && mSplashTexture.getGLTexture() != 0;
}

//----------------------------------------------------------------------------
// Amount and storms

void Precipitation::setPercentage(F32 percentage)
{
   // On the server the new amount reaches the clients with the next update; on a client object it
   // takes effect at once and only there.
   mPercentage = percentage;
   if (isServerObject())
      markDirty(AmountMask);
   else
      resizeDropList();
}

void Precipitation::modifyStorm(F32 percentage, U32 ms)
{
   // A negative number or one that is not a number gives 0.
   percentage = percentage > 1.0f ? 1.0f : (percentage > 0.0f ? percentage : 0.0f);
   // The server only records the target and duration and flags them for sending. The ghost starts
   // the fade from its present percentage, so a new storm during a running one continues from the
   // level reached, without a jump.
   mStormEndPercentage = percentage;
   mStormDuration = ms;
   if (isGhost())
   {
      mStormStartTime = Platform::getVirtualMilliseconds();
      mStormStartPercentage = mPercentage;
      mStormActive = true;
   }
   else
      markDirty(FadeMask);
}

F32 Precipitation::stormPercentage(F32 start, F32 end, U32 startTime, U32 duration, U32 now, bool *ended)
{
   // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0 to 0x10 is
   // 32 ms. A duration of 0 has ended at once, so the division below never sees zero.
   const U32 elapsed = now - startTime;
   *ended = elapsed >= duration;
   if (*ended)
      return end;
   // Fading from 0.2 to 1.0, 500 ms into 2000 gives t = 0.25 and 0.75 x 0.2 + 0.25 x 1.0 = 0.4.
   const F32 t = F32(elapsed) / F32(duration);
   return (1.0f - t) * start + t * end;
}

bool Precipitation::advanceStorm(U32 now)
{
   if (!mStormActive)
      return false;
   bool ended = false;
   mPercentage = stormPercentage(mStormStartPercentage, mStormEndPercentage, mStormStartTime, mStormDuration, now,
                                 &ended);
   if (ended)
      mStormActive = false;
   // The last step resizes as well, so the list ends up matching the exact end percentage.
   resizeDropList();
   return true;
}

//----------------------------------------------------------------------------
// The update

U32 Precipitation::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   Parent::packUpdate(connection, mask, stream);
   if (stream->writeBit((mask & MotionMask) != 0))
   {
      stream->write(numDrops);
      // unpackUpdate reads these by position into values[0] to values[7], so the order here and
      // there must change together.
      for (F32 value : {minSpeed, maxSpeed, boxWidth, boxHeight, minMass, maxMass, maxTurbulence, turbulenceSpeed})
         stream->write(value);
      stream->writeBit(useTurbulence);
      stream->writeBit(rotateWithCamVel);
      stream->writeBit(doCollision);
   }
   if (stream->writeBit((mask & AmountMask) != 0))
      stream->write(mPercentage);
   // A fade goes out only when no bit beyond these three is set. A full update with every bit set
   // therefore does not replay an earlier storm on a new ghost.
   if (stream->writeBit((mask & FadeMask) != 0 && (mask & ~U32(MotionMask | AmountMask | FadeMask)) == 0))
   {
      stream->write(mStormEndPercentage);
      stream->write(mStormDuration);
   }
   return 0;
}

void Precipitation::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (NetConnection::getPacketError()[0])
      return;
   // Taken before any field changes, so that the list is resized at the end only if the wanted
   // number of drops differs.
   const S32 before = targetDropCount();
   if (stream->readBit())
   {
      S32 drops = 0;
      stream->read(&drops);
      // The whole part is read into locals and checked before the members are set, so a bad value
      // leaves the previous movement settings in force.
      F32 values[8];
      for (F32 &value : values)
         value = readFinite(connection, stream);
      const bool turbulence = stream->readBit();
      const bool rotate = stream->readBit();
      const bool collision = stream->readBit();
      if (!stream->isValid())
         return;
      numDrops = drops;
      minSpeed = values[0];
      maxSpeed = values[1];
      boxWidth = values[2];
      boxHeight = values[3];
      minMass = values[4];
      maxMass = values[5];
      maxTurbulence = values[6];
      turbulenceSpeed = values[7];
      useTurbulence = turbulence;
      rotateWithCamVel = rotate;
      doCollision = collision;
   }
   if (stream->readBit())
   {
      const F32 percentage = readFinite(connection, stream);
      if (!stream->isValid())
         return;
      mPercentage = percentage;
   }
   if (stream->readBit())
   {
      const F32 end = readFinite(connection, stream);
      U32 duration = 0;
      stream->read(&duration);
      if (!stream->isValid())
         return;
      // The start time is not sent: the fade runs on the client's own clock from the moment the
      // update is unpacked.
      modifyStorm(end, duration);
   }
   if (targetDropCount() != before)
      resizeDropList();
}

//----------------------------------------------------------------------------
// Ticks and the render image

void Precipitation::processTick(const Move *move)
{
   Parent::processTick(move);
   if (!isGhost())
      return;
   PROFILE_SCOPE(PrecipProcess);
   NetConnection *connection = NetConnection::getServerConnection();
   GameConnection *game = dynamic_cast<GameConnection *>(connection);
   GameBase *camera = game ? game->getCameraObject() : nullptr;
   // Without a camera there is nowhere to place drops, and the storm is not advanced either. As
   // its progress comes from the clock, it is back on course at the first tick with a camera.
   if (!camera)
      return;
   // Runs before tickDrops so that the drops moved in this tick are those of the resized list.
   advanceStorm(Platform::getVirtualMilliseconds());
   MatrixF eye;
   // Stands in for a camera object that is not a ShapeBase and has no field of view to ask for;
   // tickDrops then gets 90 / 180 = 0.5.
   F32 fov = 90.0f;
   if (ShapeBase *shape = dynamic_cast<ShapeBase *>(camera))
   {
      shape->getEyeTransform(&eye);
      fov = shape->getCameraFov();
   }
   else
      eye = camera->getTransform();
   // Column 1 is the eye's y axis, the direction it looks in.
   VectorF direction = eye.getColumn(1);
   direction.normalizeIfNonZero();
   tickDrops(eye.getPosition(), direction, fov / 180.0f, Platform::getVirtualMilliseconds(), makesSplashes());
}

bool Precipitation::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // Repeated calls for the same state and key stop here, so one pass queues a single image.
   if (mLastRenderState == state && mLastRenderKey == stateKey)
      return false;
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   if (state->isObjectVisible(this))
   {
      SceneRenderImage *image = new SceneRenderImage;
      image->object = this;
      image->isTranslucent = true;
      // Sorts the drops behind the other translucent images, so that they are drawn over them.
      image->sortType = SortAfterTranslucent;
      state->addRenderImage(image);
   }
   if (mAmbientHandle == NullAudioHandle)
      startSound();
   return false;
}

//----------------------------------------------------------------------------
// Script

ConsoleMethod(Precipitation, setPercentage, void, 3, 3, "precipitation.setPercentage(percentage <0.0 to 1.0>)")
{
   object->setPercentage(strToFloat(argv[2]));
}

ConsoleMethod(Precipitation, modifyStorm, void, 4, 4, "precipitation.modifyStorm(Percentage <0 to 1>, Time<sec>)")
{
   // Truncated milliseconds; a negative time or one that is not a number
   // ends the fade at once, a very long one lasts the longest a fade can.
   const F32 ms = strToFloat(argv[3]) * 1000.0f;
   // Both comparisons below are false for a value that is not a number, which leaves 0. The upper
   // limit is the largest float below 2^32; converting anything from 2^32 up to U32 would be
   // undefined. A time of 1.5 gives 1500.
   U32 duration = 0;
   if (ms >= 4294967040.0f)
      duration = 0xFFFFFFFFu;
   else if (ms >= 1.0f)
      duration = U32(ms);
   object->modifyStorm(strToFloat(argv[2]), duration);
}

ConsoleMethod(Precipitation, getDropCount, S32, 2, 2, "() The drops a client's precipitation holds now.")
{
   return S32(object->getDropCount());
}
