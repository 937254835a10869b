// The terrain renderer's frame: the level-of-detail walk that turns the
// current block into chunks of 4 x 4 squares, and the chunk mesh that turns
// chunks into vertices and indexed polygons for the draw passes.
//
// The walk is a quadtree over the grid levels (8, the whole terrain, down
// to 2, a chunk), culled against the four side planes of the view, the far
// distance and empty ground. Each chunk is drawn at detail level 2
// (corners and centre), 1 (edge midpoints), 0 (quarter centres) or -1 (all
// 5 x 5 lattice points), with a morph factor that fades the points a level
// adds in from the coarser level's heights. Neighbouring chunks share their
// edges, and an edge carries the points of its finer side, so that chunks of
// different levels meet without cracks.
//
// Invariants a caller must know:
// - Every record (points, edges, chunks, light triangles) comes from the
//   ScratchArena and lives until the renderer restores the fill level at
//   the end of the frame. A frame that finds the arena full stops taking
//   (frame().arenaFull), draws what it holds and warns once.
// - Square coordinates given to the mesh are absolute (repetition offset
//   included); heights are read modulo 256.
// - Main thread only; the frame is module state, one terrain at a time.
#pragma once
#include "math/mathPlane.h"
#include "math/mathPoint.h"
#include "platform/types.h"
#include "terrain/terrRender.h"

class TerrainFile;
class SceneState;

// A vertex of the buffer: 32 bytes, as the GL arrays read it.
struct TerrainVertex
{
   F32 x, y, z;
   U8 color[4];       // the detail fade
   F32 s;             // first texture coordinate
   F32 t;             // while building: the camera distance; then a coordinate
   F32 fogDistance;   // fog texture coordinates
   F32 fogHeight;
};
static_assert(sizeof(TerrainVertex) == 32, "the GL arrays read 32-byte vertices");

// A mesh corner or centre, copied into a batch at most once.
struct TerrainPoint : TerrainVertex
{
   U32 vertexIndex;
   U32 batchStamp;
};

struct TerrainEdge
{
   TerrainPoint *a;
   TerrainPoint *b;
   TerrainPoint *mid;        // once split
   TerrainEdge *halves;      // two edges: a to mid, mid to b
   bool chunkEdge;
   // Chunk edges only: the chunks either side, and the interior points of
   // the finer side (first quarter, midpoint, second quarter from a to b).
   TerrainChunk *chunks[2];
   bool pointsBuilt;
   S32 pointCount;           // 0, 1 or 3
   TerrainVertex points[3];
   U32 firstVertex;
   U32 batchStamp;
};

// One entry of the walk's explicit stack.
struct TraversalFrame
{
   U32 clipMask;   // bits 0-3 side planes still straddled, bit 31 far distance
   U32 lightMask;
   S32 x, y;       // first square within the terrain
   S32 level;
   bool textured;
   TerrainEdge *edges[4];   // +y, +x, -y, -x
};

// A dynamic light's part of one triangle, drawn additively by the light pass.
struct LightTriangle
{
   F32 color[4];            // red, green, blue, intensity
   F32 texCoord[3][2];      // into the fall-off texture
   F32 position[3][3];
   LightTriangle *next;
   bool valid;
   BlockTextureEntry *chunkEntry;   // the chunk's entry (its planes)
   BlockTextureEntry *drawEntry;    // the entry whose texture drew it
};

// Polygon records of the index list: type, count, then count indices.
enum TerrainPolygonType : U16
{
   PolygonTriangles = 4,
   PolygonFan = 6,
};

namespace TerrainRender
{
   enum
   {
      ClipPlaneBits = 0xF,
      ClipFarBit = 0x80000000u,
      MaxTraversalFrames = 32,   // 19 live at most
      VertexCapacity = 5225,
      IndexListBytes = 32768,
      BatchVertices = 100,
   };

   // What a frame works with, set up by the renderer before the walk (or
   // by a test).
   struct Frame
   {
      TerrainBlock *block = nullptr;
      TerrainFile *file = nullptr;
      F32 squareSize = 8.0f;
      Point3F camera;
      F32 farDistance = 500.0f;
      F32 pixelScale = 1.0f;        // pixels per world unit at distance 1
      F32 errorFactor = 0.0f;       // world error per unit of distance
      F32 detailDistance = 0.0f;
      F32 bumpDistance = 0.0f;
      Plane3F planes[4];            // side planes, inside positive
      // Fog texture coordinates: (fogVisible - d) x fogDistanceScale and
      // (z - fogHeightBase) x fogHeightScale.
      F32 fogVisible = 500.0f;
      F32 fogDistanceScale = 0.0f;
      F32 fogHeightBase = 0.0f;
      F32 fogHeightScale = 0.0f;
      bool arenaFull = false;
      U32 chunkCount = 0;
      U32 levelCounts[4] = {};      // chunks at detail level -1, 0, 1, 2
   };
   Frame &frame();

   // The frame's derived values from the preferences and the block:
   // error factor, detail and bump distances (pixelScale, squareSize and
   // the block set first).
   void setupDistances();
   // Side planes from the GL frustum and the camera of the modelview
   // matrix (terrain space); negated when flip.
   void setupClipPlanes(bool flip);
   // The plane bits of the mask that the box (grown by radius) still
   // straddles, or -1 when it lies outside one of them.
   S32 clipBox(const Point3F &min, const Point3F &max, U32 planeMask, F32 radius);
   // The camera's distance to the box; the signed vertical gap (positive
   // when the box is above the camera) into vertical when given.
   F32 boxDistance(const Point3F &min, const Point3F &max, F32 *vertical);

   // Bytes from the frame's arena, null (and arenaFull) when they do not fit.
   void *frameAlloc(U32 bytes);
   TerrainPoint *newPoint(F32 x, F32 y, F32 z);
   // The point of vertex (gx, gy) within the terrain, at the repetition.
   TerrainPoint *newGridPoint(S32 gx, S32 gy);
   bool allocEdges(U32 count, TerrainEdge **edges, bool chunkEdges);
   bool splitEdge(TerrainEdge *edge, S32 gx, S32 gy, bool chunkEdges);

   // The walk of every repetition the far distance reaches (only (0, 0)
   // without tile); chunks land in their block texture entries.
   void traverseRepetitions();
   void traverseBlock(TerrainEdge *edges[4]);
   void emitChunk(const TraversalFrame &node, F32 distance, U32 lightMask, bool clipFar, bool detail, bool bump);
   // The detail level and morph of a chunk at distance with errors e.
   void chunkDetail(const U16 heightDeviance[3], F32 distance, S32 *detailLevel, F32 *morph);
   TerrainChunk *getFirstChunk();   // the chunks in the order made

   // The batch being built.
   void beginBatch(TerrainVertex *vertices, U16 *indices);
   U32 getVertexCount();
   U32 getIndexCount();   // U16 words of the index list
   const TerrainVertex *getVertices();
   const U16 *getIndices();
   U32 getBatchNumber();

   void buildEdgePoints(TerrainEdge *edge, S32 gx, S32 gy, S32 dx, S32 dy);
   void emitEdgeVertices(TerrainEdge *edge);
   U16 emitPoint(TerrainPoint *point);
   U16 emitGridVertex(S32 gx, S32 gy);
   U16 emitMorphVertex(U16 i0, U16 i1, S32 gx, S32 gy, F32 morph);
   U16 interpolateAtDistance(U16 a, U16 b, F32 distance);
   void emitChunkGeometry(TerrainChunk *chunk, BlockTextureEntry *drawEntry);
   // Clips the fan that starts at the index-list word against the far
   // distance, in place (the record may become triangles or go).
   void clipFarDistance(U32 record);
   void setupLightTriangle(LightTriangle *triangle, const TerrainLight &light);
   LightTriangle *getLightTriangles();
   void clearLightTriangles();

   // The emboss offsets along the sun for the block (a sample on an empty
   // square counts as height 0), and what the last frame used.
   void setupEmbossOffsets(TerrainBlock *block);
   Point2F getEmbossOffsets();
   void getDetailPlanes(Plane3F &s, Plane3F &t);

   // The per-vertex fades of the detail and bump passes.
   U8 detailColor(F32 distance, F32 fogAmount);
   U8 bumpAlpha(F32 distance);

   // The vertex's camera distance and fog coordinates from its position.
   void finishVertex(TerrainVertex &vertex);
}
