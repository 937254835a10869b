/*
 * Puts a rectangle of liquid on the terrain grid, sends it from server to clients and draws it
 * through the block's Fluid. Whatever moves, resizes or updates the block ends in
 * updateFluidPlacement, which hands position, size and look to mFluid and puts the object where
 * the fluid lies. linkTerrain supplies the terrain, its square size and the offset that turns
 * world x and y into the fluid's coordinates; on a client it also fills the two alpha maps from
 * the water's depth. Each frame prepRenderImage queues a translucent image and renderObject draws
 * it, noting whether the camera is under the surface. That note and the submerge textures are
 * shared by all blocks of the process.
 */
#include "terrain/waterBlock.h"

#include "audio/audioDataBlock.h"
#include "collision/collision.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "dgl/dgl.h"
#include "dgl/gBitmap.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sceneGraph/sgUtil.h"
#include "sim/netConnection.h"
#include "terrain/terrData.h"

#include <cmath>

ImplementNetObjectClass(WaterBlock);

// Shared by all blocks: renderObject reports here when its draw finds the camera under the liquid,
// and takeCameraUnderLiquid reads and clears the report.
bool WaterBlock::smCameraUnder = false;
U32 WaterBlock::smCameraLiquid = 0;

namespace
{
   // The numbers are what mLiquidType holds and what packUpdate sends, so server and client must
   // agree on them.
   const EnumTable::Enums LiquidEntries[] = {
      {0, "Water"}, {1, "OceanWater"}, {2, "RiverWater"}, {3, "StagnantWater"},
      {4, "Lava"},  {5, "HotLava"},    {6, "CrustyLava"}, {7, "Quicksand"},
   };
   const EnumTable LiquidTable(8, LiquidEntries);

   // Width of a data block reference in the stream: the id is sent less DataBlockObjectIdFirst, so
   // offsets 0 to 1023 fit. packUpdate and unpackUpdate must use the same width.
   const U32 DataBlockIdBits = 10;

   /// The submerge pair of the last block a client added or updated.
   TextureRef gSubmerge[2];

   /// A texture named by the server: only a name below the game's mod paths
   /// opens, so an update cannot reach other files of the machine.
   bool loadServerTexture(TextureRef &texture, const char *name)
   {
      // The old texture is dropped first, so a refused or missing name leaves an empty reference
      // and not the previous picture.
      texture = TextureRef();
      if (!name || !name[0] || !ResourceManager::isBelowModPaths(name))
         return false;
      return texture.set(name, TextureKind::Mipped, false);
   }
}

// The terrain offset of 1024 and square size of 8 are the values linkTerrain falls back to without
// a usable terrain, so a block that is placed before it is linked already has a consistent grid.
WaterBlock::WaterBlock()
   : mUseDepthMask(true), mLiquidType(1), mDensity(1), mViscosity(15), mWaveMagnitude(1), mSurfaceOpacity(0.75f),
     mEnvMapIntensity(0.4f), mTessSurface(50), mTessShore(60), mSurfaceParallax(0.5f), mFlowAngle(0),
     mFlowRate(0), mDistortGridScale(0.1f), mDistortMag(0.05f), mDistortTime(0.5f), mShoreDepth(20),
     mDepthGradient(1), mMinAlpha(0.03f), mMaxAlpha(1), mTile(true), mAudioEnvironment(nullptr),
     mRemoveWetEdges(false), mSpecularColor(1, 1, 1, 1), mSpecularPower(6), mSurfaceHeight(0),
     mTerrainOffset(1024), mSquareSize(8), mRefreshDepthMaps(false), mClientTexturesLoaded(false),
     mRenderState(nullptr), mLastState(nullptr), mLastStateKey(0)
{
   for (InternedString &name : mMediaNames)
      name = nullptr;
   mSubmergeNames[0] = mSubmergeNames[1] = nullptr;
   mTypeMask = WaterObjectType;
   mNetFlags |= ScopeAlways | Ghostable;
   // A unit box makes the scale the block's size in world units. castRay and prepRenderImage rely
   // on its top being at z = 1.
   mObjBox = Box3F(0, 0, 0, 1, 1, 1);
   // The fluid keeps this block's address for the fog callback, so the object must stay where it
   // is in memory while the fluid can draw.
   mFluid.setFogFunction(fogAmount, this);
}

WaterBlock::~WaterBlock() = default;

// Binds the script names to the members. The fields that clients need are also listed in
// packUpdate and unpackUpdate, so a new one has to be added in all three places.
void WaterBlock::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Debugging");
   addField("UseDepthMask", TypeBool, FieldOffset(mUseDepthMask, WaterBlock));
   endFieldGroup("Debugging");
   beginFieldGroup("Media");
   addField("surfaceTexture", TypeFilename, FieldOffset(mMediaNames[SurfaceMedia], WaterBlock));
   addField("ShoreTexture", TypeFilename, FieldOffset(mMediaNames[ShoreMedia], WaterBlock));
   addField("envMapOverTexture", TypeFilename, FieldOffset(mMediaNames[EnvOverMedia], WaterBlock));
   addField("envMapUnderTexture", TypeFilename, FieldOffset(mMediaNames[EnvUnderMedia], WaterBlock));
   addFieldArray("submergeTexture", TypeFilename, FieldOffset(mSubmergeNames, WaterBlock), 2);
   addField("specularMaskTex", TypeFilename, FieldOffset(mMediaNames[SpecularMaskMedia], WaterBlock));
   endFieldGroup("Media");
   beginFieldGroup("Fluid");
   addFieldArray("liquidType", TypeEnum, FieldOffset(mLiquidType, WaterBlock), 1, &LiquidTable);
   addField("density", TypeF32, FieldOffset(mDensity, WaterBlock));
   addField("viscosity", TypeF32, FieldOffset(mViscosity, WaterBlock));
   endFieldGroup("Fluid");
   beginFieldGroup("Surface");
   addField("waveMagnitude", TypeF32, FieldOffset(mWaveMagnitude, WaterBlock));
   addField("surfaceOpacity", TypeF32, FieldOffset(mSurfaceOpacity, WaterBlock));
   addField("envMapIntensity", TypeF32, FieldOffset(mEnvMapIntensity, WaterBlock));
   addField("TessSurface", TypeF32, FieldOffset(mTessSurface, WaterBlock));
   addField("TessShore", TypeF32, FieldOffset(mTessShore, WaterBlock));
   addField("SurfaceParallax", TypeF32, FieldOffset(mSurfaceParallax, WaterBlock));
   endFieldGroup("Surface");
   beginFieldGroup("Movement");
   addField("FlowAngle", TypeF32, FieldOffset(mFlowAngle, WaterBlock));
   addField("FlowRate", TypeF32, FieldOffset(mFlowRate, WaterBlock));
   addField("DistortGridScale", TypeF32, FieldOffset(mDistortGridScale, WaterBlock));
   addField("DistortMag", TypeF32, FieldOffset(mDistortMag, WaterBlock));
   addField("DistortTime", TypeF32, FieldOffset(mDistortTime, WaterBlock));
   endFieldGroup("Movement");
   beginFieldGroup("Depth Fx");
   addField("ShoreDepth", TypeF32, FieldOffset(mShoreDepth, WaterBlock));
   addField("DepthGradient", TypeF32, FieldOffset(mDepthGradient, WaterBlock));
   addField("MinAlpha", TypeF32, FieldOffset(mMinAlpha, WaterBlock));
   addField("MaxAlpha", TypeF32, FieldOffset(mMaxAlpha, WaterBlock));
   endFieldGroup("Depth Fx");
   beginFieldGroup("Misc");
   addField("tile", TypeBool, FieldOffset(mTile, WaterBlock));
   addField("audioEnvironment", TypeAudioEnvironmentPtr, FieldOffset(mAudioEnvironment, WaterBlock));
   addField("removeWetEdges", TypeBool, FieldOffset(mRemoveWetEdges, WaterBlock));
   addField("specularColor", TypeColorF, FieldOffset(mSpecularColor, WaterBlock));
   addField("specularPower", TypeF32, FieldOffset(mSpecularPower, WaterBlock));
   endFieldGroup("Misc");
}

//-----------------------------------------------------------------------------
// Life

bool WaterBlock::onAdd()
{
   // A server block already has its position and scale from its fields, while a ghost has been
   // placed by unpackUpdate.
   if (isServerObject())
      updateFluidPlacement();
   if (!Parent::onAdd())
      return false;
   // The alpha maps must exist before the block enters the scene: linking a terrain fills them,
   // and buildDepthMaps passes over a map that has no bitmap.
   if (isClientObject() && !loadClientTextures())
      return false;
   // linkTerrain searches the world box for a terrain, so the box has to be current before the
   // block enters the scene.
   recomputeWorldBox();
   enterScene();
   return true;
}

void WaterBlock::onRemove()
{
   // Lets go of the shared pair whichever block set it last. A block that is drawn with the camera
   // under its surface puts its own pair back.
   gSubmerge[0] = TextureRef();
   gSubmerge[1] = TextureRef();
   leaveScene();
   Parent::onRemove();
}

void WaterBlock::inspectPostApply()
{
   Parent::inspectPostApply();
   // An edit may have changed the shore depth or the alpha range, which the clients' maps are
   // computed from. The flag travels with the next update and makes unpackUpdate refill them.
   mRefreshDepthMaps = true;
   recomputeWorldBox();
   if (isServerObject())
      markDirty(UpdateMask);
}

void WaterBlock::setTransform(const MatrixF &transform)
{
   Parent::setTransform(transform);
   // The fluid has its own copy of the placement, so it is configured again after a move; this may
   // also adjust the transform just set.
   updateFluidPlacement();
}

void WaterBlock::setScale(const Point3F &scale)
{
   Parent::setScale(scale);
   updateFluidPlacement();
}

bool WaterBlock::onAddToScene(SceneGraph *sceneGraph)
{
   if (!Parent::onAddToScene(sceneGraph))
      return false;
   linkTerrain();
   return true;
}

// A client's textures and depth-alpha maps, once the texture manager runs
// (a demo's ghosts are made before the window is): false when a submerge
// texture the server named is missing on a remote client or a map cannot be
// made.
bool WaterBlock::loadClientTextures()
{
   if (mClientTexturesLoaded || !TextureManager::isActive())
      return true;
   // Set before the loading and not after it, so a failure is not tried again by prepRenderImage
   // in every frame.
   mClientTexturesLoaded = true;
   loadMediaTextures();
   if (!loadSubmergeTextures() && !getServerObject())
      return false;
   for (TextureRef *map : {&mWaterMap, &mShoreMap})
   {
      // Once registered, the bitmap stays reachable through the texture entry, where
      // buildDepthMaps fetches it to write the alpha values. It is deleted here only when no entry
      // was made.
      GBitmap *bitmap = new GBitmap(DepthMapSize, DepthMapSize, false, GBitmap::RGBA);
      CachedTexture *entry = TextureManager::registerBitmap(nullptr, bitmap, false);
      if (!entry)
      {
         delete bitmap;
         return false;
      }
      *map = TextureRef(entry);
   }
   // Comes last because the fluid is given the two maps made above along with the media textures.
   bindFluidTextures();
   return true;
}

void WaterBlock::loadMediaTextures()
{
   // The results are ignored: a media texture that is missing or refused stays empty and does not
   // keep the block from being added.
   for (U32 i = 0; i < MediaCount; i++)
      loadServerTexture(mMedia[i], mMediaNames[i]);
}

// False when a named submerge texture did not load.
bool WaterBlock::loadSubmergeTextures()
{
   bool loaded = true;
   for (U32 i = 0; i < 2; i++)
   {
      // A picture that was not named is no failure; only a name that does not load makes the
      // result false.
      if (!mSubmergeNames[i] || !mSubmergeNames[i][0])
         continue;
      if (!loadServerTexture(mSubmerge[i], mSubmergeNames[i]))
         loaded = false;
      gSubmerge[i] = mSubmerge[i];
   }
   return loaded;
}

void WaterBlock::bindFluidTextures()
{
   mFluid.bindTextures(mMedia[SurfaceMedia], mMedia[EnvOverMedia], mMedia[EnvUnderMedia], mMedia[ShoreMedia],
                       mWaterMap, mShoreMap, mMedia[SpecularMaskMedia]);
}

const TextureRef &WaterBlock::getSubmergeTexture(U32 index)
{
   // The mask keeps any index within the pair: even numbers give the first texture, odd ones the
   // second.
   return gSubmerge[index & 1];
}

//-----------------------------------------------------------------------------
// Placement on the terrain grid

void WaterBlock::updateFluidPlacement()
{
   const Point3F position = getPosition();
   const Point3F scale = getScale();
   // The block's position is its bottom and the scale its height, so position z 50 with scale z 10
   // puts the surface at 60. Queries, depth maps and the sort plane all use this value.
   mSurfaceHeight = position.z + scale.z;
   // The heights go first: a terrain that has gone leaves none behind.
   TerrainBlock *terrain = mTerrain;
   mFluid.setTerrainHeights(terrain ? terrain->getFile()->heightMap : nullptr);
   // Moves world coordinates, centred on the terrain, to the fluid's grid, which starts at the
   // terrain's corner. With squares of 8 units the offset is 1024, so world x -1024 becomes 0, and
   // twice the offset, 2048, is passed as the terrain's full width.
   const F32 offset = F32(mTerrainOffset);
   F32 x = position.x + offset, y = position.y + offset, sizeX = scale.x, sizeY = scale.y;
   mFluid.configure(x, y, sizeX, sizeY, mSurfaceHeight, mWaveMagnitude, mSurfaceOpacity, mEnvMapIntensity,
                    mRemoveWetEdges, mUseDepthMask, mTessSurface, mTessShore, mSurfaceParallax, mFlowAngle,
                    mFlowRate, mDistortGridScale, mDistortMag, mDistortTime, mSpecularColor, mSpecularPower, mTile,
                    S32(2 * mTerrainOffset), mSquareSize);
   MatrixF placed;
   // Uses x and y as they stand after configure, so that object and fluid share one corner. Only a
   // position is set, so a rotation given to setTransform is not carried over.
   placed.setPosition(Point3F(x - offset, y - offset, position.z));
   // Calls the base class directly, because WaterBlock::setTransform would call this method again
   // without end.
   SceneObject::setTransform(placed);
   recomputeWorldBox();
   if (isServerObject())
      markDirty(UpdateMask);
}

void WaterBlock::linkTerrain()
{
   Container *container = getContainer();
   if (!container)
      return;
   // The callback gets a single pointer, so the block and the result of the search travel together
   // in this struct.
   struct Search
   {
      WaterBlock *block;
      bool found;
   } search = {this, false};
   container->forEachObjectInBox(
      getWorldBox(), TerrainBlock::TerrainObjectType,
      [](SceneObject *object, void *key) {
         Search &s = *static_cast<Search *>(key);
         // Set even for a terrain that is turned down below, which is why the map building
         // afterwards tests mTerrain as well. If several terrains overlap the box, the last one
         // visited stays linked.
         s.found = true;
         // A terrain of no usable square size answers no heights: none.
         TerrainBlock *terrain = dynamic_cast<TerrainBlock *>(object);
         if (terrain && (terrain->getSquareSize() < 1 || terrain->getSquareSize() > Fluid::MaxSquareSize))
            terrain = nullptr;
         s.block->mTerrain = terrain;
         // Half of a terrain's 256 squares, in world units: a square size of 8 gives 1024.
         // Terrain, offset and square size must all be set before updateFluidPlacement, which
         // reads the three together.
         s.block->mTerrainOffset = terrain ? U32(terrain->getSquareSize()) * 128 : 1024;
         s.block->mSquareSize = terrain ? terrain->getSquareSize() : 8;
         s.block->updateFluidPlacement();
      },
      &search);
   if (search.found && mTerrain && isClientObject())
      buildDepthMaps();
}

//-----------------------------------------------------------------------------
// Depth-alpha maps

void WaterBlock::fillDepthMap(GBitmap &bitmap, bool isShore) const
{
   // A map larger than DepthMapSize is accepted and only its first rows and columns are filled; a
   // smaller one or another format is left untouched, since the loops write four bytes per pixel
   // without further checks.
   TerrainBlock *terrain = mTerrain;
   if (!terrain || bitmap.getFormat() != GBitmap::RGBA || bitmap.getWidth() < DepthMapSize ||
       bitmap.getHeight() < DepthMapSize)
      return;
   const auto alphaOf = [](F32 value) -> U8 {
      // The fraction is cut off, not rounded: 0.03 gives 7.65 and so 7. The negated comparison
      // also turns a value that is not a number into 0, before the conversion to U8 could go
      // wrong.
      const F32 scaled = std::trunc(value * 255);
      return !(scaled > 0) ? 0 : (scaled >= 255 ? 255 : U8(scaled));
   };
   const U8 minimum = alphaOf(mMinAlpha), maximum = alphaOf(mMaxAlpha);
   // A gradient of 1 makes the ramp a straight line; a larger one gives a smaller exponent, so the
   // alpha rises faster near the shore.
   const F32 exponent = 1.0f / mDepthGradient;
   const auto ramp = [&](F32 fraction) {
      const F32 clamped = fraction < 0 ? 0 : (fraction > 1 ? 1 : fraction);
      return mMinAlpha + (mMaxAlpha - mMinAlpha) * std::pow(clamped, exponent);
   };
   const Point3F position = getPosition(), scale = getScale();
   const F32 x0 = position.x + F32(mTerrainOffset), y0 = position.y + F32(mTerrainOffset);
   // Terrain queries take points relative to the terrain's corner.
   const Point3F corner = terrain->getPosition();
   U8 *bits = bitmap.getBits();
   for (U32 j = 0; j < DepthMapSize; j++)
      for (U32 i = 0; i < DepthMapSize; i++)
      {
         // Rows are stepped by the bitmap's own width, which may exceed DepthMapSize. Colour stays
         // white, and the depth shows in the alpha byte alone.
         U8 *pixel = bits + (j * bitmap.getWidth() + i) * 4;
         pixel[0] = pixel[1] = pixel[2] = 255;
         // Sample i lies i / DepthMapSize along the side, so the last one is a step short of the
         // far edge. The offset added to x0 and y0 is taken off again here, which leaves the
         // distance from the terrain's corner.
         const Point2F at(x0 + F32(i) * scale.x / DepthMapSize - F32(mTerrainOffset) - corner.x,
                          y0 + F32(j) * scale.y / DepthMapSize - F32(mTerrainOffset) - corner.y);
         F32 height = 0;
         // Where the terrain answers no height there is no depth to measure, and the pixel becomes
         // fully transparent.
         if (!terrain->getHeight(at, &height))
         {
            pixel[3] = 0;
            continue;
         }
         // With shore depth 20, alphas 0.03 to 1 and gradient 1, a depth of 10 gives 0.515 and so
         // 131 in both maps. At depth 30 the water map holds 255, while the shore map has fallen
         // to 1 - 0.515 = 0.485, or 123; from depth 40 on it is 0. Ground at or above the surface
         // gets the minimum, 7.
         const F32 depth = mSurfaceHeight - height;
         if (depth <= 0)
            pixel[3] = minimum;
         else if (depth < mShoreDepth)
            pixel[3] = alphaOf(ramp(depth / mShoreDepth));
         else if (!isShore)
            pixel[3] = maximum;
         else
            pixel[3] = alphaOf(mMaxAlpha - ramp((depth - mShoreDepth) / mShoreDepth));
      }
}

void WaterBlock::buildDepthMaps()
{
   if (!isClientObject() || !mTerrain)
      return;
   const TextureRef *maps[2] = {&mWaterMap, &mShoreMap};
   for (U32 i = 0; i < 2; i++)
   {
      GBitmap *bitmap = maps[i]->getBitmap();
      if (!bitmap)
         continue;
      fillDepthMap(*bitmap, i == 1);
      // The bitmap was changed in memory only; the refresh brings the new pixels to the texture
      // that is drawn.
      TextureManager::refresh(maps[i]->getEntry());
   }
}

//-----------------------------------------------------------------------------
// Liquid queries

bool WaterBlock::isUnderwater(const Point3F &point, bool shiftToTerrain) const
{
   // A point exactly at the surface counts as under water. A z that is not a number fails every
   // ordering test, so it needs the check against itself to be turned away.
   if (mSurfaceHeight < point.z || !(point.z == point.z))
      return false;
   // The fluid answers in its own grid, so world points need the shift; a caller whose point is
   // already in terrain coordinates passes false.
   const F32 offset = shiftToTerrain ? F32(mTerrainOffset) : 0.0f;
   return mFluid.isCovered(point.x + offset, point.y + offset);
}

bool WaterBlock::castRay(const Point3F &start, const Point3F &end, RayHit *hit)
{
   // The ray is in object space, where the surface is the plane z = 1. Both ends on one side miss,
   // and so does a level ray, which would divide by zero below. A ray from underneath can hit too.
   if ((start.z > 1 && end.z > 1) || (start.z < 1 && end.z < 1) || start.z == end.z)
      return false;
   // From z = 3 down to z = 0, t is 2 / 3, and 3 - 3 * 2 / 3 gives the surface at 1.
   const F32 t = (start.z - 1) / (start.z - end.z);
   const F32 x = start.x + (end.x - start.x) * t, y = start.y + (end.y - start.y) * t;
   const Point3F position = getPosition(), scale = getScale();
   const F32 offset = F32(mTerrainOffset);
   // The crossing may lie outside the liquid, so it is scaled and moved to the fluid's coordinates
   // for the test. The hit itself stays in object space, with a normal that points up from either
   // side.
   if (!mFluid.isCovered(position.x + scale.x * x + offset, position.y + scale.y * y + offset))
      return false;
   hit->object = this;
   hit->point = Point3F(x, y, 1);
   hit->normal = Point3F(0, 0, 1);
   hit->material = 0;
   hit->t = t;
   return true;
}

void WaterBlock::reportCameraUnderLiquid(U32 type)
{
   // If several blocks report before the next take, the type of the last one stands.
   smCameraUnder = true;
   smCameraLiquid = type;
}

bool WaterBlock::takeCameraUnderLiquid(U32 *type)
{
   // Reading clears the report, so a second call before another block reports gives false and type
   // 0.
   const bool under = smCameraUnder;
   *type = smCameraLiquid;
   smCameraUnder = false;
   smCameraLiquid = 0;
   return under;
}

//-----------------------------------------------------------------------------
// Replication

U32 WaterBlock::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   // The mask is not consulted for this class's own data: each update carries all of it. The
   // stream has no tags, so order and types must match unpackUpdate item by item.
   const U32 left = Parent::packUpdate(connection, mask, stream);
   stream->writeBit(mTile);
   stream->writeTransform(getTransform());
   const Point3F scale = getScale();
   stream->write(scale.x);
   stream->write(scale.y);
   stream->write(scale.z);
   const InternedString names[7] = {mMediaNames[SurfaceMedia],  mMediaNames[SpecularMaskMedia],
                                    mMediaNames[EnvOverMedia],  mMediaNames[EnvUnderMedia],
                                    mMediaNames[ShoreMedia],    mSubmergeNames[0],
                                    mSubmergeNames[1]};
   // A name that was never set goes out as empty text, which the loaders treat like no name.
   for (InternedString name : names)
      stream->writeText(name ? name : "");
   stream->write(U32(mLiquidType));
   for (F32 value : {mDensity, mViscosity, mWaveMagnitude, mSurfaceOpacity, mEnvMapIntensity})
      stream->write(value);
   stream->write(mRemoveWetEdges);
   if (stream->writeBit(mAudioEnvironment != nullptr))
      stream->writeUInt(mAudioEnvironment->getId() - DataBlockObjectIdFirst, DataBlockIdBits);
   stream->write(mUseDepthMask);
   for (F32 value : {mShoreDepth, mMinAlpha, mMaxAlpha, mDepthGradient, mTessSurface, mTessShore, mSurfaceParallax,
                     mFlowAngle, mFlowRate, mDistortGridScale, mDistortMag, mDistortTime})
      stream->write(value);
   stream->writeColorF(mSpecularColor);
   stream->write(mSpecularPower);
   stream->writeBit(mRefreshDepthMaps);
   mRefreshDepthMaps = false;
   return left;
}

void WaterBlock::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   mTile = stream->readBit();
   MatrixF transform;
   stream->readTransform(&transform);
   Point3F scale = getScale();
   stream->read(&scale.x);
   stream->read(&scale.y);
   stream->read(&scale.z);
   InternedString *names[7] = {&mMediaNames[SurfaceMedia], &mMediaNames[SpecularMaskMedia],
                               &mMediaNames[EnvOverMedia], &mMediaNames[EnvUnderMedia],
                               &mMediaNames[ShoreMedia],   &mSubmergeNames[0],
                               &mSubmergeNames[1]};
   for (InternedString *name : names)
   {
      char text[256];
      stream->readText(text);
      *name = StringTable->insert(text);
   }
   // Without a running texture manager only the names are kept, and loadClientTextures opens them
   // once it is active. The loading is repeated here because an update can change the names of a
   // block that is already loaded.
   if (TextureManager::isActive())
   {
      loadMediaTextures();
      bindFluidTextures();
      loadSubmergeTextures();
   }
   U32 liquid = 0;
   stream->read(&liquid);
   // The type is checked before it is stored. On an error the rest of the packet stays unread,
   // though the names and the tile flag have already been replaced.
   if (liquid >= LiquidTypes)
   {
      connection->setPacketError("Invalid packet.");
      return;
   }
   mLiquidType = S32(liquid);
   for (F32 *value : {&mDensity, &mViscosity, &mWaveMagnitude, &mSurfaceOpacity, &mEnvMapIntensity})
      stream->read(value);
   stream->read(&mRemoveWetEdges);
   mAudioEnvironment = nullptr;
   if (stream->readBit())
   {
      const U32 id = stream->readUInt(DataBlockIdBits) + DataBlockObjectIdFirst;
      // An id that belongs to some other kind of object gives null, as if no environment had been
      // sent.
      mAudioEnvironment = dynamic_cast<AudioEnvironment *>(Sim::findObjectById(id));
   }
   stream->read(&mUseDepthMask);
   for (F32 *value : {&mShoreDepth, &mMinAlpha, &mMaxAlpha, &mDepthGradient, &mTessSurface, &mTessShore,
                      &mSurfaceParallax, &mFlowAngle, &mFlowRate, &mDistortGridScale, &mDistortMag, &mDistortTime})
      stream->read(value);
   stream->readColorF(&mSpecularColor);
   stream->read(&mSpecularPower);
   const bool refresh = stream->readBit();
   // A block far outside any world would wreck the container's bins.
   const Point3F position = transform.getPosition();
   // Written as a negated comparison so that a value that is not a number is refused as well. The
   // test comes before scale and transform are stored, so a bad packet leaves the old placement in
   // force.
   for (F32 value : {position.x, position.y, position.z, scale.x, scale.y, scale.z})
      if (!(std::fabs(value) <= MaxExtent))
      {
         connection->setPacketError("Invalid packet.");
         return;
      }
   // The placement takes the position; the scale is kept as sent.
   mObjScale = scale;
   // The base class is called so that placement does not run here already; updateFluidPlacement
   // follows once below, with both scale and position in place.
   SceneObject::setTransform(transform);
   if (refresh)
      buildDepthMaps();
   updateFluidPlacement();
   if (isProperlyAdded())
      recomputeWorldBox();
}

//-----------------------------------------------------------------------------
// Drawing

F32 WaterBlock::fogAmount(F32 distance, F32 heightOffset, void *user)
{
   // The fluid calls back with the block it was given in the constructor. A scene state is set
   // only while renderObject draws; outside of that the fog is 0.
   const WaterBlock *block = static_cast<const WaterBlock *>(user);
   return block->mRenderState ? block->mRenderState->getFogAmount(distance, heightOffset) : 0.0f;
}

bool WaterBlock::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // Catches up for a ghost made before the texture manager ran. Its terrain may have been linked
   // already, when there were no maps to fill, so they are built here explicitly.
   if (!mClientTexturesLoaded && isClientObject() && TextureManager::isActive())
   {
      loadClientTextures();
      buildDepthMaps();
   }
   // A terrain may arrive after the water, so the search is repeated each frame until one is
   // linked.
   if (!mTerrain)
      linkTerrain();
   // The same state and key mean that the block has been handled in this pass, and a second image
   // would blend the surface twice.
   if (mLastState == state && mLastStateKey == stateKey)
      return false;
   mLastState = state;
   mLastStateKey = stateKey;
   if (!state->isObjectVisible(this))
      return false;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   image->isTranslucent = true;
   image->sortType = SortByPlane;
   // The plane z = mSurfaceHeight, together with the four corners below, tells the sorter where
   // the translucent surface lies.
   image->plane = Plane3F(0, 0, 1, -mSurfaceHeight);
   const Point3F scale = getScale();
   const Point3F corners[4] = {Point3F(mObjBox.min.x, mObjBox.min.y, 1), Point3F(mObjBox.min.x, mObjBox.max.y, 1),
                               Point3F(mObjBox.max.x, mObjBox.max.y, 1), Point3F(mObjBox.max.x, mObjBox.min.y, 1)};
   for (U32 i = 0; i < 4; i++)
   {
      // Each corner is scaled before it is transformed, because the object's transform holds no
      // scale. The corner z of 1 thus ends at position z plus scale z, the surface height.
      Point3F corner(corners[i].x * scale.x, corners[i].y * scale.y, corners[i].z * scale.z);
      getTransform().transformPoint(corner);
      image->poly[i] = corner;
   }
   state->addRenderImage(image);
   return false;
}

void WaterBlock::renderObject(SceneState *state, SceneRenderImage *)
{
   PROFILE_SCOPE(WaterBlock_render);
   const RectI viewport = dgl::GetViewport();
   const F32 offset = F32(mTerrainOffset);
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   state->loadObjectProjection(this);
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   // The fluid's vertices carry the terrain offset, so the modelview takes it off again. The
   // camera point handed to the fluid gets the offset added for the same reason.
   glTranslatef(-offset, -offset, 0);

   const Point3F &camera = state->getCameraPosition();
   mFluid.setCameraPosition(Point3F(camera.x + offset, camera.y + offset, camera.z));

   // The view's planes in terrain coordinates, the near plane first.
   MatrixF cameraToTerrain;
   // Read after the translation above, so the inverse leads from the camera straight to the
   // fluid's coordinates and the culling planes match its vertices.
   dgl::GetModelviewMatrix(cameraToTerrain);
   mathMatrixInverse(cameraToTerrain);
   F64 frustum[6];
   dgl::GetFrustum(&frustum[0], &frustum[1], &frustum[2], &frustum[3], &frustum[4], &frustum[5]);
   Plane3F planes[6];
   SGUtil::buildFrustumPlanes(frustum, cameraToTerrain, cameraToTerrain.getPosition(), planes[1], planes[2],
                              planes[3], planes[4], planes[5]);
   // The camera looks along +y, so the near plane is y = near distance, taken from frustum[4];
   // buildFrustumPlanes fills the other five.
   mathTransformPlane(cameraToTerrain, Point3F(1, 1, 1), Plane3F(0, 1, 0, -F32(frustum[4])), planes[0]);
   mFluid.setCullPlanes(planes);

   // Lent to fogAmount for the length of the draw and taken back afterwards, since the state
   // belongs to the frame and must not be used later.
   mRenderState = state;
   const ColorF &fog = state->getFogColor();
   mFluid.setFogColor(fog.red, fog.green, fog.blue);
   bool cameraUnder = false;
   mFluid.draw(cameraUnder);
   mRenderState = nullptr;

   glMatrixMode(GL_MODELVIEW);
   glPopMatrix();
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   // Both matrix stacks are back as they were, and the modelview is left as the current one for
   // the next object.
   glMatrixMode(GL_MODELVIEW);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   dgl::SetViewport(viewport);
   if (cameraUnder)
   {
      // The screen under the surface shows this block's own pictures.
      gSubmerge[0] = mSubmerge[0];
      gSubmerge[1] = mSubmerge[1];
      reportCameraUnderLiquid(U32(mLiquidType));
   }
}

//-----------------------------------------------------------------------------
// Script interface

ConsoleMethod(WaterBlock, toggleWireFrame, void, 2, 2, "()")
{
   // The switch belongs to this one object's fluid and is not part of packUpdate, so turning it on
   // for a server object does not change its ghosts.
   Fluid &fluid = object->getFluid();
   fluid.setWireFrame(!fluid.isWireFrame());
   Con::printNormal(fluid.isWireFrame() ? "WaterBlock wire frame ENABLED" : "WaterBlock wire frame DISABLED");
}
