// The fluid's frame: the shared vertex and index pools, the tessellation of
// a block at four levels of detail whose shared edges match, the vertex
// (waves, environment map, distortion, fog), the specular glint, and the
// passes that draw the mesh.
#include "terrain/fluid.h"

#include "console/console.h"
#include "console/simManager.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightRecord.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneGraph.h"

#include <cmath>
#include <cstddef>

static_assert(sizeof(FluidVertex) == 92, "a fluid vertex is 23 floats");

namespace
{
   /// A run of the frame's vertices that one U16-indexed draw addresses;
   /// its indices count from its first vertex.
   struct Batch
   {
      // Absolute positions in the pools, while the indices themselves are relative to firstVertex.
      U32 firstVertex;
      U32 firstIndex;
      U32 indexCount;
   };

   // The vectors are cleared for a new frame, not released, so their storage is reused. blockFirst
   // is an absolute vertex position, and waveAtCamera is the wave height at the eye's x and y.
   struct Pools
   {
      std::vector<FluidVertex> vertices;
      std::vector<U16> indices;
      std::vector<Batch> batches;
      U32 blockFirst = 0;      ///< the first vertex of the block being built
      F32 eyeHeight = 0;       ///< surface height - camera z
      F32 waveAtCamera = 0;
      U32 fluids = 0;
   };
   // Null while no fluid exists. The static mesh accessors read through it unchecked, so they need
   // a living fluid and show the mesh built last, whichever fluid that was.
   Pools *gPools = nullptr;

   /// The most vertices one block adds (the full grid).
   const U32 BlockVertices = 25;

   // Vertex i of row j is number i + 5 * j. The diagonals alternate from cell to cell, so that
   // they meet at the corners, the centre and the middles of the sides as well as at 6, 8, 16 and
   // 18.
   const U16 FullGridTriangles[32][3] = {
      {0, 1, 6},    {6, 5, 0},    {2, 7, 6},    {6, 1, 2},    {2, 3, 8},    {8, 7, 2},    {4, 9, 8},
      {8, 3, 4},    {6, 11, 10},  {10, 5, 6},   {6, 7, 12},   {12, 11, 6},  {8, 13, 12},  {12, 7, 8},
      {8, 9, 14},   {14, 13, 8},  {10, 11, 16}, {16, 15, 10}, {12, 17, 16}, {16, 11, 12}, {12, 13, 18},
      {18, 17, 12}, {14, 19, 18}, {18, 13, 14}, {16, 21, 20}, {20, 15, 16}, {16, 17, 22}, {22, 21, 16},
      {18, 23, 22}, {22, 17, 18}, {18, 19, 24}, {24, 23, 18},
   };

   F32 length3(F32 x, F32 y, F32 z)
   {
      return std::sqrt(x * x + y * y + z * z);
   }

   Point3F normalised(const Point3F &p)
   {
      const F32 length = length3(p.x, p.y, p.z);
      // A vector without length becomes straight up, which avoids a division by zero.
      return length > 0 ? Point3F(p.x / length, p.y / length, p.z / length) : Point3F(0, 0, 1);
   }
}

void Fluid::acquirePools()
{
   if (!gPools)
      gPools = new Pools;
   gPools->fluids++;
}

void Fluid::releasePools()
{
   // Balances the constructor's acquirePools; the last fluid to go frees the pools.
   if (gPools && --gPools->fluids == 0)
   {
      delete gPools;
      gPools = nullptr;
   }
}

U32 Fluid::getVertexCount()
{
   return U32(gPools->vertices.size());
}

U32 Fluid::getTriangleCount()
{
   return U32(gPools->indices.size() / 3);
}

const FluidVertex &Fluid::getVertex(U32 index)
{
   return gPools->vertices[index];
}

const FluidVertex &Fluid::getIndexedVertex(U32 index)
{
   // An index alone does not name a vertex, as it counts from its batch's start. The loop stops at
   // the last batch that begins at or before index: with batches starting at 0 and 120000, index
   // 120003 belongs to the second.
   U32 b = 0;
   while (b + 1 < gPools->batches.size() && gPools->batches[b + 1].firstIndex <= index)
      b++;
   return gPools->vertices[gPools->batches[b].firstVertex + gPools->indices[index]];
}

U32 Fluid::getBatchCount()
{
   return U32(gPools->batches.size());
}

//-----------------------------------------------------------------------------
// The mesh

void Fluid::beginMesh(F32 time)
{
   mTime = time;
   gPools->vertices.clear();
   gPools->indices.clear();
   gPools->batches.clear();
   // A first batch, empty for now, lets emitBlock and addTriangle rely on there being a last one.
   gPools->batches.push_back(Batch{0, 0, 0});
   // Negative when the eye is above the resting surface. It is what the fog function receives as
   // height offset.
   gPools->eyeHeight = mSurfaceHeight - mCamera.z;
   gPools->waveAtCamera = getWaveHeight(mCamera.x, mCamera.y, time);
}

void Fluid::buildMesh(F32 time)
{
   beginMesh(time);
   traverse();
   // Comes last because the glint is computed from the final positions, after the detail blends
   // have moved vertices.
   computeSpecular();
}

// Full detail up to 75 units, none from 150 on, linear between: at 100 units the factor is 50 /
// 75, about 0.67.
F32 Fluid::detailFactor(F32 distance) const
{
   if (distance < 75)
      return 1;
   if (distance > 150)
      return 0;
   return (150 - distance) / 75;
}

U32 Fluid::addVertex(F32 x, F32 y)
{
   // Distance is measured to the surface at rest, as emitBlock does for the corners, so it does
   // not flicker with the waves.
   return addVertexAt(x, y, length3(x - mCamera.x, y - mCamera.y, mSurfaceHeight - mCamera.z));
}

// Fills in the whole vertex except the glint and returns its index within the current batch, not
// within the block.
U32 Fluid::addVertexAt(F32 x, F32 y, F32 d)
{
   const F32 t = mTime, cell = mOffsets[1];
   F32 z = getWaveHeight(x, y, t);
   // Near the eye the surface keeps a quarter unit away from it.
   if (d < 2 * cell)
   {
      // The wave height at the eye decides on which side the eye is, and the vertices nearby are
      // held to that side, so that a wave does not cut through the view.
      const bool eyeAbove = gPools->waveAtCamera < mCamera.z;
      const F32 limit = eyeAbove ? mCamera.z - 0.25f : mCamera.z + 0.25f;
      if (eyeAbove ? z > limit : z < limit)
      {
         if (d < cell)
            z = limit;
         else
         {
            // Fades the correction out between one and two cells: with cells of 8 units, a vertex
            // at distance 12 gets k = 0.5. It is 1 at one cell and 0 at two, so the surface has no
            // step at either.
            const F32 k = (2 * cell - d) / cell;
            z = z * (1 - k) + limit * k;
         }
      }
   }

   FluidVertex v;
   v.position[0] = x;
   v.position[1] = y;
   v.position[2] = z;
   v.fogColor[0] = mFogColor[0];
   v.fogColor[1] = mFogColor[1];
   v.fogColor[2] = mFogColor[2];
   v.fogAmount = mFogFunction ? mFogFunction(d, gPools->eyeHeight, mFogUser) : 0.0f;

   F32 u = 0, w = 0;
   // At the eye itself there is no direction; the middle of the map is used in place of a division
   // by zero.
   if (d >= 0.001f)
   {
      const F32 rise = std::fabs(z - mCamera.z);
      // The horizontal offset over d, scaled by 1 - rise / d: 0 straight below the eye, nearing 1
      // towards the horizon. With an offset of 30 in x and a rise of 40, d = 50, l = 10 / 2500 and
      // u = 0.12, which lands at 0.56 in the map before the wobble.
      const F32 l = (d - (rise > 0.001f ? rise : 0.001f)) / (d * d);
      u = (x - mCamera.x) * l;
      w = (mCamera.y - y) * l;
   }
   const F32 a = std::cos(t / mDistortTime + x / 150), b = std::sin(t / mDistortTime + y / 150);
   v.envMap[0] = 0.5f * u + 0.5f + 0.01f * a;
   v.envMap[1] = 0.5f * w + 0.5f + 0.01f * b;
   v.color[0] = v.color[1] = v.color[2] = 1;
   // a + b runs from -2 to 2, so the alpha shimmers between 0.2 and 0.8 of the intensity.
   v.color[3] = ((a + b) * 0.15f + 0.5f) * mEnvMapIntensity;

   const F32 phase = t / mDistortTime;
   // The same shift goes into the surface and the shore coordinates, so the two layers distort
   // together. It reaches at most mDistortMag.
   const F32 h = std::cos(phase + x * mDistortGridScale) * mDistortMag;
   const F32 j = std::sin(phase + y * mDistortGridScale) * mDistortMag;
   const F32 s = F32(mSquareSize);
   // The position within the water as a fraction of its size: with the origin at 80 and a size of
   // 256, x = 208 gives 0.5, and a tessellation of 50 turns that into 25 repeats.
   const F32 rx = (x - F32(mOriginX) * s) * mInverseSizeX, ry = (y - F32(mOriginY) * s) * mInverseSizeY;
   v.surface[0] = rx * mTessSurface + h;
   v.surface[1] = ry * mTessSurface + j;
   v.shore[0] = rx * mTessShore + h;
   v.shore[1] = ry * mTessShore + j;
   v.depthMap[0] = rx;
   v.depthMap[1] = ry;
   // Filled in by computeSpecular once the mesh is complete.
   v.specular[0] = v.specular[1] = v.specular[2] = v.specular[3] = 0;
   gPools->vertices.push_back(v);
   return U32(gPools->vertices.size()) - 1 - gPools->batches.back().firstVertex;
}

void Fluid::addTriangle(U32 a, U32 b, U32 c)
{
   // a, b and c count from the block's first vertex, and this turns them into batch indices: for a
   // batch from 1000 and a block from 1050, corner 6 becomes 56. emitBlock has made sure that the
   // result fits 16 bits.
   const U32 first = gPools->blockFirst - gPools->batches.back().firstVertex;
   for (U32 i : {a, b, c})
      gPools->indices.push_back(U16(first + i));
   gPools->batches.back().indexCount += 3;
}

// Picks one of four tessellations by the detail factors of the corners. Blocks that share a corner
// compute the same factor for it, and that is what lets their edges meet without cracks.
void Fluid::emitBlock(F32 x0, F32 y0)
{
   Pools &pools = *gPools;
   const U32 count = U32(pools.vertices.size());
   // Room is checked for the largest block before a vertex is added, so a block is not split
   // between batches. A batch holding 65,510 vertices takes one more block; one holding 65,511 is
   // closed.
   if (count + BlockVertices - pools.batches.back().firstVertex > MaxBatchVertices)
      pools.batches.push_back(Batch{count, U32(pools.indices.size()), 0});
   pools.blockFirst = count;

   const F32 x1 = x0 + mOffsets[4], y1 = y0 + mOffsets[4];
   // Lower left, lower right, upper left, upper right; the factor array and the fans use the same
   // numbering.
   const F32 cx[4] = {x0, x1, x0, x1}, cy[4] = {y0, y0, y1, y1};
   F32 factor[4];
   U32 above = 0, full = 0;
   for (U32 i = 0; i < 4; i++)
   {
      factor[i] = detailFactor(length3(cx[i] - mCamera.x, cy[i] - mCamera.y, mSurfaceHeight - mCamera.z));
      above += factor[i] > 0 ? 1 : 0;
      full += factor[i] == 1 ? 1 : 0;
   }
   // The corners are all within 75 units, all within 150, partly within 150, or all beyond it.
   if (full == 4)
      fullGrid(x0, y0);
   else if (above == 4)
      blendedGrid(x0, y0, factor);
   else if (above > 0)
      edgeFan(x0, y0, factor);
   else
      simpleFan(x0, y0);
}

void Fluid::fullGrid(F32 x0, F32 y0)
{
   // Row by row, as FullGridTriangles and the index lists of blendedGrid expect.
   for (U32 j = 0; j < 5; j++)
      for (U32 i = 0; i < 5; i++)
         addVertex(x0 + mOffsets[i], y0 + mOffsets[j]);
   for (const U16 *triangle : FullGridTriangles)
      addTriangle(triangle[0], triangle[1], triangle[2]);
}

namespace
{
   // The values a detail blend moves: height and the environment map.
   F32 *blendValue(FluidVertex &v, U32 which)
   {
      return which == 0 ? &v.position[2] : &v.envMap[which - 1];
   }
}

// The three inner vertices of an edge (block-relative indices) move towards
// the straight line between its ends as the ends' detail falls.
void Fluid::blendEdge(U32 from, U32 to, const U32 inner[3], F32 fromFactor, F32 toFactor)
{
   // Points into the vertex vector, so no vertex may be added while it is in use. The inner
   // vertices must be listed from the from end to the to end.
   FluidVertex *block = &gPools->vertices[gPools->blockFirst];
   for (U32 k = 1; k <= 3; k++)
   {
      // The factor itself runs linearly along the edge: between 1 and 0 it is 0.75, 0.5 and 0.25.
      // At 0 a vertex lies on the straight line a coarser neighbour draws; at 1 it keeps its wave.
      const F32 m = fromFactor + (toFactor - fromFactor) * F32(k) / 4;
      for (U32 which = 0; which < 3; which++)
      {
         const F32 start = *blendValue(block[from], which), end = *blendValue(block[to], which);
         const F32 coarse = start + (end - start) * F32(k) / 4;
         F32 &own = *blendValue(block[inner[k - 1]], which);
         own = coarse * (1 - m) + own * m;
      }
   }
}

void Fluid::blendedGrid(F32 x0, F32 y0, const F32 factor[4])
{
   // The topology is that of the full grid; just the values change, so detail fades without
   // triangles appearing or going.
   fullGrid(x0, y0);
   // Listed in walking order round the block: 0, 4, 24, 20 and back to 0.
   const U32 bottom[3] = {1, 2, 3}, right[3] = {9, 14, 19}, top[3] = {23, 22, 21}, left[3] = {15, 10, 5};
   blendEdge(0, 4, bottom, factor[0], factor[1]);
   blendEdge(4, 24, right, factor[1], factor[3]);
   blendEdge(24, 20, top, factor[3], factor[2]);
   blendEdge(20, 0, left, factor[2], factor[0]);
   // The block's interior follows its least detailed corner.
   F32 m = factor[0];
   for (U32 i = 1; i < 4; i++)
      m = factor[i] < m ? factor[i] : m;
   FluidVertex *block = &gPools->vertices[gPools->blockFirst];
   // Each inner vertex is the midpoint between the centre, 12, and its outer partner: 6 lies
   // between 12 and 0. At m = 0 the grid thus flattens into the spokes of edgeFan. The edges must
   // be blended first, since the outer vertices 2, 10, 14 and 22 move with them.
   const U32 inner[8] = {6, 7, 8, 13, 18, 17, 16, 11}, outer[8] = {0, 2, 4, 14, 24, 22, 20, 10};
   for (U32 i = 0; i < 8; i++)
      for (U32 which = 0; which < 3; which++)
      {
         const F32 mean = (*blendValue(block[12], which) + *blendValue(block[outer[i]], which)) / 2;
         F32 &own = *blendValue(block[inner[i]], which);
         own = mean * (1 - m) + own * m;
      }
}

// Used where one to three corners have detail. An edge is subdivided when both its ends do, which
// is true of at most two edges here, so a block adds no more than 11 vertices.
void Fluid::edgeFan(F32 x0, F32 y0, const F32 factor[4])
{
   const F32 x1 = x0 + mOffsets[4], y1 = y0 + mOffsets[4];
   addVertex(x0, y0);
   addVertex(x1, y0);
   addVertex(x0, y1);
   addVertex(x1, y1);
   // addVertex gives an index within the batch, and taking off the block's start there makes it
   // block-relative, as addTriangle expects.
   const U32 centre = addVertex(x0 + mOffsets[2], y0 + mOffsets[2]) - (gPools->blockFirst - gPools->batches.back().firstVertex);
   // The fan goes round 0 -> 1 -> 3 -> 2 -> 0: bottom, right, top, left.
   const U32 ends[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
   // The direction and starting corner of each edge in fan order, so that the inner vertices come
   // out from the from end to the to end.
   const F32 stepX[4] = {1, 0, -1, 0}, stepY[4] = {0, 1, 0, -1};
   const F32 startX[4] = {x0, x1, x1, x0}, startY[4] = {y0, y0, y1, y1};
   for (U32 e = 0; e < 4; e++)
   {
      const U32 from = ends[e][0], to = ends[e][1];
      // The neighbour across this edge sees the same two factors and comes to the same choice; if
      // just one side subdivided, a gap would open along the edge.
      if (!(factor[from] > 0 && factor[to] > 0))
      {
         addTriangle(centre, from, to);
         continue;
      }
      U32 inner[3];
      for (U32 k = 1; k <= 3; k++)
      {
         addVertex(startX[e] + stepX[e] * mOffsets[k], startY[e] + stepY[e] * mOffsets[k]);
         inner[k - 1] = U32(gPools->vertices.size()) - 1 - gPools->blockFirst;
      }
      // Called after the three vertices are in, as it takes its pointer into the vector afresh and
      // adding may have moved the storage.
      blendEdge(from, to, inner, factor[from], factor[to]);
      addTriangle(centre, from, inner[0]);
      addTriangle(centre, inner[0], inner[1]);
      addTriangle(centre, inner[1], inner[2]);
      addTriangle(centre, inner[2], to);
   }
}

// The coarsest form: four corners and the centre. Its straight edges match the undivided edges of
// edgeFan.
void Fluid::simpleFan(F32 x0, F32 y0)
{
   const F32 x1 = x0 + mOffsets[4], y1 = y0 + mOffsets[4];
   addVertex(x0, y0);
   addVertex(x1, y0);
   addVertex(x0, y1);
   addVertex(x1, y1);
   addVertex(x0 + mOffsets[2], y0 + mOffsets[2]);
   addTriangle(0, 1, 4);
   addTriangle(1, 3, 4);
   addTriangle(3, 2, 4);
   addTriangle(2, 0, 4);
}

void Fluid::computeSpecular()
{
   // Used when there is no scene graph or no sun. It is the direction in which the light travels,
   // here downwards.
   Point3F light(0.5f, 0.5f, -0.5f);
   if (gClientSceneGraph)
      if (qnLightRecord *sun = gClientSceneGraph->getLightManager().getSpecialLight(0))
         light = sun->direction;
   light = normalised(light);
   for (FluidVertex &v : gPools->vertices)
   {
      const Point3F eye = normalised(Point3F(mCamera.x - v.position[0], mCamera.y - v.position[1],
                                             mCamera.z - v.position[2]));
      // Halfway between the direction to the eye and the direction to the light, which is why the
      // light is subtracted. The surface counts as level, so z is the cosine to its normal. With
      // the default light and the eye straight above, half.z is about 0.89, and to the power 6
      // about 0.49.
      const Point3F half = normalised(Point3F(eye.x - light.x, eye.y - light.y, eye.z - light.z));
      // Cutting off below zero keeps a negative base out of pow, which would give NaN for a
      // fractional power.
      const F32 s = std::pow(half.z > 0 ? half.z : 0.0f, mSpecularPower);
      v.specular[0] = mSpecularColor.red * s;
      v.specular[1] = mSpecularColor.green * s;
      v.specular[2] = mSpecularColor.blue * s;
      v.specular[3] = mSpecularColor.alpha * s;
   }
}

void Fluid::computeFlow(F32 t)
{
   // With the depth mask the layers drift steadily along the set angle, given in degrees: 90
   // degrees at rate 0.5 is about (0, 2) after 4 seconds. Otherwise the settings are ignored.
   if (mUseDepthMask)
   {
      const F32 angle = mFlowAngle * 3.14159f / 180.0f, d = mFlowRate * t;
      mFlowX = std::cos(angle) * d;
      mFlowY = std::sin(angle) * d;
   }
   else
   {
      mFlowX = 0.02f * t;
      // Swings between -0.03 and 0.03 every 8 seconds, since 0.785398 is a quarter of pi.
      mFlowY = 0.03f * std::cos(std::fmod(0.785398f * t, 6.28319f));
   }
}

//-----------------------------------------------------------------------------
// Drawing

namespace
{
   /// The arrays one pass reads: texture coordinates per unit (-1 none) and
   /// a colour array (-1 none), as byte offsets into the vertex.
   struct PassArrays
   {
      // The mark for none is -1 because 0 is a valid byte offset.
      S32 coords[2] = {-1, -1};
      S32 color = -1;
      bool multitexture = false;
   };

   void bindPassArrays(const FluidVertex *base, void *user)
   {
      const PassArrays &arrays = *static_cast<const PassArrays *>(user);
      // The pointers start at the batch's first vertex, from which its 16-bit indices count; hence
      // they are set anew for each batch.
      const U8 *bytes = reinterpret_cast<const U8 *>(base);
      glVertexPointer(3, GL_FLOAT, sizeof(FluidVertex), bytes + offsetof(FluidVertex, position));
      for (U32 unit = 0; unit < 2; unit++)
      {
         if (arrays.coords[unit] < 0)
            continue;
         // The coordinate pointer belongs to the selected client unit. Without this the second
         // unit's pointer would replace the first's.
         if (arrays.multitexture)
            glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
         glTexCoordPointer(2, GL_FLOAT, sizeof(FluidVertex), bytes + arrays.coords[unit]);
      }
      if (arrays.color >= 0)
         glColorPointer(4, GL_FLOAT, sizeof(FluidVertex), bytes + arrays.color);
   }

   GLuint glName(const TextureRef &texture)
   {
      return texture.getGLTexture();
   }

   // A layer on a unit: texturing, blending and modulation on, the texture
   // bound, the coordinate array enabled, the colour (1, 1, 1, opacity)
   // unless a colour array is named.
   void beginLayer(bool multitexture, U32 unit, const TextureRef &texture, F32 opacity, bool colorArray,
                   bool additive)
   {
      if (multitexture)
      {
         // Server and client side have separate unit selectors: the first governs texture and
         // environment state, the second the coordinate array.
         glActiveTextureARB(GL_TEXTURE0_ARB + unit);
         glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
      }
      glEnableClientState(GL_VERTEX_ARRAY);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glBindTexture(GL_TEXTURE_2D, glName(texture));
      if (!colorArray)
         glColor4f(1, 1, 1, opacity);
      glEnable(GL_TEXTURE_2D);
      glEnable(GL_BLEND);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
   }

   // Pushes onto the matrix stack of the active unit, so it is called after unit 0 is begun and
   // before unit 1, and endPass has to pop it. The coordinates are shifted first, then scaled,
   // then turned, so a turned layer also drifts in a turned direction.
   void layerMatrix(F32 rotate, F32 x, F32 y, F32 scale)
   {
      glMatrixMode(GL_TEXTURE);
      glPushMatrix();
      glLoadIdentity();
      if (rotate != 0)
         glRotatef(rotate, 0, 0, 1);
      if (scale != 1)
         glScalef(scale, scale, scale);
      glTranslatef(x, y, 0);
   }

   // Both units switched back off; the texture matrix popped when the pass
   // set one.
   void endPass(bool multitexture, bool poppedMatrix)
   {
      // Counts down so that unit 0 is the active one at the end: the pop below then reaches the
      // stack that was pushed, and the next pass starts from unit 0. The counter is signed so that
      // it can fall below zero.
      for (S32 unit = multitexture ? 1 : 0; unit >= 0; unit--)
      {
         if (multitexture)
         {
            glActiveTextureARB(GL_TEXTURE0_ARB + U32(unit));
            glClientActiveTextureARB(GL_TEXTURE0_ARB + U32(unit));
         }
         glDisable(GL_TEXTURE_2D);
         glDisable(GL_BLEND);
         glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
         glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      }
      if (poppedMatrix)
      {
         glMatrixMode(GL_TEXTURE);
         glPopMatrix();
      }
      // Code after the pass expects the modelview matrix to be current, whether or not a texture
      // matrix was set.
      glMatrixMode(GL_MODELVIEW);
      glDisableClientState(GL_COLOR_ARRAY);
   }
}

void Fluid::drawBatches(void (*bind)(const FluidVertex *base, void *user), void *user)
{
   Pools &pools = *gPools;
   for (const Batch &batch : pools.batches)
   {
      // The batch beginMesh opens stays empty when no block is in view.
      if (batch.indexCount == 0)
         continue;
      bind(&pools.vertices[batch.firstVertex], user);
      glDrawElements(GL_TRIANGLES, GLsizei(batch.indexCount), GL_UNSIGNED_SHORT, &pools.indices[batch.firstIndex]);
   }
}

// The mesh comes first, since it sets the wave height at the eye, which decides cameraUnder, and
// that in turn chooses the culled face and the environment map.
void Fluid::draw(bool &cameraUnder)
{
   const F32 t = F32(Sim::getCurrentTime()) / 1000.0f - mTimeBase;
   buildMesh(t);
   // Set before the early return below, so the caller has an answer even when no water is in view.
   cameraUnder = gPools->waveAtCamera > mCamera.z && isCovered(mCamera.x, mCamera.y);
   computeFlow(t);
   if (gPools->indices.empty())
      return;

   glEnableClientState(GL_VERTEX_ARRAY);
   // The lines are drawn in addition to the water, and before culling is switched on.
   if (mWireFrame)
      drawWireFrame();

   // The passes draw the same triangles over one another and are blended, so they test depth but
   // leave none behind.
   glDepthMask(0);
   glEnable(GL_CULL_FACE);
   // The triangles wind counter-clockwise seen from above: the face turned
   // away from the eye is the back from above and the front from below.
   mLastCulledFace = cameraUnder ? GL_FRONT : GL_BACK;
   glCullFace(GLenum(mLastCulledFace));
   mLastEnvironment = &mTextures[cameraUnder ? EnvUnderTexture : EnvOverTexture];

   const bool multitexture = gGLState.ARBMultitexture &&
                             !Con::getVariableBool("$pref::OpenGL::disableARBMultitexture", false);
   // The masked passes need two texture units at once, one for the layer and one for its depth
   // map.
   if (mUseDepthMask && multitexture)
   {
      // The lock covers a single range from vertex 0, which suits a mesh of one batch; with more,
      // the array pointers move between draws.
      const bool lock = gGLState.EXTCompiledVertexArray && gPools->batches.size() == 1 &&
                        !Con::getVariableBool("$pref::OpenGL::disableEXTCompiledVertexArray", false);
      drawDepthMaskPasses(multitexture, lock);
   }
   else
      drawSingleTexturePasses();

   // Puts back the state changed above, for whatever is drawn next.
   glCullFace(GL_BACK);
   glDisable(GL_CULL_FACE);
   glDepthMask(1);
   glDisable(GL_BLEND);
   glDisableClientState(GL_VERTEX_ARRAY);
   glDisableClientState(GL_COLOR_ARRAY);
   // The colour arrays leave the current colour undefined.
   glColor4f(1, 1, 1, 1);
}

void Fluid::drawWireFrame()
{
   PassArrays arrays;
   glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
   glDisable(GL_TEXTURE_2D);
   // First faint grey lines through everything in front, then yellow ones with the depth test on,
   // so the visible part of the mesh stands out from the hidden part.
   glDisable(GL_DEPTH_TEST);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
   drawBatches(bindPassArrays, &arrays);
   glDisable(GL_BLEND);
   glEnable(GL_DEPTH_TEST);
   glColor4f(1, 1, 0, 1);
   drawBatches(bindPassArrays, &arrays);
   glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// In each textured pass unit 0 carries the layer and unit 1 a depth map, and modulation multiplies
// the two, so the map decides where and how strongly the layer shows.
void Fluid::drawDepthMaskPasses(bool multitexture, bool lockArrays)
{
   const S32 surface = offsetof(FluidVertex, surface), shore = offsetof(FluidVertex, shore);
   const S32 depth = offsetof(FluidVertex, depthMap), env = offsetof(FluidVertex, envMap);
   const F32 opacity = 1;   // the depth maps take its place
   const U32 vertexCount = U32(gPools->vertices.size());
   auto drawPass = [&](PassArrays &arrays) {
      arrays.multitexture = multitexture;
      if (lockArrays)
      {
         // The arrays have to be set before they are locked, as the lock applies to those in
         // place.
         bindPassArrays(&gPools->vertices[0], &arrays);
         glLockArraysEXT(0, GLsizei(vertexCount));
      }
      drawBatches(bindPassArrays, &arrays);
      if (lockArrays)
         glUnlockArraysEXT();
   };
   const TextureRef &waterMap = mTextures[WaterMapTexture];

   // Two surface layers, the second turned and slower.
   for (U32 layer = 0; layer < 2; layer++)
   {
      PassArrays arrays;
      arrays.coords[0] = surface;
      arrays.coords[1] = depth;
      beginLayer(multitexture, 0, mTextures[SurfaceTexture], opacity, false, false);
      // The first layer moves with the full flow. The second is turned by 30 degrees and moves by
      // the flow times the parallax, so the two patterns slide across each other.
      if (layer == 0)
         layerMatrix(0, mFlowX, mFlowY, 1);
      else
         layerMatrix(30, mFlowX * mSurfaceParallax, mFlowY * mSurfaceParallax, 1);
      beginLayer(multitexture, 1, waterMap, opacity, false, false);
      drawPass(arrays);
      endPass(multitexture, true);
   }
   {
      // The shore layer has its own coordinates and its own map in place of the water map, but
      // moves with the first surface layer.
      PassArrays arrays;
      arrays.coords[0] = shore;
      arrays.coords[1] = depth;
      beginLayer(multitexture, 0, mTextures[ShoreTexture], opacity, false, false);
      layerMatrix(0, mFlowX, mFlowY, 1);
      beginLayer(multitexture, 1, mTextures[ShoreMapTexture], opacity, false, false);
      drawPass(arrays);
      endPass(multitexture, true);
   }
   {
      PassArrays arrays;
      arrays.coords[0] = surface;
      arrays.coords[1] = depth;
      // The glint's colour at each vertex multiplies the mask texture, so sparkles appear just
      // where computeSpecular found light.
      arrays.color = offsetof(FluidVertex, specular);
      glEnableClientState(GL_COLOR_ARRAY);
      beginLayer(multitexture, 0, mTextures[SpecularMaskTexture], opacity, true, true);
      glMatrixMode(GL_TEXTURE);
      glPushMatrix();
      glLoadIdentity();
      glRotatef(30, 0, 0, 1);
      // A fifth of the surface coordinates stretches the mask to five times the size of the
      // surface pattern.
      glScalef(0.2f, 0.2f, 0.2f);
      beginLayer(multitexture, 1, waterMap, opacity, true, false);
      drawPass(arrays);
      endPass(multitexture, true);
   }
   // At zero intensity the vertex alpha would be zero as well, and the pass would add nothing.
   if (mEnvMapIntensity > 0)
   {
      PassArrays arrays;
      arrays.coords[0] = env;
      arrays.coords[1] = depth;
      arrays.color = offsetof(FluidVertex, color);
      glEnableClientState(GL_COLOR_ARRAY);
      beginLayer(multitexture, 0, *mLastEnvironment, opacity, true, true);
      beginLayer(multitexture, 1, waterMap, opacity, true, false);
      drawPass(arrays);
      // No texture matrix was pushed in this pass, so there is none to pop.
      endPass(multitexture, false);
   }
   {
      PassArrays arrays;
      // Four floats are read from here: the three of fogColor and the fogAmount behind them, which
      // serves as alpha. The order of these two members in FluidVertex must not change.
      arrays.color = offsetof(FluidVertex, fogColor);
      arrays.multitexture = multitexture;
      if (multitexture)
      {
         glActiveTextureARB(GL_TEXTURE0_ARB);
         glClientActiveTextureARB(GL_TEXTURE0_ARB);
      }
      // The fog is a plain colour laid over the finished water, so it comes last and without a
      // texture.
      glDisable(GL_TEXTURE_2D);
      glEnableClientState(GL_COLOR_ARRAY);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      drawPass(arrays);
      glDisableClientState(GL_COLOR_ARRAY);
   }
}

// The path for one texture unit. The two surface layers take their coordinates from the positions,
// so they need no coordinate array; the constant opacity stands in for the depth maps.
void Fluid::drawSingleTexturePasses()
{
   PassArrays arrays;
   glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
   glEnableClientState(GL_VERTEX_ARRAY);
   glEnable(GL_TEXTURE_2D);
   glEnable(GL_BLEND);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   glMatrixMode(GL_TEXTURE);
   glPushMatrix();
   glLoadIdentity();
   // One repeat of the texture for six squares: with squares of 8 units, c = 1/48 and x = 96 gives
   // s = 2.
   const F32 c = 1.0f / (6.0f * F32(mSquareSize));
   const GLfloat planeS[4] = {c, 0, 0, 0}, planeT[4] = {0, c, 0, 0};
   glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
   glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
   glTexGenfv(GL_S, GL_OBJECT_PLANE, planeS);
   glTexGenfv(GL_T, GL_OBJECT_PLANE, planeT);
   glEnable(GL_TEXTURE_GEN_S);
   glEnable(GL_TEXTURE_GEN_T);
   glBindTexture(GL_TEXTURE_2D, glName(mTextures[SurfaceTexture]));
   glTranslatef(mFlowX, mFlowY, 0);
   glColor4f(1, 1, 1, mOpacity);
   drawBatches(bindPassArrays, &arrays);
   // The second layer: turned, and moving by the parallax.
   glRotatef(30, 0, 0, 1);
   // Builds on the first layer's matrix, which is still in place: the coordinates are shifted by
   // flow times parallax, turned by 30 degrees, then shifted by the full flow.
   glTranslatef(mFlowX * mSurfaceParallax, mFlowY * mSurfaceParallax, 0);
   drawBatches(bindPassArrays, &arrays);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   // Generated coordinates would override the array that the environment pass is about to use.
   glDisable(GL_TEXTURE_GEN_S);
   glDisable(GL_TEXTURE_GEN_T);

   arrays.coords[0] = offsetof(FluidVertex, envMap);
   glEnableClientState(GL_TEXTURE_COORD_ARRAY);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE);
   // The intensity is constant over the surface here; the shimmering vertex alpha is not used.
   glColor4f(1, 1, 1, mEnvMapIntensity);
   glBindTexture(GL_TEXTURE_2D, glName(*mLastEnvironment));
   drawBatches(bindPassArrays, &arrays);

   glDisable(GL_TEXTURE_2D);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   glDisableClientState(GL_TEXTURE_COORD_ARRAY);
   glEnableClientState(GL_COLOR_ARRAY);
   // The coordinate array is off from here on, so the binder must leave it out. The fog then reads
   // its colour and alpha as in the masked path.
   arrays.coords[0] = -1;
   arrays.color = offsetof(FluidVertex, fogColor);
   drawBatches(bindPassArrays, &arrays);
   glDisableClientState(GL_COLOR_ARRAY);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}
