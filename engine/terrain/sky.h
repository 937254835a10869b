// The sky: the mission's one environment object. The server makes it from
// the mission script and every client receives it (scope-always). It owns
// the mission's visibility (visible distance, distance fog and up to three
// height fog volumes with their colours), the wind, the sky box and up to
// three cloud layers, and the weather that script drives: storm fog (the
// fog volumes thicken or thin one after another over a duration), storm
// clouds (the cloud layers sweep in or out) and real fog (the volumes swing
// between two limits). A client sky publishes its fog into its scene graph
// (setVisibility), from which every renderer takes fog through the scene
// state; it draws itself as the scene's background (skyRender.cpp).
//
// Invariants a caller must know:
// - The fog volume count is the number of leading volumes in use (visible
//   distance neither -1 nor 0), at most 3; a packet claiming more is an
//   invalid packet.
// - Visible distances above 2000 are capped when sent: the fog texture and
//   the far plane are sized for it.
// - Main thread only; the cloud storm state is shared by all cloud layers
//   (one sky per mission).
//
// Ghost update (net mask bits; floats are F32, "byte" is 8 bits holding 0
// or 1, "text" at most 255 characters):
//   1 bit   InitMask 0x1; when set:
//             text materialList, 3 F32 fog colour, U32 fog volume count,
//             byte useSkyTextures, byte renderBottomTexture,
//             3 F32 SkySolidColor, byte windEffectPrecipitation,
//             1 bit noRenderBans;
//             per counted volume: 6 F32 (visible distance, min and max
//               height, red, green, blue), byte storm flag;
//             per cloud layer (3): text cloudText, F32 height, F32 speed;
//             3 F32 wind velocity, S32 band selector;
//             1 bit storm fog running; when set: F32 previous target,
//               F32 duration, U32 direction, U32 elapsed ms, F32 target
//   1 bit   0x40 storm clouds shown: byte
//   1 bit   0x80 (not with 0x1) storm fog shown: byte
//   1 bit   0x2 visibility: F32 visible distance, F32 fog distance
//   1 bit   0x4 storm clouds: U32 state, F32 duration
//   1 bit   0x8 (not with 0x1) storm fog: F32 target, F32 duration,
//           S32 band selector
//   1 bit   0x10 real fog: U32 on, F32 maximum, F32 minimum, F32 speed
//   1 bit   0x20 wind: 3 F32
#pragma once
#include "dgl/textureManager.h"
#include "math/mathColor.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/sceneObject.h"
#include "terrain/cloudLayer.h"

class MaterialList;

/// A colour channel or alpha of 0 to 255 as a byte: rounded down, clamped,
/// and 0 for a value that is not a number.
inline U8 channelByte(F32 value)
{
   if (!(value > 0.0f))
      return 0;
   return value >= 255.0f ? 255 : U8(value);
}
class SceneState;
class SceneRenderImage;

class Sky : public SceneObject
{
   DeclareConsoleClass(Sky, SceneObject);

public:
   enum
   {
      EnvironmentObjectType = 0x2,
      MaxFogVolumes = 3,
      MaxCloudLayers = 3,
      SkyBoxFaces = 6,
      UnusedEntry = 6,       ///< material list indices: 0-5 the box, 6 unused,
      FirstCloudEntry = 7,   ///< 7-9 the cloud layers
   };
   enum NetMasks
   {
      InitMask = 0x1,
      VisibilityMask = 0x2,
      StormCloudsMask = 0x4,
      StormFogMask = 0x8,
      RealFogMask = 0x10,
      WindMask = 0x20,
      StormCloudsOnMask = 0x40,
      StormFogOnMask = 0x80,
   };
   /// The most a visible distance may be when it is sent.
   static constexpr F32 MaxVisibleDistance = 2000.0f;

   /// One fog volume's part in storm fog and real fog.
   struct FogStormBand
   {
      bool isStormed;
      U32 direction;   ///< 0 idle, 1 rising, 2 falling
      F32 step;        ///< percentage per 32 ms tick (real fog: per frame)
      F32 target;
      F32 secondLimit;   ///< real fog: the other end of the swing
   };

   Sky();
   ~Sky() override;
   static void declareFields();
   /// Binds "pref::SkyOn", "pref::CloudsOn" and "pref::NumCloudLayers".
   static void consoleInit();

   bool onAdd() override;
   void onRemove() override;
   /// The edited-fields operation: recount the volumes, resend visibility.
   void inspectPostApply() override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;

   // Fog ---------------------------------------------------------------------
   /// Publishes fog colour, fog distance, visible distance and the volumes
   /// into the object's scene graph (client; nothing without one).
   void setVisibility();
   U32 getNumFogVolumes() const { return mNumFogVolumes; }
   const FogVolume &getFogVolume(U32 index) const { return mFogVolumes[index]; }
   const FogStormBand &getStormBand(U32 index) const { return mStormBands[index]; }
   F32 getVisibleDistance() const { return mVisibleDistance; }
   F32 getFogDistance() const { return mFogDistance; }
   const ColorF &getFogColor() const { return mFogColor; }
   void setFogColor(const ColorF &colour) { mFogColor = colour; }
   const ColorF &getSolidColor() const { return mSolidColor; }

   // Weather (server side: script methods) -----------------------------------
   void stormClouds(bool show, F32 duration);
   void stormFog(F32 percent, F32 duration);
   void realFog(bool on, F32 maximum, F32 minimum, F32 speed);
   void stormCloudsShow(bool show);
   void stormFogShow(bool show);
   F32 getStormTarget() const { return mStormFogTarget; }
   F32 getStormPreviousTarget() const { return mStormFogPreviousTarget; }
   U32 getStormDirection() const { return mStormFogDirection; }
   bool isStormFogOn() const { return mStormFogOn; }
   bool isStormCloudsOn() const { return mStormCloudsOn; }
   S32 getCurrentBand() const { return mCurrentBand; }
   /// Client, once a rendered frame: the storm fog and real fog steps (the
   /// end of render; open to tests that publish without drawing).
   void advanceWeather();

   // Wind --------------------------------------------------------------------
   const Point3F &getWindVelocity() const { return mWindVelocity; }
   /// Stores the wind and copies it to the particles' wind; a server
   /// object marks it dirty.
   void setWindVelocity(const Point3F &velocity);
   bool getWindEffectPrecipitation() const { return mWindEffectPrecipitation; }

   // Drawing (skyRender.cpp) -------------------------------------------------
   /// Loads the material list: the box faces and the cloud textures.
   bool loadMaterialList();
   /// Box geometry, the cloud layers from the fields, then setVisibility.
   void rebuild();
   void calcPoints();
   /// The fog bands for camera height z with q = top of the fog - z.
   void calcFogBands(F32 cameraHeight, F32 q, F32 &h0, F32 &h1, F32 &a0, F32 &a1) const;
   F32 getSkyRadius() const { return mRadius; }
   F32 getBoxHalfSize() const { return mBoxHalfSize; }
   F32 getBandCeiling() const { return mBandCeiling; }
   F32 getFogTop() const { return mFogTop; }
   U32 getNumCloudLayers() const { return mNumCloudLayers; }
   const CloudLayer &getCloudLayer(U32 index) const { return mCloudLayers[index]; }

   /// What the last frame drew, for tests and the benchmark.
   struct FrameReport
   {
      U32 facesDrawn;
      U32 cloudLayersDrawn;
      bool bandsDrawn;
      F32 h0, h1, a0, a1;
   };
   const FrameReport &getFrameReport() const { return mFrameReport; }

   TextureRef getEnvironmentMap() const { return mEnvironmentMap; }
   void setEnvironmentMap(const TextureRef &map) { mEnvironmentMap = map; }

   static bool smSkyOn;
   static bool smCloudsOn;
   static S32 smNumCloudLayers;

private:
   void countFogVolumes();
   /// The client's start of a storm fog from the update's values.
   void startStormFog(F32 target, F32 duration);
   void stepStormFog();
   void stepRealFog();
   void startRealFog();
   void startStormClouds();
   bool readInitialUpdate(NetConnection *connection, BitStream *stream);
   void render(SceneState *state);
   void renderSkyBox(F32 h0, F32 a1);
   void renderFogBands(F32 a0, F32 a1, F32 h0, F32 h1);
   /// The D of the sky radius (R = 0.95 D).
   F32 viewDistance() const;

   // Fields.
   InternedString mMaterialListName;
   InternedString mCloudText[MaxCloudLayers];
   F32 mCloudHeightPer[MaxCloudLayers];
   F32 mCloudSpeed[MaxCloudLayers];
   F32 mVisibleDistance;
   F32 mFogDistance;
   ColorF mFogColor;
   bool mFogStorm[MaxFogVolumes];
   Point3F mFogVolumeFields[MaxFogVolumes];
   ColorF mFogVolumeColor[MaxFogVolumes];
   Point3F mWindVelocity;
   bool mWindEffectPrecipitation;
   ColorF mSolidColor;
   bool mUseSkyTextures;
   bool mRenderBottomTexture;
   bool mNoRenderBans;

   // Fog volumes and storm fog.
   U32 mNumFogVolumes;
   FogVolume mFogVolumes[MaxFogVolumes];
   FogStormBand mStormBands[MaxFogVolumes];
   F32 mStormFogTarget;
   F32 mStormFogPreviousTarget;
   F32 mStormFogDuration;
   U32 mStormFogDirection;
   U32 mServerStormStart;
   U32 mClientStormStart;
   S32 mCurrentBand;
   S32 mBandSelector;
   bool mStormFogOn;
   bool mFogVolumesChanged;

   // Storm clouds and real fog.
   U32 mStormCloudsState;
   F32 mStormCloudsDuration;
   F32 mSweepSpeed;
   F32 mFadeRate;
   bool mStormCloudsOn;
   U32 mRealFogOn;
   F32 mRealFogMax;
   F32 mRealFogMin;
   F32 mRealFogSpeed;

   // Published state.
   bool mLastForce16Bit;
   bool mLastForcePaletted;
   U8 mFogColorBytes[4];
   U8 mSolidColorBytes[3];

   // Drawing.
   MaterialList *mMaterialList;
   TextureRef mSkyBox[SkyBoxFaces];
   TextureRef mEnvironmentMap;
   CloudLayer mCloudLayers[MaxCloudLayers];
   U32 mNumCloudLayers;
   F32 mRadius;
   F32 mBoxHalfSize;
   F32 mBandCeiling;
   F32 mFogTop;
   F32 mLastDistance;
   Point3F mTopRing[5];
   Point3F mBottomRing[5];
   Point2F mTexCoords[4];
   U32 mLastStateKey;
   FrameReport mFrameReport;
};
