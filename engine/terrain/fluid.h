// Fluid: the simulated surface of one water block, fed by it. It decides
// where on the terrain grid there is liquid (a coverage pyramid built from
// the terrain heights), answers the point test behind the block's liquid
// queries, and each frame builds a level-of-detail mesh of the waving
// surface inside the view and draws it in blended passes: two scrolling
// surface layers, a shore layer, a specular glint, an environment map and
// fog (or, without multitexture, the two surface layers, the environment map
// and fog).
//
// Coordinates are terrain coordinates: world x and y plus half the terrain's
// width, so that the terrain spans 0 to its width. Three scales: the square
// (the terrain's square size s), the block (4 squares for small blocks, 8
// for large; the unit of coverage and of tessellation) and the cell (a
// quarter of a block, the spacing of full-detail vertices).
//
// Coverage: two bit pyramids over a 32 x 32 grid of blocks, levels 0 (one
// node) to 5 (one bit per block); node (x, y) of level L is bit x + y * 2^L
// of its level, the levels at byte offsets 0, 1, 2, 4, 12 and 44. A set bit
// of the empty pyramid: no block below has liquid; of the full pyramid
// (levels 0-4): every block below has liquid.
//
// Invariants a caller must know:
// - The vertex and index pools are shared by every fluid and rebuilt by each
//   draw; main thread only.
// - A frame's mesh is drawn in batches of fewer than 65,536 vertices, so the
//   U16 indices never wrap.
#pragma once
#include "dgl/textureManager.h"
#include "math/mathColor.h"
#include "math/mathPlane.h"
#include "math/mathPoint.h"
#include "platform/types.h"

#include <vector>

/// One vertex of the surface mesh: 23 floats, one layout for every pass.
struct FluidVertex
{
   F32 position[3];
   F32 surface[2];    ///< the two surface layers
   F32 shore[2];
   F32 color[4];      ///< white; alpha is the environment map's
   F32 envMap[2];
   F32 fogColor[3];
   F32 fogAmount;
   F32 depthMap[2];   ///< the water and shore maps
   F32 specular[4];
};

class Fluid
{
public:
   enum
   {
      GridBlocks = 32,
      PyramidLevels = 6,
      PyramidBytes = 172,
      FullPyramidBytes = 44,
      MaxBatchVertices = 65535,   ///< vertices one U16-indexed draw may address
      MaxSquareSize = 4096,       ///< larger square sizes configure as 8
   };
   /// Distance (amount, height offset) -> fog amount.
   typedef F32 (*FogFunction)(F32 distance, F32 heightOffset, void *user);

   Fluid();
   ~Fluid();
   Fluid(const Fluid &) = delete;
   Fluid &operator=(const Fluid &) = delete;

   /// x, y (terrain coordinates) and the sizes (world units) come back
   /// snapped to whole squares and whole blocks. Rebuilds the coverage.
   void configure(F32 &x, F32 &y, F32 &sizeX, F32 &sizeY, F32 surfaceHeight, F32 waveMagnitude, F32 opacity,
                  F32 envMapIntensity, bool removeWetEdges, bool useDepthMask, F32 tessSurface, F32 tessShore,
                  F32 surfaceParallax, F32 flowAngle, F32 flowRate, F32 distortGridScale, F32 distortMag,
                  F32 distortTime, const ColorF &specularColor, F32 specularPower, bool tile, S32 terrainWidth,
                  S32 squareSize);
   /// The terrain's 256 x 256 raw heights (row = y), kept by pointer; null
   /// for none. Rebuilds the coverage.
   void setTerrainHeights(const U16 *heights);
   void bindTextures(const TextureRef &surface, const TextureRef &envOver, const TextureRef &envUnder,
                     const TextureRef &shore, const TextureRef &waterMap, const TextureRef &shoreMap,
                     const TextureRef &specularMask);
   /// The near plane first, then the five of the frustum; each is pushed
   /// outward by half the wave magnitude.
   void setCullPlanes(const Plane3F planes[6]);
   void setFogColor(F32 red, F32 green, F32 blue);
   void setFogFunction(FogFunction function, void *user);
   void setCameraPosition(const Point3F &camera) { mCamera = camera; }

   bool isCovered(F32 x, F32 y) const;
   /// The surface height at (x, y) at time t (seconds since the fluid was
   /// made).
   F32 getWaveHeight(F32 x, F32 y, F32 t) const;

   /// Builds and draws the mesh for the current GL matrices; true in
   /// cameraUnder when the eye is below the waves inside the coverage.
   void draw(bool &cameraUnder);

   void setWireFrame(bool on) { mWireFrame = on; }
   bool isWireFrame() const { return mWireFrame; }

   // The layout as configured.
   S32 getOriginX() const { return mOriginX; }
   S32 getOriginY() const { return mOriginY; }
   S32 getWidth() const { return mWidth; }
   S32 getDepth() const { return mDepth; }
   S32 getBlocksX() const { return mBlocksX; }
   S32 getBlocksY() const { return mBlocksY; }
   bool hasSmallBlocks() const { return mSmallBlocks; }
   /// A block's side in world units.
   F32 getBlockSize() const { return mOffsets[4]; }
   bool isEmptyNode(U32 level, U32 x, U32 y) const { return testBit(mEmpty, level, x, y); }
   bool isFullNode(U32 level, U32 x, U32 y) const;

   // The frame's mesh, open to tests: buildMesh runs the traversal and the
   // specular step as draw does, without GL; emitBlock tessellates one block
   // at its lower corner (terrain coordinates).
   void buildMesh(F32 time);
   void beginMesh(F32 time);
   void emitBlock(F32 x0, F32 y0);
   static U32 getVertexCount();
   static U32 getTriangleCount();
   static const FluidVertex &getVertex(U32 index);
   /// The vertex of the frame's index i (across batches).
   static const FluidVertex &getIndexedVertex(U32 index);
   static U32 getBatchCount();
   /// Which face the last draw culled and which environment map it bound.
   U32 getLastCulledFace() const { return mLastCulledFace; }
   const TextureRef &getLastEnvironmentMap() const { return *mLastEnvironment; }

private:
   enum Texture
   {
      SurfaceTexture,
      EnvOverTexture,
      EnvUnderTexture,
      UnusedTexture,
      ShoreTexture,
      WaterMapTexture,
      ShoreMapTexture,
      SpecularMaskTexture,
      TextureCount,
   };
   struct Node;

   static void acquirePools();
   static void releasePools();
   static bool testBit(const U8 *pyramid, U32 level, U32 x, U32 y);
   static void setBit(U8 *pyramid, U32 level, U32 x, U32 y, bool on);
   void rebuildCoverage();
   void buildWetMap(std::vector<U8> &wet) const;
   void removeEdgeWater(std::vector<U8> &wet) const;
   void fillFrom(std::vector<U8> &wet, S32 x, S32 y) const;
   void traverse();
   U32 clipCode(F32 x, F32 y) const;
   void emitNode(const Node &node);
   F32 detailFactor(F32 distance) const;
   U32 addVertex(F32 x, F32 y);
   U32 addVertexAt(F32 x, F32 y, F32 distance);
   void addTriangle(U32 a, U32 b, U32 c);
   void blendEdge(U32 from, U32 to, const U32 inner[3], F32 fromFactor, F32 toFactor);
   void fullGrid(F32 x0, F32 y0);
   void blendedGrid(F32 x0, F32 y0, const F32 factor[4]);
   void edgeFan(F32 x0, F32 y0, const F32 factor[4]);
   void simpleFan(F32 x0, F32 y0);
   void computeSpecular();
   void computeFlow(F32 time);

   // Drawing (fluidSupport.cpp).
   void drawWireFrame();
   void drawDepthMaskPasses(bool multitexture, bool lockArrays);
   void drawSingleTexturePasses();
   void drawBatches(void (*bind)(const FluidVertex *base, void *user), void *user);

   // Settings.
   S32 mOriginX, mOriginY;
   S32 mWidth, mDepth;
   F32 mInverseSizeX, mInverseSizeY;
   S32 mBlocksX, mBlocksY;
   bool mSmallBlocks;
   F32 mOffsets[5];
   F32 mSurfaceHeight;
   F32 mWaveMagnitude;
   F32 mWaveAmplitude;
   F32 mOpacity;
   F32 mEnvMapIntensity;
   bool mRemoveWetEdges;
   bool mUseDepthMask;
   F32 mTessSurface, mTessShore;
   F32 mSurfaceParallax;
   F32 mFlowAngle, mFlowRate;
   F32 mFlowX, mFlowY;
   F32 mDistortGridScale, mDistortMag, mDistortTime;
   ColorF mSpecularColor;
   F32 mSpecularPower;
   S32 mTerrainWidth;
   S32 mSquareSize;
   S32 mSquareShift;
   bool mWrap;
   const U16 *mHeights;
   Point3F mCamera;
   Plane3F mPlanes[6];
   F32 mFogColor[3];
   FogFunction mFogFunction;
   void *mFogUser;
   F32 mTimeBase;
   F32 mTime;
   TextureRef mTextures[TextureCount];
   bool mWireFrame;
   U32 mLastCulledFace;
   const TextureRef *mLastEnvironment;

   U8 mEmpty[PyramidBytes];
   U8 mFull[FullPyramidBytes];
};
