// fxLight: a placed effect light. Its datablock (fxLightData) describes a
// dynamic light, an optional lens flare and five key-animated channels;
// the server object carries only its place, an enable switch and the size
// of its editor icon. Every client animates its ghost once a frame (as the
// light registers with the light manager through "LightSet"), registers the
// animated point light and draws the flare as a square facing the viewer,
// faded in and out by the line of sight from the client's eye. While the
// editors are active a light without a flare shows an icon instead.
//
// Invariants a caller must know:
// - The animation's clocks, the flare's fade and the key positions live on
//   the client only and start again at every reset (binding a datablock,
//   edited fields, "reset", every received update).
// - Key positions never leave their strings (fxKeyAnimation.h).
// - Real time drives the animation and the fade; setClock replaces the
//   clock for tests.
//
// Object update (packUpdate / unpackUpdate, after GameBase's part):
//   1 bit       UpdateMask was dirty; then
//     transform BitStream::writeTransform
//     U8        Enable (0 or 1)
//     F32       IconSize
// A transform or icon size that is not finite is an invalid packet
// ("Invalid packet fxLight::unpackUpdate()").
#pragma once
#include "dgl/textureManager.h"
#include "game/fx/fxKeyAnimation.h"
#include "game/gameBase.h"
#include "lightingSystem/qnLightRecord.h"

class fxLightData;
class LightManager;

class fxLight : public GameBase
{
   DeclareConsoleClass(fxLight, GameBase);

public:
   enum
   {
      /// Place, Enable and IconSize.
      UpdateMask = 0x20,
   };
   /// What the flare's line of sight stops at: static objects, terrain,
   /// interiors, shapes, players and static shapes.
   static const U32 LineOfSightMask = 0x0100480D;
   static const char *const IconName;

   fxLight();
   ~fxLight() override;
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   void registerLights(LightManager *manager, bool relight) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;
   bool onNewDataBlock(GameBaseData *db) override;

   /// Object box := offset -/+ 0.5 on each axis; the world box follows.
   virtual void updateBox();
   /// Subclasses whose light follows another object move it here.
   virtual void followAttachedObject() {}
   virtual SceneObject *getAttachedObject() { return nullptr; }

   /// One animation step over the real time since the last.
   void animate();
   void resetAnimation();
   /// The datablock's flare bitmap becomes name (interned); a client loads
   /// it, the server sends the change.
   void setFlareBitmap(const char *name);
   void setEnable(bool enable);

   bool isEnabled() const { return mEnable; }
   fxLightData *getLightData() const { return mLightData; }
   const qnLightRecord &getLightRecord() const { return mLight; }
   const ColorF &getAnimatedColour() const { return mAnimColour; }
   F32 getAnimatedBrightness() const { return mAnimBrightness; }
   F32 getAnimatedRadius() const { return mAnimRadius; }
   F32 getAnimatedRotation() const { return mAnimRotation; }
   const Point3F &getAnimatedPosition() const { return mAnimPosition; }
   const Point3F &getAnimatedOffset() const { return mAnimOffset; }
   F32 getFlareFade() const { return mFlareFade; }
   /// The half size of the square drawn last (0: nothing drawn).
   F32 getLastFlareSize() const { return mLastFlareSize; }
   const fxKeyChannel &getColourChannel() const { return mColourChannel; }
   const TextureRef &getFlareTexture() const { return mFlareTexture; }
   const TextureRef &getIconTexture() const { return mIconTexture; }

   /// The real-time clock of animation and fade (null: the platform's).
   static void setClock(U32 (*clock)());
   static U32 now();

protected:
   void loadFlareBitmap();
   /// The flare's half size before its fade and link, 0 off screen.
   F32 flareSizeAt(const Point3F &camera, bool onScreen) const;

   fxLightData *mLightData;
   bool mEnable;
   F32 mIconSize;
   TextureRef mIconTexture;
   TextureRef mFlareTexture;
   qnLightRecord mLight;
   bool mAdded;
   /// Set by subclasses whose light follows another object.
   bool mAttached;

   ColorF mAnimColour;
   F32 mAnimBrightness;
   F32 mAnimRadius;
   Point3F mAnimPosition;
   Point3F mAnimOffset;
   F32 mAnimRotation;

   fxKeyChannel mColourChannel;
   fxKeyChannel mBrightnessChannel;
   fxKeyChannel mRadiusChannel;
   fxKeyChannel mOffsetChannel;
   fxKeyChannel mRotationChannel;
   U32 mRedKeyCount;
   U32 mGreenKeyCount;
   U32 mBlueKeyCount;
   U32 mBrightnessKeyCount;
   U32 mRadiusKeyCount;
   U32 mOffsetKeyCount;
   U32 mRotationKeyCount;

   U32 mLastAnimateTime;
   U32 mLastRenderTime;
   F32 mFlareFade;
   F32 mLastFlareSize;
};
