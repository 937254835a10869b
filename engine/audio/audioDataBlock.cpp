/*
 * Defines the datablocks that describe sounds and carries them over the network as packed bits.
 * Each class declares its fields to the console, and its packData and unpackData must agree on
 * order and bit widths, since nothing in the stream names a field. A description brings its values
 * into range when it is added. A profile joins a file name to a description and a sample
 * environment; after unpacking it holds only their ids, until resolveReferences, called from onAdd
 * and preload, looks the objects up. The two environment classes each use a single transfer
 * function for both directions.
 */
#include "audio/audioDataBlock.h"
#include "audio/audioDevice.h"
#include "math/mathTypes.h"

#include "console/simBase.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "platform/platformString.h"

#include <cmath>

ImplementDataBlockClass(AudioDescription);
ImplementDataBlockClass(AudioProfile);
ImplementDataBlockClass(AudioEnvironment);
ImplementDataBlockClass(AudioSampleEnvironment);

ConsoleDatablockType(TypeAudioEnvironmentPtr, AudioEnvironment)
ConsoleDatablockType(TypeAudioSampleEnvironmentPtr, AudioSampleEnvironment)
ConsoleDatablockType(TypeAudioDescriptionPtr, AudioDescription)
ConsoleDatablockType(TypeAudioProfilePtr, AudioProfile)

namespace
{
   enum
   {
      NetworkedChannels = 8,   // a type travels in 3 bits
      MaxFilenameLength = 255,
   };

   // Not-a-number becomes the low end.
   F32 clampF(F32 value, F32 low, F32 high)
   {
      // The test is written as a negated >= because every comparison with not-a-number is false,
      // which sends it to the low branch.
      return !(value >= low) ? low : (value > high ? high : value);
   }

   S32 clampS(S32 value, S32 low, S32 high)
   {
      return value < low ? low : (value > high ? high : value);
   }

   // Bits of a ranged integer [low, high]: enough for high - low + 1 values.
   S32 rangeBits(S32 low, S32 high)
   {
      // For -10000 to 0 the count is 10001, and the loop stops at 14 bits, as 8192 is too few and
      // 16384 enough. Both ends of the connection derive the width from the same low and high, so
      // changing a range changes the stream format.
      const U32 count = U32(high - low) + 1;
      S32 bits = 0;
      while ((1u << bits) < count)
         bits++;
      return bits;
   }

   void writeRangedS32(BitStream *stream, S32 value, S32 low, S32 high)
   {
      // The value travels as its distance from low, which makes it unsigned: -2500 in the range
      // -10000 to 0 is sent as 7500. Values outside the range are sent as the nearer end.
      stream->writeUInt(U32(clampS(value, low, high) - low), rangeBits(low, high));
   }

   S32 readRangedS32(BitStream *stream, S32 low, S32 high)
   {
      return S32(stream->readUInt(rangeBits(low, high))) + low;
   }

   void writeRangedF32(BitStream *stream, F32 value, F32 low, F32 high, S32 bits)
   {
      // With 8 bits there are 255 steps, so that low is sent as 0 and high as 255 and both ends
      // arrive exactly. The range must not be empty, because its width is a divisor.
      const F32 steps = F32((1u << bits) - 1);
      const F32 fraction = (clampF(value, low, high) - low) / (high - low);
      // The conversion cuts the fraction off. A value of 10 in the range 0.1 to 20 with 8 bits is
      // step 126.86, sent as 126, and arrives as about 9.93.
      stream->writeUInt(U32(fraction * steps), bits);
   }

   F32 readRangedF32(BitStream *stream, F32 low, F32 high, S32 bits)
   {
      const F32 steps = F32((1u << bits) - 1);
      return low + F32(stream->readUInt(bits)) / steps * (high - low);
   }

   void writeClampedUInt(BitStream *stream, S32 value, S32 bits)
   {
      // Clamped, not masked: in 5 bits a value of 40 is sent as 31, where a mask would turn it
      // into 8. Negative values are sent as 0.
      stream->writeUInt(U32(clampS(value, 0, S32((1u << bits) - 1))), bits);
   }

   // One field list serves both directions: writing sends the value, reading
   // stores what arrives.
   void transferRangedS32(BitStream *stream, bool writing, S32 &value, S32 low, S32 high)
   {
      if (writing)
         writeRangedS32(stream, value, low, high);
      else
         value = readRangedS32(stream, low, high);
   }

   void transferRangedF32(BitStream *stream, bool writing, F32 &value, F32 low, F32 high, S32 bits)
   {
      if (writing)
         writeRangedF32(stream, value, low, high, bits);
      else
         value = readRangedF32(stream, low, high, bits);
   }

   void transferClampedUInt(BitStream *stream, bool writing, S32 &value, S32 bits)
   {
      if (writing)
         writeClampedUInt(stream, value, bits);
      else
         value = S32(stream->readUInt(bits));
   }

   // Scales the vector to length 1, so (0, 3, 4) with length 5 becomes (0, 0.6, 0.8). A zero
   // vector, or one whose length is not finite, has no usable direction and becomes (0, 0, 1),
   // which also avoids the division by zero.
   void normalizeOrUp(Point3F &vector)
   {
      const F32 length = vector.length();
      if (length > 0.0f && std::isfinite(length))
         vector = Point3F(vector.x / length, vector.y / length, vector.z / length);
      else
         vector = Point3F(0, 0, 1);
   }

   // The numbers are what AudioEnvironment stores in mRoom and sends in 5 bits, so they have to
   // stay within 0 to 31 and mean the same on server and client.
   const EnumTable::Enums RoomEntries[] = {
      {0, "GENERIC"},     {1, "PADDEDCELL"},      {2, "ROOM"},          {3, "BATHROOM"},    {4, "LIVINGROOM"},
      {5, "STONEROOM"},   {6, "AUDITORIUM"},      {7, "CONCERTHALL"},   {8, "CAVE"},        {9, "ARENA"},
      {10, "HANGAR"},     {11, "CARPETEDHALLWAY"}, {12, "HALLWAY"},      {13, "STONECORRIDOR"}, {14, "ALLEY"},
      {15, "FOREST"},     {16, "CITY"},           {17, "MOUNTAINS"},    {18, "QUARRY"},     {19, "PLAIN"},
      {20, "PARKINGLOT"}, {21, "SEWERPIPE"},      {22, "UNDERWATER"},   {23, "DRUGGED"},    {24, "DIZZY"},
      {25, "PSYCHOTIC"},
   };
   // The count is given by hand and must follow the number of entries above.
   const EnumTable RoomTable(26, RoomEntries);
}

//-----------------------------------------------------------------------------
// AudioDescription

AudioDescription::AudioDescription()
{
   // These defaults already satisfy the rules in onAdd, so a description that sets no field is
   // added unchanged. They also stand in for the loop and 3D values that unpackData leaves out
   // when the matching flag is off.
   mDescription.volume = 1.0f;
   mDescription.isLooping = false;
   mDescription.isStreaming = false;
   mDescription.is3D = false;
   mDescription.referenceDistance = 1.0f;
   mDescription.maxDistance = 100.0f;
   mDescription.coneInsideAngle = 360;
   mDescription.coneOutsideAngle = 360;
   mDescription.coneOutsideVolume = 1.0f;
   mDescription.coneVector = Point3F(0, 0, 1);
   mDescription.environmentLevel = 0.0f;
   mDescription.loopCount = -1;
   mDescription.minLoopGap = 0;
   mDescription.maxLoopGap = 0;
   mDescription.type = 0;
}

void AudioDescription::declareFields()
{
   Parent::declareFields();
   // The values live in the nested mDescription struct, so each offset reaches through it. The
   // console writes straight into the struct that the audio layer takes as its source description.
   addField("volume", TypeF32, FieldOffset(mDescription.volume, AudioDescription));
   addField("isLooping", TypeBool, FieldOffset(mDescription.isLooping, AudioDescription));
   addField("isStreaming", TypeBool, FieldOffset(mDescription.isStreaming, AudioDescription));
   addField("is3D", TypeBool, FieldOffset(mDescription.is3D, AudioDescription));
   addField("referenceDistance", TypeF32, FieldOffset(mDescription.referenceDistance, AudioDescription));
   addField("maxDistance", TypeF32, FieldOffset(mDescription.maxDistance, AudioDescription));
   addField("coneInsideAngle", TypeS32, FieldOffset(mDescription.coneInsideAngle, AudioDescription));
   addField("coneOutsideAngle", TypeS32, FieldOffset(mDescription.coneOutsideAngle, AudioDescription));
   addField("coneOutsideVolume", TypeF32, FieldOffset(mDescription.coneOutsideVolume, AudioDescription));
   addField("coneVector", TypePoint3F, FieldOffset(mDescription.coneVector, AudioDescription));
   addField("environmentLevel", TypeF32, FieldOffset(mDescription.environmentLevel, AudioDescription));
   addField("loopCount", TypeS32, FieldOffset(mDescription.loopCount, AudioDescription));
   addField("minLoopGap", TypeS32, FieldOffset(mDescription.minLoopGap, AudioDescription));
   addField("maxLoopGap", TypeS32, FieldOffset(mDescription.maxLoopGap, AudioDescription));
   addField("type", TypeS32, FieldOffset(mDescription.type, AudioDescription));
}

// Brings the values set by script or network into range. The steps build on each other: later
// limits are compared with values that were corrected earlier.
bool AudioDescription::onAdd()
{
   if (!Parent::onAdd())
      return false;

   AudioSourceDescription &d = mDescription;
   d.volume = clampF(d.volume, 0.0f, 1.0f);
   // The distance, cone and environment values of a 2D sound are left as they were set.
   if (d.is3D)
   {
      if (d.referenceDistance < 0.0f)
         d.referenceDistance = 0.0f;
      // Keeps the maximum above the reference distance, which was made non-negative just before: a
      // reference of 20 with a maximum of 5 gives a maximum of 20.01.
      if (d.maxDistance <= d.referenceDistance)
         d.maxDistance = d.referenceDistance + 0.01f;
      if (d.coneInsideAngle > 360)
         d.coneInsideAngle = 360;
      else if (d.coneInsideAngle < 1)
         d.coneInsideAngle = 0;
      if (d.coneOutsideAngle > 360)
         d.coneOutsideAngle = 360;
      // The outer cone may not be narrower than the inner one: inside 90 and outside 45 become 90
      // and 90. As the inside angle is already 0 to 360 here, this also lifts a negative outside
      // angle.
      if (d.coneOutsideAngle < d.coneInsideAngle)
         d.coneOutsideAngle = d.coneInsideAngle;
      d.coneOutsideVolume = clampF(d.coneOutsideVolume, 0.0f, 1.0f);
      normalizeOrUp(d.coneVector);
      d.environmentLevel = clampF(d.environmentLevel, 0.0f, 1.0f);
   }
   // Any negative count is stored as -1, so there is a single negative value to deal with.
   if (d.loopCount < 0)
      d.loopCount = -1;
   if (d.maxLoopGap < d.minLoopGap)
      d.maxLoopGap = d.minLoopGap;
   if (d.minLoopGap < 0)
      d.minLoopGap = 0;
   // An unknown channel falls back to 0 without a message, ahead of the network check below.
   if (d.type < 0 || d.type >= S32(Audio::ChannelCount))
      d.type = 0;
   // Clients receive the channel in 3 bits: a higher one would arrive as
   // another channel.
   if (d.type >= NetworkedChannels && isDataBlockId(getId()))
   {
      Con::printWarning("AudioDescription '%s': channel type %d does not reach clients (datablocks use 0 to 7); "
                        "using 0.",
                        getName() ? getName() : getIdText(), d.type);
      d.type = 0;
   }
   return true;
}

void AudioDescription::packData(BitStream *stream)
{
   Parent::packData(stream);
   const AudioSourceDescription &d = mDescription;
   // Six bits tell 64 volumes apart, so the client's volume is an approximation of the server's.
   stream->writeUnitFloat(d.volume, 6);
   // The flag is written and tested in one step. A sound that does not loop costs one bit here,
   // and its loop count and gaps are not sent.
   if (stream->writeBit(d.isLooping))
   {
      stream->write(d.loopCount);
      stream->write(d.minLoopGap);
      stream->write(d.maxLoopGap);
   }
   stream->writeBit(d.isStreaming);
   if (stream->writeBit(d.is3D))
   {
      stream->write(d.referenceDistance);
      stream->write(d.maxDistance);
      // Nine bits hold 0 to 511, enough for the 0 to 360 degrees that onAdd allows.
      writeClampedUInt(stream, d.coneInsideAngle, 9);
      writeClampedUInt(stream, d.coneOutsideAngle, 9);
      stream->writeUnitFloat(d.coneOutsideVolume, 6);
      stream->writeNormalAsAngles(d.coneVector, 8);
      stream->write(d.environmentLevel);
   }
   // The mask keeps the three low bits. It changes nothing for a datablock that passed onAdd,
   // where channels above 7 were already set to 0.
   stream->writeUInt(U32(d.type) & (NetworkedChannels - 1), 3);
}

// Reads in exactly the order packData writes. Fields behind a flag that is off keep the values
// they had before the call, which are the constructor's in a fresh object.
void AudioDescription::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   AudioSourceDescription &d = mDescription;
   d.volume = stream->readUnitFloat(6);
   d.isLooping = stream->readBit();
   if (d.isLooping)
   {
      stream->read(&d.loopCount);
      stream->read(&d.minLoopGap);
      stream->read(&d.maxLoopGap);
   }
   d.isStreaming = stream->readBit();
   d.is3D = stream->readBit();
   if (d.is3D)
   {
      stream->read(&d.referenceDistance);
      stream->read(&d.maxDistance);
      d.coneInsideAngle = S32(stream->readUInt(9));
      d.coneOutsideAngle = S32(stream->readUInt(9));
      d.coneOutsideVolume = stream->readUnitFloat(6);
      stream->readNormalAsAngles(&d.coneVector, 8);
      stream->read(&d.environmentLevel);
   }
   d.type = S32(stream->readUInt(3));
}

//-----------------------------------------------------------------------------
// AudioProfile

AudioProfile::AudioProfile()
   : mFilename(nullptr), mDescriptionObject(nullptr), mSampleEnvironment(nullptr), mPreload(false),
     mDescriptionId(0), mEnvironmentId(0)
{
}

// Looks up only the references that are still null and have an id, so it may be called again. One
// whose datablock was not there yet in onAdd gets another chance in preload.
void AudioProfile::resolveReferences()
{
   if (!mDescriptionObject && mDescriptionId)
      Sim::findObject(mDescriptionId, mDescriptionObject);
   if (!mSampleEnvironment && mEnvironmentId)
      Sim::findObject(mEnvironmentId, mSampleEnvironment);
}

AudioProfile::~AudioProfile()
{
   // A plain unlock, not AudioBuffer::releaseHandle, so the destructor does not ask the resource
   // manager to drop the instance.
   mBuffer.unlock();
}

void AudioProfile::declareFields()
{
   Parent::declareFields();
   addField("filename", TypeFilename, FieldOffset(mFilename, AudioProfile));
   addField("description", TypeAudioDescriptionPtr, FieldOffset(mDescriptionObject, AudioProfile));
   addField("environment", TypeAudioSampleEnvironmentPtr, FieldOffset(mSampleEnvironment, AudioProfile));
   addField("preload", TypeBool, FieldOffset(mPreload, AudioProfile));
}

bool AudioProfile::onAdd()
{
   if (!Parent::onAdd())
      return false;
   resolveReferences();
   // The profile is sent with the id of its description, so a networked profile needs a
   // description that is a datablock itself. The check comes after resolveReferences, when a
   // received id has been turned into an object.
   if (isDataBlockId(getId()) && mDescriptionObject && !isDataBlockId(mDescriptionObject->getId()))
   {
      Con::printError("AudioProfile: data dataBlock not networkable (use datablock to create).");
      return false;
   }
   // Without a current context getALBuffer could only return 0, so the file is not looked up
   // either.
   if (mPreload && mFilename && mFilename[0] && alcGetCurrentContext())
   {
      mBuffer = AudioBuffer::find(mFilename);
      // Decodes the file now, so the first sound played from this buffer does not have to wait for
      // it. A file that cannot be found does not stop the profile from being added.
      if (mBuffer.isLoaded())
         mBuffer->getALBuffer();
   }
   return true;
}

// Resolves the references again and, on the client side, reports a missing sound file. That check
// runs only while the resource manager logs missing files; otherwise the profile passes and the
// sound is missing without an error from here.
bool AudioProfile::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   resolveReferences();
   if (!server && mFilename && mFilename[0] && ResourceManager && ResourceManager->isLoggingMissingFiles())
   {
      // A temporary handle that serves as a test for the file or its ".ogg" twin. It is unlocked
      // at once and mBuffer stays untouched.
      ResourceHandle<AudioBuffer> sound = AudioBuffer::find(mFilename);
      const bool loaded = sound.isLoaded();
      sound.unlock();
      if (!loaded)
      {
         strFormat(errorText, errorSize, "AudioProfile: missing sound file '%s'.", mFilename ? mFilename : "");
         return false;
      }
   }
   return true;
}

void AudioProfile::packData(BitStream *stream)
{
   Parent::packData(stream);
   // A profile received but not yet added knows its references by id.
   const SimObjectId description = mDescriptionObject ? mDescriptionObject->getId() : mDescriptionId;
   const SimObjectId environment = mSampleEnvironment ? mSampleEnvironment->getId() : mEnvironmentId;
   // A leading bit says whether an id follows, so an absent reference costs one bit and is read
   // back as id 0.
   if (stream->writeBit(description != 0))
      SimDataBlock::writeId(stream, description);
   if (stream->writeBit(environment != 0))
      SimDataBlock::writeId(stream, environment);
   char name[MaxFilenameLength + 1];
   // A longer name is cut to 255 characters. The terminator is set by hand so that the text ends
   // even when the copy fills all of them.
   strCopyN(name, mFilename ? mFilename : "", MaxFilenameLength);
   name[MaxFilenameLength] = 0;
   stream->writeText(name, MaxFilenameLength);
}

void AudioProfile::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   // The references are looked up when the profile is added or preloaded:
   // the datablocks they name may arrive, or be replaced, in between.
   mDescriptionObject = nullptr;
   // The pointer has to be null at this point, because resolveReferences skips references that are
   // already set and would keep the old object.
   mDescriptionId = stream->readBit() ? SimDataBlock::readId(stream) : 0;
   mSampleEnvironment = nullptr;
   mEnvironmentId = stream->readBit() ? SimDataBlock::readId(stream) : 0;
   char name[MaxFilenameLength + 1];
   stream->readText(name);
   // The name sits in a local array that ends with this call, so the field gets the string table's
   // copy.
   mFilename = StringTable->insert(name, true);
   // The flag itself is not sent: each received profile loads its sound in onAdd, whatever the
   // server's setting.
   mPreload = true;
}

//-----------------------------------------------------------------------------
// AudioEnvironment

AudioEnvironment::AudioEnvironment()
   : mUseRoom(true), mRoom(0), mRoomHF(0), mReflections(0), mReverb(0), mRoomRolloffFactor(0.1f), mDecayTime(0.1f),
     mDecayHFRatio(0.1f), mReflectionsDelay(0.0f), mReverbDelay(0.0f), mRoomVolume(0), mEffectVolume(0.0f),
     mDamping(0.0f), mEnvironmentSize(10.0f), mEnvironmentDiffusion(1.0f), mAirAbsorption(0.0f), mFlags(0)
{
}

void AudioEnvironment::declareFields()
{
   Parent::declareFields();
   addField("useRoom", TypeBool, FieldOffset(mUseRoom, AudioEnvironment));
   // Declared as an enum with RoomTable, so the console uses the room names while the field holds
   // the number.
   addFieldArray("room", TypeEnum, FieldOffset(mRoom, AudioEnvironment), 1, &RoomTable);
   addField("roomHF", TypeS32, FieldOffset(mRoomHF, AudioEnvironment));
   addField("reflections", TypeS32, FieldOffset(mReflections, AudioEnvironment));
   addField("reverb", TypeS32, FieldOffset(mReverb, AudioEnvironment));
   addField("roomRolloffFactor", TypeF32, FieldOffset(mRoomRolloffFactor, AudioEnvironment));
   addField("decayTime", TypeF32, FieldOffset(mDecayTime, AudioEnvironment));
   addField("decayHFRatio", TypeF32, FieldOffset(mDecayHFRatio, AudioEnvironment));
   addField("reflectionsDelay", TypeF32, FieldOffset(mReflectionsDelay, AudioEnvironment));
   addField("reverbDelay", TypeF32, FieldOffset(mReverbDelay, AudioEnvironment));
   addField("roomVolume", TypeS32, FieldOffset(mRoomVolume, AudioEnvironment));
   addField("effectVolume", TypeF32, FieldOffset(mEffectVolume, AudioEnvironment));
   addField("damping", TypeF32, FieldOffset(mDamping, AudioEnvironment));
   addField("environmentSize", TypeF32, FieldOffset(mEnvironmentSize, AudioEnvironment));
   addField("environmentDiffusion", TypeF32, FieldOffset(mEnvironmentDiffusion, AudioEnvironment));
   addField("airAbsorption", TypeF32, FieldOffset(mAirAbsorption, AudioEnvironment));
   addField("flags", TypeS32, FieldOffset(mFlags, AudioEnvironment));
}

// The order, ranges and widths in this list are the stream format, 148 bits in all. Writing clamps
// a copy of each value and leaves the sender's object as it is; reading stores the rounded result
// in the receiver's object.
static void transferEnvironment(BitStream *stream, bool writing, AudioEnvironment &e)
{
   transferRangedS32(stream, writing, e.mRoomHF, -10000, 0);
   transferRangedS32(stream, writing, e.mReflections, -10000, 10000);
   transferRangedS32(stream, writing, e.mReverb, -10000, 2000);
   transferRangedF32(stream, writing, e.mRoomRolloffFactor, 0.1f, 10.0f, 8);
   transferRangedF32(stream, writing, e.mDecayTime, 0.1f, 20.0f, 8);
   transferRangedF32(stream, writing, e.mDecayHFRatio, 0.1f, 20.0f, 8);
   transferRangedF32(stream, writing, e.mReflectionsDelay, 0.0f, 0.3f, 9);
   transferRangedF32(stream, writing, e.mReverbDelay, 0.0f, 0.1f, 7);
   transferRangedS32(stream, writing, e.mRoomVolume, -10000, 0);
   transferRangedF32(stream, writing, e.mEffectVolume, 0.0f, 1.0f, 8);
   transferRangedF32(stream, writing, e.mDamping, 0.0f, 2.0f, 9);
   transferRangedF32(stream, writing, e.mEnvironmentSize, 1.0f, 100.0f, 10);
   transferRangedF32(stream, writing, e.mEnvironmentDiffusion, 0.0f, 1.0f, 8);
   transferRangedF32(stream, writing, e.mAirAbsorption, -100.0f, 0.0f, 10);
   transferClampedUInt(stream, writing, e.mFlags, 6);
}

void AudioEnvironment::packData(BitStream *stream)
{
   Parent::packData(stream);
   // A preset room replaces the detailed values: the flag and 5 bits are sent instead of the flag
   // and the 148 bits of the full list. In the other case mRoom is not sent.
   if (stream->writeBit(mUseRoom))
   {
      writeClampedUInt(stream, mRoom, 5);
      return;
   }
   transferEnvironment(stream, true, *this);
}

void AudioEnvironment::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   mUseRoom = stream->readBit();
   // Whichever half is not sent keeps its earlier value in the receiving object.
   if (mUseRoom)
   {
      mRoom = S32(stream->readUInt(5));
      return;
   }
   transferEnvironment(stream, false, *this);
}

//-----------------------------------------------------------------------------
// AudioSampleEnvironment

AudioSampleEnvironment::AudioSampleEnvironment()
   : mDirect(0), mDirectHF(0), mRoom(0), mRoomHF(0), mObstruction(0), mObstructionLFRatio(0), mOcclusion(0),
     mOcclusionLFRatio(0), mOcclusionRoomRatio(0), mRoomRolloff(0), mAirAbsorption(0), mOutsideVolumeHF(0), mFlags(0)
{
}

void AudioSampleEnvironment::declareFields()
{
   Parent::declareFields();
   addField("direct", TypeS32, FieldOffset(mDirect, AudioSampleEnvironment));
   addField("directHF", TypeS32, FieldOffset(mDirectHF, AudioSampleEnvironment));
   addField("room", TypeS32, FieldOffset(mRoom, AudioSampleEnvironment));
   addField("obstruction", TypeF32, FieldOffset(mObstruction, AudioSampleEnvironment));
   addField("obstructionLFRatio", TypeF32, FieldOffset(mObstructionLFRatio, AudioSampleEnvironment));
   addField("occlusion", TypeF32, FieldOffset(mOcclusion, AudioSampleEnvironment));
   addField("occlusionLFRatio", TypeF32, FieldOffset(mOcclusionLFRatio, AudioSampleEnvironment));
   addField("occlusionRoomRatio", TypeF32, FieldOffset(mOcclusionRoomRatio, AudioSampleEnvironment));
   addField("roomRolloff", TypeF32, FieldOffset(mRoomRolloff, AudioSampleEnvironment));
   addField("airAbsorption", TypeF32, FieldOffset(mAirAbsorption, AudioSampleEnvironment));
   addField("outsideVolumeHF", TypeS32, FieldOffset(mOutsideVolumeHF, AudioSampleEnvironment));
   addField("flags", TypeS32, FieldOffset(mFlags, AudioSampleEnvironment));
}

// Works like transferEnvironment, with no preset to shorten it: all 134 bits are sent every time.
// A new or moved entry has to reach server and client together, or every later value is read from
// the wrong bits.
static void transferSampleEnvironment(BitStream *stream, bool writing, AudioSampleEnvironment &e)
{
   transferRangedS32(stream, writing, e.mDirect, -10000, 1000);
   transferRangedS32(stream, writing, e.mDirectHF, -10000, 0);
   transferRangedS32(stream, writing, e.mRoom, -10000, 1000);
   transferRangedS32(stream, writing, e.mRoomHF, -10000, 0);
   transferRangedF32(stream, writing, e.mObstruction, 0.0f, 1.0f, 9);
   transferRangedF32(stream, writing, e.mObstructionLFRatio, 0.0f, 1.0f, 8);
   transferRangedF32(stream, writing, e.mOcclusion, 0.0f, 1.0f, 9);
   transferRangedF32(stream, writing, e.mOcclusionLFRatio, 0.0f, 1.0f, 8);
   transferRangedF32(stream, writing, e.mOcclusionRoomRatio, 0.0f, 10.0f, 9);
   transferRangedF32(stream, writing, e.mRoomRolloff, 0.0f, 10.0f, 9);
   transferRangedF32(stream, writing, e.mAirAbsorption, 0.0f, 10.0f, 9);
   transferRangedS32(stream, writing, e.mOutsideVolumeHF, -10000, 0);
   transferClampedUInt(stream, writing, e.mFlags, 3);
}

void AudioSampleEnvironment::packData(BitStream *stream)
{
   Parent::packData(stream);
   transferSampleEnvironment(stream, true, *this);
}

void AudioSampleEnvironment::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   transferSampleEnvironment(stream, false, *this);
}

// Returns false for null text or when no profile is found. The result pointer is cleared first, so
// it does not keep a value from before the call when the text is null.
bool findAudioProfile(const char *text, AudioProfile **profile)
{
   *profile = nullptr;
   return text && Sim::findObject(text, *profile);
}
