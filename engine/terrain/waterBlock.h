// Water blocks: bodies of liquid placed in a mission. A block is an
// axis-aligned box (its object box (0, 0, 0)-(1, 1, 1) under its scale)
// whose top face is the liquid's surface, laid out on the square grid of the
// terrain below it, with a simulated surface (Fluid) drawn where the terrain
// lies below the waves. The server copy answers the liquid queries of
// players, vehicles, projectiles and shapes (is this point in the liquid,
// which liquid is it); a client copy draws the surface, builds the two
// depth-alpha maps that fade it towards the shore, and reports the camera
// below its surface to the game view's overlay.
//
// Liquid types: 0-3 water kinds, 4-6 lava kinds, 7 quicksand.
//
// Invariants a caller must know:
// - The block never rotates, and its position snaps to whole terrain squares
//   (its size to whole fluid blocks); the scale itself is kept as given.
// - The liquid queries take world points and ignore the waves; a point at
//   the surface height counts as in the liquid.
// - A camera report lasts until it is taken; the last report of a frame
//   wins. Main thread only.
//
// Ghost update (every update carries the whole state; "flag" is 1 bit,
// "byte" 8 bits holding 0 or 1, "text" at most 255 characters):
//   flag tile
//   transform (BitStream::writeTransform), 3 F32 scale
//   7 texts surfaceTexture, specularMaskTex, envMapOverTexture,
//           envMapUnderTexture, ShoreTexture, submergeTexture[0], [1]
//   U32 liquidType (0-7; anything else is an invalid packet)
//   F32 density, viscosity, waveMagnitude, surfaceOpacity, envMapIntensity
//   byte removeWetEdges
//   flag audio environment; when set (datablock id - 3) in 10 bits
//   byte UseDepthMask
//   F32 ShoreDepth, MinAlpha, MaxAlpha, DepthGradient, TessSurface,
//       TessShore, SurfaceParallax, FlowAngle, FlowRate, DistortGridScale,
//       DistortMag, DistortTime
//   4 bytes specularColor (Stream::writeColorF), F32 specularPower
//   flag refresh the depth maps
// A position or scale component beyond MaxExtent (or not a number) is an
// invalid packet too.
#pragma once
#include "dgl/textureManager.h"
#include "math/mathColor.h"
#include "sim/sceneObject.h"
#include "terrain/fluid.h"
#include "terrain/terrData.h"

class AudioEnvironment;
class GBitmap;

class WaterBlock : public SceneObject
{
   DeclareConsoleClass(WaterBlock, SceneObject);

public:
   enum
   {
      LiquidTypes = 8,
      FirstLava = 4,
      Quicksand = 7,
      WaterObjectType = 0x10,
      DepthMapSize = 512,
      UpdateMask = 0x1,
   };
   /// The largest position or size a packet may carry, world units.
   static constexpr F32 MaxExtent = 1.0e6f;

   WaterBlock();
   ~WaterBlock() override;
   static void declareFields();
   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   void setTransform(const MatrixF &transform) override;
   void setScale(const Point3F &scale) override;
   bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;
   bool onAddToScene(SceneGraph *sceneGraph) override;

   U32 getLiquidType() const { return U32(mLiquidType); }
   F32 getDensity() const { return mDensity; }
   F32 getViscosity() const { return mViscosity; }
   /// The top of the box: position z + scale z.
   F32 getSurfaceHeight() const { return mSurfaceHeight; }
   AudioEnvironment *getAudioEnvironment() const { return mAudioEnvironment; }

   /// Whether the point is in the liquid: not above the surface height, and
   /// over a covered block (x and y taken to terrain coordinates first when
   /// shiftToTerrain is set, as every caller of world points does).
   bool isUnderwater(const Point3F &point, bool shiftToTerrain = true) const;
   bool isPointUnderwater(const Point3F &point, bool shiftToTerrain = true) const
   {
      return isUnderwater(point, shiftToTerrain);
   }

   static bool isWaterLiquid(U32 type) { return type < FirstLava; }
   static bool isLavaLiquid(U32 type) { return type >= FirstLava && type < Quicksand; }
   static bool isQuicksandLiquid(U32 type) { return type == Quicksand; }

   /// The camera is below the surface of a block of that liquid.
   static void reportCameraUnderLiquid(U32 type);
   /// This frame's report, cleared for the next; false when there was none.
   static bool takeCameraUnderLiquid(U32 *type);
   /// The submerge textures of the last block a client added or updated,
   /// or drew with the camera under its surface (0 or 1); empty once any
   /// block is removed.
   static const TextureRef &getSubmergeTexture(U32 index);

   /// Snaps the block onto the terrain grid and hands the fluid its settings.
   void updateFluidPlacement();
   /// Client: both depth-alpha maps from the linked terrain.
   void buildDepthMaps();
   /// One depth-alpha map's pixels (RGBA, DepthMapSize square) from the
   /// linked terrain: the water map, or the shore map that fades out again
   /// beyond the shore depth. Nothing without a terrain.
   void fillDepthMap(GBitmap &bitmap, bool isShore) const;

   Fluid &getFluid() { return mFluid; }
   const Fluid &getFluid() const { return mFluid; }
   TerrainBlock *getTerrain() const { return mTerrain; }
   U32 getTerrainOffset() const { return mTerrainOffset; }
   S32 getSquareSize() const { return mSquareSize; }
   const TextureRef &getWaterMap() const { return mWaterMap; }
   const TextureRef &getShoreMap() const { return mShoreMap; }

private:
   enum MediaTexture
   {
      SurfaceMedia,
      SpecularMaskMedia,
      EnvOverMedia,
      EnvUnderMedia,
      ShoreMedia,
      MediaCount,
   };

   void linkTerrain();
   bool loadClientTextures();
   void loadMediaTextures();
   bool loadSubmergeTextures();
   void bindFluidTextures();
   static F32 fogAmount(F32 distance, F32 heightOffset, void *user);

   bool mUseDepthMask;
   InternedString mMediaNames[MediaCount];
   InternedString mSubmergeNames[2];
   S32 mLiquidType;
   F32 mDensity;
   F32 mViscosity;
   F32 mWaveMagnitude;
   F32 mSurfaceOpacity;
   F32 mEnvMapIntensity;
   F32 mTessSurface;
   F32 mTessShore;
   F32 mSurfaceParallax;
   F32 mFlowAngle;
   F32 mFlowRate;
   F32 mDistortGridScale;
   F32 mDistortMag;
   F32 mDistortTime;
   F32 mShoreDepth;
   F32 mDepthGradient;
   F32 mMinAlpha;
   F32 mMaxAlpha;
   bool mTile;
   AudioEnvironment *mAudioEnvironment;
   bool mRemoveWetEdges;
   ColorF mSpecularColor;
   F32 mSpecularPower;

   F32 mSurfaceHeight;
   SimObjectRef<TerrainBlock> mTerrain;
   U32 mTerrainOffset;
   S32 mSquareSize;
   TextureRef mMedia[MediaCount];
   TextureRef mWaterMap;
   TextureRef mShoreMap;
   TextureRef mSubmerge[2];
   bool mRefreshDepthMaps;
   bool mClientTexturesLoaded;
   SceneState *mRenderState;
   SceneState *mLastState;
   U32 mLastStateKey;
   Fluid mFluid;

   static bool smCameraUnder;
   static U32 smCameraLiquid;
};
