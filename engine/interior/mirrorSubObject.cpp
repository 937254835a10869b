/*
 * Shows the scene's reflection in a set of interior surfaces by way of the scene graph's transform
 * portals. Preparing the image rejects mirrors that cannot be seen and registers a portal; the
 * portal callbacks then reflect the view and fit the frustum to the mirror's outlines. portalOpen
 * marks the mirror's pixels in the stencil buffer and pushes their depth to the far plane, and
 * portalClose blends the textured surfaces over the result and zeroes the marks. The world-space
 * reflection is cached behind reflectionReady, while the stencil clear is shared between mirrors
 * through file-level state.
 */
#include "interior/mirrorSubObject.h"

#include "core/stream.h"
#include "dgl/dgl.h"
#include "dgl/materialList.h"
#include "interior/interior.h"
#include "interior/interiorInstance.h"
#include "interior/interiorLMManager.h"
#include "interior/interiorRenderImage.h"
#include "interior/interiorRes.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sceneGraph/sgUtil.h"

ImplementConsoleClass(MirrorSubObject);

namespace
{
   // The traversal whose first mirror cleared the stencil buffer.
   U32 gStencilClearKey = 0;
   // Makes the first portalOpen clear the buffer even if the scene's state key then equals the
   // initial 0.
   bool gStencilCleared = false;
   U32 gStencilClearCount = 0;

   // Object-linear generation uses the vertex as submitted, before the modelview, so the
   // interior's planes apply unchanged however the building is placed or scaled.
   void setObjectPlanes(GLenum coordinate, const Plane3F &plane)
   {
      const GLfloat equation[4] = {plane.x, plane.y, plane.z, plane.d};
      glTexGeni(coordinate, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
      glTexGenfv(coordinate, GL_OBJECT_PLANE, equation);
   }

   void setUnitPlanes(const Interior::TexGenPair &planes)
   {
      setObjectPlanes(GL_S, planes.planeS);
      setObjectPlanes(GL_T, planes.planeT);
   }

   // Leaves the unit active, which is why setUnitPlanes can follow directly and affect the same
   // unit.
   void enableUnit(GLenum unit, U32 texture)
   {
      if (gGLState.ARBMultitexture)
         glActiveTextureARB(unit);
      glEnable(GL_TEXTURE_2D);
      glEnable(GL_TEXTURE_GEN_S);
      glEnable(GL_TEXTURE_GEN_T);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      glBindTexture(GL_TEXTURE_2D, texture);
   }

   void disableUnit(GLenum unit)
   {
      if (gGLState.ARBMultitexture)
         glActiveTextureARB(unit);
      glDisable(GL_TEXTURE_2D);
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   }
}

MirrorSubObject::MirrorSubObject()
   : detailLevel(0), zone(0), opacity(1.0f), centroid(0, 0, 0), surfaceCount(0), surfaceStart(0),
     reflectionReady(false)
{
   mTypeMask = StaticObjectType;
}

bool MirrorSubObject::readSubObject(Stream &stream)
{
   if (stream.getStatus() != Stream::Ok)
      return false;
   // The order of the reads is the stored format and must match writeSubObject. The status is
   // checked once after the last read, so after a failure the fields may be partly overwritten.
   stream.read(&detailLevel);
   stream.read(&zone);
   stream.read(&opacity);
   stream.read(&surfaceCount);
   stream.read(&surfaceStart);
   stream.readPoint3F(&centroid);
   return stream.getStatus() == Stream::Ok;
}

bool MirrorSubObject::writeSubObject(Stream &stream) const
{
   if (stream.getStatus() != Stream::Ok)
      return false;
   stream.write(detailLevel);
   stream.write(zone);
   stream.write(opacity);
   stream.write(surfaceCount);
   stream.write(surfaceStart);
   stream.writePoint3F(centroid);
   return stream.getStatus() == Stream::Ok;
}

// The caller receives a new object. The reflection is not copied: reflectionReady stays false in
// the clone, so the matrix is computed from the new owner's placement when first needed.
InteriorSubObject *MirrorSubObject::cloneForInstance(InteriorInstance *instance) const
{
   MirrorSubObject *copy = new MirrorSubObject;
   copy->detailLevel = detailLevel;
   copy->zone = zone;
   copy->opacity = opacity;
   copy->centroid = centroid;
   copy->surfaceCount = surfaceCount;
   copy->surfaceStart = surfaceStart;
   copy->owner = instance;
   return copy;
}

//-----------------------------------------------------------------------------
// Geometry.

Interior *MirrorSubObject::getInterior() const
{
   if (!owner || detailLevel >= owner->getNumDetailLevels())
      return nullptr;
   return owner->getResource()->detailLevels[detailLevel];
}

Plane3F MirrorSubObject::getLocalPlane() const
{
   const Interior *interior = getInterior();
   if (!interior || surfaceStart >= U32(interior->surfaces.size()))
      return Plane3F(0, 0, 1, 0);
   return interior->resolvePlane(interior->surfaces[surfaceStart].planeRef);
}

S32 MirrorSubObject::getSceneZone() const
{
   if (!owner)
      return -1;
   // Interior zones from 1 up map onto the instance's range of scene zones: with a range starting
   // at 12, zone 3 becomes 14. Zone 0, or an instance without a range, uses the first zone the
   // instance itself lies in, and -1 if it lies in none.
   if (zone != 0 && owner->getZoneRangeStart() != 0xFFFFFFFF)
      return S32(owner->getZoneRangeStart() + zone - 1);
   const ZoneRef *first = owner->getZoneRefs();
   return first ? first->zone : -1;
}

void MirrorSubObject::computeReflection()
{
   // About the plane in the world, its normal of unit length: a scaled
   // building's mirror reflects as truly as an unscaled one's.
   Plane3F plane;
   portalGetPlane(0, plane);
   const F32 axis[3] = {plane.x, plane.y, plane.z};
   // Builds I - 2nn^T with translation -2dn, which holds only for a unit normal n. For the plane z
   // = 5, n is (0, 0, 1) and d is -5, so the third row becomes (0, 0, -1, 10) and a point at z = 7
   // goes to z = 3.
   reflection.identity();
   for (S32 row = 0; row < 3; row++)
   {
      for (S32 column = 0; column < 3; column++)
         reflection(row, column) = (row == column ? 1.0f : 0.0f) - 2.0f * axis[row] * axis[column];
      reflection(row, 3) = -2.0f * plane.d * axis[row];
   }
   reflectionReady = true;
}

//-----------------------------------------------------------------------------
// The frame's image and portal.

SceneRenderImage *MirrorSubObject::prepSubObjectRenderImage(SceneState *state, const Point3F &camera)
{
   if (!owner || !getInterior())
      return nullptr;
   if (!reflectionReady)
      computeReflection();
   const Plane3F plane = getLocalPlane();
   if (plane.sideOfPoint(camera) != 1)
      return nullptr;
   const S32 sceneZone = getSceneZone();
   if (sceneZone < 0)
      return nullptr;

   // Allocated after the last early return, so a rejected mirror leaves no image behind.
   SubObjectRenderImage *image = new SubObjectRenderImage;
   image->object = this;
   image->sortType = SortNormal;

   // Just in front of the mirror, placed as the reflection is: scaled in
   // interior space, then carried to the world.
   const Point3F local = centroid.plus(plane.getNormal().times(0.01f));
   const Point3F scale = getOwnerScale();
   Point3F point;
   getOwnerTransform().transformPointTo(Point3F(local.x * scale.x, local.y * scale.y, local.z * scale.z), point);
   state->insertTransformPortal(this, 0, sceneZone, point, true);
   return image;
}

void MirrorSubObject::portalTransformView(U32, const MatrixF &in, MatrixF &out)
{
   if (!reflectionReady)
      computeReflection();
   // Multiplying on the right reflects world points first and then applies the incoming view. The
   // reflection has determinant -1, so the resulting view has the opposite handedness.
   out = in;
   out.postMultiply(reflection);
}

void MirrorSubObject::portalTransformPoint(U32, Point3F &point)
{
   if (!reflectionReady)
      computeReflection();
   reflection.transformPoint(point);
}

bool MirrorSubObject::portalComputeFrustum(U32, const F64 *oldFrustum, F64 nearPlane, F64 farPlane,
                                           const RectI &oldViewport, F64 *newFrustum, RectI &newViewport,
                                           bool flip)
{
   const Interior *interior = getInterior();
   if (!interior)
      return false;
   // Each outline as windings of the fitting's size: a convex outline of
   // more points is cut into a fan of convex pieces that cover it.
   Vector<SGUtil::Winding> windings;
   Vector<U32> outline;
   const U32 end = std::min<U32>(surfaceStart + surfaceCount, U32(interior->surfaces.size()));
   for (U32 s = surfaceStart; s < end; s++)
   {
      interior->surfaceOutline(interior->surfaces[s], outline);
      // One index outside the vertex list drops the whole surface from the fitting; the others
      // still count.
      bool inside = outline.size() >= 3;
      for (U32 index : outline)
         inside = inside && index < U32(interior->vertices.size());
      if (!inside)
         continue;
      const U32 room = SGUtil::MaxPortalPoints;
      // Each piece starts at outline point 0, and stepping by room - 2 makes neighbours share an
      // edge point so no gap opens. With room for 8, an outline of 12 points gives 0, 1 to 7 and
      // then 0, 7 to 11.
      for (U32 first = 1; first + 1 < U32(outline.size()); first += room - 2)
      {
         SGUtil::Winding winding;
         winding.numPoints = 0;
         winding.points[winding.numPoints++] = interior->vertices[outline[0]].point;
         for (U32 i = first; i < U32(outline.size()) && winding.numPoints < room; i++)
            winding.points[winding.numPoints++] = interior->vertices[outline[i]].point;
         windings.pushBack(winding);
      }
   }
   // Without a usable outline there is nothing to fit, and taking the address of windings[0] below
   // needs at least one element.
   if (windings.empty())
      return false;

   // The windings are in interior space, so the matrix is view times transform times scale. The
   // view is read back from GL, so it must be the current modelview when this is called.
   MatrixF modelview;
   dgl::GetModelviewMatrix(modelview);
   MatrixF placement = getOwnerTransform();
   const Point3F scale = getOwnerScale();
   MatrixF scaling;
   scaling(0, 0) = scale.x;
   scaling(1, 1) = scale.y;
   scaling(2, 2) = scale.z;
   placement.postMultiply(scaling);
   modelview.postMultiply(placement);
   return SGUtil::computeFrustumFromWindings(oldFrustum, nearPlane, farPlane, oldViewport, &windings[0],
                                             windings.size(), modelview, newFrustum, newViewport, flip);
}

void MirrorSubObject::portalGetPlane(U32, Plane3F &plane)
{
   mathTransformPlane(getOwnerTransform(), getOwnerScale(), getLocalPlane(), plane);
}

//-----------------------------------------------------------------------------
// The stencilled passes.

bool MirrorSubObject::beginSurfaceDraw(Interior *&interior)
{
   interior = getInterior();
   // This range check is what lets drawSurfaces index the surfaces without testing them again.
   if (!interior || interior->vertices.empty() || surfaceStart + surfaceCount > U32(interior->surfaces.size()))
      return false;
   const Point3F scale = getOwnerScale();
   // From here on the caller owes a glPopMatrix and must disable the vertex array, as portalOpen
   // and portalClose do at their ends.
   glPushMatrix();
   dgl::MultMatrix(getOwnerTransform());
   glScalef(scale.x, scale.y, scale.z);
   glEnableClientState(GL_VERTEX_ARRAY);
   glVertexPointer(3, GL_FLOAT, sizeof(Interior::InteriorVertex), &interior->vertices[0].point);
   return true;
}

// Needs the matrix and vertex array set up by beginSurfaceDraw. With lightmapPlanes set it reloads
// unit 1's planes per surface, since each surface has its own lightmap placement; the marking
// passes use no texture and skip that.
void MirrorSubObject::drawSurfaces(const Interior &interior, bool lightmapPlanes) const
{
   for (U32 s = surfaceStart; s < surfaceStart + surfaceCount; s++)
   {
      const Interior::Surface &surface = interior.surfaces[s];
      // The sum is taken in 64 bits so a large start and count cannot wrap round and pass the
      // test. A strip of fewer than 3 indices holds no triangle.
      if (surface.windingStart + U64(surface.windingCount) > U64(interior.windings.size()) ||
          surface.windingCount < 3)
         continue;
      if (lightmapPlanes && s < U32(interior.lightmapTexGens.size()))
      {
         if (gGLState.ARBMultitexture)
            glActiveTextureARB(GL_TEXTURE1_ARB);
         setUnitPlanes(interior.lightmapTexGens[s]);
      }
      glDrawElements(GL_TRIANGLE_STRIP, GLsizei(surface.windingCount), GL_UNSIGNED_INT,
                     &interior.windings[surface.windingStart]);
   }
}

void MirrorSubObject::portalOpen(U32, SceneState *, SceneState *parentState)
{
   // The mirror's own surface is seen from the parent's view, so it is drawn with the parent's
   // projection for that zone.
   const S32 sceneZone = getSceneZone();
   if (parentState && sceneZone >= 0 && U32(sceneZone) < parentState->getNumZones())
      parentState->loadZoneProjection(U32(sceneZone));
   Interior *interior;
   if (!beginSurfaceDraw(interior))
      return;

   // glClear obeys the stencil mask, so the mask has to be opened fully before the clear below.
   glClearStencil(0);
   glStencilMask(0xFFFFFFFF);
   glEnable(GL_STENCIL_TEST);
   // Once per frame: every mirror's mark is cleared as its surface is drawn.
   if (!gStencilCleared || gStencilClearKey != SceneGraph::smStateKey)
   {
      gStencilCleared = true;
      gStencilClearKey = SceneGraph::smStateKey;
      gStencilClearCount++;
      glClear(GL_STENCIL_BUFFER_BIT);
   }

   // The mirror's pixels get the fog colour and stencil 1...
   const ColorF fog = gClientSceneGraph ? gClientSceneGraph->getFogColor() : ColorF(0, 0, 0, 1);
   glColor4f(fog.red, fog.green, fog.blue, 1.0f);
   // The mark is written only where the depth test passes, so parts of the mirror hidden by nearer
   // geometry keep 0 and receive no reflection.
   glStencilFunc(GL_ALWAYS, 1, 0xFFFFFFFF);
   glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
   drawSurfaces(*interior, false);

   // ...then the far plane's depth, so the reflection draws over them.
   glDepthRange(1, 1);
   // The first pass can leave the mirror's own nearer depth here, against which a depth of 1 would
   // fail the usual test.
   glDepthFunc(GL_ALWAYS);
   glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
   glStencilFunc(GL_EQUAL, 1, 0xFFFFFFFF);
   glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
   drawSurfaces(*interior, false);

   // The stencil test is left enabled with the equal-to-1 function, so the reflected scene is
   // confined to the marked pixels until portalClose.
   glDepthFunc(GL_LEQUAL);
   glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
   glDepthRange(0, 1);
   glDisableClientState(GL_VERTEX_ARRAY);
   glPopMatrix();
   dgl::ResetGLState();
}

U32 MirrorSubObject::getStencilClearCount()
{
   return gStencilClearCount;
}

void MirrorSubObject::portalClose(U32, SceneState *, SceneState *)
{
   Interior *interior;
   if (!beginSurfaceDraw(interior))
   {
      // Even with nothing to draw, masking must end here or later drawing would still be tested
      // against the stencil.
      glDisable(GL_STENCIL_TEST);
      return;
   }
   glStencilFunc(GL_EQUAL, 1, 0xFFFFFFFF);
   // Drawing a pixel zeroes its mark. Overlapping triangles therefore blend it once, and the next
   // mirror, which uses the same value 1 without another clear in this frame, does not inherit it.
   glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
   // Depth writes give the drawn pixels the mirror's own depth in place of the reflected scene's.
   glDepthMask(1);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

   // The first surface supplies the base texture, its planes and the lightmap for the whole set;
   // only the lightmap planes change per surface.
   const Interior::Surface &first = interior->surfaces[surfaceStart];
   // The instance's own material list for this level takes precedence over the interior's.
   MaterialList *materials = owner->getMaterialList(detailLevel);
   if (!materials)
      materials = interior->materialList;
   U32 material = 0;
   if (materials && first.textureIndex < materials->size())
      material = materials->getMaterial(first.textureIndex).getGLTexture();
   enableUnit(GL_TEXTURE0_ARB, material);
   if (first.texGenIndex < U32(interior->texGens.size()))
      setUnitPlanes(interior->texGens[first.texGenIndex]);
   const bool lightmapUnit = gGLState.ARBMultitexture;
   if (lightmapUnit)
   {
      U32 lightmap = 0;
      if (surfaceStart < U32(interior->normalLightmapOf.size()))
         if (const TextureRef *handle = gInteriorLMManager.getHandle(
                interior->lightmapHandle, owner->getLightmapHandle(), interior->normalLightmapOf[surfaceStart]))
         {
            // Not uploaded yet when no lighting ran and the building has
            // not drawn.
            if (handle->getGLTexture() == 0)
               gInteriorLMManager.downloadGLTextures(interior->lightmapHandle);
            lightmap = handle->getGLTexture();
         }
      enableUnit(GL_TEXTURE1_ARB, lightmap);
   }

   // Both units modulate this colour, so opacity scales the blend: with opaque textures, 0.25
   // shows a quarter surface and three quarters reflection.
   glColor4f(1, 1, 1, opacity);
   drawSurfaces(*interior, lightmapUnit);

   // Unit 1 goes first so that unit 0 is the active one afterwards.
   if (lightmapUnit)
      disableUnit(GL_TEXTURE1_ARB);
   disableUnit(GL_TEXTURE0_ARB);
   glDisableClientState(GL_VERTEX_ARRAY);
   glDepthFunc(GL_LEQUAL);
   glPopMatrix();
   glDisable(GL_STENCIL_TEST);
   dgl::ResetGLState();
}
