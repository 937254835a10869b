// The sky object: its fields, fog publication, replication, weather and
// script interface. Drawing lives in skyRender.cpp.
//
// Why the visible distance stops at 2000: the scene's far plane, the fog
// texture's distance table and the sky box (whose radius follows the
// visible distance) are all sized from it, and depth precision and the fog
// texture's 64 columns run out beyond that. Raising the cap means raising
// MaxVisibleDistance here and checking those three together.
#include "terrain/sky.h"

#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "math/mathTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "dgl/materialList.h"
#include "game/fx/particlePool.h"
#include "platform/platformString.h"
#include "sim/netConnection.h"

#include <cmath>

// Holds the sky's fog, wind and weather state and carries it from script and mission fields on the
// server to the client's scene. Server calls such as stormFog and realFog only record values and
// set a mask bit; packUpdate writes the marked blocks and unpackUpdate reads them in the same
// order, starting the client's storms as they arrive. From then on advanceWeather moves the fog
// percentages and hands the volumes to the scene graph. The editable fog fields are separate from
// the live volumes, and countFogVolumes copies one to the other, so it must run after the fields
// change.
ImplementNetObjectClass(Sky);

// Starting values only: consoleInit binds these three statics to script preferences, which can
// change them at run time.
bool Sky::smSkyOn = true;
bool Sky::smCloudsOn = true;
S32 Sky::smNumCloudLayers = 3;

namespace
{
   const F32 DefaultCloudSpeeds[Sky::MaxCloudLayers] = {0.0001f, 0.0002f, 0.0003f};
   const ColorF DefaultFogColour(128, 128, 128, 1);

   // On a failed read the flag keeps its old value and the result is false, so a caller can tell a
   // short packet from a flag that is off. Any nonzero byte counts as true.
   bool readByteFlag(BitStream *stream, bool *flag)
   {
      U8 byte = 0;
      if (!stream->read(&byte))
         return false;
      *flag = byte != 0;
      return true;
   }

   // Writes a whole byte rather than a bit, so it must be paired with readByteFlag; reading it
   // with readBit would shift everything after it in the stream.
   void writeByteFlag(BitStream *stream, bool flag) { stream->write(U8(flag ? 1 : 0)); }

   // Both -1, the constructor's value, and 0 mark an unused volume, so clearing the field to zeros
   // in the editor switches a volume off as well.
   bool inUse(const FogVolume &volume) { return volume.visibleDistance != -1.0f && volume.visibleDistance != 0.0f; }
}

// Sets every volume unused and every storm idle. A storm fog target of -1 means no storm has been
// requested yet, which stormFog tests for, and a band selector of -1 lets startStormFog set up the
// bands. The changed flag starts true so that the first advanceWeather publishes the volumes.
Sky::Sky()
   : mMaterialListName(nullptr), mVisibleDistance(250.0f), mFogDistance(250.0f), mFogColor(DefaultFogColour),
     mWindVelocity(1.0f, 0.0f, 0.0f), mWindEffectPrecipitation(false), mSolidColor(0.0f, 1.0f, 0.0f, 0.0f),
     mUseSkyTextures(true), mRenderBottomTexture(false), mNoRenderBans(false), mNumFogVolumes(0),
     mStormFogTarget(-1.0f), mStormFogPreviousTarget(0.0f), mStormFogDuration(0.0f), mStormFogDirection(1),
     mServerStormStart(0), mClientStormStart(0), mCurrentBand(0), mBandSelector(-1), mStormFogOn(false),
     mFogVolumesChanged(true), mStormCloudsState(0), mStormCloudsDuration(0.0f), mSweepSpeed(0.0f), mFadeRate(0.0f),
     mStormCloudsOn(true), mRealFogOn(0), mRealFogMax(0.0f), mRealFogMin(0.0f), mRealFogSpeed(0.0f),
     mLastForce16Bit(false), mLastForcePaletted(false), mMaterialList(nullptr), mNumCloudLayers(0), mRadius(0.0f),
     mBoxHalfSize(0.0f), mBandCeiling(0.0f), mFogTop(0.0f), mLastDistance(-1.0f), mLastStateKey(0),
     mFrameReport{0, 0, false, 0, 0, 0, 0}
{
   mTypeMask |= EnvironmentObjectType;
   // ScopeAlways keeps the sky ghosted to clients wherever their camera is, since it has no
   // position to be in range of.
   mNetFlags |= Ghostable | ScopeAlways;
   for (U32 i = 0; i < MaxCloudLayers; i++)
   {
      mCloudText[i] = StringTable->insert("");
      mCloudHeightPer[i] = 0.0f;
      mCloudSpeed[i] = DefaultCloudSpeeds[i];
   }
   for (U32 i = 0; i < MaxFogVolumes; i++)
   {
      mFogStorm[i] = false;
      mFogVolumeFields[i].set(-1.0f, 0.0f, 0.0f);
      mFogVolumeColor[i] = DefaultFogColour;
      // The percentage of 1 matters on a client that joins during a storm: onAdd then skips its
      // own reset, so volumes outside the storm keep this value and stay fully visible.
      mFogVolumes[i] = FogVolume{-1.0f, 0.0f, 0.0f, 1.0f, DefaultFogColour};
      mStormBands[i] = FogStormBand{false, 0, 0.0f, 1.0f, 0.0f};
   }
   for (U8 &byte : mFogColorBytes)
      byte = 0;
   for (U8 &byte : mSolidColorBytes)
      byte = 0;
}

Sky::~Sky()
{
   // The material list is owned here. Its name is an interned string and must not be freed.
   delete mMaterialList;
}

// Binds script and mission names to members. Editing a fog field changes only the editable copy;
// the live volumes follow when countFogVolumes runs, from onAdd or inspectPostApply.
void Sky::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Media");
   addField("materialList", TypeFilename, FieldOffset(mMaterialListName, Sky));
   endFieldGroup("Media");

   beginFieldGroup("Clouds");
   addFieldArray("cloudText", TypeString, FieldOffset(mCloudText, Sky), MaxCloudLayers);
   addFieldArray("cloudHeightPer", TypeF32, FieldOffset(mCloudHeightPer, Sky), MaxCloudLayers);
   // The speeds are exposed as three separate names starting at 1, unlike the cloud arrays above,
   // so a higher MaxCloudLayers would need further lines here.
   addField("cloudSpeed1", TypeF32, FieldOffset(mCloudSpeed[0], Sky));
   addField("cloudSpeed2", TypeF32, FieldOffset(mCloudSpeed[1], Sky));
   addField("cloudSpeed3", TypeF32, FieldOffset(mCloudSpeed[2], Sky));
   endFieldGroup("Clouds");

   beginFieldGroup("Visibility");
   // No limit is applied when the field is set; packUpdate caps it when the value is sent.
   addField("visibleDistance", TypeF32, FieldOffset(mVisibleDistance, Sky));
   endFieldGroup("Visibility");

   beginFieldGroup("Fog");
   addField("fogDistance", TypeF32, FieldOffset(mFogDistance, Sky));
   addField("fogColor", TypeColorF, FieldOffset(mFogColor, Sky));
   addField("fogStorm1", TypeBool, FieldOffset(mFogStorm[0], Sky));
   addField("fogStorm2", TypeBool, FieldOffset(mFogStorm[1], Sky));
   addField("fogStorm3", TypeBool, FieldOffset(mFogStorm[2], Sky));
   addField("fogVolume1", TypePoint3F, FieldOffset(mFogVolumeFields[0], Sky));
   addField("fogVolume2", TypePoint3F, FieldOffset(mFogVolumeFields[1], Sky));
   addField("fogVolume3", TypePoint3F, FieldOffset(mFogVolumeFields[2], Sky));
   addField("fogVolumeColor1", TypeColorF, FieldOffset(mFogVolumeColor[0], Sky));
   addField("fogVolumeColor2", TypeColorF, FieldOffset(mFogVolumeColor[1], Sky));
   addField("fogVolumeColor3", TypeColorF, FieldOffset(mFogVolumeColor[2], Sky));
   endFieldGroup("Fog");

   beginFieldGroup("Wind");
   addField("windVelocity", TypePoint3F, FieldOffset(mWindVelocity, Sky));
   addField("windEffectPrecipitation", TypeBool, FieldOffset(mWindEffectPrecipitation, Sky));
   endFieldGroup("Wind");

   beginFieldGroup("Misc");
   addField("SkySolidColor", TypeColorF, FieldOffset(mSolidColor, Sky));
   addField("useSkyTextures", TypeBool, FieldOffset(mUseSkyTextures, Sky));
   addField("renderBottomTexture", TypeBool, FieldOffset(mRenderBottomTexture, Sky));
   addField("noRenderBans", TypeBool, FieldOffset(mNoRenderBans, Sky));
   endFieldGroup("Misc");
}

void Sky::consoleInit()
{
   Con::bindVariable("pref::SkyOn", TypeBool, &smSkyOn);
   Con::bindVariable("pref::CloudsOn", TypeBool, &smCloudsOn);
   Con::bindVariable("pref::NumCloudLayers", TypeS32, &smNumCloudLayers);
}

//-----------------------------------------------------------------------------
// Adding and editing

void Sky::countFogVolumes()
{
   mNumFogVolumes = 0;
   for (U32 i = 0; i < MaxFogVolumes; i++)
   {
      FogVolume &volume = mFogVolumes[i];
      volume.visibleDistance = mFogVolumeFields[i].x;
      volume.minHeight = mFogVolumeFields[i].y;
      volume.maxHeight = mFogVolumeFields[i].z;
      volume.color = mFogVolumeColor[i];
      mStormBands[i].isStormed = mFogStorm[i];
   }
   // Counting stops at the first unused volume, so the ones in use must come first. With volumes 1
   // and 3 set and volume 2 at zero, the count is 1 and volume 3 is ignored.
   for (U32 i = 0; i < MaxFogVolumes && inUse(mFogVolumes[i]); i++)
      mNumFogVolumes = i + 1;
}

// Registers the sky, derives the live fog, then splits: a client loads its materials and builds
// its geometry, while the server publishes the wind and takes a name. A client whose material list
// fails to load is not added.
bool Sky::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The box is made practically endless so that the sky is not culled by position. It has to be
   // set before the world box is recomputed from it.
   mObjBox = Box3F(-1e9f, -1e9f, -1e9f, 1e9f, 1e9f, 1e9f);
   enableGlobalBounds();
   recomputeWorldBox();

   countFogVolumes();
   // A client that joined during a storm fog already holds the storm's
   // percentages from its first update.
   if (!mStormFogOn)
      for (U32 i = 0; i < mNumFogVolumes; i++)
         mFogVolumes[i].percentage = mStormBands[i].isStormed ? 0.0f : 1.0f;

   if (isClientObject())
   {
      if (!loadMaterialList())
         return false;
      rebuild();
   }
   else
   {
      setWindVelocity(mWindVelocity);
      assignName("Sky");
   }
   enterScene();
   // Must follow enterScene, because setVisibility returns without doing anything while there is
   // no scene graph.
   setVisibility();
   return true;
}

void Sky::onRemove()
{
   leaveScene();
   Parent::onRemove();
}

// Called by the editor and by the applySkyChanges script method. The init bit resends the whole
// description and the visibility bit the distances, which makes clients rebuild.
void Sky::inspectPostApply()
{
   Parent::inspectPostApply();
   countFogVolumes();
   markDirty(InitMask | VisibilityMask);
}

//-----------------------------------------------------------------------------
// Fog publication

void Sky::setVisibility()
{
   SceneGraph *graph = getSceneGraph();
   if (!graph)
      return;
   const bool force16 = Con::getVariableBool("$pref::OpenGL::force16BitTexture");
   const F32 channels[3] = {mFogColor.red, mFogColor.green, mFogColor.blue};
   for (U32 i = 0; i < 3; i++)
   {
      // Rounds up, so a channel of 0.5 gives 127.5 and is stored as 128.
      mFogColorBytes[i] = channelByte(std::ceil(channels[i] * 255.0f));
      // Keeps the upper four bits and spreads them over the full byte range, matching what a
      // texture with four bits a channel can hold: 128 becomes 8 * 17 = 136, and 255 stays 255.
      if (force16)
         mFogColorBytes[i] = U8((mFogColorBytes[i] >> 4) * 17);
   }
   mFogColorBytes[3] = 255;
   // With 16-bit textures the scene gets the colour rebuilt from the reduced bytes, so that its
   // fog matches the stored byte colour instead of differing by a shade.
   if (force16)
      graph->setFogColor(ColorF(mFogColorBytes[0] / 255.0f, mFogColorBytes[1] / 255.0f, mFogColorBytes[2] / 255.0f, 1.0f));
   else
      graph->setFogColor(mFogColor);

   const F32 solid[3] = {mSolidColor.red, mSolidColor.green, mSolidColor.blue};
   for (U32 i = 0; i < 3; i++)
      mSolidColorBytes[i] = channelByte(solid[i] * 255.0f);

   graph->setFogDistance(mFogDistance);
   graph->setVisibleDistance(mVisibleDistance);
   graph->setFogVolumes(mNumFogVolumes, mFogVolumes);
   // Records the texture preferences in force for this pass, so a later change of either can be
   // noticed by comparison.
   mLastForce16Bit = force16;
   mLastForcePaletted = Con::getVariableBool("$pref::OpenGL::forcePalettedTexture");
}

//-----------------------------------------------------------------------------
// Wind

void Sky::setWindVelocity(const Point3F &velocity)
{
   mWindVelocity = velocity;
   particleWindVelocity = velocity;
   if (isServerObject())
      markDirty(WindMask);
}

//-----------------------------------------------------------------------------
// Weather on the server

void Sky::stormClouds(bool show, F32 duration)
{
   // State 1 brings the clouds in and 2 takes them out; the client hands this number to
   // CloudLayer::startStorm.
   mStormCloudsState = show ? 1 : 2;
   mStormCloudsDuration = duration;
   markDirty(StormCloudsMask);
}

// Records a storm request; the fog itself moves only on the clients. Direction 1 means rising and
// 2 falling, judged against the last target. A first call with 0.8 compares with 0 and rises; a
// following call with 0.3 stores 0.8 as the previous target and falls.
void Sky::stormFog(F32 percent, F32 duration)
{
   mStormFogDuration = duration;
   if (mStormFogTarget >= 0.0f)
   {
      mStormFogDirection = percent < mStormFogTarget ? 2 : 1;
      mStormFogPreviousTarget = mStormFogTarget;
   }
   else
      mStormFogDirection = percent < mStormFogPreviousTarget ? 2 : 1;
   mStormFogTarget = percent;
   markDirty(StormFogMask);
}

void Sky::realFog(bool on, F32 maximum, F32 minimum, F32 speed)
{
   mRealFogOn = on ? 1 : 0;
   mRealFogMax = maximum;
   mRealFogMin = minimum;
   mRealFogSpeed = speed;
   markDirty(RealFogMask);
}

void Sky::stormCloudsShow(bool show)
{
   mStormCloudsOn = show;
   markDirty(StormCloudsOnMask);
}

void Sky::stormFogShow(bool show)
{
   mStormFogOn = show;
   markDirty(StormFogOnMask);
}

//-----------------------------------------------------------------------------
// Weather on the client

void Sky::startStormFog(F32 target, F32 duration)
{
   if (duration == 0.0f)
      return;
   mClientStormStart = Sim::getCurrentTime();
   // A storm already running ends at once: every band at its target.
   if (mStormFogOn)
      for (U32 i = 0; i < mNumFogVolumes; i++)
         mFogVolumes[i].percentage = mStormBands[i].target;
   mStormFogOn = true;
   // With a selector other than -1 the storm is switched on but the bands keep the steps and
   // targets they already have.
   if (mBandSelector != -1)
      return;
   for (U32 i = 0; i < mNumFogVolumes; i++)
   {
      FogStormBand &band = mStormBands[i];
      FogVolume &volume = mFogVolumes[i];
      // Each volume gets an equal share of the duration, at 32 ticks a second. Over 10 seconds
      // with two volumes that is 320 / 2 = 160 ticks, so going from 0 to 1 takes a step of 0.00625
      // a tick.
      band.step = (target - volume.percentage) / (duration * 32.0f / F32(mNumFogVolumes));
      // Compares with the band's old target, so this must come before the next line replaces it.
      band.direction = target < band.target ? 2 : 1;
      // A volume that takes no part in storms gets its present percentage as target, so it is left
      // where it is.
      band.target = band.isStormed ? target : volume.percentage;
      // Rising fog starts at the first volume and works up; falling fog starts at the last and
      // works down, the same order stepStormFog follows.
      mCurrentBand = band.direction == 1 ? 0 : S32(mNumFogVolumes) - 1;
   }
}

// Moves the current band by the time passed since the last call, then settles every band that
// movement completes. The storm ends when the last band in its direction reaches its target.
void Sky::stepStormFog()
{
   if (mCurrentBand < 0 || mCurrentBand >= S32(mNumFogVolumes))
      return;
   const U32 now = Sim::getCurrentTime();
   // Converts milliseconds to ticks of 32 ms, so 64 ms gives 2 ticks and progress does not depend
   // on the frame rate. A start time of 0 means no time base, and one tick is assumed.
   const F32 ticks = mClientStormStart != 0 ? F32(now - mClientStormStart) * 0.03125f : 1.0f;
   Con::printNormal("OFFSET: %g", ticks);
   mClientStormStart = now;
   mFogVolumes[mCurrentBand].percentage += mStormBands[mCurrentBand].step * ticks;

   F32 excess = 0.0f;
   // A long frame can overshoot a band, so the surplus passes to the next one and is tested again
   // there. A rising band at 1.1 with target 1 is set to 1 and hands 0.1 on; if that overshoots
   // too, the loop goes round once more. It ends when a band is short of its target, nothing is
   // left over, or the storm is done.
   do
   {
      FogStormBand &band = mStormBands[mCurrentBand];
      FogVolume &volume = mFogVolumes[mCurrentBand];
      if (band.direction == 1 && volume.percentage >= band.target)
      {
         excess = volume.percentage - band.target;
         volume.percentage = band.target;
         // Direction 0 marks the band as finished, and advanceWeather does not step a band in that
         // state.
         band.direction = 0;
         if (mCurrentBand + 1 >= S32(mNumFogVolumes))
         {
            mClientStormStart = 0;
            mStormFogOn = false;
            Con::printNormal("FOG IS DONE");
         }
         else
            mFogVolumes[++mCurrentBand].percentage += excess;
      }
      else if (band.direction == 2 && volume.percentage <= band.target)
      {
         excess = band.target - volume.percentage;
         volume.percentage = band.target;
         band.direction = 0;
         if (mCurrentBand - 1 < 0)
         {
            mClientStormStart = 0;
            mStormFogOn = false;
            Con::printNormal("FOG IS DONE");
         }
         else
            mFogVolumes[--mCurrentBand].percentage -= excess;
      }
      else
         break;
   } while (excess > 0.0f && mStormFogOn);

   if (SceneGraph *graph = getSceneGraph())
      graph->setFogVolumes(mNumFogVolumes, mFogVolumes);
}

// Sets each volume swinging between the minimum and maximum sent by the server. With a positive
// speed the step is negative, so the minimum is the first target and the maximum waits as the
// second limit.
void Sky::startRealFog()
{
   for (U32 i = 0; i < mNumFogVolumes; i++)
   {
      const F32 remaining = F32(mNumFogVolumes - i);
      mStormBands[i].secondLimit = mRealFogMax;
      mStormBands[i].target = mRealFogMin;
      // Earlier volumes move faster, by the square of the volumes remaining. Three volumes at
      // speed 0.001 get -0.009, -0.004 and -0.001; the exchange below then makes that -0.004,
      // -0.009 and -0.001.
      mStormBands[i].step = -(remaining * remaining) * mRealFogSpeed;
   }
   const F32 first = mStormBands[0].step;
   mStormBands[0].step = mStormBands[1].step;
   mStormBands[1].step = first;
}

// Moves by a fixed step per call, without regard to elapsed time, so its pace follows how often
// advanceWeather runs.
void Sky::stepRealFog()
{
   for (U32 i = 0; i < mNumFogVolumes; i++)
   {
      FogStormBand &band = mStormBands[i];
      F32 &percentage = mFogVolumes[i].percentage;
      percentage += band.step;
      // At a limit the percentage is clamped, the two limits change places and the step turns
      // round. Between 0.2 and 0.8, a volume falling to 0.2 next rises towards 0.8, and so on
      // without end.
      if ((band.step < 0.0f && percentage <= band.target) || (band.step > 0.0f && percentage >= band.target))
      {
         percentage = band.target;
         const F32 limit = band.target;
         band.target = band.secondLimit;
         band.secondLimit = limit;
         band.step = -band.step;
      }
   }
   if (SceneGraph *graph = getSceneGraph())
      graph->setFogVolumes(mNumFogVolumes, mFogVolumes);
}

// Advances the client's weather by one call. Real fog moves only while storm fog is on, so turning
// storm fog off halts both.
void Sky::advanceWeather()
{
   if (mFogVolumesChanged)
   {
      if (SceneGraph *graph = getSceneGraph())
         graph->setFogVolumes(mNumFogVolumes, mFogVolumes);
      mFogVolumesChanged = false;
   }
   if (!mStormFogOn)
      return;
   if (mCurrentBand >= 0 && mCurrentBand < S32(MaxFogVolumes) && mStormBands[mCurrentBand].direction != 0)
      stepStormFog();
   // The storm flag is tested again because stepStormFog clears it when the last band finishes.
   if (mStormFogOn && mRealFogOn)
      stepRealFog();
}

// Turns the duration into per-tick speeds for the cloud layers. A duration that is not above zero
// is ignored, which also keeps the divisions below valid.
void Sky::startStormClouds()
{
   if (!(mStormCloudsDuration > 0.0f))
      return;
   const F32 layers = F32(mNumCloudLayers);
   const F32 ticks = mStormCloudsDuration * 32.0f;
   // The sweep covers one diameter for each layer plus one more over the whole duration. With
   // radius 1000, 3 layers and 10 seconds, that is 2000 * 4 / 320 = 25 units a tick, and the fade
   // rate is 3 * 4 / 320 = 0.0375.
   mSweepSpeed = 2.0f * mRadius * (layers + 1.0f) / ticks;
   if (mNumCloudLayers > 0)
      mFadeRate = layers * (layers + 1.0f) / ticks;
   CloudLayer::smLayerCount = S32(mNumCloudLayers);
   CloudLayer::startStorm(mStormCloudsState);
   for (U32 i = 0; i < mNumCloudLayers; i++)
      mCloudLayers[i].setupStorm(mSweepSpeed, mFadeRate);
   mStormCloudsOn = true;
}

//-----------------------------------------------------------------------------
// Replication

U32 Sky::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   Parent::packUpdate(connection, mask, stream);
   const U32 now = Sim::getCurrentTime();
   if (stream->writeBit((mask & InitMask) != 0))
   {
      stream->writeText(mMaterialListName ? mMaterialListName : "");
      stream->write(mFogColor.red);
      stream->write(mFogColor.green);
      stream->write(mFogColor.blue);
      stream->write(mNumFogVolumes);
      writeByteFlag(stream, mUseSkyTextures);
      writeByteFlag(stream, mRenderBottomTexture);
      stream->write(mSolidColor.red);
      stream->write(mSolidColor.green);
      stream->write(mSolidColor.blue);
      writeByteFlag(stream, mWindEffectPrecipitation);
      stream->writeBit(mNoRenderBans);
      for (U32 i = 0; i < mNumFogVolumes; i++)
      {
         const FogVolume &volume = mFogVolumes[i];
         stream->write(volume.visibleDistance);
         stream->write(volume.minHeight);
         stream->write(volume.maxHeight);
         stream->write(volume.color.red);
         stream->write(volume.color.green);
         stream->write(volume.color.blue);
         writeByteFlag(stream, mStormBands[i].isStormed);
      }
      for (U32 i = 0; i < MaxCloudLayers; i++)
      {
         stream->writeText(mCloudText[i] ? mCloudText[i] : "");
         stream->write(mCloudHeightPer[i]);
         stream->write(mCloudSpeed[i]);
      }
      stream->write(mWindVelocity.x);
      stream->write(mWindVelocity.y);
      stream->write(mWindVelocity.z);
      stream->write(mBandSelector);
      const U32 elapsed = now - mServerStormStart;
      // Tells a joining client about a storm only while it is still running. For a 10 second
      // storm, 4000 ms elapsed is 4 < 10 and is sent, while 12000 ms is not.
      if (stream->writeBit(F32(elapsed) / 1000.0f < mStormFogDuration))
      {
         stream->write(mStormFogPreviousTarget);
         stream->write(mStormFogDuration);
         stream->write(mStormFogDirection);
         stream->write(elapsed);
         stream->write(mStormFogTarget);
         Con::printNormal("WRITE OFFSET: %g", F32(elapsed) * 0.03125f);
      }
   }
   if (stream->writeBit((mask & StormCloudsOnMask) != 0))
      writeByteFlag(stream, mStormCloudsOn);
   // Withheld from an initial update: an off flag arriving after the init block would cancel the
   // storm that block has just set up on the client.
   if (stream->writeBit((mask & StormFogOnMask) != 0 && (mask & InitMask) == 0))
      writeByteFlag(stream, mStormFogOn);
   if (stream->writeBit((mask & VisibilityMask) != 0))
   {
      if (mVisibleDistance > MaxVisibleDistance)
      {
         Con::printError("Error: visibleDistance is capped at %g.", MaxVisibleDistance);
         Con::printError("Raising the limit needs a change to the engine's code.");
         Con::printError("The reason is explained at the head of the sky's source file (terrain/sky.cpp).");
         // The server's own value is lowered too, so the messages do not repeat with the next
         // update.
         mVisibleDistance = MaxVisibleDistance;
      }
      stream->write(mVisibleDistance);
      stream->write(mFogDistance);
   }
   if (stream->writeBit((mask & StormCloudsMask) != 0))
   {
      stream->write(mStormCloudsState);
      stream->write(mStormCloudsDuration);
   }
   // Also withheld from an initial update, which describes a running storm itself. Sending both
   // would make startStormFog treat that storm as already running and jump its bands to their
   // targets.
   if (stream->writeBit((mask & StormFogMask) != 0 && (mask & InitMask) == 0))
   {
      stream->write(mStormFogTarget);
      stream->write(mStormFogDuration);
      stream->write(mBandSelector);
      // The storm's clock starts when the request is written, and the init block measures a
      // joining client's elapsed time from here.
      mServerStormStart = now;
   }
   if (stream->writeBit((mask & RealFogMask) != 0))
   {
      stream->write(mRealFogOn);
      stream->write(mRealFogMax);
      stream->write(mRealFogMin);
      stream->write(mRealFogSpeed);
   }
   // Wind has its own block besides its place in the init block, so that a change of wind does not
   // resend the whole sky.
   if (stream->writeBit((mask & WindMask) != 0))
   {
      stream->write(mWindVelocity.x);
      stream->write(mWindVelocity.y);
      stream->write(mWindVelocity.z);
   }
   // Everything asked for has been written, so no mask bits are left for a later packet.
   return 0;
}

// Reads the init block and, if a storm is under way, places the client in the middle of it.
// Returns false only for an impossible volume count, after which unpackUpdate reads no further.
bool Sky::readInitialUpdate(NetConnection *connection, BitStream *stream)
{
   mMaterialListName = stream->readInternedString();
   // The first update arrives before the object is added, and onAdd then does the loading. Only
   // later updates, such as after an edit, load here.
   if (isProperlyAdded())
      loadMaterialList();
   stream->read(&mFogColor.red);
   stream->read(&mFogColor.green);
   stream->read(&mFogColor.blue);
   U32 count = 0;
   stream->read(&count);
   // The count is read into a local and checked before use, because it bounds the writes into the
   // fixed-size volume arrays below.
   if (count > MaxFogVolumes)
   {
      connection->setPacketError("Invalid packet.");
      return false;
   }
   readByteFlag(stream, &mUseSkyTextures);
   readByteFlag(stream, &mRenderBottomTexture);
   stream->read(&mSolidColor.red);
   stream->read(&mSolidColor.green);
   stream->read(&mSolidColor.blue);
   readByteFlag(stream, &mWindEffectPrecipitation);
   mNoRenderBans = stream->readBit();

   mNumFogVolumes = count;
   for (U32 i = 0; i < count; i++)
   {
      FogVolume &volume = mFogVolumes[i];
      stream->read(&volume.visibleDistance);
      stream->read(&volume.minHeight);
      stream->read(&volume.maxHeight);
      stream->read(&volume.color.red);
      stream->read(&volume.color.green);
      stream->read(&volume.color.blue);
      readByteFlag(stream, &mStormBands[i].isStormed);
      // The editable fields are filled as well, because onAdd calls countFogVolumes, which would
      // otherwise overwrite these volumes with the unused defaults.
      mFogVolumeFields[i].set(volume.visibleDistance, volume.minHeight, volume.maxHeight);
      mFogVolumeColor[i] = volume.color;
      mFogStorm[i] = mStormBands[i].isStormed;
   }
   // The volumes not sent are not in use.
   for (U32 i = count; i < MaxFogVolumes; i++)
   {
      mFogVolumeFields[i].set(-1.0f, 0.0f, 0.0f);
      mFogVolumes[i].visibleDistance = -1.0f;
   }

   for (U32 i = 0; i < MaxCloudLayers; i++)
   {
      mCloudText[i] = stream->readInternedString();
      stream->read(&mCloudHeightPer[i]);
      stream->read(&mCloudSpeed[i]);
   }
   if (isProperlyAdded())
      rebuild();

   Point3F wind;
   // The wind is applied only if all three parts arrive, so a short packet cannot leave a
   // half-read vector in use.
   if (stream->read(&wind.x) && stream->read(&wind.y) && stream->read(&wind.z))
      setWindVelocity(wind);
   stream->read(&mBandSelector);

   if (!stream->readBit())
      return true;
   F32 previous = 0.0f, duration = 0.0f, target = 0.0f;
   U32 direction = 0, elapsed = 0;
   stream->read(&previous);
   stream->read(&duration);
   stream->read(&direction);
   stream->read(&elapsed);
   stream->read(&target);
   if (!stream->isValid())
      return true;
   mStormFogPreviousTarget = previous;
   mStormFogDuration = duration;
   mStormFogDirection = direction;
   mStormFogTarget = target;
   if (duration == 0.0f)
      return true;
   const U32 now = Sim::getCurrentTime();
   Con::printNormal("Server Storm Time: %u", elapsed);
   Con::printNormal("Get Current Time: %u", now);
   mStormFogOn = true;
   // Backdating the start makes the first stepStormFog cover the time missed. If 5000 ms have
   // passed, it moves by 156.25 ticks at once and carries the surplus across the bands.
   mClientStormStart = now - elapsed;
   Con::printNormal("READ OFFSET: %g", F32(now - mClientStormStart) * 0.03125f);
   for (U32 i = 0; i < mNumFogVolumes; i++)
   {
      FogStormBand &band = mStormBands[i];
      FogVolume &volume = mFogVolumes[i];
      if (band.isStormed)
      {
         // Stormed volumes start from the previous target, where they stood when the storm began;
         // the others keep their percentage and aim for it.
         volume.percentage = previous;
         band.target = target;
      }
      else
         band.target = volume.percentage;
      band.step = (target - volume.percentage) / (duration * 32.0f / F32(mNumFogVolumes));
      band.direction = direction;
   }
   mCurrentBand = direction == 1 ? 0 : (mNumFogVolumes > 0 ? S32(mNumFogVolumes) - 1 : 0);
   return true;
}

// Mirrors packUpdate block by block. Work that needs a finished object, such as rebuild and
// startStormClouds, is held back until the sky has been added.
void Sky::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readBit() && !readInitialUpdate(connection, stream))
      return;
   if (stream->readBit())
      readByteFlag(stream, &mStormCloudsOn);
   // Switching storm fog off empties the stormed volumes. They are not published here; the changed
   // flag has the next advanceWeather do it.
   if (stream->readBit() && readByteFlag(stream, &mStormFogOn) && !mStormFogOn)
   {
      for (U32 i = 0; i < mNumFogVolumes; i++)
         if (mStormBands[i].isStormed)
            mFogVolumes[i].percentage = 0.0f;
      mFogVolumesChanged = true;
   }
   if (stream->readBit())
   {
      stream->read(&mVisibleDistance);
      stream->read(&mFogDistance);
      if (isProperlyAdded())
         rebuild();
   }
   if (stream->readBit())
   {
      stream->read(&mStormCloudsState);
      stream->read(&mStormCloudsDuration);
      if (isProperlyAdded())
         startStormClouds();
   }
   if (stream->readBit())
   {
      F32 target = 0.0f, duration = 0.0f;
      stream->read(&target);
      stream->read(&duration);
      stream->read(&mBandSelector);
      // The storm starts only if its values were read in full, so a damaged packet does not set
      // the bands moving towards a wrong target.
      if (stream->isValid())
      {
         mStormFogTarget = target;
         mStormFogDuration = duration;
         startStormFog(target, duration);
      }
   }
   if (stream->readBit())
   {
      stream->read(&mRealFogOn);
      stream->read(&mRealFogMax);
      stream->read(&mRealFogMin);
      stream->read(&mRealFogSpeed);
      if (mRealFogOn && stream->isValid())
         startRealFog();
   }
   if (stream->readBit())
   {
      Point3F wind;
      if (stream->read(&wind.x) && stream->read(&wind.y) && stream->read(&wind.z))
         setWindVelocity(wind);
   }
}

//-----------------------------------------------------------------------------
// Script interface

ConsoleMethod(Sky, stormClouds, void, 4, 4, "(bool show, float duration)")
{
   object->stormClouds(strToInt(argv[2]) != 0, strToFloat(argv[3]));
}

ConsoleMethod(Sky, stormFog, void, 4, 4, "(float percent, float duration)")
{
   object->stormFog(strToFloat(argv[2]), strToFloat(argv[3]));
}

ConsoleMethod(Sky, realFog, void, 6, 6, "( bool show, float max, float min, float speed )")
{
   object->realFog(strToInt(argv[2]) != 0, strToFloat(argv[3]), strToFloat(argv[4]), strToFloat(argv[5]));
}

ConsoleMethod(Sky, getWindVelocity, const char *, 2, 2, "()")
{
   const Point3F &wind = object->getWindVelocity();
   // The text lives in the console's return buffer, as a local array would be gone by the time the
   // script reads it.
   char *text = Con::allocReturnBuffer(128);
   strFormat(text, 128, "%g %g %g", wind.x, wind.y, wind.z);
   return text;
}

ConsoleMethod(Sky, applySkyChanges, void, 2, 2, "() - Apply any changes.")
{
   object->inspectPostApply();
}

ConsoleMethod(Sky, setWindVelocity, void, 5, 5, "(float x, float y, float z)")
{
   // Ignored on a client's copy, where the value would not be sent on and would differ from the
   // server's wind.
   if (object->isServerObject())
      object->setWindVelocity(Point3F(strToFloat(argv[2]), strToFloat(argv[3]), strToFloat(argv[4])));
}

ConsoleMethod(Sky, stormCloudsShow, void, 3, 3, "(bool showClouds)")
{
   object->stormCloudsShow(strToBool(argv[2]));
}

ConsoleMethod(Sky, stormFogShow, void, 3, 3, "(bool show)")
{
   object->stormFogShow(strToBool(argv[2]));
}

ConsoleFunction(getSceneFog, const char *, 1, 1,
                "() - The fog the client scene holds: visible distance, fog distance, volume count and each "
                "volume's percentage.")
{
   char *text = Con::allocReturnBuffer(128);
   if (!gClientSceneGraph)
   {
      // Without a client scene, as on a dedicated server, the script gets an empty string.
      text[0] = 0;
      return text;
   }
   const FogVolume *volumes = gClientSceneGraph->getFogVolumes();
   const U32 count = gClientSceneGraph->getNumFogVolumes();
   S32 used = strFormat(text, 128, "%g %g %u", gClientSceneGraph->getVisibleDistance(),
                        gClientSceneGraph->getFogDistance(), count);
   // Appends percentages while there is room, giving for example "1000 250 2 1 0" for two volumes
   // at 1 and 0. Stopping at 120 of the 128 characters keeps the remaining size positive, and a
   // length of zero or less from the formatter also ends the loop.
   for (U32 i = 0; i < count && used > 0 && used < 120; i++)
      used += strFormat(text + used, 128 - U32(used), " %g", volumes[i].percentage);
   return text;
}
