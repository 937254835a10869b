// The fluid's layout on the terrain grid, its coverage pyramids and the
// point test, and the walk of the pyramids that picks the blocks of a frame.
#include "terrain/fluid.h"

#include "console/simManager.h"

#include <cmath>
#include <cstring>

namespace
{
   // Level L holds 4^L bits, rounded up to whole bytes: 1, 1, 2, 8, 32 and 128 bytes, so the next
   // offset would be 172, the pyramid's size.
   const U32 LevelOffsets[Fluid::PyramidLevels] = {0, 1, 2, 4, 12, 44};
   const S32 TerrainSquares = 256;

   /// trunc(value) for a value that may be wild: NaN and values at or below
   /// low give low, values above high give high.
   S32 clampedTrunc(F32 value, S32 low, S32 high)
   {
      // The test is written negated so that NaN, which fails the comparison, leaves here with low
      // and never reaches the cast, where it would be undefined.
      if (!(value > F32(low)))
         return low;
      if (value >= F32(high))
         return high;
      return S32(value);
   }

   // For values of zero or more and a positive step: 130 in steps of 8 becomes 137 / 8 * 8 = 136.
   S32 roundUp(S32 value, S32 step)
   {
      return (value + step - 1) / step * step;
   }
}

// The defaults describe one small dry-or-wet-agnostic block: 4 squares of 8 units, hence the
// inverse size of 1/32, on a terrain of 256 * 8 = 2048 units.
Fluid::Fluid()
   : mOriginX(0), mOriginY(0), mWidth(4), mDepth(4), mInverseSizeX(1.0f / 32), mInverseSizeY(1.0f / 32),
     mBlocksX(1), mBlocksY(1), mSmallBlocks(true), mSurfaceHeight(0), mWaveMagnitude(0), mWaveAmplitude(0),
     mOpacity(1), mEnvMapIntensity(0), mRemoveWetEdges(false), mUseDepthMask(true), mTessSurface(50),
     mTessShore(60), mSurfaceParallax(0.5f), mFlowAngle(0), mFlowRate(0), mFlowX(0), mFlowY(0),
     mDistortGridScale(0.1f), mDistortMag(0.05f), mDistortTime(0.5f), mSpecularColor(1, 1, 1, 1),
     mSpecularPower(6), mTerrainWidth(2048), mSquareSize(8), mSquareShift(3), mWrap(true), mHeights(nullptr),
     mCamera(0, 0, 0), mFogFunction(nullptr), mFogUser(nullptr), mTime(0), mWireFrame(false), mLastCulledFace(0),
     mLastEnvironment(&mTextures[EnvOverTexture])
   {
   mFogColor[0] = mFogColor[1] = mFogColor[2] = 0;
   for (U32 i = 0; i < 5; i++)
      mOffsets[i] = F32(i * 8);
   // With a zero normal and d = 1 the distance of a point is 1, so nothing is culled until
   // setCullPlanes has been called.
   for (Plane3F &plane : mPlanes)
      plane = Plane3F(0, 0, 0, 1);
   // draw subtracts this from the current time, so that the waves' clock starts near zero, where a
   // float still resolves small steps.
   mTimeBase = F32(Sim::getCurrentTime()) / 1000.0f;
   acquirePools();
   // The pyramids have no initial value before this call. With no heights set yet, the single
   // default block comes out wet.
   rebuildCoverage();
}

Fluid::~Fluid()
{
   releasePools();
}

// Takes the settings, snaps the layout to the grid and then rebuilds the coverage from it. The
// cull planes keep the push given by the earlier wave magnitude, so setCullPlanes has to be called
// again after a change of magnitude.
void Fluid::configure(F32 &x, F32 &y, F32 &sizeX, F32 &sizeY, F32 surfaceHeight, F32 waveMagnitude, F32 opacity,
                      F32 envMapIntensity, bool removeWetEdges, bool useDepthMask, F32 tessSurface, F32 tessShore,
                      F32 surfaceParallax, F32 flowAngle, F32 flowRate, F32 distortGridScale, F32 distortMag,
                      F32 distortTime, const ColorF &specularColor, F32 specularPower, bool tile,
                      S32 terrainWidth, S32 squareSize)
{
   // A square size no terrain has falls back to the default grid.
   mSquareSize = squareSize > 0 && squareSize <= MaxSquareSize ? squareSize : 8;
   // A width of at least one square keeps farthest from going negative and the tile division in
   // traverse from dividing by zero.
   mTerrainWidth = terrainWidth >= mSquareSize && terrainWidth <= MaxSquareSize * TerrainSquares
                      ? terrainWidth
                      : mSquareSize * TerrainSquares;
   mSquareShift = 0;
   for (S32 rest = mSquareSize - 1; rest > 0; rest >>= 1)
      mSquareShift++;
   mSurfaceHeight = surfaceHeight;
   mWaveMagnitude = waveMagnitude;
   // The two sines of getWaveHeight add up to between -2 and 2, so a quarter of the magnitude
   // moves the surface by at most half of it either way. The wet test and the cull planes rely on
   // that same half.
   mWaveAmplitude = waveMagnitude / 4;
   mOpacity = opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity);
   mEnvMapIntensity = envMapIntensity;
   mRemoveWetEdges = removeWetEdges;
   mUseDepthMask = useDepthMask;
   mTessSurface = tessSurface;
   mTessShore = tessShore;
   mSurfaceParallax = surfaceParallax;
   mFlowAngle = flowAngle;
   mFlowRate = flowRate;
   mDistortGridScale = distortGridScale;
   mDistortMag = distortMag;
   mDistortTime = distortTime;
   mSpecularColor = specularColor;
   mSpecularPower = specularPower;
   mWrap = tile;

   const F32 s = F32(mSquareSize);
   const S32 farthest = mTerrainWidth - mSquareSize;
   // Adding a half before truncating rounds to the nearest square: x = 100 with squares of 8 gives
   // 13, which goes back to the caller as 104. Negative positions and NaN give 0.
   mOriginX = clampedTrunc(x / s + 0.5f, 0, farthest);
   mOriginY = clampedTrunc(y / s + 0.5f, 0, farthest);
   // The limit of 2^20 squares leaves roundUp room to add a block without overflowing.
   S32 width = clampedTrunc(sizeX / s + 0.5f, 0, 1 << 20);
   S32 depth = clampedTrunc(sizeY / s + 0.5f, 0, 1 << 20);
   // Small blocks need both sides to fit the 32-block grid: 128 / 4 = 32. A water body of 130 x 40
   // squares takes large blocks and becomes 136 x 40 squares, 17 x 5 blocks.
   mSmallBlocks = width <= 128 && depth <= 128;
   const S32 block = mSmallBlocks ? 4 : 8;
   width = width <= 0 ? block : roundUp(width, block);
   depth = depth <= 0 ? block : roundUp(depth, block);
   if (!mSmallBlocks)
   {
      // 32 large blocks of 8 squares are as much as the pyramid can hold. Being a multiple of 8,
      // the limit keeps the size in whole blocks.
      width = width > 256 ? 256 : width;
      depth = depth > 256 ? 256 : depth;
   }
   mWidth = width;
   mDepth = depth;
   mBlocksX = width / block;
   mBlocksY = depth / block;
   // Texture coordinates span the size as given; one that is no size at all
   // spans the snapped size instead of dividing by zero.
   mInverseSizeX = sizeX > 0 && std::isfinite(sizeX) ? 1.0f / sizeX : 1.0f / (F32(width) * s);
   mInverseSizeY = sizeY > 0 && std::isfinite(sizeY) ? 1.0f / sizeY : 1.0f / (F32(depth) * s);

   // mOffsets[i] is the distance of i cells, and mOffsets[4] is thus the block's side: with
   // squares of 8 units, 32 for small blocks and 64 for large.
   const F32 cell = mSmallBlocks ? s : 2 * s;
   for (U32 i = 0; i < 5; i++)
      mOffsets[i] = F32(i) * cell;
   // The arguments are overwritten last because the inverse sizes above are taken from the sizes
   // as the caller passed them.
   x = F32(mOriginX) * s;
   y = F32(mOriginY) * s;
   sizeX = F32(width) * s;
   sizeY = F32(depth) * s;
   rebuildCoverage();
}

void Fluid::setTerrainHeights(const U16 *heights)
{
   // The array is read here and again by each later configure, so it must stay alive until it is
   // replaced or set to null. Heights changed in place show up after the next rebuild.
   mHeights = heights;
   rebuildCoverage();
}

void Fluid::bindTextures(const TextureRef &surface, const TextureRef &envOver, const TextureRef &envUnder,
                         const TextureRef &shore, const TextureRef &waterMap, const TextureRef &shoreMap,
                         const TextureRef &specularMask)
{
   mTextures[SurfaceTexture] = surface;
   mTextures[EnvOverTexture] = envOver;
   mTextures[EnvUnderTexture] = envUnder;
   mTextures[ShoreTexture] = shore;
   mTextures[WaterMapTexture] = waterMap;
   mTextures[ShoreMapTexture] = shoreMap;
   mTextures[SpecularMaskTexture] = specularMask;
}

void Fluid::setCullPlanes(const Plane3F planes[6])
{
   for (U32 i = 0; i < 6; i++)
   {
      mPlanes[i] = planes[i];
      // clipCode tests points on the surface at rest, while the waves rise and fall by up to half
      // the magnitude. Without the push, blocks whose crests are still in view would vanish at the
      // screen's edge.
      mPlanes[i].d += mWaveMagnitude / 2;
   }
}

void Fluid::setFogColor(F32 red, F32 green, F32 blue)
{
   mFogColor[0] = red;
   mFogColor[1] = green;
   mFogColor[2] = blue;
}

void Fluid::setFogFunction(FogFunction function, void *user)
{
   // Called once per vertex built, with user handed back as given. Null means a fog amount of 0.
   mFogFunction = function;
   mFogUser = user;
}

F32 Fluid::getWaveHeight(F32 x, F32 y, F32 t) const
{
   // A wave is 2 pi / 0.05, about 126 units, long and repeats every 2 pi seconds. The mesh and the
   // test for an eye under water both use this function, so they agree on the surface.
   return mSurfaceHeight + (std::sin(0.05f * x + t) + std::sin(0.05f * y + t)) * mWaveAmplitude;
}

//-----------------------------------------------------------------------------
// Coverage

bool Fluid::testBit(const U8 *pyramid, U32 level, U32 x, U32 y)
{
   // Node (5, 2) of level 3 is bit 5 + 2 * 8 = 21: byte 4 + 2 = 6, bit 5. Nothing is
   // range-checked; x and y must be below 2^level.
   const U32 bit = x + (y << level);
   return (pyramid[LevelOffsets[level] + (bit >> 3)] >> (bit & 7)) & 1;
}

void Fluid::setBit(U8 *pyramid, U32 level, U32 x, U32 y, bool on)
{
   const U32 bit = x + (y << level);
   U8 &byte = pyramid[LevelOffsets[level] + (bit >> 3)];
   const U8 mask = U8(1u << (bit & 7));
   byte = on ? U8(byte | mask) : U8(byte & ~mask);
}

bool Fluid::isFullNode(U32 level, U32 x, U32 y) const
{
   // The full pyramid stops at level 4, since a single block is full exactly when it is not empty.
   // Reading mFull at level 5 would run past its 44 bytes.
   if (level >= PyramidLevels - 1)
      return !testBit(mEmpty, PyramidLevels - 1, x, y);
   return testBit(mFull, level, x, y);
}

// One byte per grid vertex, (width + 1) x (depth + 1): wet where the
// terrain lies below the wave crests.
void Fluid::buildWetMap(std::vector<U8> &wet) const
{
   const S32 columns = mWidth + 1, rows = mDepth + 1;
   // Without heights the whole grid stays wet, and the early return also skips the removal of edge
   // water.
   wet.assign(size_t(columns) * size_t(rows), 1);
   if (!mHeights)
      return;
   // A crest below the lowest terrain height wets nothing and one above the
   // highest wets everything, rather than wrapping round 16 bits.
   const F32 crest = std::trunc((mSurfaceHeight + mWaveMagnitude / 2) * 32);
   // Raw heights count 32 to the world unit. A surface at 50 with magnitude 4 has its crest at 52,
   // so the limit is 1664: raw 1663 is wet and 1664 dry. NaN wets nothing.
   const U16 limit = !(crest > 0) ? 0 : (crest >= 65535.0f ? 65535 : U16(crest));
   for (S32 j = 0; j < rows; j++)
      for (S32 i = 0; i < columns; i++)
      {
         // A grid that runs past the terrain's last square continues at its first, as the terrain
         // repeats.
         const S32 tx = (mOriginX + i) % TerrainSquares, ty = (mOriginY + j) % TerrainSquares;
         wet[size_t(j * columns + i)] = mHeights[ty * TerrainSquares + tx] < limit ? 1 : 0;
      }
   // Runs on the finished map, because the fill follows connections across the whole grid.
   if (mRemoveWetEdges)
      removeEdgeWater(wet);
}

// Seeds a fill from the vertices of the four borders, so the water that survives is enclosed by
// dry vertices. Dry seeds and those already cleared return at once, which makes the twice-visited
// corners harmless.
void Fluid::removeEdgeWater(std::vector<U8> &wet) const
{
   for (S32 i = 0; i <= mWidth; i++)
   {
      fillFrom(wet, i, 0);
      fillFrom(wet, i, mDepth);
   }
   for (S32 j = 0; j <= mDepth; j++)
   {
      fillFrom(wet, 0, j);
      fillFrom(wet, mWidth, j);
   }
}

// Clears the wet vertices 4-connected to (x, y), a line at a time.
void Fluid::fillFrom(std::vector<U8> &wet, S32 x, S32 y) const
{
   const S32 columns = mWidth + 1, rows = mDepth + 1;
   auto at = [&](S32 i, S32 j) -> U8 & { return wet[size_t(j * columns + i)]; };
   if (!at(x, y))
      return;
   // An explicit list in place of recursion, whose depth could grow with the number of vertices in
   // a large grid.
   std::vector<Point2I> pending;
   pending.push_back(Point2I(x, y));
   while (!pending.empty())
   {
      const Point2I seed = pending.back();
      pending.pop_back();
      // Two runs may have queued the same stretch of a row; the first one to be taken has cleared
      // it.
      if (!at(seed.x, seed.y))
         continue;
      S32 left = seed.x, right = seed.x;
      while (left > 0 && at(left - 1, seed.y))
         left--;
      while (right < columns - 1 && at(right + 1, seed.y))
         right++;
      // Clearing the run before looking at its neighbours is what ends the fill: a cleared vertex
      // is not queued again.
      for (S32 i = left; i <= right; i++)
         at(i, seed.y) = 0;
      for (S32 row : {seed.y - 1, seed.y + 1})
      {
         if (row < 0 || row >= rows)
            continue;
         // Queues one seed per wet stretch: under a run from 2 to 7, wet vertices at 2, 3 and 5
         // give the seeds 2 and 5. A stretch reaching beyond the run is still cleared whole, as
         // its seed grows both ways.
         for (S32 i = left; i <= right; i++)
            if (at(i, row) && (i == left || !at(i - 1, row)))
               pending.push_back(Point2I(i, row));
      }
   }
}

// Works from the leaves up: first the block level of the empty pyramid, then the levels above it
// and the full pyramid, both derived from those leaves.
void Fluid::rebuildCoverage()
{
   std::vector<U8> wet;
   buildWetMap(wet);
   const U32 last = PyramidLevels - 1;
   // Blocks start out empty, so those of the 32 x 32 grid that lie outside the layout remain so.
   std::memset(mEmpty + LevelOffsets[last], 0xFF, PyramidBytes - LevelOffsets[last]);
   const S32 k = mSmallBlocks ? 4 : 8, columns = mWidth + 1;
   for (S32 by = 0; by < mBlocksY && by < GridBlocks; by++)
      for (S32 bx = 0; bx < mBlocksX && bx < GridBlocks; bx++)
      {
         bool any = false;
         // Both ends are included, 5 x 5 or 9 x 9 vertices, so a wet vertex on a shared border
         // makes the blocks on both sides wet.
         for (S32 j = 0; j <= k && !any; j++)
            for (S32 i = 0; i <= k && !any; i++)
               any = wet[size_t((by * k + j) * columns + bx * k + i)] != 0;
         if (any)
            setBit(mEmpty, last, U32(bx), U32(by), false);
      }
   std::memset(mEmpty, 0xFF, LevelOffsets[last]);
   std::memset(mFull, 0xFF, FullPyramidBytes);
   for (U32 by = 0; by < GridBlocks; by++)
      for (U32 bx = 0; bx < GridBlocks; bx++)
      {
         const bool empty = testBit(mEmpty, last, bx, by);
         // One leaf is enough to disprove a claim about its ancestors: an empty block clears their
         // full bits, a wet one their empty bits. The ancestor of column 13 at level 3 is 13 >> 2
         // = 3.
         for (U32 level = 0; level < last; level++)
            setBit(empty ? mFull : mEmpty, level, bx >> (last - level), by >> (last - level), false);
      }
}

// Answers by whole blocks and without regard to height: a dry point in a block that has a wet
// vertex counts as covered.
bool Fluid::isCovered(F32 x, F32 y) const
{
   // Positions are counted in eighths of a square, so 256 squares make 2048 steps whatever the
   // square size.
   const F32 g = 8.0f / F32(mSquareSize);
   const F32 gx = std::trunc(x * g), gy = std::trunc(y * g);
   // Turns away NaN and values too large for the integer conversion below.
   if (!(std::fabs(gx) < 1e9f && std::fabs(gy) < 1e9f))
      return false;
   const S64 u = S64(gx) - S64(8) * mOriginX, v = S64(gy) - S64(8) * mOriginY;
   if (!mWrap && (u < 0 || u > 2047 || v < 0 || v > 2047))
      return false;
   const U32 shift = mSmallBlocks ? 5 : 6;
   // The mask wraps negative offsets too: -1 becomes 2047. A small block is 4 * 8 = 32 steps wide
   // and a large one 64, hence the shifts. An offset of 92 lies in small block 92 >> 5 = 2.
   const U32 bu = U32(u & 2047) >> shift, bv = U32(v & 2047) >> shift;
   // Small blocks fill half of the 2048 steps, so a wrapped index can reach 63, outside the
   // pyramid.
   if (bu >= GridBlocks || bv >= GridBlocks)
      return false;
   return !testBit(mEmpty, PyramidLevels - 1, bu, bv);
}

//-----------------------------------------------------------------------------
// The frame's walk

struct Fluid::Node
{
   U32 level;
   U32 x, y;
   // Carried down from the root so that emitNode can place blocks from the tile's corner and their
   // grid index.
   F32 tileX, tileY;     ///< the tile's lower corner: block (0, 0)
   F32 x0, y0, x1, y1;   ///< the node's rectangle
   U32 codes[4];         ///< corners (x0, y0), (x1, y0), (x0, y1), (x1, y1)
};

U32 Fluid::clipCode(F32 x, F32 y) const
{
   const Point3F corner(x, y, mSurfaceHeight);
   U32 code = 0;
   // One bit per plane, set when the corner is behind it. Combining the codes of four corners then
   // answers both tests of traverse without further plane distances.
   for (U32 k = 0; k < 6; k++)
      if (mPlanes[k].distanceTo(corner) < 0)
         code |= 1u << k;
   return code;
}

// Walks the pyramid of the camera's tile and its eight neighbours, splitting nodes until they can
// be dropped or emitted as a whole.
void Fluid::traverse()
{
   // Tiles repeat every terrain width; a tile's pyramid spans its 32 x 32
   // blocks, which for small blocks is half the width.
   const F32 s = F32(mSquareSize), w = F32(mTerrainWidth), span = GridBlocks * getBlockSize();
   const F32 cameraTileX = std::floor(mCamera.x / w), cameraTileY = std::floor(mCamera.y / w);
   std::vector<Node> stack;
   for (S32 ty = -1; ty <= 1; ty++)
      for (S32 tx = -1; tx <= 1; tx++)
      {
         Node root;
         root.level = 0;
         root.x = root.y = 0;
         root.tileX = root.x0 = F32(mOriginX) * s + (cameraTileX + F32(tx)) * w;
         root.tileY = root.y0 = F32(mOriginY) * s + (cameraTileY + F32(ty)) * w;
         root.x1 = root.x0 + span;
         root.y1 = root.y0 + span;
         // A NaN coordinate fails the comparison with each plane and would pass for a node fully
         // in view.
         if (!std::isfinite(root.x0) || !std::isfinite(root.y0))
            continue;
         root.codes[0] = clipCode(root.x0, root.y0);
         root.codes[1] = clipCode(root.x1, root.y0);
         root.codes[2] = clipCode(root.x0, root.y1);
         root.codes[3] = clipCode(root.x1, root.y1);
         stack.push_back(root);
         while (!stack.empty())
         {
            const Node node = stack.back();
            stack.pop_back();
            // A bit common to the four codes means that the whole node lies behind one plane. A
            // node outside the view but behind no single plane is kept, which costs time but loses
            // no water.
            if ((node.codes[0] & node.codes[1] & node.codes[2] & node.codes[3]) ||
                testBit(mEmpty, node.level, node.x, node.y))
               continue;
            const bool inside = !(node.codes[0] | node.codes[1] | node.codes[2] | node.codes[3]);
            // A node is emitted whole when no corner is cut off and there is no gap in it; one
            // partly in view is split further even if full. The level test must come first, as
            // mFull has no level 5 to read.
            if (node.level == PyramidLevels - 1 || (inside && testBit(mFull, node.level, node.x, node.y)))
            {
               emitNode(node);
               continue;
            }
            // Five new codes, with the node's own four, serve the sixteen corners of the children.
            const F32 midX = (node.x0 + node.x1) / 2, midY = (node.y0 + node.y1) / 2;
            const U32 midLeft = clipCode(node.x0, midY), midRight = clipCode(node.x1, midY);
            const U32 midBottom = clipCode(midX, node.y0), midTop = clipCode(midX, node.y1);
            const U32 centre = clipCode(midX, midY);
            for (U32 c = 0; c < 4; c++)
            {
               const U32 right = c & 1, top = c >> 1;
               Node child = node;
               child.level = node.level + 1;
               child.x = node.x * 2 + right;
               child.y = node.y * 2 + top;
               child.x0 = right ? midX : node.x0;
               child.x1 = right ? node.x1 : midX;
               child.y0 = top ? midY : node.y0;
               child.y1 = top ? node.y1 : midY;
               // The nine codes lie as on the grid, rows by y and columns by x. A child takes the
               // 2 x 2 window that starts at (top, right), in the corner order of Node.
               const U32 codes[3][3] = {{node.codes[0], midBottom, node.codes[1]},
                                        {midLeft, centre, midRight},
                                        {node.codes[2], midTop, node.codes[3]}};
               child.codes[0] = codes[top][right];
               child.codes[1] = codes[top][right + 1];
               child.codes[2] = codes[top + 1][right];
               child.codes[3] = codes[top + 1][right + 1];
               stack.push_back(child);
            }
         }
      }
}

void Fluid::emitNode(const Node &node)
{
   // A node of level 3 covers 4 x 4 blocks: with shift 2, x = 3 stands for columns 12 to 15. At
   // the block level count is 1.
   const U32 shift = PyramidLevels - 1 - node.level;
   const U32 count = 1u << shift;
   const F32 size = getBlockSize();
   for (U32 j = 0; j < count; j++)
      for (U32 i = 0; i < count; i++)
      {
         const U32 bx = (node.x << shift) + i, by = (node.y << shift) + j;
         emitBlock(node.tileX + F32(bx) * size, node.tileY + F32(by) * size);
      }
}
