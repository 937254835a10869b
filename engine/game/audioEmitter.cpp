/*
 * Plays a positioned sound on each client from settings kept on the server. Inspector changes mark
 * field bits, packUpdate writes the marked settings, and unpackUpdate checks them and adds them to
 * mDirtyFields. From those bits update() either adjusts the running source or builds a new one,
 * and it clears them only on success, so a failed build is tried again at the next update. Sounds
 * with gaps or a count are played once per build, and a timed event leads through loopStep back
 * into update(). On a client the initial unpackUpdate must come before onAdd, which makes the
 * first source.
 */
#include "game/audioEmitter.h"

#include "audio/audioBuffer.h"
#include "audio/audioDataBlock.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "dgl/dgl.h"
#include "game/ambientAudioManager.h"
#include "math/mathFinite.h"
#include "math/mathRandom.h"
#include "math/mathTypes.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/editorActive.h"
#include "sim/netConnection.h"

#include <cmath>

ImplementNetObjectClass(AudioEmitter);

namespace
{
   // Both ends construct an emitter from this record, and the initial packUpdate leaves out
   // settings that equal it. Server and client must therefore hold the same values here. A
   // loopCount of -1 repeats without end.
   const AudioSourceDescription DefaultDescription = {
      1.0f,              // volume
      true,              // isLooping
      false,             // isStreaming
      true,              // is3D
      1.0f,              // referenceDistance
      100.0f,            // maxDistance
      360,               // coneInsideAngle
      360,               // coneOutsideAngle
      1.0f,              // coneOutsideVolume
      Point3F(0, 0, 1),  // coneVector
      0.0f,              // environmentLevel
      -1,                // loopCount
      0,                 // minLoopGap
      0,                 // maxLoopGap
      0,                 // type
   };

   // The gaps of every emitter come from one generator, so that runs repeat.
   MRandomLCG &gapRandom()
   {
      static MRandomLCG random(S32(0xDEADBEEF));
      return random;
   }

   // Settings that matter only while isLooping or is3D is on. packUpdate sends or drops each group
   // as a whole when its switch changes.
   const U32 LoopFields = AudioEmitter::LoopCountField | AudioEmitter::MinLoopGapField | AudioEmitter::MaxLoopGapField;
   const U32 SpatialFields = AudioEmitter::ReferenceDistanceField | AudioEmitter::MaxDistanceField |
                             AudioEmitter::ConeInsideAngleField | AudioEmitter::ConeOutsideAngleField |
                             AudioEmitter::ConeOutsideVolumeField | AudioEmitter::ConeVectorField;

   // What the inspector is about to change, shared by the class.
   struct InspectCopy
   {
      // One copy serves all emitters, so inspectPreApply must be followed by inspectPostApply of
      // the same emitter before another one begins. The two datablock pointers are only compared,
      // not followed.
      Point3F position;
      AudioProfile *profile = nullptr;
      AudioDescription *description = nullptr;
      InternedString fileName = nullptr;
      bool useProfileDescription = false;
      AudioSourceDescription record = DefaultDescription;
      bool outsideAmbient = true;
   } gInspectCopy;

   // Null and the empty string count as equal, so a file name going from one to the other is no
   // change.
   bool sameText(const char *a, const char *b)
   {
      return strcmp(a ? a : "", b ? b : "") == 0;
   }

   bool isEmpty(const char *text)
   {
      return !text || !text[0];
   }

   S32 clampS32(S32 value, S32 low, S32 high)
   {
      return value < low ? low : (value > high ? high : value);
   }

   // A value that is not a number fails both comparisons and comes back unchanged, so it has to be
   // tested for beforehand.
   F32 clampF32(F32 value, F32 low, F32 high)
   {
      return value < low ? low : (value > high ? high : value);
   }

   S32 maxS32(S32 a, S32 b)
   {
      return a > b ? a : b;
   }

   S32 minS32(S32 a, S32 b)
   {
      return a < b ? a : b;
   }

   // The changed settings of a record as field bits.
   U32 recordChanges(const AudioSourceDescription &a, const AudioSourceDescription &b)
   {
      // isStreaming and environmentLevel have no field bit, so a difference in them goes
      // unreported. A changed volume gives 0x10, and a changed type as well makes it 0x20010.
      U32 bits = 0;
      bits |= a.volume != b.volume ? AudioEmitter::VolumeField : 0;
      bits |= a.isLooping != b.isLooping ? AudioEmitter::IsLoopingField : 0;
      bits |= a.is3D != b.is3D ? AudioEmitter::Is3DField : 0;
      bits |= a.referenceDistance != b.referenceDistance ? AudioEmitter::ReferenceDistanceField : 0;
      bits |= a.maxDistance != b.maxDistance ? AudioEmitter::MaxDistanceField : 0;
      bits |= a.coneInsideAngle != b.coneInsideAngle ? AudioEmitter::ConeInsideAngleField : 0;
      bits |= a.coneOutsideAngle != b.coneOutsideAngle ? AudioEmitter::ConeOutsideAngleField : 0;
      bits |= a.coneOutsideVolume != b.coneOutsideVolume ? AudioEmitter::ConeOutsideVolumeField : 0;
      bits |= !a.coneVector.equals(b.coneVector) ? AudioEmitter::ConeVectorField : 0;
      bits |= a.loopCount != b.loopCount ? AudioEmitter::LoopCountField : 0;
      bits |= a.minLoopGap != b.minLoopGap ? AudioEmitter::MinLoopGapField : 0;
      bits |= a.maxLoopGap != b.maxLoopGap ? AudioEmitter::MaxLoopGapField : 0;
      bits |= a.type != b.type ? AudioEmitter::TypeField : 0;
      return bits;
   }

   bool isFiniteRecord(const AudioSourceDescription &record)
   {
      // Covers the floats that unpackUpdate can read into a record. environmentLevel is left out
      // because it is not part of the packet.
      return std::isfinite(record.volume) && std::isfinite(record.referenceDistance) &&
             std::isfinite(record.maxDistance) && std::isfinite(record.coneOutsideVolume) &&
             isFinite(record.coneVector);
   }
}

// The record and the loop count start from DefaultDescription, so a client that gets no bit for a
// setting already holds its value. An id of 0 means no datablock or no pending event.
AudioEmitter::AudioEmitter()
   : mProfile(nullptr), mDescriptionBlock(nullptr), mFileName(nullptr), mUseProfileDescription(false),
     mOutsideAmbient(true), mEnableVisualFeedback(true), mDescription(DefaultDescription), mHandle(NullAudioHandle),
     mProfileId(0), mDescriptionId(0), mLoopsRemaining(DefaultDescription.loopCount), mLoopEventId(0),
     mDirtyFields(0), mSpinAngle(0.0f), mLastState(nullptr), mLastStateKey(0)
{
   mTypeMask |= MarkerObjectType;
   mNetFlags |= Ghostable | ScopeAlways;
}

const AudioSourceDescription &AudioEmitter::defaults()
{
   return DefaultDescription;
}

// Fields are bound to members by offset, with no clamp or dirty bit attached here. Values set
// before onAdd are put in range there on the server; later edits are marked by the inspector pair
// or by markFieldsChanged.
void AudioEmitter::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Profile");
   addField("profile", TypeAudioProfilePtr, FieldOffset(mProfile, AudioEmitter));
   addField("useProfileDescription", TypeBool, FieldOffset(mUseProfileDescription, AudioEmitter));
   endFieldGroup("Profile");
   beginFieldGroup("Media");
   addField("description", TypeAudioDescriptionPtr, FieldOffset(mDescriptionBlock, AudioEmitter));
   addField("fileName", TypeFilename, FieldOffset(mFileName, AudioEmitter));
   addField("type", TypeS32, FieldOffset(mDescription.type, AudioEmitter));
   endFieldGroup("Media");
   beginFieldGroup("Sound");
   addField("volume", TypeF32, FieldOffset(mDescription.volume, AudioEmitter));
   addField("outsideAmbient", TypeBool, FieldOffset(mOutsideAmbient, AudioEmitter));
   addField("ReferenceDistance", TypeF32, FieldOffset(mDescription.referenceDistance, AudioEmitter));
   addField("maxDistance", TypeF32, FieldOffset(mDescription.maxDistance, AudioEmitter));
   endFieldGroup("Sound");
   beginFieldGroup("Looping");
   addField("isLooping", TypeBool, FieldOffset(mDescription.isLooping, AudioEmitter));
   addField("loopCount", TypeS32, FieldOffset(mDescription.loopCount, AudioEmitter));
   addField("minLoopGap", TypeS32, FieldOffset(mDescription.minLoopGap, AudioEmitter));
   addField("maxLoopGap", TypeS32, FieldOffset(mDescription.maxLoopGap, AudioEmitter));
   endFieldGroup("Looping");
   beginFieldGroup("Advanced");
   addField("enableVisualFeedback", TypeBool, FieldOffset(mEnableVisualFeedback, AudioEmitter));
   addField("is3D", TypeBool, FieldOffset(mDescription.is3D, AudioEmitter));
   addField("coneInsideAngle", TypeS32, FieldOffset(mDescription.coneInsideAngle, AudioEmitter));
   addField("coneOutsideAngle", TypeS32, FieldOffset(mDescription.coneOutsideAngle, AudioEmitter));
   addField("coneOutsideVolume", TypeF32, FieldOffset(mDescription.coneOutsideVolume, AudioEmitter));
   addField("coneVector", TypePoint3F, FieldOffset(mDescription.coneVector, AudioEmitter));
   endFieldGroup("Advanced");
}

// Life ------------------------------------------------------------------------

void AudioEmitter::validate(AudioSourceDescription &record) const
{
   record.volume = clampF32(record.volume, 0.0f, 1.0f);
   // -1 means endless, so lower counts are folded into it.
   if (record.loopCount < -1)
      record.loopCount = -1;
   // Gaps given the wrong way round are swapped.
   const S32 shortest = minS32(record.minLoopGap, record.maxLoopGap);
   // The shorter gap is saved before this line because maxLoopGap is overwritten: 500 and 200
   // become 200 and 500, while a minimum taken afterwards would be 500.
   record.maxLoopGap = maxS32(record.minLoopGap, record.maxLoopGap);
   record.minLoopGap = maxS32(0, shortest);
   // A sound that is not 3D keeps its distance and cone settings untouched, in range or not.
   if (!record.is3D)
      return;
   if (record.referenceDistance < 0.0f)
      record.referenceDistance = 0.0f;
   // Keeps maxDistance strictly above referenceDistance: 20 and 5 become 20 and 20.01. The negated
   // test also replaces a maxDistance that is not a number.
   if (!(record.maxDistance > record.referenceDistance))
      record.maxDistance = record.referenceDistance + 0.01f;
   record.coneInsideAngle = clampS32(record.coneInsideAngle, 0, 360);
   // The inner angle is already clamped here, and the outer one is raised to it if smaller: inner
   // 90 with outer 45 gives 90 for both. renderCone relies on this order when it draws from the
   // outer angle down to the inner.
   record.coneOutsideAngle = maxS32(minS32(record.coneOutsideAngle, 360), record.coneInsideAngle);
   record.coneOutsideVolume = clampF32(record.coneOutsideVolume, 0.0f, 1.0f);
   record.coneVector.normalizeIfNonZero();
}

bool AudioEmitter::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A client's record has already been through validate in unpackUpdate, so only the server
   // clamps here.
   if (isServerObject())
      validate(mDescription);
   else
   {
      // The initial unpackUpdate stores the settings without playing them, so the first source is
      // built here. A failure is only printed: the emitter still joins the scene, and a later
      // update can try again.
      if (!update())
         Con::printError("AudioEmitter::onAdd: client failed initial update!");
      gAmbientAudioManager.addEmitter(this);
   }
   // The box is set before recomputeWorldBox and enterScene, which depend on it. It reaches
   // mObjScale to each side of the origin.
   mObjBox = Box3F(-mObjScale.x, -mObjScale.y, -mObjScale.z, mObjScale.x, mObjScale.y, mObjScale.z);
   recomputeWorldBox();
   enterScene();
   return true;
}

// The emitter leaves the ambient manager before its source is stopped and its handle cleared.
// Cancelling the pending loop event keeps a repetition from starting a sound for an emitter that
// is going away.
void AudioEmitter::onRemove()
{
   if (isClientObject())
   {
      gAmbientAudioManager.removeEmitter(this);
      alxStopSource(mHandle);
      mHandle = NullAudioHandle;
   }
   if (mLoopEventId)
      Sim::cancelEvent(mLoopEventId);
   mLoopEventId = 0;
   leaveScene();
   Parent::onRemove();
}

void AudioEmitter::setTransform(const MatrixF &transform)
{
   // The cone follows the second axis of the transform, so a vector set by hand is replaced at
   // each move. Only TransformMask is marked, because unpackUpdate derives the same vector from
   // the transform.
   mDescription.coneVector = transform.getColumn(1);
   Parent::setTransform(transform);
   markDirty(TransformMask);
}

// Scale requests are ignored: mObjScale stays as it is and nothing is marked for sending.
void AudioEmitter::setScale(const Point3F &)
{
}

void AudioEmitter::inspectPreApply()
{
   Parent::inspectPreApply();
   gInspectCopy.position = mObjToWorld.getColumn(3);
   gInspectCopy.profile = mProfile;
   gInspectCopy.description = mDescriptionBlock;
   gInspectCopy.fileName = mFileName;
   gInspectCopy.useProfileDescription = mUseProfileDescription;
   gInspectCopy.record = mDescription;
   gInspectCopy.outsideAmbient = mOutsideAmbient;
}

void AudioEmitter::inspectPostApply()
{
   Parent::inspectPostApply();
   const Point3F position = mObjToWorld.getColumn(3);
   // Comparing with the copy marks only what the apply altered. If nothing differs the result is
   // 0, and markFieldsChanged then marks nothing.
   U32 changed = recordChanges(mDescription, gInspectCopy.record);
   changed |= !position.equals(gInspectCopy.position) ? PositionField : 0;
   changed |= mProfile != gInspectCopy.profile ? ProfileField : 0;
   changed |= mDescriptionBlock != gInspectCopy.description ? DescriptionField : 0;
   changed |= !sameText(mFileName, gInspectCopy.fileName) ? FileNameField : 0;
   changed |= mUseProfileDescription != gInspectCopy.useProfileDescription ? UseProfileDescriptionField : 0;
   changed |= mOutsideAmbient != gInspectCopy.outsideAmbient ? OutsideAmbientField : 0;
   markFieldsChanged(changed);
}

void AudioEmitter::markFieldsChanged(U32 fields)
{
   // Stray bits are cut off before the shift, so they cannot land on mask bits outside the
   // settings' range, 3 to 21. VolumeField, 0x10, ends up as 0x4 | 0x80 = 0x84.
   fields &= AllFields;
   if (fields)
      markDirty(FieldsMask | (fields << FieldBitShift));
}

// Updates ---------------------------------------------------------------------

U32 AudioEmitter::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   Parent::packUpdate(connection, mask, stream);
   // This connection's changed settings ride in its own mask bits.
   U32 dirty = (mask >> FieldBitShift) & AllFields;
   const bool initial = (mask & InitialMask) != 0;
   if (stream->writeBit(initial))
   {
      // A new client needs the transform and whatever differs from a freshly constructed emitter.
      // All bits start set, and those for values the constructor already gives are taken away.
      mask |= TransformMask;
      dirty = AllFields;
      dirty &= mProfile ? ~0u : ~U32(ProfileField);
      dirty &= mDescriptionBlock ? ~0u : ~U32(DescriptionField);
      dirty &= !isEmpty(mFileName) ? ~0u : ~U32(FileNameField);
      dirty &= mUseProfileDescription ? ~0u : ~U32(UseProfileDescriptionField);
      // Tested the other way round because the constructor sets this flag to true: it is sent only
      // when false.
      dirty &= mOutsideAmbient ? ~U32(OutsideAmbientField) : ~0u;
   }
   if (stream->writeBit((mask & TransformMask) != 0))
      stream->writeTransform(mObjToWorld);
   // An unchanged setting costs one bit, one cleared to none two bits, and one that is set two
   // bits and the id. The second bit is written only after a true first one, and unpackUpdate
   // reads by the same rule.
   if (stream->writeBit((dirty & ProfileField) != 0) && stream->writeBit(mProfile != nullptr))
      SimDataBlock::writeId(stream, mProfile->getId());
   if (stream->writeBit((dirty & DescriptionField) != 0) && stream->writeBit(mDescriptionBlock != nullptr))
      SimDataBlock::writeId(stream, mDescriptionBlock->getId());
   if (stream->writeBit((dirty & FileNameField) != 0))
      stream->writeText(mFileName ? mFileName : "");
   if (stream->writeBit((dirty & UseProfileDescriptionField) != 0))
   {
      // The flag has no use without a profile, so it is dropped on the object itself and not just
      // in the packet. Sending it as on makes the emitter's own record superfluous. Sending it as
      // off asks for the whole record, because an initial update under the profile's description
      // left it out.
      if (mUseProfileDescription && !mProfile)
         mUseProfileDescription = false;
      if (mUseProfileDescription)
         dirty &= ~U32(DescriptionFields);
      else
         dirty |= DescriptionFields;
      stream->writeBit(mUseProfileDescription);
   }
   // A description datablock outranks the emitter's own record, so the record is not sent. This
   // must follow the step above, which may just have set all those bits.
   if (mDescriptionBlock && !mUseProfileDescription)
      dirty &= ~U32(DescriptionFields);
   if (initial && !mUseProfileDescription)
   {
      // The defaults are what a client starts from: they need not travel.
      const AudioSourceDescription &d = DefaultDescription;
      // From here to the end of the block the tests only clear bits, so settings ruled out above
      // stay out.
      dirty &= mDescription.volume == d.volume ? ~U32(VolumeField) : ~0u;
      // Not looping differs from the default, so IsLoopingField stays set and the loop settings,
      // which have no effect then, are dropped. A looping emitter with gaps 200 and 500 keeps just
      // the two gap bits. The 3D group below works the same way.
      if (mDescription.isLooping != d.isLooping)
         dirty &= ~LoopFields;
      else
      {
         dirty &= ~U32(IsLoopingField);
         dirty &= mDescription.loopCount == d.loopCount ? ~U32(LoopCountField) : ~0u;
         dirty &= mDescription.minLoopGap == d.minLoopGap ? ~U32(MinLoopGapField) : ~0u;
         dirty &= mDescription.maxLoopGap == d.maxLoopGap ? ~U32(MaxLoopGapField) : ~0u;
      }
      if (mDescription.is3D != d.is3D)
         dirty &= ~SpatialFields;
      else
      {
         dirty &= ~U32(Is3DField);
         dirty &= mDescription.referenceDistance == d.referenceDistance ? ~U32(ReferenceDistanceField) : ~0u;
         dirty &= mDescription.maxDistance == d.maxDistance ? ~U32(MaxDistanceField) : ~0u;
         dirty &= mDescription.coneInsideAngle == d.coneInsideAngle ? ~U32(ConeInsideAngleField) : ~0u;
         dirty &= mDescription.coneOutsideAngle == d.coneOutsideAngle ? ~U32(ConeOutsideAngleField) : ~0u;
         dirty &= mDescription.coneOutsideVolume == d.coneOutsideVolume ? ~U32(ConeOutsideVolumeField) : ~0u;
         dirty &= mDescription.coneVector.equals(d.coneVector) ? ~U32(ConeVectorField) : ~0u;
      }
      dirty &= mDescription.type == d.type ? ~U32(TypeField) : ~0u;
   }
   if (stream->writeBit((dirty & VolumeField) != 0))
      stream->write(mDescription.volume);
   // Switching looping on sends the three loop settings along even if they did not change, since
   // an initial update sent while it was off left them out. Switching it off holds them back. is3D
   // treats its group alike.
   if (stream->writeBit((dirty & IsLoopingField) != 0))
   {
      stream->writeBit(mDescription.isLooping);
      dirty = mDescription.isLooping ? dirty | LoopFields : dirty & ~LoopFields;
   }
   if (stream->writeBit((dirty & Is3DField) != 0))
   {
      stream->writeBit(mDescription.is3D);
      dirty = mDescription.is3D ? dirty | SpatialFields : dirty & ~SpatialFields;
   }
   if (stream->writeBit((dirty & ReferenceDistanceField) != 0))
      stream->write(mDescription.referenceDistance);
   if (stream->writeBit((dirty & MaxDistanceField) != 0))
      stream->write(mDescription.maxDistance);
   if (stream->writeBit((dirty & ConeInsideAngleField) != 0))
      stream->write(mDescription.coneInsideAngle);
   if (stream->writeBit((dirty & ConeOutsideAngleField) != 0))
      stream->write(mDescription.coneOutsideAngle);
   if (stream->writeBit((dirty & ConeOutsideVolumeField) != 0))
      stream->write(mDescription.coneOutsideVolume);
   if (stream->writeBit((dirty & ConeVectorField) != 0))
      stream->writePoint3F(mDescription.coneVector);
   if (stream->writeBit((dirty & LoopCountField) != 0))
      stream->write(mDescription.loopCount);
   if (stream->writeBit((dirty & MinLoopGapField) != 0))
      stream->write(mDescription.minLoopGap);
   if (stream->writeBit((dirty & MaxLoopGapField) != 0))
      stream->write(mDescription.maxLoopGap);
   if (stream->writeBit((dirty & TypeField) != 0))
      stream->write(mDescription.type);
   if (stream->writeBit((dirty & OutsideAmbientField) != 0))
      stream->writeBit(mOutsideAmbient);
   // This setting has no field bit and goes into every update, so the reader must take these 8
   // bits each time.
   stream->writeUInt(mEnableVisualFeedback ? 1 : 0, 8);
   return 0;
}

void AudioEmitter::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   const bool initial = stream->readBit();
   // Values are read into locals that start from the current members: unsent settings keep what
   // they had, and a refused packet leaves the settings as they were. The reads must follow
   // packUpdate bit for bit, or every later value comes from the wrong place.
   AudioSourceDescription record = mDescription;
   MatrixF transform;
   const bool moved = stream->readBit();
   if (moved)
      stream->readTransform(&transform);
   // On the client PositionField stands for a received transform, and adjustSource moves the
   // source by it.
   U32 dirty = moved ? U32(PositionField) : 0;
   S32 profileId = mProfileId, descriptionId = mDescriptionId;
   if (stream->readBit())
   {
      dirty |= ProfileField;
      // A clear second bit means the server has no profile now. Id 0 records that, and update()
      // turns it into a null pointer.
      profileId = stream->readBit() ? S32(SimDataBlock::readId(stream)) : 0;
   }
   if (stream->readBit())
   {
      dirty |= DescriptionField;
      descriptionId = stream->readBit() ? S32(SimDataBlock::readId(stream)) : 0;
   }
   InternedString fileName = mFileName;
   if (stream->readBit())
   {
      dirty |= FileNameField;
      fileName = stream->readInternedString(true);
   }
   bool useProfileDescription = mUseProfileDescription;
   if (stream->readBit())
   {
      dirty |= UseProfileDescriptionField;
      useProfileDescription = stream->readBit();
   }
   // Reads a flag and, if it is set, a value whose size follows from the pointer's type. The calls
   // below must keep the order in which packUpdate writes.
   const auto readField = [&](U32 bit, auto *value) {
      if (stream->readBit())
      {
         dirty |= bit;
         stream->read(value);
      }
   };
   readField(VolumeField, &record.volume);
   if (stream->readBit())
   {
      dirty |= IsLoopingField;
      record.isLooping = stream->readBit();
   }
   if (stream->readBit())
   {
      dirty |= Is3DField;
      record.is3D = stream->readBit();
   }
   readField(ReferenceDistanceField, &record.referenceDistance);
   readField(MaxDistanceField, &record.maxDistance);
   readField(ConeInsideAngleField, &record.coneInsideAngle);
   readField(ConeOutsideAngleField, &record.coneOutsideAngle);
   readField(ConeOutsideVolumeField, &record.coneOutsideVolume);
   if (stream->readBit())
   {
      dirty |= ConeVectorField;
      stream->readPoint3F(&record.coneVector);
   }
   readField(LoopCountField, &record.loopCount);
   readField(MinLoopGapField, &record.minLoopGap);
   readField(MaxLoopGapField, &record.maxLoopGap);
   readField(TypeField, &record.type);
   bool outsideAmbient = mOutsideAmbient;
   if (stream->readBit())
   {
      dirty |= OutsideAmbientField;
      outsideAmbient = stream->readBit();
   }
   const bool feedback = stream->readUInt(8) != 0;

   // A move without a vector of its own turns the cone with the transform,
   // as on the server.
   if (moved && !(dirty & ConeVectorField))
      record.coneVector = transform.getColumn(1);
   // Nothing of a bad packet reaches the audio layer, and a file name from
   // the server names no absolute path and climbs out of no folder.
   const bool nameSafe = !fileName || !fileName[0] || ResourceManager::isWritablePath(fileName);
   // The transform is checked only when one was read, as it holds nothing from the packet
   // otherwise. The test for finite floats must come before validate, whose clamps let a value
   // that is not a number through.
   if (!stream->isValid() || !isFiniteRecord(record) || (moved && !isFinite(transform)) || !nameSafe)
   {
      if (connection)
         connection->setPacketError("Invalid packet.");
      return;
   }
   // validate raises only the shorter gap to 0, so -20 and -10 would come out as 0 and -10.
   // Raising both first gives 0 and 0.
   if (record.minLoopGap < 0)
      record.minLoopGap = 0;
   if (record.maxLoopGap < 0)
      record.maxLoopGap = 0;
   // Types 0 to 31 are kept, and 32 or -1 becomes 0. validate does not look at the type.
   if (record.type >= 32 || record.type < 0)
      record.type = 0;
   validate(record);

   // setTransform writes mDescription.coneVector, so it must run before the record is stored; the
   // other way round a cone vector sent by the server would be lost.
   if (moved)
      setTransform(transform);
   mDescription = record;
   mProfileId = profileId;
   mDescriptionId = descriptionId;
   mFileName = fileName;
   mUseProfileDescription = useProfileDescription;
   mOutsideAmbient = outsideAmbient;
   mEnableVisualFeedback = feedback;
   // Added rather than assigned, so bits left over from a failed update are kept.
   mDirtyFields |= dirty;
   // After the initial packet onAdd calls update() itself.
   if (!initial)
      update();
}

// The client's source -----------------------------------------------------------

AudioHandle AudioEmitter::createSource(const char *file)
{
   // The datablock wins over the emitter's own record. The case where the profile's description
   // rules is handled by the caller.
   if (mDescriptionBlock)
      return alxCreateSourceFromDescriptionBlock(mDescriptionBlock, file, &mObjToWorld, nullptr);
   return alxCreateSourceFromDescription(&mDescription, file, &mObjToWorld, nullptr);
}

bool AudioEmitter::update()
{
   const U32 dirty = mDirtyFields;
   // A new loopCount restarts the count. loopStep does not set this bit, so a repetition does not
   // refill it.
   if (dirty & LoopCountField)
      mLoopsRemaining = mDescription.loopCount;
   // The mask 0xF covers the profile, the description, the file name and the use of the profile's
   // description; a change in them needs a new source. Type, is3D and looping need one only while
   // the profile's description is not in use. Other changes are set on the running source: 0x10,
   // volume alone, adjusts, while 0x11 rebuilds.
   const bool rebuild = (dirty & 0xF) != 0 ||
                        (!mUseProfileDescription &&
                         ((mDescription.isLooping && (dirty & LoopFields)) ||
                          (dirty & (TypeField | Is3DField | IsLoopingField)) != 0));
   if (!rebuild)
   {
      adjustSource();
      mDirtyFields = 0;
      return true;
   }

   alxStopSource(mHandle);
   mHandle = NullAudioHandle;
   // Ids are resolved here and not while unpacking. One that finds no object, or an object of
   // another type, gives null.
   if (dirty & ProfileField)
      mProfile = mProfileId ? dynamic_cast<AudioProfile *>(Sim::findObject(SimObjectId(mProfileId))) : nullptr;
   if (dirty & DescriptionField)
      mDescriptionBlock =
         mDescriptionId ? dynamic_cast<AudioDescription *>(Sim::findObject(SimObjectId(mDescriptionId))) : nullptr;

   if (mUseProfileDescription && mProfileId)
      mHandle = alxCreateSourceFromProfile(mProfile, &mObjToWorld);
   else
   {
      // The emitter's own file name goes before the profile's, which serves as the fallback.
      const char *file = !isEmpty(mFileName) ? mFileName : (mProfile ? mProfile->mFilename : nullptr);
      if (isEmpty(file))
      {
         Con::printError("AudioEmitter::update: invalid audio filename!");
         return false;
      }
      // Gaps and counts are timed here only for the emitter's own record. With a description
      // datablock the source is created from the block as it is.
      if (!mDescriptionBlock && mDescription.isLooping)
      {
         const S32 lo = maxS32(0, minS32(mDescription.minLoopGap, mDescription.maxLoopGap));
         const S32 hi = maxS32(mDescription.minLoopGap, mDescription.maxLoopGap);
         // Endless without a gap, the default, is left to the audio layer as one looping source
         // with no events. A count of 3, or gaps of 200 and 500, takes the other branch.
         if (mDescription.loopCount == -1 && hi == 0)
            mHandle = createSource(file);
         else
         {
            // One play at a time; the loop event starts the next after a gap.
            AudioSourceDescription once = mDescription;
            // Only the copy stops looping: loopStep later tests the member to see whether to go
            // on.
            once.isLooping = false;
            mHandle = alxCreateSourceFromDescription(&once, file, &mObjToWorld, nullptr);
            // The buffer is looked up just for its duration, from which the next event is timed.
            // Without a buffer or a length no event is posted here.
            ResourceHandle<AudioBuffer> buffer = AudioBuffer::find(file);
            const ALuint alBuffer = buffer ? buffer->getALBuffer() : 0;
            const S32 length = alBuffer ? alxGetBufferDurationMs(alBuffer) : 0;
            AudioBuffer::releaseHandle(buffer);
            if (length > 0)
            {
               // Changed settings can cause a rebuild while an event is still waiting. Without the
               // cancel both events would fire and the emitter would run two chains of
               // repetitions.
               if (mLoopEventId)
                  Sim::cancelEvent(mLoopEventId);
               const U32 gap = U32(lo) + gapRandom().nextIntInRange(U32(lo), U32(hi));
               mLoopEventId =
                  Sim::postEvent(this, new AudioEmitterLoopEvent, Sim::getCurrentTime() + U32(length) + gap);
            }
            // A play that gets no source is passed over and not reported as a failure: the event
            // posted above, if there is one, tries again.
            if (!mHandle)
            {
               mDirtyFields = 0;
               return true;
            }
         }
      }
      else
         mHandle = createSource(file);
   }
   if (!mHandle)
   {
      Con::printError("AudioEmitter::update: failed to create source!");
      return false;
   }
   alxPlaySource(mHandle);
   // A new source inside a building starts at the outside scale, as the
   // one it replaces played.
   gAmbientAudioManager.applyOutsideScale(this);
   mDirtyFields = 0;
   return true;
}

void AudioEmitter::adjustSource()
{
   // Without a source there is nothing to adjust. The members already hold the new values, and the
   // next build uses them.
   if (!mHandle)
      return;
   const U32 dirty = mDirtyFields;
   if (dirty & PositionField)
   {
      const Point3F position = mObjToWorld.getColumn(3), direction = mObjToWorld.getColumn(1);
      alxSetSource3f(mHandle, AL_POSITION, position.x, position.y, position.z);
      alxSetSource3f(mHandle, AL_DIRECTION, direction.x, direction.y, direction.z);
   }
   // Picks the record in the order a build does: the profile's description, the datablock, then
   // the emitter's own. A volume changed in the emitter's own record is thus not heard while one
   // of the others is in force.
   const AudioSourceDescription *record = &mDescription;
   if (mUseProfileDescription && mProfile)
   {
      if (!mProfile->getDescription())
         return;
      record = mProfile->getDescription()->getDescription();
   }
   else if (mDescriptionBlock)
      record = mDescriptionBlock->getDescription();
   if (dirty & VolumeField)
      alxSetSourceFloat(mHandle, AL_GAIN_LINEAR, record->volume);
   if (dirty & (ReferenceDistanceField | MaxDistanceField))
   {
      alxSetSourceFloat(mHandle, AL_REFERENCE_DISTANCE, record->referenceDistance);
      alxSetSourceFloat(mHandle, AL_MAX_DISTANCE, record->maxDistance);
   }
   if (dirty & ConeInsideAngleField)
      alxSetSourceInt(mHandle, AL_CONE_INNER_ANGLE, record->coneInsideAngle);
   if (dirty & ConeOutsideAngleField)
      alxSetSourceInt(mHandle, AL_CONE_OUTER_ANGLE, record->coneOutsideAngle);
   if (dirty & ConeOutsideVolumeField)
      alxSetSourceFloat(mHandle, AL_CONE_OUTER_GAIN, record->coneOutsideVolume);
}

void AudioEmitter::loopStep()
{
   // update() starts the first play, and mLoopsRemaining counts the repetitions after it. A
   // loopCount of 2 falls to 1 and then 0 over two steps that each play, and the third step ends
   // here: three plays in all. -1 is not counted down, so it never ends here.
   if (mLoopsRemaining == 0)
      return;
   const bool counted = mLoopsRemaining > 0;
   if (counted)
      mLoopsRemaining--;
   // The settings may have changed while the event waited. If timed repetitions are no longer
   // wanted, the chain ends by posting no further event.
   if ((mUseProfileDescription && mProfileId) || !mDescription.isLooping ||
       (mDescription.loopCount <= 0 && mDescription.maxLoopGap == 0))
      return;
   if (mHandle && alxIsSourcePlaying(mHandle))
   {
      // Still playing: look again shortly, without using up a repetition.
      mLoopEventId = Sim::postEvent(this, new AudioEmitterLoopEvent, Sim::getCurrentTime() + 50);
      if (counted)
         mLoopsRemaining++;
      return;
   }
   // The event now running is spent. Clearing its id keeps update() from cancelling it before
   // posting the next.
   mLoopEventId = 0;
   // These bits force a rebuild, which starts the sound again, and have the datablock ids looked
   // up afresh.
   mDirtyFields |= ProfileField | DescriptionField | FileNameField;
   update();
}

void AudioEmitterLoopEvent::process(SimObject *object)
{
   // An emitter removed meanwhile plays nothing more.
   if (AudioEmitter *emitter = dynamic_cast<AudioEmitter *>(object))
      if (emitter->isProperlyAdded())
         emitter->loopStep();
}

// Editor drawing ------------------------------------------------------------------

bool AudioEmitter::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   if (!editorActive)
      return false;
   // An emitter met again with the same state and key adds no second image. mLastState is only
   // compared, never followed, so it may point to a state that is gone.
   if (mLastState == state && mLastStateKey == stateKey)
      return false;
   mLastState = state;
   mLastStateKey = stateKey;
   if (state->isObjectVisible(this))
   {
      SceneRenderImage *image = new SceneRenderImage;
      image->object = this;
      state->addRenderImage(image);
   }
   return false;
}

void AudioEmitter::renderObject(SceneState *, SceneRenderImage *)
{
   glPushMatrix();
   dgl::MultMatrix(mObjToWorld);
   glScalef(mObjScale.x, mObjScale.y, mObjScale.z);
   // The faces below wind both ways: {0, 1, 2, 3} and {4, 5, 6, 7} are opposite sides yet turn in
   // the same direction. Culling would hide some of them.
   glDisable(GL_CULL_FACE);

   // Green while the listener hears it.
   ColorF colour(0, 0, 0, 1);
   if (mHandle && alxIsSourcePlaying(mHandle))
   {
      Point3F source;
      F32 reach = 0.0f;
      // Position and reach are read back from the source and not from the record, so the colour is
      // right also when a profile or datablock supplies the distance.
      alxGetSourceFloat3(mHandle, AL_POSITION, &source.x, &source.y, &source.z);
      alxGetSourceFloat(mHandle, AL_MAX_DISTANCE, &reach);
      const Point3F listener = alxGetListenerPosition();
      if (source.minus(listener).length() < reach)
         colour.set(0.2f, 1.0f, 0.2f, 1.0f);
   }
   glColor4f(colour.red, colour.green, colour.blue, colour.alpha);
   static const F32 corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                     {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
   static const U8 faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
   glBegin(GL_QUADS);
   for (const U8 *face : faces)
      for (U32 i = 0; i < 4; i++)
         glVertex3fv(corners[face[i]]);
   glEnd();

   // Drawn before the matrix is popped, so the cone lies in the emitter's own space, scale
   // included. A selected emitter shows it even with feedback off.
   if (mDescription.is3D && (mEnableVisualFeedback || isSelected()))
      renderCone();
   glPopMatrix();
}

void AudioEmitter::renderCone()
{
   // Saved here and put back at the end, so that later drawing does not inherit the colour and
   // point size of the last band.
   GLfloat pointSize = 1, lineWidth = 1, colour[4] = {1, 1, 1, 1};
   glGetFloatv(GL_POINT_SIZE, &pointSize);
   glGetFloatv(GL_LINE_WIDTH, &lineWidth);
   glGetFloatv(GL_CURRENT_COLOR, colour);
   glPushMatrix();
   // Turns one degree per draw, so the speed follows the frame rate.
   mSpinAngle += 1.0f;
   if (mSpinAngle >= 360.0f)
      mSpinAngle = 0.0f;
   glRotatef(mSpinAngle, 0, 1, 0);

   const F32 reference = mDescription.referenceDistance, reach = mDescription.maxDistance;
   // The points of one band of elevations, from `from` down to `to`.
   const auto band = [&](F32 from, F32 to, F32 step, bool distanceShade, const F32 *rgb) {
      for (S32 azimuth = 0; azimuth <= 330; azimuth += 30)
      {
         // The angle is measured from the y axis, and the last row is moved onto `to` exactly:
         // from 45 to 0 in steps of 10 gives 45, 35, 25, 15, 5 and 0. If `from` equals `to`, one
         // row is drawn.
         F32 r = from;
         for (bool last = false; !last; r -= step)
         {
            if (r <= to)
            {
               r = to;
               last = true;
            }
            glPushMatrix();
            glRotatef(F32(azimuth), 0, 1, 0);
            glRotatef(r, 1, 0, 0);
            glBegin(GL_POINTS);
            // Eleven points per ray: a reach of 100 puts them at 0, 10 and so on up to 100. A
            // reach of 0 draws none.
            const F32 stride = reach / 10.0f;
            for (S32 i = 0; i <= 10 && stride > 0.0f; i++)
            {
               const F32 h = stride * F32(i);
               // Past the reference distance the red fades as reference / h: with a reference of
               // 20 it is full up to 20 and 0.5 at 40.
               if (distanceShade && h > reference)
                  glColor4f(reference / h, 0, 0, 1);
               else
                  glColor4f(rgb[0], rgb[1], rgb[2], 1);
               glVertex3f(0, h, 0);
            }
            glEnd();
            glPopMatrix();
         }
      }
   };
   static const F32 Red[3] = {1, 0, 0}, Magenta[3] = {1, 0, 1}, Blue[3] = {0, 0, 1};
   glPointSize(6);
   // The cone angles are full openings, so half of each is used: 90 reaches 45 degrees to either
   // side of the axis.
   band(F32(mDescription.coneInsideAngle) / 2.0f, 0.0f, 10.0f, true, Red);
   // An outside volume of 0 leaves the outer bands undrawn. Otherwise they go on where the inner
   // one ends: for angles 90 and 180, magenta runs from 90 down to 45 degrees and blue from 180
   // down to 90.
   if (mDescription.coneOutsideVolume != 0.0f)
   {
      glPointSize(5);
      band(F32(mDescription.coneOutsideAngle) / 2.0f, F32(mDescription.coneInsideAngle) / 2.0f, 20.0f, false, Magenta);
      glPointSize(4);
      band(180.0f, F32(mDescription.coneOutsideAngle) / 2.0f, 20.0f, false, Blue);
   }
   glPopMatrix();
   glColor4fv(colour);
   glLineWidth(lineWidth);
   glPointSize(pointSize);
}
