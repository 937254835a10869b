/*
 * Builds the terrain block's state from a terrain file and keeps server and client copies in step.
 * onAdd loads the file, checks or records its CRC, prepares textures and the material blender on a
 * ghost, enters the scene and finally stamps the empty runs into the file. Queries go through
 * mFile, which falls back to a shared flat file, so they need no null check; those that change the
 * file or pass out its alpha maps test hasFile first. packUpdate and unpackUpdate must read and
 * write the same fields in the same order. The runs in mEmptySquareRuns are what gets sent, while
 * the Empty bits in the file are what they turn into, so packEmptySquares and unpackEmpties
 * convert between the two.
 */
#include "terrain/terrData.h"

#include "collision/collision.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "dgl/gBitmap.h"
#include "dgl/materialPropertyMap.h"
#include "terrain/blender.h"
#include "terrain/terrRender.h"
#include "math/mathRoutineTable.h"
#include "platform/file.h"
#include "platform/platformString.h"
#include "sim/netConnection.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

ImplementNetObjectClass(TerrainBlock);

namespace
{
   // Farther out than this (in squares) a point has no square number.
   const F32 AddressableSquares = 1.0e9f;

   // Tests from the last dot on, so "hills.TER" passes while "hills.ter.bak" and a name without a
   // dot fail. A dot in a folder name does no harm, as the text after it then holds the slash and
   // cannot equal ".ter".
   bool endsWithTer(const char *name)
   {
      const char *dot = std::strrchr(name, '.');
      return dot && strCompareNoCase(dot, ".ter") == 0;
   }
}

// Starts on the flat file so that height queries work before onAdd has run or when a load fails.
TerrainBlock::TerrainBlock()
   : mDetailTextureName(nullptr), mTerrFileName(nullptr), mBumpTextureName(nullptr), mSquareSize(8),
     mBumpScale(1.0f), mBumpOffset(0.01f), mZeroBumpScale(8), mTile(true), mFile(flatFile()), mCrc(InitialCrc),
     mLightMap(nullptr), mFlatLightMap(nullptr), mBlender(nullptr), mVertexBuffer(-1), mTextureCallbackKey(0),
     mTextureCallbackSet(false)
{
   mTypeMask |= StaticObjectType | TerrainObjectType | StaticRenderedObjectType | StaticShapeTypeBit;
   mNetFlags |= Ghostable | ScopeAlways;
   // Every search meets the terrain, wherever it is placed.
   enableGlobalBounds();
   // -1 means that the slot has no entry in the material property map; onAdd fills in the real
   // indices.
   for (S32 &index : mMPMIndex)
      index = -1;
}

TerrainBlock::~TerrainBlock()
{
   // onRemove clears this flag and the blender pointer, so a block that was removed first does not
   // unregister or delete twice here. The two light maps are not freed by onRemove and live until
   // this destructor.
   if (mTextureCallbackSet)
      TextureManager::unregisterEventCallback(mTextureCallbackKey);
   if (TerrainRender::getCurrentBlock() == this)
      TerrainRender::setCurrentBlock(nullptr);
   delete mBlender;
   delete mLightMap;
   delete mFlatLightMap;
}

// Made on first use and shared by all blocks without a file. The grid levels are built at once
// because the height queries read flags from gridMap and the height range comes from its top
// level.
TerrainFile *TerrainBlock::flatFile()
{
   // Flat ground at height 0 for blocks without a file; never edited.
   static TerrainFile *flat = nullptr;
   if (!flat)
   {
      flat = new TerrainFile;
      flat->buildGridLevels();
   }
   return flat;
}

void TerrainBlock::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Media");
   addField("detailTexture", TypeFilename, FieldOffset(mDetailTextureName, TerrainBlock));
   addField("terrainFile", TypeFilename, FieldOffset(mTerrFileName, TerrainBlock));
   addField("bumpTexture", TypeFilename, FieldOffset(mBumpTextureName, TerrainBlock));
   endFieldGroup("Media");
   beginFieldGroup("Misc");
   addField("squareSize", TypeS32, FieldOffset(mSquareSize, TerrainBlock));
   addField("emptySquares", TypeS32Vector, FieldOffset(mEmptySquareRuns, TerrainBlock));
   addField("bumpScale", TypeF32, FieldOffset(mBumpScale, TerrainBlock));
   addField("bumpOffset", TypeF32, FieldOffset(mBumpOffset, TerrainBlock));
   addField("zeroBumpScale", TypeS32, FieldOffset(mZeroBumpScale, TerrainBlock));
   addField("tile", TypeBool, FieldOffset(mTile, TerrainBlock));
   endFieldGroup("Misc");
   // The block places itself.
   removeField("position");
}

// The name is interned, so the field does not depend on the caller's buffer. Only the name
// changes; the file is loaded in onAdd.
void TerrainBlock::setTerrainFileName(const char *name)
{
   mTerrFileName = name ? StringTable->insert(name) : nullptr;
}

//-----------------------------------------------------------------------------
// Adding and removing.

bool TerrainBlock::onAdd()
{
   // The order below matters: the file must be set before the material lookup, the blender and the
   // empty runs use it, and the position must be set before the world box and render matrix are
   // taken from the transform.
   if (!Parent::onAdd())
      return false;
   // Half of 256 squares is 128, so with a square size of 8 the corner stands at (-1024, -1024, 0)
   // and the ground spans -1024 to 1024 on both axes.
   setPosition(Point3F(-128.0f * F32(mSquareSize), -128.0f * F32(mSquareSize), 0.0f));

   // Names from a server open only below the game's own tree.
   const char *name = mTerrFileName ? mTerrFileName : "";
   ResourceHandle<TerrainFile> handle;
   if (name[0] && ResourceManager && ResourceManager::isWritablePath(name))
      handle.assign(ResourceManager->load(name, true));
   // Reached for an empty name, a refused path and a failed load alike. A ghost reports it through
   // its connection, a server block through the console, and neither is added.
   if (!handle.isLoaded())
   {
      if (isGhost())
      {
         if (NetConnection *connection = NetConnection::getServerConnection())
            connection->setPacketError("You are missing a file needed to play this mission: %s", name);
      }
      else
         Con::printError("TerrainBlock::onAdd - cannot load the terrain file \"%s\".", name);
      return false;
   }
   setFile(handle);

   // Material property indices, by the name's last component.
   MaterialPropertyMap *map = dynamic_cast<MaterialPropertyMap *>(Sim::findObject("MaterialPropertyMap"));
   // Uses only the last part of the name, so the indices stay right when buildMaterialMap later
   // puts the folder in front of a material's name. Empty slots and a missing map give -1.
   for (U32 i = 0; i < TerrainFile::MaterialSlots; i++)
   {
      const char *material = mFile->materialFileName[i];
      mMPMIndex[i] = map && material && material[0] ? map->indexOf(materialKeyOf(material)) : -1;
   }

   enableGlobalBounds();
   recomputeWorldBox();
   setRenderMatrix(mObjToWorld);

   if (isGhost())
   {
      // On a ghost mCrc came with the first update and is compared with the local file. On the
      // server the same field is filled from the file further down, ready to be sent.
      if (mCrc != handle.getCrc())
      {
         if (NetConnection *connection = NetConnection::getServerConnection())
            connection->setPacketError("Your terrain file doesn't match the version that is running on the server.");
         return false;
      }
      loadTextures();
      // A block that already holds a light map keeps it, including one kept from before an earlier
      // onRemove.
      if (!mLightMap)
      {
         // Flat light until the mission is lit: every channel 15 leaves
         // the materials' colours as they are.
         GBitmap *lightMap = new GBitmap(512, 512, false, GBitmap::RGB5551);
         U16 *texels = reinterpret_cast<U16 *>(lightMap->getBits());
         for (U32 i = 0; i < 512 * 512; i++)
            texels[i] = TerrainRender::FlatLightmapTexel;
         setLightMap(lightMap);
      }
      if (!reloadMaterials())
         return false;
      mLightFalloffTexture.set("common/lighting/lightFalloffMono", TextureKind::OneLevel, true);
      // The flag keeps a second onAdd from registering the callback again.
      if (!mTextureCallbackSet)
      {
         mTextureCallbackKey = TextureManager::registerEventCallback(onTextureEvent, this);
         mTextureCallbackSet = true;
      }
   }
   else
      mCrc = handle.getCrc();

   if (!enterScene())
      return false;
   // Comes last and decides the result: a run that reaches past the end of the square map makes
   // onAdd fail even though the file loaded.
   return unpackEmpties();
}

// Undoes what onAdd set up before handing over to the parent. The renderer's current block pointer
// is cleared so that it does not outlive this block's time in the scene.
void TerrainBlock::onRemove()
{
   mLightMapTexture.release();
   delete mBlender;
   mBlender = nullptr;
   leaveScene();
   TerrainRender::flushTextureCache();
   if (TerrainRender::getCurrentBlock() == this)
      TerrainRender::setCurrentBlock(nullptr);
   if (mTextureCallbackSet)
   {
      TextureManager::unregisterEventCallback(mTextureCallbackKey);
      mTextureCallbackSet = false;
   }
   Parent::onRemove();
}

void TerrainBlock::loadTextures()
{
   if (!mDetailTextureName || !mDetailTextureName[0])
      mDetailTexture.release();
   else
      mDetailTexture.set(mDetailTextureName, TextureKind::TerrainPlain, false);
   // Both are released first, so clearing the name or naming a missing texture does not leave the
   // previous bump map in use. The inverted copy is loaded only once the plain one has a GL
   // texture; a missing bump map is reported but does not stop the block.
   mBumpTexture.release();
   mInvertedBumpTexture.release();
   if (mBumpTextureName && mBumpTextureName[0])
   {
      mBumpTexture.set(mBumpTextureName, TextureKind::TerrainHalved, false);
      if (mBumpTexture.getGLTexture() == 0)
         Con::printError("Error: missing bump map texture\n%s", mBumpTextureName);
      else
         mInvertedBumpTexture.set(mBumpTextureName, TextureKind::TerrainInvertedHalved, false);
   }
}

void TerrainBlock::inspectPostApply()
{
   Parent::inspectPostApply();
   // The editable fields travel in the InitMask part of the update, so an edit resends that whole
   // part.
   if (isServerObject())
      markDirty(InitMask);
}

void TerrainBlock::setTransform(const MatrixF &transform)
{
   Parent::setTransform(transform);
   setRenderMatrix(transform);
}

// Keeps mFile non-null whatever the handle holds. mFile is a plain pointer into the resource, so
// mFileHandle must be set with it to hold the file loaded. The blender, CRC and material indices
// are not touched; onAdd or the caller brings those up to date.
void TerrainBlock::setFile(const ResourceHandle<TerrainFile> &file)
{
   mFileHandle = file;
   mFile = mFileHandle.isLoaded() ? &*mFileHandle : flatFile();
}

void TerrainBlock::rebuildGridLevels()
{
   // Without a file mFile is the flat one shared between blocks, which must stay unchanged.
   if (hasFile())
      mFile->buildGridLevels();
}

//-----------------------------------------------------------------------------
// Materials.

namespace
{
   // The two halves of a channel pair, rounded as the packed average does.
   U8 average(U8 a, U8 b) { return U8(a / 2 + b / 2 + (a & b & 1)); }

   void averagePixels(U8 *a, U8 *b)
   {
      for (U32 k = 0; k < 3; k++)
         a[k] = b[k] = average(a[k], b[k]);
   }

   // Equal pixels on both sides of each level's wrap and middle seams, so
   // that the tiles of the 8-square repeat meet without a seam.
   void averageMipSeams(GBitmap &bitmap)
   {
      const U32 levels = bitmap.getNumMipLevels();
      if (levels == 4)
         return;
      // Stops four levels short of the end. A 256-pixel bitmap with nine levels is treated at 256,
      // 128, 64, 32 and 16 pixels, the same five levels that buildMaterialMap gives the blender.
      for (U32 level = 0; level == 0 || level + 4 < levels; level++)
      {
         const U32 w = bitmap.getMipWidth(level);
         if (w < 2 || bitmap.getMipHeight(level) != w)
            continue;
         const U32 h = w / 2;
         U8 *bits = bitmap.getBits(level);
         auto at = [&](U32 x, U32 y) { return bits + 3 * (y * w + x); };
         // For a width of 256 these are 255 with 0, the wrap seam, and 127 with 128, the middle
         // seam. Columns are averaged first, then rows. The row pass keeps the columns equal,
         // because both pixels of a column pair then go through the same average.
         const U32 pairs[2][2] = {{w - 1, 0}, {h - 1, h}};
         for (const auto &pair : pairs)
            for (U32 i = 0; i < w; i++)
               averagePixels(at(pair[0], i), at(pair[1], i));
         for (const auto &pair : pairs)
            for (U32 i = 0; i < w; i++)
               averagePixels(at(i, pair[0]), at(i, pair[1]));
      }
   }

   // A null bitmap fails too, so callers can test a load result directly. The fixed size and
   // three-byte format are what averageMipSeams and the grey fill rely on.
   bool isMaterialTexture(const GBitmap *bitmap)
   {
      return bitmap && bitmap->getWidth() == 256 && bitmap->getHeight() == 256 &&
             bitmap->getFormat() == GBitmap::RGB;
   }
}

bool TerrainBlock::reloadMaterials()
{
   // The cached block textures were blended from the old materials, so they are dropped before the
   // blender is replaced.
   TerrainRender::flushTextureCache();
   return buildMaterialMap();
}

void TerrainBlock::onTextureEvent(U32 event, void *)
{
   // Textures being discarded take the block textures with them.
   if (event == TextureManager::Zombified)
      TerrainRender::flushTextureCache();
}

bool TerrainBlock::buildMaterialMap()
{
   delete mBlender;
   mBlender = nullptr;
   if (!hasFile())
      return true;
   U32 count = 0;
   // Counts up to the first empty slot; a name after a gap is ignored.
   while (count < TerrainFile::MaterialSlots && mFile->materialFileName[count] && mFile->materialFileName[count][0])
      count++;
   // Called for its effect on the slot, not its result, before the blender is given the
   // materialAlphaMap array.
   for (U32 i = 0; i < count; i++)
      mFile->getMaterialAlphaMap(i);
   mBlender = new Blender(S32(count), 5, mFile->materialAlphaMap, mFile->gridMap[0]);
   if (count == 0)
      return true;

   const char *directory = ResourceManager && mFileHandle.getObject() ? mFileHandle.getObject()->path : nullptr;
   const std::string base = directory ? std::string(directory) + "/" : std::string();
   bool missing = false;
   for (U32 i = 0; i < count; i++)
   {
      const char *name = mFile->materialFileName[i];
      GBitmap *bitmap = TextureManager::loadBitmap(name, false);
      const std::string beside = base + name;
      // Second try, in the folder of the terrain file. On success the longer name replaces the old
      // one in the shared file, so that later loads find the texture at the first try. Deleting a
      // null bitmap is harmless.
      if (!isMaterialTexture(bitmap) && beside.size() < File::MaxPathLength)
      {
         delete bitmap;
         bitmap = TextureManager::loadBitmap(beside.c_str(), false);
         if (isMaterialTexture(bitmap))
            mFile->materialFileName[i] = StringTable->insert(beside.c_str(), true);
      }
      // The missing texture is noted but work goes on with a substitute, so the blender ends up
      // with a source for each counted material even when the method returns false.
      if (!isMaterialTexture(bitmap))
      {
         delete bitmap;
         Con::printError("Missing terrain texture: %s", beside.c_str());
         missing = true;
         bitmap = TextureManager::loadBitmap((base + "default").c_str(), false);
         if (!isMaterialTexture(bitmap))
         {
            // No texture at all: plain grey.
            delete bitmap;
            bitmap = new GBitmap(256, 256, false, GBitmap::RGB);
            std::memset(bitmap->getBits(), 128, 256 * 256 * 3);
         }
      }
      // The mip levels must exist before their seams can be averaged, and both steps must precede
      // taking the level pointers. Those pointers lead into the bitmap and are good only until it
      // is deleted below.
      bitmap->buildMips();
      averageMipSeams(*bitmap);
      const U8 *levels[5];
      for (U32 level = 0; level < 5; level++)
         levels[level] = bitmap->getBits(level);
      mBlender->addSourceTexture(S32(i), levels);
      delete bitmap;
   }
   return !(missing && !getServerObject());
}

U8 *TerrainBlock::getMaterialAlphaMap(U32 slot)
{
   // Null without a file, so that a caller cannot write into the shared flat one.
   return hasFile() ? mFile->getMaterialAlphaMap(slot) : nullptr;
}

void TerrainBlock::setLightMap(GBitmap *lightMap)
{
   // Setting the map already held must do nothing, or the delete below would free the map being
   // kept. The renderer's flat copy and texture are left alone; freeLightmapTexture drops those.
   if (lightMap == mLightMap)
      return;
   delete mLightMap;
   mLightMap = lightMap;
}

void TerrainBlock::freeLightmapTexture()
{
   delete mFlatLightMap;
   mFlatLightMap = nullptr;
   mLightMapTexture.release();
}

// Takes ownership of the map, with the same guard against deleting the one passed in.
void TerrainBlock::setFlatLightMap(GBitmap *flat)
{
   if (flat == mFlatLightMap)
      return;
   delete mFlatLightMap;
   mFlatLightMap = flat;
}

//-----------------------------------------------------------------------------
// Heights and normals.

bool TerrainBlock::locate(const Point2F &pos, S32 *xi, S32 *yi, F32 *xf, F32 *yf) const
{
   // Keeps the division below from meeting zero or a negative size.
   if (mSquareSize < 1)
      return false;
   const F32 inverse = 1.0f / F32(mSquareSize);
   const F32 px = pos.x * inverse, py = pos.y * inverse;
   // The negated test also turns away NaN, for which both comparisons are false. The limit of 1e9
   // lets the casts below fit an S32.
   if (!(std::fabs(px) < AddressableSquares && std::fabs(py) < AddressableSquares))
      return false;
   // Floor rather than a cast, so that negative points fall in the right square: with size 8, x =
   // -3 gives -0.375, hence square -1 and fraction 0.625.
   const F32 fx = std::floor(px), fy = std::floor(py);
   *xi = S32(fx);
   *yi = S32(fy);
   *xf = px - fx;
   *yf = py - fy;
   return true;
}

// Finds the triangle under the point and interpolates its three corners. Returns false, with both
// outputs untouched, for a point that cannot be addressed or an empty square. Either output may be
// null.
bool TerrainBlock::getNormalAndHeight(const Point2F &pos, Point3F *normal, F32 *height, bool normalize) const
{
   S32 xi, yi;
   F32 xf, yf;
   if (!locate(pos, &xi, &yi, &xf, &yf))
      return false;
   const GridSquare *square = mFile->findSquare(0, xi, yi);
   if (square->flags & GridSquare::AllEmpty)
      return false;
   // Raw heights are in 1/32 units, so a stored 320 is a height of 10. The digits in each name are
   // the x and y corner offsets.
   const F32 z00 = mFile->getHeight(xi, yi) / 32.0f;
   const F32 z10 = mFile->getHeight(xi + 1, yi) / 32.0f;
   const F32 z01 = mFile->getHeight(xi, yi + 1) / 32.0f;
   const F32 z11 = mFile->getHeight(xi + 1, yi + 1) / 32.0f;
   const F32 s = F32(mSquareSize);
   F32 h;
   Point3F n;
   // A split square is cut from corner (0, 0) to (1, 1), and yf < xf picks the half holding (1,
   // 0). With z00 = 0, z10 = 4, z11 = 10, xf = 0.5 and yf = 0.25 the height is 0 + 2 + 1.5 = 3.5.
   // Each normal is the negated height step along x and y with the square size as z, so it points
   // up and is not of unit length yet.
   if (square->flags & GridSquare::Split)
   {
      if (yf < xf)
      {
         h = z00 + xf * (z10 - z00) + yf * (z11 - z10);
         n.set(z00 - z10, z10 - z11, s);
      }
      else
      {
         h = z00 + xf * (z11 - z01) + yf * (z01 - z00);
         n.set(z01 - z11, z00 - z01, s);
      }
   }
   else
   {
      // The other cut runs from (1, 0) to (0, 1). Measuring x back from the right edge turns the
      // side test into yf < xr and lets both halves start from z10. On the diagonal the two
      // formulas agree, so the ground has no step there.
      const F32 xr = 1.0f - xf;
      if (yf < xr)
      {
         h = z10 + xr * (z00 - z10) + yf * (z01 - z00);
         n.set(z00 - z10, z00 - z01, s);
      }
      else
      {
         h = z10 + xr * (z01 - z11) + yf * (z11 - z10);
         n.set(z01 - z11, z10 - z11, s);
      }
   }
   if (normalize)
      mathNormalize3F(n);
   if (normal)
      *normal = n;
   if (height)
      *height = h;
   return true;
}

bool TerrainBlock::getHeight(const Point2F &pos, F32 *height) const
{
   return getNormalAndHeight(pos, nullptr, height, false);
}

bool TerrainBlock::getNormal(const Point2F &pos, Point3F *normal, bool normalize) const
{
   return getNormalAndHeight(pos, normal, nullptr, normalize);
}

void TerrainBlock::getMaterialAlphas(S32 x, S32 y, U8 out[TerrainFile::MaterialSlots]) const
{
   const U32 index = TerrainFile::indexOf(x, y);
   // A slot without an alpha map counts as weight 0.
   for (U32 i = 0; i < TerrainFile::MaterialSlots; i++)
      out[i] = mFile->materialAlphaMap[i] ? mFile->materialAlphaMap[i][index] : 0;
}

S32 TerrainBlock::getMaterialPropertyIndex(const Point3F &worldPos) const
{
   if (mSquareSize < 1)
      return -1;
   const Point3F origin = getTransform().getPosition();
   const F32 s = F32(mSquareSize);
   // Adding half a square picks the nearest vertex instead of the square's low corner: with size 8
   // and an offset of 13, (13 + 4) / 8 = 2.125 gives vertex 2, at 16.
   const F32 fx = (worldPos.x - origin.x + s / 2) / s, fy = (worldPos.y - origin.y + s / 2) / s;
   if (!(std::fabs(fx) < AddressableSquares && std::fabs(fy) < AddressableSquares))
      return -1;
   U8 alphas[TerrainFile::MaterialSlots];
   getMaterialAlphas(S32(fx), S32(fy), alphas);
   if (!Sim::findObject("MaterialPropertyMap"))
      return -1;
   // The heaviest material wins. On a tie the lowest slot stays, and slot 0 is taken when all
   // weights are 0. The result can still be -1 if that slot had no entry when onAdd ran.
   U32 best = 0;
   for (U32 i = 1; i < TerrainFile::MaterialSlots; i++)
      if (alphas[i] > alphas[best])
         best = i;
   return mMPMIndex[best];
}

// The prefix is cut before the slash is sought: "terrain.grass" gives "grass" and
// "base/terrain/sand" gives "sand". The result points into the given name and lasts only as long
// as it does.
const char *TerrainBlock::materialKeyOf(const char *name)
{
   if (strCompareN(name, "terrain.", 8) == 0)
      name += 8;
   const char *slash = std::strrchr(name, '/');
   return slash ? slash + 1 : name;
}

//-----------------------------------------------------------------------------
// Saving.

const char *TerrainBlock::saveNameFor(const char *fileName)
{
   // The returned pointer leads into this static string, so it holds only until the next call.
   static std::string name;
   name = fileName ? fileName : "";
   if (!endsWithTer(name.c_str()))
      name += ".ter";
   return name.c_str();
}

bool TerrainBlock::save(const char *fileName)
{
   // The 4 leaves room for ".ter", and is counted even when the name already ends in it.
   if (!fileName || std::strlen(fileName) + 4 > File::MaxPathLength)
   {
      Con::printError("TerrainBlock::save - the file name is too long.");
      return false;
   }
   if (!hasFile())
   {
      Con::printError("TerrainBlock::save - the block has no terrain file.");
      return false;
   }
   return mFile->save(saveNameFor(fileName));
}

//-----------------------------------------------------------------------------
// Empty squares.

bool TerrainBlock::unpackEmpties()
{
   if (!hasFile())
      return true;
   // The runs replace the old set of holes rather than add to it. The file may be shared, so bits
   // left by an earlier list have to go first.
   for (U32 i = 0; i < TerrainFile::SquareCount; i++)
      mFile->materialMap[i].flags &= U8(~TerrainMaterial::Empty);
   bool valid = true;
   for (U32 r = 0; r < mEmptySquareRuns.size() && valid; r++)
   {
      // Unsigned, so that the shift brings in zeros even when the top bit of the length is set.
      // The run 196866 is 3 * 65536 + 258: start 258, length 3, squares 258 to 260.
      const U32 run = U32(mEmptySquareRuns[r]);
      const U32 start = run & 0xFFFF, length = run >> 16;
      for (U32 k = 0; k < length; k++)
      {
         if (start + k >= TerrainFile::SquareCount)
         {
            Con::printErrorOfType(ConsoleLogEntry::General, "TerrainBlock::unpackEmpties: invalid entry.");
            valid = false;
            break;
         }
         mFile->materialMap[start + k].flags |= TerrainMaterial::Empty;
      }
   }
   // Runs before the bad one have already set their bits; only the rebuild of the grid flags is
   // skipped.
   if (!valid)
      return false;
   // getNormalAndHeight tests AllEmpty on the grid squares, not these material bits, so the grid
   // flags must follow each change of the bits.
   rebuildEmptyFlags();
   return true;
}

// The reverse of unpackEmpties: scans the squares by index and records each stretch of empty ones.
// A run may cross from one row into the next, as only the index counts.
void TerrainBlock::packEmptySquares()
{
   mEmptySquareRuns.clear();
   if (!hasFile())
      return;
   U32 i = 0;
   while (i < TerrainFile::SquareCount)
   {
      if (!(mFile->materialMap[i].flags & TerrainMaterial::Empty))
      {
         i++;
         continue;
      }
      // Runs must fit an update, so extras are dropped with a warning.
      if (mEmptySquareRuns.size() == MaxEmptyRuns)
      {
         Con::printWarningOfType(ConsoleLogEntry::General,
                                 "TerrainBlock::packEmptySquares: More than %d run pairs encountered.  Extras will "
                                 "not persist.",
                                 S32(MaxEmptyRuns));
         break;
      }
      const U32 start = i;
      while (i < TerrainFile::SquareCount && (mFile->materialMap[i].flags & TerrainMaterial::Empty))
         i++;
      mEmptySquareRuns.pushBack(S32(start | ((i - start) << 16)));
   }
   // EmptyMask sends the runs without the rest of the fields. An InitMask update carries the same
   // list, so both routes leave clients with the latest one.
   if (isServerObject() && isProperlyAdded())
      markDirty(EmptyMask);
}

void TerrainBlock::rebuildEmptyFlags()
{
   if (hasFile())
      mFile->rebuildEmptyFlags();
}

//-----------------------------------------------------------------------------
// Replication.

namespace
{
   void writeRuns(BitStream *stream, const Vector<S32> &runs)
   {
      stream->write(U32(runs.size()));
      for (S32 run : runs)
         stream->write(U32(run));
   }

   bool readRuns(BitStream *stream, Vector<S32> &runs)
   {
      U32 count = 0;
      stream->read(&count);
      // The count is checked before the resize, so a damaged one cannot cause a huge allocation: 3
      // runs need 96 bits still unread. The product is taken in 64 bits so that it cannot wrap. A
      // refusal here leaves the old runs in place.
      if (!stream->isValid() || count > TerrainBlock::MaxReceivedRuns ||
          S64(count) * 32 > S64(stream->getReadLimit()) - stream->getBitPosition())
         return false;
      runs.resize(count);
      for (U32 i = 0; i < count; i++)
      {
         U32 run = 0;
         stream->read(&run);
         runs[i] = S32(run);
      }
      return stream->isValid();
   }
}

U32 TerrainBlock::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   Parent::packUpdate(connection, mask, stream);
   // The bit just written also chooses the branch, so the EmptyMask bit is in the stream only when
   // the InitMask bit is 0. unpackUpdate nests its reads the same way.
   if (stream->writeBit((mask & InitMask) != 0))
   {
      stream->write(mCrc);
      stream->writeBit(mTile);
      stream->writeText(mTerrFileName ? mTerrFileName : "");
      stream->writeText(mDetailTextureName ? mDetailTextureName : "");
      stream->writeText(mBumpTextureName ? mBumpTextureName : "");
      // Written as a negation so that NaN is replaced too. The corrected value is stored in the
      // block as well as sent.
      if (!(mBumpScale > 0.0f))
      {
         Con::printError("Bump scale cannot be less than or equal to 0.  Setting to 0.0001.");
         mBumpScale = 0.0001f;
      }
      stream->write(mBumpScale);
      stream->write(mBumpOffset);
      stream->write(mZeroBumpScale);
      stream->write(mSquareSize);
      writeRuns(stream, mEmptySquareRuns);
   }
   else if (stream->writeBit((mask & EmptyMask) != 0))
      writeRuns(stream, mEmptySquareRuns);
   return 0;
}

void TerrainBlock::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readBit())
   {
      stream->read(&mCrc);
      mTile = stream->readBit();
      mTerrFileName = stream->readInternedString();
      mDetailTextureName = stream->readInternedString();
      mBumpTextureName = stream->readInternedString();
      stream->read(&mBumpScale);
      stream->read(&mBumpOffset);
      stream->read(&mZeroBumpScale);
      stream->read(&mSquareSize);
      // The runs come last, so when they are refused the fields above have already taken their new
      // values.
      if (!readRuns(stream, mEmptySquareRuns))
      {
         connection->setPacketError("Invalid packet.");
         return;
      }
      if (!mDetailTextureName[0] && !mBumpTextureName[0])
      {
         mDetailTexture.release();
         mBumpTexture.release();
         mInvertedBumpTexture.release();
      }
      else if (isProperlyAdded())
         loadTextures();
   }
   else if (stream->readBit())
   {
      if (!readRuns(stream, mEmptySquareRuns))
      {
         connection->setPacketError("Invalid packet.");
         return;
      }
      // The new runs take effect in the file at once; for a block still without one, onAdd applies
      // them.
      if (hasFile())
         unpackEmpties();
   }
}

//-----------------------------------------------------------------------------
// Ambient light from the light map.

// Light-map texel sampling: bilinear between the four texels at and after
// the hit, each texel half a square wide.
bool TerrainBlock::sampleAmbientLight(const RayHit &hit, ColorF &colour)
{
   if (mSquareSize < 1 || !mLightMap || mLightMap->getWidth() == 0 || mLightMap->getHeight() == 0)
      return false;
   // Two texels to a square: with size 8 a texel is 4 units wide, and a map of 512 texels spans
   // the 256 squares.
   const F32 texel = (F32)mSquareSize * 0.5f;
   const Point3F origin = getTransform().getPosition();
   const F32 dx = hit.point.x - origin.x;
   const F32 dy = hit.point.y - origin.y;
   const F32 gx = std::floor(dx / texel);
   const F32 gy = std::floor(dy / texel);
   // Texel numbers wrap by the map's size; far-off or non-finite hits give none.
   const F32 limit = 16777216.0f;
   // Also rejects NaN. The limit is 2 to the 24th, past which a float no longer tells neighbouring
   // whole numbers apart.
   if (!(std::fabs(gx) < limit && std::fabs(gy) < limit))
      return false;

   const U32 width = mLightMap->getWidth();
   const U32 height = mLightMap->getHeight();
   const F32 offsets[4][2] = {{0, 0}, {texel, 0}, {0, texel}, {texel, texel}};
   ColorF samples[4];
   for (U32 i = 0; i < 4; i++)
   {
      // The remainder keeps the sign of its left side, so -1 % 512 is -1 and the step below moves
      // it to 511, the far edge of the map.
      S64 u = (S64)std::floor((dx + offsets[i][0]) / texel) % (S64)width;
      S64 v = (S64)std::floor((dy + offsets[i][1]) / texel) % (S64)height;
      if (u < 0)
         u += width;
      if (v < 0)
         v += height;
      ColorI pixel;
      if (!mLightMap->getColorBGR((U32)u, (U32)v, pixel))
         return false;
      // Channels run from 0 to 31, so this brings them to 0 to 1.
      const F32 scale = 1.0f / 31.0f;
      samples[i] = ColorF(pixel.red * scale, pixel.green * scale, pixel.blue * scale, 1.0f);
   }
   // The hit's place within its texel. With dx = 10 and a texel of 4, dx / texel is 2.5: columns 2
   // and 3 are mixed half and half. The blend goes along x in both rows first, then between the
   // rows.
   const F32 fx = dx / texel - gx;
   const F32 fy = dy / texel - gy;
   ColorF top, bottom;
   top.interpolate(samples[0], samples[1], fx);
   bottom.interpolate(samples[2], samples[3], fx);
   colour.interpolate(top, bottom, fy);
   colour.alpha = 1.0f;
   return true;
}

//-----------------------------------------------------------------------------
// Script interface.

ConsoleFunction(getTerrainHeight, F32, 2, 2, "(Point2I pos) - gets the terrain height at the specified position.")
{
   Point2F pos(0, 0);
   // Numbers that cannot be read leave the 0 set above. Needs the object named "Terrain" and turns
   // away a ghost, so the answer comes from the server's block.
   std::sscanf(argv[1], "%g %g", &pos.x, &pos.y);
   TerrainBlock *terrain = dynamic_cast<TerrainBlock *>(Sim::findObject("Terrain"));
   if (!terrain || terrain->isGhost())
      return 0;
   const Point3F origin = terrain->getTransform().getPosition();
   // Queries take terrain space, so the block's position is subtracted from the world point.
   pos.x -= origin.x;
   pos.y -= origin.y;
   F32 height = 0;
   return terrain->getHeight(pos, &height) ? height : 0;
}

ConsoleMethod(TerrainBlock, save, bool, 3, 3,
              "(string fileName) - saves the terrain block's terrain file to the specified file name.")
{
   return object->save(argv[2]);
}

ConsoleMethod(TerrainBlock, getSquareSize, F32, 2, 2, "Return the square size of the terrain.")
{
   return F32(object->getSquareSize());
}

ConsoleMethod(TerrainBlock, setTextureScript, void, 3, 3,
              "(string script) - sets the texture script associated with this terrain file.")
{
   // The script is stored in the file, not the block, so other blocks on the same file see the
   // change. Without a file nothing happens.
   ResourceHandle<TerrainFile> file = object->getFileHandle();
   if (file)
      file->setTextureScript(argv[2]);
}

ConsoleMethod(TerrainBlock, setHeightfieldScript, void, 3, 3,
              "(string script) - sets the heightfield script associated with this terrain file.")
{
   ResourceHandle<TerrainFile> file = object->getFileHandle();
   if (file)
      file->setHeightfieldScript(argv[2]);
}

ConsoleMethod(TerrainBlock, getTextureScript, const char *, 2, 2,
              "() - gets the texture script associated with the terrain file.")
{
   ResourceHandle<TerrainFile> file = object->getFileHandle();
   // The text belongs to the file, which the block's own handle still holds after this local
   // handle is gone.
   return file ? file->getTextureScript() : "";
}

ConsoleMethod(TerrainBlock, getHeightfieldScript, const char *, 2, 2,
              "() - gets the heightfield script associated with the terrain file.")
{
   ResourceHandle<TerrainFile> file = object->getFileHandle();
   return file ? file->getHeightfieldScript() : "";
}

ConsoleMethod(TerrainBlock, getHeight, F32, 3, 3,
              "(Point2F worldPos) - the ground height under a world position; 0 over a hole.")
{
   // In a method argv[1] is the object, so the position is argv[2], where the plain function above
   // reads argv[1]. Unlike that function this one also answers for a ghost.
   Point2F pos(0, 0);
   std::sscanf(argv[2], "%g %g", &pos.x, &pos.y);
   const Point3F origin = object->getTransform().getPosition();
   pos.x -= origin.x;
   pos.y -= origin.y;
   F32 height = 0;
   // A hole, a point too far out and ground at height 0 all give 0, so a script cannot tell them
   // apart from this value.
   return object->getHeight(pos, &height) ? height : 0;
}
