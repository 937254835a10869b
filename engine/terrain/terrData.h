// TerrainBlock: the scene object that places a terrain file in the world.
// The server makes it from the mission and replicates it to every client
// (scope-always); both sides load the same ".ter" through the resource
// manager and a client refuses a file whose CRC-32 differs from the
// server's. The block stands at (-128 s, -128 s, 0) for square size s, so
// its 256 x 256 squares centre on the world origin; it carries the list of
// empty squares (holes) as runs and writes them into the file's per-square
// Empty bits, and answers the height, normal and collision queries.
//
// Invariants a caller must know:
// - Queries take terrain-space points (x and y relative to the block's
//   position; rotation and scale are not applied) and wrap every 256
//   squares. A block without a file stands on flat ground at height 0; a
//   square size below 1 or a point too far out to address answers nothing.
// - The file is shared with every block that names it (the server's and
//   the client's in one process); edits reach all of them.
// - Terrain convexes live in the block's own convex ring (they die with
//   it); scratch state of the collision queries is static: main thread
//   only.
//
// Ghost update (net mask bits 0x1 InitMask, 0x4 EmptyMask):
//   1 bit     InitMask; when set:
//     U32       crc of the server's file
//     1 bit     tile
//     3 texts   terrainFile, detailTexture, bumpTexture (at most 255 each)
//     F32 x 2   bumpScale, bumpOffset
//     S32 x 2   zeroBumpScale, squareSize
//     U32 n, n x U32  empty-square runs
//   else 1 bit EmptyMask; when set U32 n, n x U32 runs
//   A run is (first square index) | (length << 16); at most 32768 runs are
//   accepted from a packet.
#pragma once
#include "core/resManager.h"
#include "core/tVector.h"
#include "dgl/textureManager.h"
#include "sim/sceneObject.h"
#include "terrain/terrFile.h"

class Blender;
class GBitmap;
class DataChunker;
class TerrainConvex;

// A light-map texel: bit 0 set, red in bits 1-5, green 6-10, blue 11-15.
U16 packLightmapColor(F32 red, F32 green, F32 blue, F32 alpha);
// The bits needed to hold n (0 for 0).
U32 significantBits(U32 n);

class TerrainBlock : public SceneObject
{
   DeclareConsoleClass(TerrainBlock, SceneObject);

public:
   enum
   {
      TerrainObjectType = 0x4,
      BlockSize = TerrainFile::BlockSize,
      BlockMask = TerrainFile::BlockMask,
      StaticObjectType = 0x1,
      StaticRenderedObjectType = 0x4000000,
      StaticShapeTypeBit = 0x10000000,   ///< no script name; static shapes set it too
   };
   enum NetMasks
   {
      InitMask = 0x1,
      EmptyMask = 0x4,
   };
   enum
   {
      MaxEmptyRuns = 100,          ///< runs kept by packEmptySquares
      MaxReceivedRuns = 32768,     ///< runs accepted from a packet
      VertexBufferVertices = 5225,
      MaxRelightLevel = 4,
   };

   TerrainBlock();
   ~TerrainBlock() override;
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   void setTransform(const MatrixF &transform) override;

   // Collision (terrCollision.cpp).
   void collectConvexes(const Box3F &box, Convex *querying) override;
   bool collectPolys(AbstractPolyList *list, const Box3F &box, const SphereF &sphere) override;
   // Drawing (terrDraw.cpp): one ground image; the renderer draws it.
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;
   bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override;
   bool castRayVisual(const Point3F &start, const Point3F &end, RayHit *hit) override;
   // emptyCollide: empty squares are solid too (the terrain editor's brush).
   bool castRay(const Point3F &start, const Point3F &end, RayHit *hit, bool emptyCollide);
   // The collision BSP of the squares under box (terrain space, unchanged),
   // its nodes from the chunker; null when no square is there.
   CollisionBspNode *buildCollisionBsp(DataChunker *chunker, const Box3F &box, const SphereF &sphere) override;

   // Queries in terrain space.
   bool getHeight(const Point2F &pos, F32 *height) const;
   bool getNormal(const Point2F &pos, Point3F *normal, bool normalize) const;
   bool getNormalAndHeight(const Point2F &pos, Point3F *normal, F32 *height, bool normalize) const;
   S32 getMaterialPropertyIndex(const Point3F &worldPos) const;
   void getMaterialAlphas(S32 x, S32 y, U8 out[TerrainFile::MaterialSlots]) const;
   U8 *getMaterialAlphaMap(U32 slot);

   // File and materials.
   void setFile(const ResourceHandle<TerrainFile> &file);
   ResourceHandle<TerrainFile> getFileHandle() const { return mFileHandle; }
   // The attached file, or the shared flat one.
   TerrainFile *getFile() const { return mFile; }
   bool hasFile() const { return mFileHandle.isLoaded(); }
   void rebuildGridLevels();
   // The blender over the materials: remade with each material's texture
   // (by name, else beside the terrain file, else the file's "default",
   // else plain grey); false when a texture was missing on a client of a
   // remote server.
   bool reloadMaterials();
   bool buildMaterialMap();
   Blender *getBlender() const { return mBlender; }
   // Appends ".ter" unless the name ends in it (any case); false when the
   // name is too long or the file cannot be written. It stands beside
   // SimObject's save of the object's script text on purpose: the script
   // method of a terrain writes the file.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
   bool save(const char *fileName);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
   static const char *saveNameFor(const char *fileName);
   // The material slot's key in the material property map: the text after
   // the last '/' (after a leading "terrain."), the name itself without '/'.
   static const char *materialKeyOf(const char *name);
   S32 getMaterialPropertySlot(U32 slot) const { return slot < TerrainFile::MaterialSlots ? mMPMIndex[slot] : -1; }

   // Editing (terrEdit.cpp): the editors change the shared file in place
   // and bring the derived data up to date over the squares they touched.
   // Nothing is changed on a block without a file of its own.
   void setHeight(const Point2I &vertex, F32 height);
   void updateGridRegion(S32 minX, S32 minY, S32 maxX, S32 maxY);
   void buildGridChunk(S32 cx, S32 cy);
   void updateMaterials(S32 minX, S32 minY, S32 maxX, S32 maxY);
   void setMaterialAlphas(S32 x, S32 y, const U8 alphas[TerrainFile::MaterialSlots]);
   S32 addMaterial(const char *name);
   void setBaseMaterials(S32 count, const char **names);
   // The test terrain of makeTestTerrain: four domes, the materials named.
   static bool makeTestTerrain(const char *fileName, S32 materialCount, const char **materials);

   // Empty squares.
   bool unpackEmpties();
   void packEmptySquares();
   void rebuildEmptyFlags();
   const Vector<S32> &getEmptyRuns() const { return mEmptySquareRuns; }
   void setEmptyRuns(const Vector<S32> &runs) { mEmptySquareRuns = runs; }

   // Fields.
   S32 getSquareSize() const { return mSquareSize; }
   void setSquareSize(S32 size) { mSquareSize = size; }
   bool isTiling() const { return mTile; }
   void setTiling(bool tile) { mTile = tile; }
   void setTerrainFileName(const char *name);
   const char *getTerrainFileName() const { return mTerrFileName; }
   F32 getBumpScale() const { return mBumpScale; }
   void setBumpScale(F32 scale) { mBumpScale = scale; }
   U32 getCrc() const { return mCrc; }
   F32 getBumpOffset() const { return mBumpOffset; }
   S32 getZeroBumpScale() const { return mZeroBumpScale; }
   // The renderer's textures (client only; empty when missing).
   const TextureRef &getDetailTexture() const { return mDetailTexture; }
   const TextureRef &getBumpTexture() const { return mBumpTexture; }
   const TextureRef &getInvertedBumpTexture() const { return mInvertedBumpTexture; }
   const TextureRef &getLightFalloffTexture() const { return mLightFalloffTexture; }
   S32 getVertexBuffer() const { return mVertexBuffer; }

   // The raw height range of the whole terrain (the fog's rows read it).
   U16 getLowHeight() const { return mFile->gridMap[TerrainFile::GridLevels - 1]->minHeight; }
   U16 getHighHeight() const { return mFile->gridMap[TerrainFile::GridLevels - 1]->maxHeight; }

   // Lighting (terrLighting.cpp): recomputes a 512 x 512 RGB5551 light map
   // in place for one directional light with shadows (lightDir is the
   // direction the light travels); nothing for a light straight down or a
   // block without such a light map.
   void relight(const ColorF &lightColor, const ColorF &ambient, const Point3F &lightDir);
   // "$pref::sceneLighting::terrainGenerateLevel" clamped to 0-4: relight
   // takes 512 << level samples a side.
   static S32 relightLevel();

   // The light map (channels 0 to 31, wrapping by its own size), taken by
   // the block; null for none.
   void setLightMap(GBitmap *lightMap);
   const GBitmap *getLightMap() const { return mLightMap; }
   GBitmap *getLightMap() { return mLightMap; }
   // The renderer's copies of the light map, kept here and made again on
   // demand (terrRender.cpp): a flat one it blends with while the card
   // applies the light map, and the light map registered as a texture.
   // freeLightmapTexture discards both.
   void freeLightmapTexture();
   GBitmap *getFlatLightMap() const { return mFlatLightMap; }
   void setFlatLightMap(GBitmap *flat);
   const TextureRef &getLightMapTexture() const { return mLightMapTexture; }
   void setLightMapTexture(const TextureRef &texture) { mLightMapTexture = texture; }
   bool sampleAmbientLight(const RayHit &hit, ColorF &colour) override;

private:
   friend class TerrainConvex;

   // Square coordinates of a terrain-space point; false when it cannot be
   // addressed.
   bool locate(const Point2F &pos, S32 *xi, S32 *yi, F32 *xf, F32 *yf) const;
   static void onTextureEvent(U32 event, void *user);
   void loadTextures();
   static TerrainFile *flatFile();

   // Collision helpers (terrCollision.cpp).
   struct SquareRange
   {
      S32 x0, x1, y0, y1;
      U16 top, bottom;
   };
   bool prologue(const Box3F &box, bool transform, SquareRange *range) const;
   bool skipSquare(const SquareRange &range, S32 x, S32 y) const;
   bool castRayTile(const Point3F &s, const Point3F &e, const Point3F &inverse, S32 ox, S32 oy, F32 tStart,
                    F32 tEnd, RayHit *hit, bool emptyCollide) const;
   CollisionBspNode *squareBsp(DataChunker *chunker, const SquareRange &range, S32 x, S32 y) const;

   InternedString mDetailTextureName;
   InternedString mTerrFileName;
   InternedString mBumpTextureName;
   S32 mSquareSize;
   Vector<S32> mEmptySquareRuns;
   F32 mBumpScale;
   F32 mBumpOffset;
   S32 mZeroBumpScale;
   bool mTile;

   ResourceHandle<TerrainFile> mFileHandle;
   TerrainFile *mFile;
   U32 mCrc;
   S32 mMPMIndex[TerrainFile::MaterialSlots];
   GBitmap *mLightMap;
   GBitmap *mFlatLightMap;
   TextureRef mLightMapTexture;
   Blender *mBlender;
   TextureRef mDetailTexture;
   TextureRef mBumpTexture;
   TextureRef mInvertedBumpTexture;
   TextureRef mLightFalloffTexture;
   S32 mVertexBuffer;
   U32 mTextureCallbackKey;
   bool mTextureCallbackSet;
};
