// The terrain renderer's frame loop and GL passes: setup, the walk, then
// batches of chunks drawn with emboss bumps, the block texture under fog
// (and the light map in the blended-lighting mode) and the detail texture;
// dynamic lights go last over the whole terrain. Also the block's render
// image and renderObject.
#include "terrain/terrMesh.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/scratchArena.h"
#include "dgl/dgl.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightRecord.h"
#include "platform/platformGL.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "terrain/terrData.h"

#include <cmath>
#include <cstring>

namespace
{
   const GLenum CombineAdd = 0x0104;   // GL_ADD

   TerrainRender::Prefs gPrefs;

   // The module state of one renderBlock call.
   struct DrawState
   {
      TerrainVertex *vertices = nullptr;
      U8 *bumpColors = nullptr;
      U16 *indices = nullptr;
      TextureRef fogTexture;
      Plane3F detailS = Plane3F(1, 0, 0, 0), detailT = Plane3F(0, 1, 0, 0);
      Plane3F blockS, blockT;
      Plane3F bumpS, bumpT;
      F32 bumpOffsetX = 0.0f, bumpOffsetY = 0.0f;
      bool openGLDevice = true;
      bool blendedLighting = false;
      bool multitexture = false;
      bool compiledArrays = false;
      SceneState *state = nullptr;
   };
   DrawState gDraw;

   void selectUnit(U32 unit)
   {
      if (!gDraw.multitexture)
         return;
      glActiveTextureARB(GL_TEXTURE0_ARB + unit);
      glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
   }

   void unitTexturing(U32 unit, bool on)
   {
      if (unit > 0 && !gDraw.multitexture)
         return;
      if (gDraw.multitexture)
         glActiveTextureARB(GL_TEXTURE0_ARB + unit);
      if (on)
         glEnable(GL_TEXTURE_2D);
      else
         glDisable(GL_TEXTURE_2D);
      if (gDraw.multitexture && unit != 0)
         glActiveTextureARB(GL_TEXTURE0_ARB);
   }

   GLuint glName(const TextureRef &texture)
   {
      return texture.isNull() ? 0 : texture.getGLTexture();
   }

   bool loaded(const TextureRef &texture)
   {
      return glName(texture) != 0;
   }

   void drawPolygons()
   {
      const U16 *indices = TerrainRender::getIndices();
      const U32 count = TerrainRender::getIndexCount();
      for (U32 at = 0; at + 2 <= count;)
      {
         const U16 type = indices[at], n = indices[at + 1];
         glDrawElements(type == PolygonFan ? GL_TRIANGLE_FAN : GL_TRIANGLES, n, GL_UNSIGNED_SHORT, indices + at + 2);
         at += 2 + n;
      }
   }

   void computeTexCoords(const Plane3F &sPlane, const Plane3F &tPlane)
   {
      TerrainVertex *v = gDraw.vertices;
      for (U32 i = 0, n = TerrainRender::getVertexCount(); i < n; i++)
      {
         const Point3F p(v[i].x, v[i].y, v[i].z);
         v[i].s = sPlane.distanceTo(p);
         v[i].t = tPlane.distanceTo(p);
      }
   }

   void fogArray()
   {
      glTexCoordPointer(2, GL_FLOAT, sizeof(TerrainVertex), &gDraw.vertices[0].fogDistance);
   }

   void coordinateArray()
   {
      glTexCoordPointer(2, GL_FLOAT, sizeof(TerrainVertex), &gDraw.vertices[0].s);
   }

   TerrainBlock *gBlock()
   {
      return TerrainRender::getCurrentBlock();
   }

   Plane3F scaled(const Plane3F &plane, F32 factor)
   {
      return Plane3F(plane.x * factor, plane.y * factor, plane.z * factor, plane.d * factor);
   }
}

TerrainRender::Prefs &TerrainRender::prefs()
{
   return gPrefs;
}

namespace TerrainRender
{
   void bindPrefs();
   void computeFades(bool detail, bool bump);
   void renderBumpsGL(F32 offsetX, F32 offsetY, GLuint fogTexture);
   void renderBumpsD3D(F32 offsetX, F32 offsetY);
   void drawBatchPasses(BlockTextureEntry *entry, bool detailWanted, bool bumpWanted);
   void renderDynamicLights();
}

void TerrainRender::bindPrefs()
{
   gPrefs = Prefs();
   Con::bindVariable("pref::Terrain::screenError", TypeF32, &gPrefs.screenError);
   Con::bindVariable("pref::Terrain::texDetail", TypeS32, &gPrefs.texDetail);
   Con::bindVariable("pref::Terrain::enableDetails", TypeBool, &gPrefs.enableDetails);
   Con::bindVariable("pref::Terrain::enableEmbossBumps", TypeBool, &gPrefs.enableEmbossBumps);
   Con::bindVariable("pref::Terrain::dynamicLights", TypeBool, &gPrefs.dynamicLights);
   Con::bindVariable("farDistance", TypeF32, &gPrefs.farDistance);
   Con::bindVariable("screenSize", TypeF32, &gPrefs.screenSize);
}

void TerrainRender::setupEmbossOffsets(TerrainBlock *block)
{
   PROFILE_SCOPE(TerrainRenderBumpBuild);
   const char *device = Con::getVariableString("$pref::Video::displayDevice");
   gDraw.openGLDevice = std::strcmp(device ? device : "", "OpenGL") == 0;
   Point3F toLight(0, 0, 1);
   if (gClientSceneGraph)
      if (qnLightRecord *sun = gClientSceneGraph->getLightManager().getSpecialLight(0))
         toLight = sun->direction.times(-1.0f);
   // A sample on an empty square has no height: it counts as 0.
   F32 hA = 0.0f, hB = 0.0f;
   if (!block->getHeight(Point2F(0.0f, 255.0f), &hA))
      hA = 0.0f;
   if (!block->getHeight(Point2F(255.0f, 0.0f), &hB))
      hB = 0.0f;
   const F32 w = F32(block->getSquareSize());
   Point3F a(w, 0, 0), b(0, hB - hA, w);
   a.normalizeIfNonZero();
   b.normalizeIfNonZero();
   gDraw.bumpOffsetX = mathDot(toLight, a) * block->getBumpOffset();
   gDraw.bumpOffsetY = mathDot(toLight, b) * block->getBumpOffset();
}

Point2F TerrainRender::getEmbossOffsets()
{
   return Point2F(gDraw.bumpOffsetX, gDraw.bumpOffsetY);
}

void TerrainRender::getDetailPlanes(Plane3F &s, Plane3F &t)
{
   s = gDraw.detailS;
   t = gDraw.detailT;
}

U8 TerrainRender::detailColor(F32 distance, F32 fogAmount)
{
   const F32 detailDistance = frame().detailDistance;
   F32 fade = detailDistance > 0.0f ? (detailDistance - distance) / detailDistance : 0.0f;
   fade = fade < 0.0f ? 0.0f : (fade > 1.0f ? 1.0f : fade);
   return U8(S32((1.0f - fogAmount) * fade * 255.0f + 0.5f));
}

U8 TerrainRender::bumpAlpha(F32 distance)
{
   const F32 bumpDistance = frame().bumpDistance;
   const F32 r = bumpDistance > 0.0f ? distance / bumpDistance : 2.0f;
   if (r <= 0.75f)
      return 0;
   if (r > 1.0f)
      return 255;
   return U8(S32((r - 0.75f) * 4.0f * 255.0f + 0.5f));
}

void TerrainRender::computeFades(bool detail, bool bump)
{
   TerrainVertex *v = gDraw.vertices;
   const U32 n = getVertexCount();
   if (detail)
      for (U32 i = 0; i < n; i++)
      {
         const F32 fog = gDraw.state ? gDraw.state->getFogAmount(v[i].t, v[i].z - frame().camera.z) : 0.0f;
         const U8 c = detailColor(v[i].t, fog);
         v[i].color[0] = v[i].color[1] = v[i].color[2] = v[i].color[3] = c;
      }
   if (bump)
      for (U32 i = 0; i < n; i++)
      {
         U8 *color = gDraw.bumpColors + 4 * i;
         color[0] = color[1] = color[2] = 127;
         color[3] = bumpAlpha(v[i].t);
      }
}

void TerrainRender::renderBumpsGL(F32 offsetX, F32 offsetY, GLuint fogTexture)
{
   PROFILE_SCOPE(TerrainRenderBumpsGL);
   glColor3f(1, 1, 1);
   computeTexCoords(gDraw.bumpS, gDraw.bumpT);
   glBindTexture(GL_TEXTURE_2D, glName(gBlock()->getBumpTexture()));
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT);
   glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_EXT, GL_REPLACE);
   selectUnit(1);
   glEnable(GL_TEXTURE_2D);
   glBindTexture(GL_TEXTURE_2D, glName(gBlock()->getInvertedBumpTexture()));
   coordinateArray();
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT);
   glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_EXT, CombineAdd);
   glMatrixMode(GL_TEXTURE);
   glPushMatrix();
   glTranslatef(offsetX, offsetY, 0);
   drawPolygons();
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
   glBindTexture(GL_TEXTURE_2D, fogTexture);
   fogArray();
   selectUnit(0);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   glEnable(GL_BLEND);
}

void TerrainRender::renderBumpsD3D(F32 offsetX, F32 offsetY)
{
   PROFILE_SCOPE(TerrainRenderBumpsD3D);
   glColor3f(1, 1, 1);
   computeTexCoords(gDraw.bumpS, gDraw.bumpT);
   glBindTexture(GL_TEXTURE_2D, glName(gBlock()->getBumpTexture()));
   drawPolygons();
   Plane3F s = gDraw.bumpS, t = gDraw.bumpT;
   s.d += offsetX;
   t.d += offsetY;
   computeTexCoords(s, t);
   glBindTexture(GL_TEXTURE_2D, glName(gBlock()->getInvertedBumpTexture()));
   glBlendFunc(GL_ONE, GL_ONE);
   glEnable(GL_BLEND);
   drawPolygons();
   glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
}

void TerrainRender::drawBatchPasses(BlockTextureEntry *entry, bool detailWanted, bool bumpWanted)
{
   TerrainBlock *block = gBlock();
   const Frame &fr = frame();
   const bool hasIndices = getIndexCount() != 0;
   const bool detailPass = detailWanted && loaded(block->getDetailTexture());
   const bool bumpPass = bumpWanted && gPrefs.enableEmbossBumps && loaded(block->getBumpTexture()) &&
                         loaded(block->getInvertedBumpTexture());
   if (hasIndices)
      computeFades(detailPass, bumpWanted && loaded(block->getBumpTexture()));
   glDisable(GL_BLEND);
   const GLuint fog = glName(gDraw.fogTexture);

   if (bumpPass && hasIndices)
   {
      if (gDraw.openGLDevice)
         renderBumpsGL(gDraw.bumpOffsetX, gDraw.bumpOffsetY, fog);
      else
         renderBumpsD3D(gDraw.bumpOffsetX, gDraw.bumpOffsetY);
      // Fade the bumps out towards the bump distance.
      glEnable(GL_BLEND);
      unitTexturing(0, false);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      glEnableClientState(GL_COLOR_ARRAY);
      glColorPointer(4, GL_UNSIGNED_BYTE, 4, gDraw.bumpColors);
      unitTexturing(1, false);
      drawPolygons();
      unitTexturing(1, true);
      unitTexturing(0, true);
      glDisableClientState(GL_COLOR_ARRAY);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
      glColor3f(1, 1, 1);
   }
   if (!hasIndices)
      return;

   if (gDraw.blendedLighting)
   {
      selectUnit(1);
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, glName(block->getLightMapTexture()));
      LightManager::setCombineModulate2x();
      const F32 span = 1.0f / (256.0f * fr.squareSize);
      const GLfloat sPlane[4] = {span, 0, 0, 0}, tPlane[4] = {0, span, 0, 0};
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
      glTexGenfv(GL_S, GL_OBJECT_PLANE, sPlane);
      glTexGenfv(GL_T, GL_OBJECT_PLANE, tPlane);
      glEnable(GL_TEXTURE_GEN_S);
      glEnable(GL_TEXTURE_GEN_T);
      unitTexturing(2, true);
      selectUnit(0);
   }
   {
      PROFILE_SCOPE(TerrainRenderBind);
      glBindTexture(GL_TEXTURE_2D, glName(entry->texture));
      computeTexCoords(gDraw.blockS, gDraw.blockT);
   }
   const bool locked = gDraw.compiledArrays;
   {
      PROFILE_SCOPE(TerrainRenderSetVertexBuffer);
      if (locked)
         glLockArraysEXT(0, GLsizei(getVertexCount()));
   }
   {
      PROFILE_SCOPE(TerrainRenderXFRender);
      drawPolygons();
   }
   if (gDraw.blendedLighting)
   {
      selectUnit(1);
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
      LightManager::resetCombine();
      unitTexturing(2, false);
      selectUnit(0);
   }
   if (detailPass)
   {
      PROFILE_SCOPE(TerrainRenderDetails);
      glEnableClientState(GL_COLOR_ARRAY);
      glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(TerrainVertex), gDraw.vertices[0].color);
      glBindTexture(GL_TEXTURE_2D, glName(block->getDetailTexture()));
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      computeTexCoords(gDraw.detailS, gDraw.detailT);
      if (locked)
      {
         // The coordinates changed under the locked arrays.
         glUnlockArraysEXT();
         glLockArraysEXT(0, GLsizei(getVertexCount()));
      }
      glEnable(GL_BLEND);
      const GLfloat half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_EXT, GL_INTERPOLATE_EXT);
      glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, half);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_EXT, GL_TEXTURE);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_EXT, GL_SRC_COLOR);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_EXT, GL_CONSTANT_EXT);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_EXT, GL_SRC_COLOR);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_EXT, GL_PRIMARY_COLOR_EXT);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_EXT, GL_SRC_ALPHA);
      glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
      unitTexturing(1, false);
      drawPolygons();
      unitTexturing(1, true);
      glDisable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      // Back to the defaults of the sources this pass changed.
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_EXT, GL_PREVIOUS_EXT);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_EXT, GL_CONSTANT_EXT);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      glDisableClientState(GL_COLOR_ARRAY);
   }
   if (locked)
      glUnlockArraysEXT();
}

void TerrainRender::renderDynamicLights()
{
   TerrainBlock *block = gBlock();
   const bool blended = gDraw.blendedLighting;
   unitTexturing(0, true);
   glDepthMask(0);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   glBindTexture(GL_TEXTURE_2D, glName(block->getLightFalloffTexture()));
   if (blended)
   {
      selectUnit(1);
      glEnable(GL_TEXTURE_2D);
      LightManager::setCombineModulate2x();
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_EXT, GL_REPLACE);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_EXT, GL_PREVIOUS_EXT);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_EXT, GL_SRC_ALPHA);
      selectUnit(0);
   }
   else
      LightManager::setCombineModulate2x();
   const F32 squareSize = frame().squareSize;
   for (const LightTriangle *triangle = getLightTriangles(); triangle; triangle = triangle->next)
   {
      if (!triangle->valid)
         continue;
      Plane3F s, t;
      if (blended && triangle->chunkEntry)
      {
         const BlockTextureEntry *entry = triangle->chunkEntry;
         const F32 size = squareSize * F32(1 << entry->level);
         s = Plane3F(1.0f / size, 0, 0, -F32(entry->x >> entry->level));
         t = Plane3F(0, 1.0f / size, 0, -F32(entry->y >> entry->level));
         selectUnit(1);
         glBindTexture(GL_TEXTURE_2D, glName(triangle->drawEntry ? triangle->drawEntry->texture : TextureRef()));
         selectUnit(0);
      }
      glBegin(GL_TRIANGLES);
      glColor4fv(triangle->color);
      for (U32 v = 0; v < 3; v++)
      {
         const F32 *p = triangle->position[v];
         glMultiTexCoord2fARB(GL_TEXTURE0_ARB, triangle->texCoord[v][0], triangle->texCoord[v][1]);
         if (blended)
         {
            const Point3F at(p[0], p[1], p[2]);
            glMultiTexCoord2fARB(GL_TEXTURE1_ARB, s.distanceTo(at), t.distanceTo(at));
         }
         glVertex3fv(p);
      }
      glEnd();
   }
   LightManager::resetCombine();
   if (blended)
   {
      selectUnit(1);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      glDisable(GL_TEXTURE_2D);
      selectUnit(0);
   }
   unitTexturing(0, false);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glDepthMask(1);
   glDisable(GL_BLEND);
   glBlendFunc(GL_ONE, GL_ZERO);
}

namespace
{
   // Planes, distances, fog and lights of the frame, before the walk.
   void setupFrame(TerrainBlock *block, SceneState *state)
   {
      PROFILE_SCOPE(TerrainRenderSetup);
      using namespace TerrainRender;
      fillSparePool();
      Frame &fr = frame();
      fr = Frame();
      fr.block = block;
      fr.file = block->getFile();
      fr.squareSize = F32(block->getSquareSize());
      fr.farDistance = state->getVisibleDistance();
      gPrefs.farDistance = fr.farDistance;
      MatrixF cameraToTerrain;
      dgl::GetModelviewMatrix(cameraToTerrain);
      cameraToTerrain.fullInverse();
      fr.camera = cameraToTerrain.getPosition();
      setCameraPosition(fr.camera);
      gDraw.fogTexture = gClientSceneGraph ? gClientSceneGraph->getFogTexture() : TextureRef();
      fr.fogVisible = state->getVisibleDistance();
      if (gClientSceneGraph)
      {
         fr.fogDistanceScale = gClientSceneGraph->getFogInvVisibleDistance();
         fr.fogHeightBase = gClientSceneGraph->getFogHeightBase();
         fr.fogHeightScale = gClientSceneGraph->getFogInvHeightRange();
      }

      gDraw.detailS = Plane3F(1, 0, 0, 0);
      gDraw.detailT = Plane3F(0, 1, 0, 0);
      const TextureRef &detail = block->getDetailTexture();
      if (gPrefs.enableDetails && loaded(detail) && detail.getWidth() && detail.getHeight())
      {
         const F32 w = 62.0f / F32(detail.getWidth()), h = 62.0f / F32(detail.getHeight());
         gDraw.detailS = Plane3F(w, 0, 0, -std::trunc(fr.camera.x * w));
         gDraw.detailT = Plane3F(0, h, 0, -std::trunc(fr.camera.y * h));
      }
      gDraw.bumpOffsetX = gDraw.bumpOffsetY = 0.0f;
      if (gPrefs.enableEmbossBumps && loaded(block->getBumpTexture()))
         setupEmbossOffsets(block);

      fr.pixelScale = dgl::RadiusToPixels(1.0f, 1.0f);
      setupDistances();
      setupClipPlanes(state->isFlipCull());
      buildLightArray();
   }

   void setInitialState()
   {
      glFrontFace(GL_CW);
      glEnable(GL_CULL_FACE);
      glEnableClientState(GL_VERTEX_ARRAY);
      glVertexPointer(3, GL_FLOAT, sizeof(TerrainVertex), &gDraw.vertices[0].x);
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ZERO);
      if (gDraw.multitexture)
      {
         selectUnit(1);
         glEnable(GL_TEXTURE_2D);
         if (gDraw.blendedLighting)
         {
            selectUnit(2);
            glDisable(GL_TEXTURE_2D);
         }
         glBindTexture(GL_TEXTURE_2D, glName(gDraw.fogTexture));
         glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
         glEnableClientState(GL_TEXTURE_COORD_ARRAY);
         fogArray();
      }
      selectUnit(0);
      glEnable(GL_TEXTURE_2D);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      coordinateArray();
      glDisable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      TerrainRender::clearLightTriangles();
   }

   void drawEntryChunks(BlockTextureEntry *entry, BlockTextureEntry *drawing)
   {
      using namespace TerrainRender;
      const F32 size = frame().squareSize * F32(1 << entry->level);
      gDraw.blockS = Plane3F(1.0f / size, 0, 0, -F32(entry->x >> entry->level));
      gDraw.blockT = Plane3F(0, 1.0f / size, 0, -F32(entry->y >> entry->level));
      const F32 bumpScale = gBlock()->getBumpScale() > 0.0f ? gBlock()->getBumpScale() : 0.0001f;
      gDraw.bumpS = scaled(gDraw.blockS, 32.0f / bumpScale);
      gDraw.bumpT = scaled(gDraw.blockT, 32.0f / bumpScale);
      // A batch ends once 100 vertices are in, or before its indices could
      // overflow with one more chunk.
      const U32 indexLimit = IndexListBytes / 2 - 1024;
      while (entry->chunks)
      {
         beginBatch(gDraw.vertices, gDraw.indices);
         bool detailWanted = false, bumpWanted = false;
         {
            PROFILE_SCOPE(TerrainRenderBuild);
            while (entry->chunks && getVertexCount() < BatchVertices && getIndexCount() < indexLimit)
            {
               TerrainChunk *chunk = entry->chunks;
               entry->chunks = chunk->next;
               emitChunkGeometry(chunk, drawing);
               detailWanted = detailWanted || (chunk->detail && gPrefs.enableDetails);
               bumpWanted = bumpWanted || (chunk->bump && gPrefs.enableEmbossBumps);
            }
         }
         drawBatchPasses(drawing, detailWanted, bumpWanted);
      }
   }
}

namespace
{
   // What is drawn after the terrain finds GL as it was: front faces
   // counter-clockwise, every texture unit modulating with nothing bound.
   void restoreState()
   {
      glFrontFace(GL_CCW);
      const U32 units = gDraw.multitexture ? (gDraw.blendedLighting ? 3u : 2u) : 1u;
      for (U32 unit = units; unit-- > 0;)
      {
         selectUnit(unit);
         glDisable(GL_TEXTURE_GEN_S);
         glDisable(GL_TEXTURE_GEN_T);
         glDisable(GL_TEXTURE_2D);
         glDisableClientState(GL_TEXTURE_COORD_ARRAY);
         glBindTexture(GL_TEXTURE_2D, 0);
         glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      }
      glDisableClientState(GL_COLOR_ARRAY);
      glDisableClientState(GL_VERTEX_ARRAY);
      glColor4f(1, 1, 1, 1);
   }
}

void TerrainRender::renderBlock(TerrainBlock *block, SceneState *state)
{
   if (!block || !state)
      return;
   PROFILE_SCOPE(TerrainRender);
   gGLState.metricsCategory = 1;
   setCurrentBlock(block);
   updateLightingMode();
   gDraw.state = state;
   gDraw.blendedLighting = LightManager::canBlendTerrainDynamicLighting();
   gDraw.multitexture = gGLState.ARBMultitexture &&
                        !Con::getVariableBool("$pref::OpenGL::disableARBMultitexture", false);
   gDraw.compiledArrays = gDraw.multitexture && gGLState.EXTCompiledVertexArray &&
                          !Con::getVariableBool("$pref::OpenGL::disableEXTCompiledVertexArray", false);
   if (gDraw.blendedLighting && !gDraw.multitexture)
      gDraw.blendedLighting = false;

   const U32 fillLevel = ScratchArena::getFillLevel();
   setupFrame(block, state);
   gDraw.vertices = static_cast<TerrainVertex *>(frameAlloc(VertexCapacity * sizeof(TerrainVertex)));
   gDraw.bumpColors = static_cast<U8 *>(frameAlloc(VertexCapacity * 4));
   gDraw.indices = static_cast<U16 *>(frameAlloc(IndexListBytes));
   if (gDraw.vertices && gDraw.bumpColors && gDraw.indices)
   {
      {
         PROFILE_SCOPE(TerrainRenderRecurse);
         traverseRepetitions();
         trimTextureCache();
      }
      {
         PROFILE_SCOPE(TerrainRenderEmit);
         setInitialState();
         while (BlockTextureEntry *entry = takeFrameEntry())
         {
            drawEntryChunks(entry, entry);
            for (BlockTextureEntry *extra = entry->extra; extra; extra = extra->next)
               drawEntryChunks(extra, entry);
         }
         if (gDraw.multitexture)
         {
            selectUnit(1);
            glDisable(GL_TEXTURE_2D);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            selectUnit(0);
         }
         glDisable(GL_TEXTURE_2D);
         glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
         glDisableClientState(GL_TEXTURE_COORD_ARRAY);
         glDisableClientState(GL_VERTEX_ARRAY);
      }
      if (gPrefs.dynamicLights && getLightTriangles() && loaded(block->getLightFalloffTexture()))
         renderDynamicLights();
   }
   if (frame().arenaFull)
      Con::printWarning("TerrainRender: the scratch arena is full; %u chunks drawn, the rest of the terrain skipped "
                        "this frame.", frame().chunkCount);
   endTextureFrame();
   glDisable(GL_CULL_FACE);
   restoreState();
   clearLightTriangles();
   ScratchArena::setFillLevel(fillLevel);
   gDraw.vertices = nullptr;
   gDraw.bumpColors = nullptr;
   gDraw.indices = nullptr;
   gDraw.state = nullptr;
   gGLState.metricsCategory = 0;
   gDraw.fogTexture.release();
}

//-----------------------------------------------------------------------------
// The block's image

bool TerrainBlock::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   if (mLastRenderState == state && mLastRenderKey == stateKey)
      return false;
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   if (!state->getShowTerrain() && !state->isObjectVisible(this))
      return false;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   image->sortType = SortGround;
   state->addRenderImage(image);
   return false;
}

void TerrainBlock::renderObject(SceneState *state, SceneRenderImage *)
{
   const RectI viewport = dgl::GetViewport();
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   if (state->getShowTerrain())
      state->loadBaseProjection();
   else
      state->loadObjectProjection(this);
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   dgl::MultMatrix(getRenderTransform());
   const Point3F &scale = getScale();
   glScalef(scale.x, scale.y, scale.z);
   GLboolean depthWasOn = glIsEnabled(GL_DEPTH_TEST);
   glEnable(GL_DEPTH_TEST);
   glDepthFunc(GL_LEQUAL);

   if (gClientSceneGraph)
   {
      const Point3F &camera = state->getCameraPosition();
      const F32 reach = state->getVisibleDistance();
      const Box3F around(camera.minus(Point3F(reach, reach, reach)), camera.plus(Point3F(reach, reach, reach)));
      gClientSceneGraph->getLightManager().setupLightsInBox(this, around, 5);
   }
   TerrainRender::renderBlock(this, state);
   if (gClientSceneGraph)
      gClientSceneGraph->getLightManager().resetGLLights();

   if (!depthWasOn)
      glDisable(GL_DEPTH_TEST);
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   glPopMatrix();
   dgl::SetViewport(viewport);
}
