// AudioEmitter: a placed sound. The server validates and replicates its
// settings; every client gets every emitter (scope always) and plays it
// through a source of the audio layer: once, looping by itself, or again and
// again after random gaps (a loop event per repetition). The settings come
// from the profile's description, a description datablock or the emitter's
// own record, and only what differs from the defaults or what changed is
// sent. While the mission is edited it draws a box, green while heard, and
// for 3D sounds a spinning field of points showing its cone.
//
// Invariants a caller must know:
// - Field changes are kept per connection: each changed setting marks its
//   own net mask bit (FieldBitShift up), so every client hears of every
//   change however many clients the object is ghosted to.
// - A client's settings pass the same clamps as the server's onAdd before
//   they reach the audio layer; a float that is not finite is "Invalid
//   packet.".
// - Main thread only.
//
// Update layout: flag initial; flag transform (writeTransform); then one
// flag per setting in the order of the Field bits, each followed by its data
// (ids as id - 3 in 10 bits behind a has-id flag, fileName a string, floats
// and integers 32 raw bits, coneVector three floats, flags one bit); then
// one whole byte, enableVisualFeedback.
#pragma once
#include "audio/audio.h"
#include "audio/audioSourceDescription.h"
#include "console/simEvent.h"
#include "core/stringTable.h"
#include "sim/sceneObject.h"

class AudioDescription;
class AudioProfile;

class AudioEmitter : public SceneObject
{
   DeclareConsoleClass(AudioEmitter, SceneObject);

public:
   /// One bit per replicated setting.
   static constexpr U32 ProfileField = 0x1;
   static constexpr U32 DescriptionField = 0x2;
   static constexpr U32 FileNameField = 0x4;
   static constexpr U32 UseProfileDescriptionField = 0x8;
   static constexpr U32 VolumeField = 0x10;
   static constexpr U32 IsLoopingField = 0x20;
   static constexpr U32 Is3DField = 0x40;
   static constexpr U32 ReferenceDistanceField = 0x80;
   static constexpr U32 MaxDistanceField = 0x100;
   static constexpr U32 ConeInsideAngleField = 0x200;
   static constexpr U32 ConeOutsideAngleField = 0x400;
   static constexpr U32 ConeOutsideVolumeField = 0x800;
   static constexpr U32 ConeVectorField = 0x1000;
   static constexpr U32 LoopCountField = 0x2000;
   static constexpr U32 MinLoopGapField = 0x4000;
   static constexpr U32 MaxLoopGapField = 0x8000;
   static constexpr U32 PositionField = 0x10000;
   static constexpr U32 TypeField = 0x20000;
   static constexpr U32 OutsideAmbientField = 0x40000;
   static constexpr U32 AllFields = 0x7FFFF;
   /// The settings a description supplies.
   static constexpr U32 DescriptionFields = 0x2FFF0;
   enum : U32
   {
      InitialMask = 0x1,
      TransformMask = 0x2,
      FieldsMask = 0x4,
      FieldBitShift = 3,
   };
   enum : U32
   {
      MarkerObjectType = 0x40,
   };

   AudioEmitter();
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   void inspectPreApply() override;
   void inspectPostApply() override;
   void setTransform(const MatrixF &transform) override;
   void setScale(const Point3F &scale) override;

   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;

   /// The client update: rebuilds or adjusts the source for the changed
   /// settings; false when no source could be made.
   bool update();
   /// One repetition of a gap-looping sound (the loop event's work).
   void loopStep();
   /// Marks settings as changed for every connection.
   void markFieldsChanged(U32 fields);

   AudioHandle getHandle() const { return mHandle; }
   bool isOutsideAmbient() const { return mOutsideAmbient; }
   F32 getVolume() const { return mDescription.volume; }
   const AudioSourceDescription &getDescriptionRecord() const { return mDescription; }
   U32 getDirtyFields() const { return mDirtyFields; }
   S32 getLoopsRemaining() const { return mLoopsRemaining; }
   U32 getLoopEventId() const { return mLoopEventId; }
   F32 getSpinAngle() const { return mSpinAngle; }

   /// The static defaults the update writer compares against.
   static const AudioSourceDescription &defaults();

private:
   void validate(AudioSourceDescription &record) const;
   AudioHandle createSource(const char *file);
   void adjustSource();
   void renderCone();

   AudioProfile *mProfile;
   AudioDescription *mDescriptionBlock;
   InternedString mFileName;
   bool mUseProfileDescription;
   bool mOutsideAmbient;
   bool mEnableVisualFeedback;
   AudioSourceDescription mDescription;

   AudioHandle mHandle;
   S32 mProfileId;
   S32 mDescriptionId;
   S32 mLoopsRemaining;
   U32 mLoopEventId;
   U32 mDirtyFields;
   F32 mSpinAngle;
   SceneState *mLastState;
   U32 mLastStateKey;
};

/// Runs the emitter's loop step.
class AudioEmitterLoopEvent : public SimEvent
{
public:
   void process(SimObject *object) override;
};
