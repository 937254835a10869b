// Drawing one detail level of an interior for one instance: the lightmapped
// multitexture path and the coloured path (vertex colours), each fogged
// from the fog texture or from GL fog coordinates, the environment-map
// pass, the static meshes, GL lighting and one dynamic light's pass.
//
// Surfaces go to GL in batches through shared buffers: 512 vertices of 32
// bytes and 2048 U32 indices. A batch breaks when the material or lightmap
// changes or when the next surface would not fit; a surface of 512 or more
// winding entries does not fit at all and is drawn from the interior's own
// arrays in a draw of its own.
//
// Batched vertex layouts (32 bytes):
//   lightmapped: position (3 F32), the source vertex's fog amount (F32),
//                material s, t, lightmap s, t
//   coloured:    position, colour (R, G, B, A bytes), material s, t, the
//                source vertex's fog amount (F32), unused F32
#include "interior/interior.h"

#include "console/console.h"
#include "constructor/constructorSimpleMesh.h"
#include "dgl/dgl.h"
#include "dgl/materialList.h"
#include "interior/interiorActiveSurfaces.h"
#include "interior/interiorLMManager.h"
#include "interior/interiorPrefs.h"
#include "interior/interiorRenderBatch.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightRecord.h"
#include "math/mathMatrix.h"
#include "platform/platformGL.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"

#include <cmath>

// The eye point for the reflections in environmentMapCoords. It is subtracted from raw vertex
// positions, so it has to be in the interior's own space; a world position would shift the
// reflections of a moved or scaled interior.
Point3F Interior::smRenderCameraPosition(0, 0, 0);
// Read by the fog-texture pass, and by beginFogCoords when it gets no scene state.
ColorF Interior::smFogColour(1, 1, 1, 1);

namespace
{
   // The console switch is looked up on each call, so a change moves render to the other path at
   // the next draw.
   bool multitextureUsable()
   {
      return gGLState.ARBMultitexture && !Con::getVariableBool("$pref::OpenGL::disableARBMultitexture", false);
   }

   // The lock and unlock entry points belong to this extension, so callers ask here before using
   // them.
   bool compiledArraysUsable()
   {
      return gGLState.EXTCompiledVertexArray &&
             !Con::getVariableBool("$pref::OpenGL::disableEXTCompiledVertexArray", false);
   }

   // Gives 0, GL's default texture, for a missing list or an index past its end.
   GLuint materialTexture(MaterialList *materials, U32 index)
   {
      return materials && index < materials->size() ? materials->getMaterial(index).getGLTexture() : 0;
   }

   // Evaluates a texture plane at a point, which yields one texture coordinate. With plane (0.5,
   // 0, 0, 0.25) and a point at x = 2 the result is 0.5 * 2 + 0.25 = 1.25.
   F32 planeCoordinate(const Plane3F &plane, const Point3F &p)
   {
      return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.d;
   }

   // The fog-texture pass over the active surfaces, straight from the
   // interior's arrays.
   void renderFogTexturePass(const Interior &interior, bool offset)
   {
      const InteriorActiveSurfaces &active = gInteriorActiveSurfaces;
      if (!active.fog || !active.fogTextureCoords)
         return;
      // The caller must have enabled the vertex and texture coordinate arrays, and has to turn
      // GL_BLEND off afterwards.
      glVertexPointer(3, GL_FLOAT, sizeof(Interior::InteriorVertex), interior.vertices.address());
      // The stride of 8 bytes is two F32s, one pair per interior vertex, so a winding index picks
      // a position and its fog coordinates together.
      glTexCoordPointer(2, GL_FLOAT, 8, active.fogTextureCoords);
      const TextureRef fogTexture = gClientSceneGraph ? gClientSceneGraph->getFogTexture() : TextureRef();
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, fogTexture.getGLTexture());
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glColor4f(Interior::smFogColour.red, Interior::smFogColour.green, Interior::smFogColour.blue, 1.0f);
      if (offset)
      {
         glEnable(GL_POLYGON_OFFSET_FILL);
         glPolygonOffset(-1, -1);
      }
      // The whole vertex array is locked below, since a strip may index any part of it.
      const bool lock = compiledArraysUsable();
      if (lock)
         glLockArraysEXT(0, GLsizei(interior.vertices.size()));
      for (U32 i = 0; i < active.surfaceCount; i++)
      {
         const Interior::Surface &surface = interior.surfaces[active.surfaces[i]];
         // The windings are already in strip order and go to GL unchanged, while the batched paths
         // turn them into triangles first.
         glDrawElements(GL_TRIANGLE_STRIP, GLsizei(surface.windingCount), GL_UNSIGNED_INT,
                        &interior.windings[surface.windingStart]);
      }
      if (lock)
         glUnlockArraysEXT();
      if (offset)
         glDisable(GL_POLYGON_OFFSET_FILL);
   }
}

//-----------------------------------------------------------------------------
// Path choice.

bool Interior::drawsColoured()
{
   // Coloured drawing needs one texture unit, so it is both the fallback without multitexture and
   // the path the vertexLighting preference selects.
   return !multitextureUsable() || InteriorPrefs::vertexLighting;
}

void Interior::render(bool alarm, MaterialList *instanceMaterials, S32 instanceLightmapHandle,
                      const Vector<ColorI> *normalColours, const Vector<ColorI> *alarmColours)
{
   const Vector<ColorI> *colours = alarm ? alarmColours : normalColours;
   const Vector<U32> &lightmapOf = alarm ? alarmLightmapOf : normalLightmapOf;
   const bool fogCoords = usesFogCoords();
   InteriorBatch::Setup setup;
   setup.interior = this;
   setup.materials = instanceMaterials ? instanceMaterials : materialList;
   setup.lightmapOf = &lightmapOf;
   setup.instanceLightmapHandle = instanceLightmapHandle;
   // emitColoured indexes the colours by winding position, so a shorter array would be read past
   // its end. It is dropped here, and the vertices are then white.
   setup.colours = colours && colours->size() >= windings.size() ? colours : nullptr;
   // Two fog flags travel separately: the fogCoordPath argument tells which path runs, this one
   // whether fog coordinates are sent. With fog coordinates usable but no active fog, the path is
   // true and this is false, and the fog-texture pass is skipped as well.
   setup.fogCoords = fogCoords && gInteriorActiveSurfaces.fog;
   setup.lockArrays = InteriorPrefs::lockArrays && compiledArraysUsable();

   if (drawsColoured())
   {
      if (fogCoords)
      {
         PROFILE_SCOPE(IRO_Render_VC_FC);
         renderColoured(setup, true);
      }
      else
      {
         PROFILE_SCOPE(IRO_Render_VC_TF);
         renderColoured(setup, false);
      }
   }
   else if (fogCoords)
   {
      PROFILE_SCOPE(IRO_RenderARB_FC);
      renderLightmapped(setup, true);
   }
   else
   {
      PROFILE_SCOPE(IRO_RenderARB);
      renderLightmapped(setup, false);
   }
   // The meshes are set up on two texture units, so they are left out when multitexture is not
   // usable.
   if (multitextureUsable())
      renderStaticMeshes(true, true, instanceLightmapHandle);
}

//-----------------------------------------------------------------------------
// Lightmapped path: unit 0 carries the lightmap, unit 1 the material
// texture times two.

void Interior::renderLightmapped(const InteriorBatch::Setup &setup, bool fogCoordPath)
{
   // begin comes first because enableArrays and the emit calls read the setup it stores.
   InteriorBatch::begin(setup, InteriorBatch::Lightmapped, fogCoordPath);
   glActiveTextureARB(GL_TEXTURE0_ARB);
   glEnable(GL_TEXTURE_2D);
   // Unit 0 passes the lightmap through as it is. Unit 1 multiplies it by the material and doubles
   // the product, so a lightmap value of 0.5 shows the material at its own brightness.
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glActiveTextureARB(GL_TEXTURE1_ARB);
   glEnable(GL_TEXTURE_2D);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   LightManager::setCombineModulate2x();
   glBlendFunc(GL_ONE, GL_ZERO);
   glColor4f(1, 1, 1, 1);
   InteriorBatch::enableArrays(InteriorBatch::Lightmapped, setup.fogCoords);

   InteriorBatch::emitActiveSurfaces();

   InteriorBatch::disableArrays(InteriorBatch::Lightmapped, setup.fogCoords);
   if (!fogCoordPath && gInteriorActiveSurfaces.fog)
   {
      // The fog pass uses one texture. With unit 1 left on, the last material would be applied
      // over the fog. The client unit is set to 0 as well, because glTexCoordPointer acts on the
      // client unit.
      glActiveTextureARB(GL_TEXTURE1_ARB);
      glDisable(GL_TEXTURE_2D);
      glActiveTextureARB(GL_TEXTURE0_ARB);
      glClientActiveTextureARB(GL_TEXTURE0_ARB);
      glEnableClientState(GL_VERTEX_ARRAY);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      renderFogTexturePass(*this, false);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      glDisableClientState(GL_VERTEX_ARRAY);
      glDisable(GL_BLEND);
      glActiveTextureARB(GL_TEXTURE1_ARB);
      glEnable(GL_TEXTURE_2D);
   }
   // The combine mode was set on unit 1, so that unit is selected before the reset.
   glActiveTextureARB(GL_TEXTURE1_ARB);
   LightManager::resetCombine();
   glActiveTextureARB(GL_TEXTURE0_ARB);

   // Both flags have to hold, as the fade by alpha replaces GL fog, which beginFogCoords turns on
   // under the same two conditions.
   renderEnvironmentMaps(fogCoordPath && setup.fogCoords);
   glDisable(GL_BLEND);
   glBlendFunc(GL_ONE, GL_ZERO);
}

// Draws the reflective surfaces a second time over the finished ones, so it has to run after them.
// Textures are bound again when the material differs from that of the surface before.
void Interior::renderEnvironmentMaps(bool fogCoordFade)
{
   const InteriorActiveSurfaces &active = gInteriorActiveSurfaces;
   if (!InteriorPrefs::showEnvironmentMaps || active.environmentCount == 0)
      return;
   if (fogCoordFade)
   {
      // GL fog would mix the fog colour in a second time, so it is turned off and the reflection
      // fades through its alpha. The end of the method turns fog on again for what is drawn next.
      glDisable(GL_FOG);
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1, -1);
   }
   glActiveTextureARB(GL_TEXTURE0_ARB);
   glEnable(GL_TEXTURE_2D);
   // Unit 0 yields the material's alpha times the vertex alpha. Unit 1 then replaces the colour,
   // and an environment map without an alpha channel keeps unit 0's alpha, so the material
   // controls how strongly the reflection shows.
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   glActiveTextureARB(GL_TEXTURE1_ARB);
   glEnable(GL_TEXTURE_2D);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   S32 boundMaterial = -1;
   for (U32 i = 0; i < active.environmentCount; i++)
   {
      const Surface &surface = surfaces[active.environmentSurfaces[i]];
      const U32 material = surface.textureIndex;
      if (S32(material) != boundMaterial)
      {
         boundMaterial = S32(material);
         glActiveTextureARB(GL_TEXTURE0_ARB);
         glBindTexture(GL_TEXTURE_2D, materialTexture(materialList, material));
         glActiveTextureARB(GL_TEXTURE1_ARB);
         // The table can be shorter than the materials or hold null, and texture 0 is bound then.
         const TextureRef *map = material < environmentMaps.size() ? environmentMaps[material] : nullptr;
         glBindTexture(GL_TEXTURE_2D, map ? map->getGLTexture() : 0);
      }
      const F32 factor = material < environmentMapFactors.size() ? environmentMapFactors[material] : 1.0f;
      const TexGenPair &planes = texGens[surface.texGenIndex];
      glBegin(GL_TRIANGLE_STRIP);
      for (U32 k = 0; k < surface.windingCount; k++)
      {
         const InteriorVertex &vertex = vertices[windings[surface.windingStart + k]];
         F32 coords[2];
         environmentMapCoords(surface, vertex.point, coords);
         // The reflection fades as the vertex's fog amount rises: a factor of 0.5 and a fog amount
         // of 0.25 give an alpha of 0.5 * 0.75 = 0.375.
         glColor4f(1, 1, 1, fogCoordFade ? factor * (1.0f - vertex.spare) : factor);
         glMultiTexCoord2fARB(GL_TEXTURE0_ARB, planeCoordinate(planes.planeS, vertex.point),
                              planeCoordinate(planes.planeT, vertex.point));
         glMultiTexCoord2fARB(GL_TEXTURE1_ARB, coords[0], coords[1]);
         glVertex3f(vertex.point.x, vertex.point.y, vertex.point.z);
      }
      glEnd();
   }
   glActiveTextureARB(GL_TEXTURE1_ARB);
   glDisable(GL_TEXTURE_2D);
   glActiveTextureARB(GL_TEXTURE0_ARB);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   if (fogCoordFade)
   {
      glDisable(GL_POLYGON_OFFSET_FILL);
      glEnable(GL_FOG);
   }
}

// Reflects the view ray at the plane and applies the sphere-map formula. Take the normal (0, 0, 1)
// and d = (3, 0, -3): the dot product is -3, r is (3, 0, 3), m is 2 * sqrt(9 + 16) = 10, and the
// coordinates are 0.8 and 0.5.
void Interior::environmentMapCoords(const Surface &surface, const Point3F &p, F32 *coords) const
{
   Point3F n = planes[surface.planeRef & PlaneIndexMask].getNormal();
   if (surface.planeRef & PlaneFlipBit)
      n = n.times(-1.0f);
   const Point3F d = p.minus(smRenderCameraPosition);
   const Point3F r = d.minus(n.times(2.0f * mathDot(n, d)));
   const F32 m = 2.0f * std::sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0f) * (r.z + 1.0f));
   // m is zero for r = (0, 0, -1); the centre of the map is used there instead of dividing by
   // zero.
   coords[0] = m > 0.0f ? r.x / m + 0.5f : 0.5f;
   coords[1] = m > 0.0f ? r.y / m + 0.5f : 0.5f;
}

//-----------------------------------------------------------------------------
// Coloured path: one texture unit, the instance's vertex colours times two.

void Interior::renderColoured(const InteriorBatch::Setup &setup, bool fogCoordPath)
{
   InteriorBatch::begin(setup, InteriorBatch::Coloured, fogCoordPath);
   const bool multitexture = multitextureUsable();
   if (multitexture)
      glActiveTextureARB(GL_TEXTURE0_ARB);
   glEnable(GL_TEXTURE_2D);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   glBlendFunc(GL_ONE, GL_ZERO);
   // Doubling makes a colour byte of 128 show the texture at about its own brightness and leaves
   // the range above it for stronger light.
   LightManager::setCombineModulate2x();
   glColor4f(1, 1, 1, 1);
   InteriorBatch::enableArrays(InteriorBatch::Coloured, setup.fogCoords);

   InteriorBatch::emitActiveSurfaces();

   // The doubling is removed before the fog pass, which sets its own environment mode on the same
   // unit.
   LightManager::resetCombine();
   InteriorBatch::disableArrays(InteriorBatch::Coloured, setup.fogCoords);
   if (!fogCoordPath && gInteriorActiveSurfaces.fog)
   {
      glEnableClientState(GL_VERTEX_ARRAY);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      renderFogTexturePass(*this, true);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      glDisableClientState(GL_VERTEX_ARRAY);
   }
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glDisable(GL_BLEND);
   glBlendFunc(GL_ONE, GL_ZERO);
}

//-----------------------------------------------------------------------------
// GL fog from fog coordinates.

void Interior::beginFogCoords(SceneState *state)
{
   // endFogCoords repeats this test, so the fog flag must not change between the two calls;
   // otherwise GL fog could stay on.
   if (!gInteriorActiveSurfaces.fog || !usesFogCoords())
      return;
   const ColorF colour = state ? state->getFogColor() : smFogColour;
   const GLfloat fogColour[4] = {colour.red, colour.green, colour.blue, 1.0f};
   glEnable(GL_FOG);
   glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
   glFogfv(GL_FOG_COLOR, fogColour);
   // Linear fog from 0 to 1 keeps a share of 1 - coordinate of the surface colour: 0 is clear,
   // 0.25 keeps three quarters and 1 is all fog.
   glFogi(GL_FOG_MODE, GL_LINEAR);
   glFogf(GL_FOG_START, 0.0f);
   glFogf(GL_FOG_END, 1.0f);
}

void Interior::endFogCoords()
{
   if (!gInteriorActiveSurfaces.fog || !usesFogCoords())
      return;
   // Fragment depth is GL's default source; without this, later fog by distance would go on
   // reading fog coordinates.
   glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FRAGMENT_DEPTH_EXT);
   glDisable(GL_FOG);
}

//-----------------------------------------------------------------------------
// Static meshes.

void Interior::renderStaticMeshes(bool modulate2x, bool lightmapUnit, S32 instanceLightmapHandle)
{
   if (staticMeshes.empty())
      return;
   glActiveTextureARB(GL_TEXTURE1_ARB);
   if (lightmapUnit)
   {
      glEnable(GL_TEXTURE_2D);
      if (modulate2x)
         LightManager::setCombineModulate2x();
      else
         glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   }
   else
      glDisable(GL_TEXTURE_2D);
   glActiveTextureARB(GL_TEXTURE0_ARB);
   glEnable(GL_TEXTURE_2D);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glBlendFunc(GL_ONE, GL_ZERO);

   // The opaque pass covers all meshes first, so that translucent parts blend over a finished
   // picture.
   for (U32 pass = 0; pass < 2; pass++)
   {
      const bool translucent = pass == 1;
      if (translucent)
      {
         glEnable(GL_BLEND);
         glDisable(GL_CULL_FACE);
         glEnable(GL_POLYGON_OFFSET_FILL);
         glPolygonOffset(-1, -1);
         glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
         // Without depth writes, one translucent surface does not hide another behind it that is
         // drawn later. Writes must come back on after the loop, or later draws would leave no
         // depth.
         glDepthMask(0);
      }
      for (ConstructorSimpleMesh *mesh : staticMeshes)
      {
         glPushMatrix();
         // With the scale multiplied in after the transform, GL applies the scale to the mesh's
         // points first.
         dgl::MultMatrix(mesh->transform);
         glScalef(mesh->scale.x, mesh->scale.y, mesh->scale.z);
         mesh->render(translucent, true, lightmapUnit, lightmapHandle, instanceLightmapHandle);
         glPopMatrix();
      }
   }

   glActiveTextureARB(GL_TEXTURE1_ARB);
   LightManager::resetCombine();
   glDisable(GL_TEXTURE_2D);
   glDepthMask(1);
   glDisable(GL_POLYGON_OFFSET_FILL);
   glDisable(GL_CULL_FACE);
   glBlendFunc(GL_ONE, GL_ZERO);
   glDisable(GL_BLEND);
}

//-----------------------------------------------------------------------------
// GL lighting: every surface, one draw each.

void Interior::renderLit()
{
   const GLfloat white[4] = {1, 1, 1, 0};
   glEnable(GL_LIGHTING);
   glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
   glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
   glEnable(GL_TEXTURE_2D);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   glBlendFunc(GL_ONE, GL_ZERO);
   glColor4f(1, 1, 1, 1);
   InteriorBatch::Setup setup;
   setup.interior = this;
   setup.materials = materialList;
   setup.fogCoords = gInteriorActiveSurfaces.fog && usesFogCoords();
   InteriorBatch::begin(setup, InteriorBatch::LitOnly, setup.fogCoords);
   InteriorBatch::enableArrays(InteriorBatch::LitOnly, setup.fogCoords);
   for (U32 i = 0; i < surfaces.size(); i++)
   {
      // The surface faces its plane's front, or its back when flipped.
      Plane3F plane;
      if (!getSurfacePlane(i, plane))
         continue;
      // The normal is current state that applies to the whole draw, so each surface is flushed
      // before the next normal is set. Two surfaces in one batch would both be lit with the later
      // normal.
      glNormal3f(plane.x, plane.y, plane.z);
      InteriorBatch::emitSurface(U16(i), true);
      InteriorBatch::flush();
   }
   InteriorBatch::disableArrays(InteriorBatch::LitOnly, setup.fogCoords);
   glDisable(GL_LIGHTING);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glDisable(GL_TEXTURE_2D);
   glDisable(GL_BLEND);
   glBlendFunc(GL_ONE, GL_ZERO);
   renderStaticMeshes(true, false, 0);
}

//-----------------------------------------------------------------------------
// One dynamic light: an additive pass of the falloff texture over each
// surface it reaches, a circle centred at the light's foot on the plane.

bool Interior::dynamicLightCircle(const Surface &surface, const Point3F &lightPosition, F32 radius, bool backFaces,
                                  DynamicLightCircle &circle) const
{
   const Plane3F &stored = planes[surface.planeRef & PlaneIndexMask];
   const Point3F n = stored.getNormal();
   // After the flip, a negative d means the light is behind the surface. The centre uses the
   // unflipped distance because it is paired with the unflipped normal.
   F32 d = stored.distanceTo(lightPosition);
   if (surface.planeRef & PlaneFlipBit)
      d = -d;
   // A distance equal to the radius is turned away too, since the circle's radius would be zero
   // and renderDynamicLight divides by it.
   if ((d < 0.0f && !backFaces) || std::fabs(d) >= radius)
      return false;
   // The light's sphere cuts the plane in a circle. A radius of 10 at a distance of 6 gives
   // sqrt(100 - 36) = 8 and an alpha of (10 - 6) / 10 = 0.4.
   circle.radius = std::sqrt(radius * radius - d * d);
   circle.centre = lightPosition.minus(n.times(stored.distanceTo(lightPosition)));
   // Crossing nearly parallel vectors gives a result close to zero, so a normal near the z axis is
   // crossed with y instead.
   circle.axisA = std::fabs(n.z) < 0.9f ? mathCross(n, Point3F(0, 0, 1)) : mathCross(n, Point3F(0, 1, 0));
   circle.axisB = mathCross(n, circle.axisA);
   circle.axisA.normalizeIfNonZero();
   circle.axisB.normalizeIfNonZero();
   circle.alpha = (radius - std::fabs(d)) / radius;
   return true;
}

void Interior::renderDynamicLight(const qnLightRecord &light, const MatrixF &worldToInterior, const Point3F &scale,
                                  const Vector<U16> &surfaceList)
{
   Point3F position;
   worldToInterior.transformPointTo(light.position, position);
   // Vertices are stored unscaled, so the position is divided by the scale to meet them in the
   // same space. No scale component may be zero.
   position.set(position.x / scale.x, position.y / scale.y, position.z / scale.z);
   const F32 radius = light.radius;
   // Written this way, the test also turns away a NaN radius.
   if (!(radius > 0.0f))
      return;
   const bool multitexture = multitextureUsable();
   if (multitexture)
   {
      glActiveTextureARB(GL_TEXTURE1_ARB);
      glDisable(GL_TEXTURE_2D);
   }
   glActiveTextureARB(GL_TEXTURE0_ARB);
   glEnable(GL_TEXTURE_2D);
   glBindTexture(GL_TEXTURE_2D, lightFalloffTexture.getGLTexture());
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   // Unit 1 stays active from here through the loop, so the material binds there reach it, while
   // the falloff texture stays on unit 0.
   glActiveTextureARB(GL_TEXTURE1_ARB);
   glEnable(GL_TEXTURE_2D);
   LightManager::setCombineModulate2x();
   glBindTexture(GL_TEXTURE_2D, lightFalloffTexture.getGLTexture());
   glEnable(GL_BLEND);
   // Adds the light, weighted by alpha, to what is already drawn, so the passes of several lights
   // add up.
   glBlendFunc(GL_SRC_ALPHA, GL_ONE);
   glEnable(GL_POLYGON_OFFSET_FILL);
   glPolygonOffset(-0.075f, -0.075f);
   glDepthMask(0);

   S32 boundMaterial = -1;
   for (U16 index : surfaceList)
   {
      if (index >= surfaces.size())
         continue;
      const Surface &surface = surfaces[index];
      DynamicLightCircle circle;
      if (!dynamicLightCircle(surface, position, radius, light.lightsBackFaces, circle))
         continue;
      if (S32(surface.textureIndex) != boundMaterial)
      {
         boundMaterial = S32(surface.textureIndex);
         glBindTexture(GL_TEXTURE_2D, materialTexture(materialList, surface.textureIndex));
      }
      const TexGenPair &planesST = texGens[surface.texGenIndex];
      glColor4f(light.colour.red, light.colour.green, light.colour.blue, circle.alpha);
      glBegin(GL_TRIANGLE_STRIP);
      for (U32 k = 0; k < surface.windingCount; k++)
      {
         const Point3F &p = vertices[windings[surface.windingStart + k]].point;
         const Point3F fromCentre = p.minus(circle.centre);
         // Maps the circle onto the texture, with its centre at 0.5 and its rim at 0 and 1. In a
         // circle of radius 8, a vertex 4 units along axisA gets (4 / 8 + 1) * 0.5 = 0.75.
         glMultiTexCoord2fARB(GL_TEXTURE0_ARB, (mathDot(circle.axisA, fromCentre) / circle.radius + 1.0f) * 0.5f,
                              (mathDot(circle.axisB, fromCentre) / circle.radius + 1.0f) * 0.5f);
         glMultiTexCoord2fARB(GL_TEXTURE1_ARB, planeCoordinate(planesST.planeS, p), planeCoordinate(planesST.planeT, p));
         glVertex3f(p.x, p.y, p.z);
      }
      glEnd();
   }

   glDisable(GL_POLYGON_OFFSET_FILL);
   glDepthMask(1);
   LightManager::resetCombine();
   glDisable(GL_TEXTURE_2D);
   glActiveTextureARB(GL_TEXTURE0_ARB);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glDisable(GL_BLEND);
   glBlendFunc(GL_ONE, GL_ZERO);
}
