// The shape instance's drawing: fades between detail levels, one detail
// level with its texture units and extra passes, object transforms, the
// fog texture and the shared vertex buffer.
#include "ts/tsShapeInstance.h"

#include "console/console.h"
#include "dgl/dgl.h"
#include "dgl/gBitmap.h"
#include "lightingSystem/lightManager.h"
#include "platform/platformGL.h"
#include "platform/profiler.h"
#include "ts/tsLastDetail.h"
#include "ts/tsMaterialList.h"
#include "ts/tsMesh.h"
#include "ts/tsShapeRenderState.h"

#include <cmath>
#include <cstring>

bool TSShapeInstance::smFogOn = false;
// The fog bitmap and its texture handle are shared by all instances. prepareFogTexture creates
// them on demand and releaseFogTexture deletes them.
GBitmap *TSShapeInstance::smFogBitmap = nullptr;
TextureRef *TSShapeInstance::smFogTextureHandle = nullptr;
ColorF TSShapeInstance::smFogColor(0, 0, 0, 0);
F32 TSShapeInstance::smFogAmount = -1.0f;
// Kept apart from smFogAmount because the texels' alpha is written only while smFogTexturePref is
// on. The negative start differs from any real amount, so the first one gets written.
F32 TSShapeInstance::smFogAlphaAmount = -1.0f;

namespace
{
   ShapeRenderState &state() { return gShapeRenderState; }

   // Makes the node transform current on the modelview: pops the one
   // loaded (if any) and pushes the new one when they differ.
   void loadNodeTransform(S32 nodeIndex)
   {
      ShapeRenderState &rs = state();
      const MatrixF *transform = nodeIndex >= 0 && rs.nodeTransforms ? rs.nodeTransforms + nodeIndex : nullptr;
      // Compares addresses, not contents. Consecutive objects on one node reuse the loaded matrix,
      // so a node transform must not be changed in place while it is loaded.
      if (transform == rs.loadedTransform)
         return;
      // At most one node matrix is on the stack at a time. Popping it first makes the new one
      // multiply the caller's modelview and not the previous node's.
      if (rs.loadedTransform)
         glPopMatrix();
      if (transform)
      {
         glPushMatrix();
         dgl::MultMatrix(*transform);
      }
      rs.loadedTransform = transform;
   }

   // Has to run after every series of object draws and before clearStatics, which only forgets the
   // pointer and would leave the pushed matrix on the GL stack.
   void popNodeTransform()
   {
      ShapeRenderState &rs = state();
      if (rs.loadedTransform)
         glPopMatrix();
      rs.loadedTransform = nullptr;
   }

   // One draw of an object: its node transform, the render scale around it
   // and its visibility as a fade.
   template <class Draw>
   void drawObject(S32 nodeIndex, F32 visibility, Draw draw)
   {
      ShapeRenderState &rs = state();
      loadNodeTransform(nodeIndex);
      // The scale gets a matrix level of its own inside the node's and is popped in the same call,
      // so the node matrix stays clean for the next object that shares it.
      if (rs.renderScaleOn)
      {
         glPushMatrix();
         glScalef(rs.renderScale, rs.renderScale, rs.renderScale);
      }
      // Above 0.99 an object counts as opaque and skips the fade. Otherwise the fade is set for
      // this draw alone and cleared again, so it cannot leak into the next object.
      if (visibility > 0.99f)
         draw();
      else
      {
         TSMesh::setFade(visibility);
         draw();
         TSMesh::clearFade();
      }
      if (rs.renderScaleOn)
         glPopMatrix();
   }


   // A NaN fails the first comparison and comes out as 0, so the conversion to a byte that follows
   // always gets a value from 0 to 255.
   F32 unitClamp(F32 value, F32, F32) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }

   enum : GLint
   {
      // Position, normal and one coordinate pair per vertex (32 bytes).
      VertexBufferFormat = 0x8703,
   };
}

// ---- Objects ----------------------------------------------------------------

TSMesh *TSShapeInstance::ObjectInstance::getMesh(S32) const { return nullptr; }
// The base type has no mesh, so its drawing calls do nothing. The mesh and decal instances replace
// the ones they need.
void TSShapeInstance::ObjectInstance::render(S32, TSMaterialList *) {}
void TSShapeInstance::ObjectInstance::renderEnvironmentMap(S32, TSMaterialList *) {}
void TSShapeInstance::ObjectInstance::renderDetailMap(S32, TSMaterialList *) {}
void TSShapeInstance::ObjectInstance::renderFog(S32, TSMaterialList *) {}
void TSShapeInstance::ObjectInstance::renderSecondMap(S32, TSMaterialList *) {}

TSMesh *TSShapeInstance::MeshObjectInstance::getMesh(S32 objectDetail) const
{
   // An object may have fewer meshes than the shape has detail levels. A detail past its last mesh
   // gives null, which the callers take as nothing to draw.
   if (!meshList || !object || objectDetail < 0 || objectDetail >= object->meshCount)
      return nullptr;
   return meshList[objectDetail];
}

void TSShapeInstance::MeshObjectInstance::render(S32 objectDetail, TSMaterialList *materials)
{
   // The visibility test comes first and matches the 0.01 limit used for collision, so an object
   // that has faded out neither draws nor collides.
   TSMesh *mesh = visibility > 0.01f ? getMesh(objectDetail) : nullptr;
   if (mesh)
      drawObject(nodeIndex, visibility, [&] { mesh->render(frame, materialFrame, materials); });
}

void TSShapeInstance::MeshObjectInstance::renderEnvironmentMap(S32 objectDetail, TSMaterialList *materials)
{
   TSMesh *mesh = visibility > 0.01f ? getMesh(objectDetail) : nullptr;
   if (mesh)
      drawObject(nodeIndex, visibility, [&] { mesh->renderEnvironmentPass(frame, materialFrame, materials); });
}

void TSShapeInstance::MeshObjectInstance::renderDetailMap(S32 objectDetail, TSMaterialList *materials)
{
   TSMesh *mesh = visibility > 0.01f ? getMesh(objectDetail) : nullptr;
   // The flag is tested before drawObject, so a mesh without a detail texture costs no matrix or
   // fade changes in this pass.
   if (mesh && (mesh->meshType & HasDetailTexture))
      drawObject(nodeIndex, visibility, [&] { mesh->renderDetailPass(frame, materialFrame, materials); });
}

void TSShapeInstance::MeshObjectInstance::renderFog(S32 objectDetail, TSMaterialList *materials)
{
   TSMesh *mesh = visibility > 0.01f ? getMesh(objectDetail) : nullptr;
   // Passing a visibility of 1 keeps drawObject from setting a fade around the fog draw, even for
   // a partly faded object.
   if (mesh)
      drawObject(nodeIndex, 1.0f, [&] { mesh->renderFog(frame, materials); });
}

void TSShapeInstance::MeshObjectInstance::renderSecondMap(S32 objectDetail, TSMaterialList *materials)
{
   TSMesh *mesh = visibility > 0.01f ? getMesh(objectDetail) : nullptr;
   if (mesh && (mesh->meshType & HasSecondMap))
      drawObject(nodeIndex, visibility, [&] { mesh->renderSecondMapPass(frame, materialFrame, materials); });
}

TSMesh *TSShapeInstance::DecalObjectInstance::getMesh(S32 objectDetail) const
{
   if (!meshList || !decal || objectDetail < 0 || objectDetail >= decal->meshCount)
      return nullptr;
   return meshList[objectDetail];
}

void TSShapeInstance::DecalObjectInstance::render(S32 objectDetail, TSMaterialList *materials)
{
   TSMesh *mesh = getMesh(objectDetail);
   // A decal shows only while its target object does, and a negative frame switches it off.
   if (!mesh || !targetObject || targetObject->visibility <= 0.01f || frame < 0)
      return;
   // The vertex frame comes from the target object, so the decal follows its animation, while the
   // decal's own frame is passed as the material frame.
   drawObject(nodeIndex, 1.0f, [&] { mesh->render(targetObject->frame, frame, materials); });
}

// ---- Statics ----------------------------------------------------------------

void TSShapeInstance::setStatics(S32 detail, F32 intraDetail, const Point3F *objectScale)
{
   // Publishes this instance's settings in the one global render state that the meshes and the
   // helpers above read. Only one instance can be current, and each call needs a clearStatics on
   // every way out.
   ShapeRenderState &rs = state();
   // A pointer into the instance's own array, so the array must not grow or be replaced until
   // clearStatics.
   rs.nodeTransforms = nodeTransforms.empty() ? nullptr : nodeTransforms.address();
   rs.nodeTransformCount = S32(nodeTransforms.size());
   // Assumes that no node matrix is pushed at this point. A leftover one would be forgotten here
   // and never popped.
   rs.loadedTransform = nullptr;
   rs.mergeFactor = intraDetail;
   rs.objectScale = objectScale;
   rs.detailLevel = detail;
   rs.alphaAlways = mAlphaAlways;
   // With the override off the value is 1, so code that multiplies by it needs no test of the
   // flag.
   rs.alphaAlwaysValue = mAlphaAlways ? mAlphaAlwaysValue : 1.0f;
   rs.renderScaleOn = mRenderScaleOn;
   rs.renderScale = mRenderScale;
   rs.overrideTextureOn = mOverrideTextureOn;
   rs.overrideTexture = mOverrideTexture;
   if (mShape)
      TSMesh::growMergeScratch(mShape->vertexBufferVertexCount);
}

void TSShapeInstance::clearStatics()
{
   ShapeRenderState &rs = state();
   rs.nodeTransforms = nullptr;
   rs.nodeTransformCount = 0;
   rs.loadedTransform = nullptr;
   // Assigning an empty reference stops the global state from referring to the override texture
   // once the draw is over.
   rs.overrideTexture = TextureRef();
   rs.overrideTextureOn = false;
}

// Draws the visible objects of one detail level into the caller's bits in software. Levels without
// a sub-shape (billboards) add nothing.
void TSShapeInstance::renderShadow(S32 detail, const MatrixF &projection, S32 dimension, U32 *bits)
{
   if (!mShape || detail < 0 || detail >= S32(mShape->details.size()))
      return;
   const TSShape::Detail &level = mShape->details[U32(detail)];
   if (level.subShape < 0)
      return;
   setStatics(detail, 0.0f, nullptr);
   const U32 s = U32(level.subShape);
   const S32 first = mShape->subShapeFirstObject[s];
   const S32 end = first + mShape->subShapeObjectCount[s];
   for (S32 k = first; k < end; k++)
   {
      MeshObjectInstance &object = meshObjects[U32(k)];
      TSMesh *mesh = object.visibility > 0.01f ? object.getMesh(level.objectDetail) : nullptr;
      if (!mesh || object.frame < 0 || object.frame >= mesh->frameCount)
         continue;
      // Starts from the projection again for each object, since postMultiply works in place. A
      // point goes through the node transform first and the projection second.
      MatrixF through = projection;
      if (object.nodeIndex >= 0)
         through.postMultiply(nodeTransforms[U32(object.nodeIndex)]);
      mesh->renderShadow(object.frame, through, dimension, bits, mMaterialList);
   }
   popNodeTransform();
   clearStatics();
}

// ---- Texture units ----------------------------------------------------------

void TSShapeInstance::setupTexturing(S32 detail, F32 intraDetail)
{
   // Decides how each extra layer is drawn: in a texture unit during the main draw, in a later
   // pass of its own, or not at all. Units are given out in the order environment map, detail map,
   // fog, second map, so on a card with few units the later layers are the first to fall back to
   // passes.
   ShapeRenderState &rs = state();
   rs.baseUnit = 0;
   // Newer shapes derive the limit from their own detail count and older ones use the preset. The
   // division is in integers: a smallest visible detail of 5 allows the map on levels 0 to 2.
   const S32 envLimit = mShape && mShape->isVersion23OrLater ? mShape->smallestVisibleDetail / 2 : mMaxEnvironmentMapDetail;
   const bool useEnvironmentMap =
      detail <= envLimit && mEnvironmentMapOn && !mEnvironmentMap.isNull() && mEnvironmentMapAlpha > 0.01f;
   rs.envMapAlpha = mEnvironmentMapAlpha;
   rs.envMapTexture = 0;
   if (useEnvironmentMap)
   {
      const CachedTexture *entry = mEnvironmentMap.getEntry();
      // The small version is used only when small textures are active and this entry really has
      // one. Otherwise the full texture's name is taken.
      rs.envMapTexture = TextureManager::smallTexturesActive && entry->smallTexGLName ? entry->smallTexGLName
                                                                                    : entry->texGLName;
   }
   // Fades the detail map out over the lower half of the last level that may have it. There an
   // intraDetail of 0.25 gives an alpha of 0.5, and anything above 0.5 gives 1.
   rs.detailMapAlpha = detail < mMaxDetailMapDetail || intraDetail > 0.5f ? 1.0f : 2.0f * intraDetail;
   const bool fogOn = smFogOn && !smSkipFirstFog;

   const bool detailInRange = detail <= mMaxDetailMapDetail;
   const bool secondInRange = detail <= mMaxSecondMapDetail;
   if (!gGLState.ARBMultitexture || !gGLState.EXTTextureEnvCombine)
   {
      // Everything beyond the base texture in passes of its own.
      rs.envMapMode = ShapeRenderState::NoEnvMap;
      // This pass needs multitexturing even when the combine extension is missing, so a card
      // without it gets no environment map.
      if (gGLState.ARBMultitexture && useEnvironmentMap && mAllowEnvironmentMapPass)
         rs.envMapMode = ShapeRenderState::EnvMapPass;
      rs.detailMapMode = detailInRange && mAllowDetailMaps ? ShapeRenderState::DetailMapPass : ShapeRenderState::NoDetailMap;
      rs.fogMode = fogOn ? ShapeRenderState::FogPass : ShapeRenderState::NoFog;
      rs.secondMapMode = secondInRange ? ShapeRenderState::SecondMapPass : ShapeRenderState::NoSecondMap;
   }
   else
   {
      const S32 units = gGLState.maxTextureUnits > 0 ? gGLState.maxTextureUnits : 1;
      // The next free unit, with the base texture in unit 0. With 4 units and a one-unit
      // environment map, the map takes 1, a detail map at full alpha 2 and fog 3, and the second
      // map is left to a pass.
      S32 next = 1;
      if (!useEnvironmentMap)
         rs.envMapMode = ShapeRenderState::NoEnvMap;
      else if (mEnvironmentMapOneUnit && units >= next + 1)
      {
         // (A card of one unit has no unit for it: the pass below, or none.)
         rs.envMapMode = ShapeRenderState::EnvMapOneUnit;
         rs.envMapUnit = next++;
      }
      else if (!mEnvironmentMapOneUnit && units >= 4)
      {
         rs.envMapMode = ShapeRenderState::EnvMapThreeUnits;
         rs.envMapUnit = 1;
         // Units 1 to 3 are taken. On a card with exactly 4 units nothing is free after this, and
         // the remaining layers go to passes.
         next = 4;
      }
      else
         rs.envMapMode = mAllowEnvironmentMapPass ? ShapeRenderState::EnvMapPass : ShapeRenderState::NoEnvMap;

      if (!detailInRange)
         rs.detailMapMode = ShapeRenderState::NoDetailMap;
      else if (rs.detailMapAlpha > 0.99f && units >= next + 1)
      {
         rs.detailMapMode = ShapeRenderState::DetailMapOwnUnit;
         rs.detailMapUnit = next++;
      }
      else if (rs.detailMapAlpha <= 0.9f && units >= next + 2)
      {
         // The detail map goes into unit 0 and pushes the base and environment textures up by one,
         // which is why both numbers are raised here. Alphas between 0.9 and 0.99 match neither
         // unit layout and use the pass.
         rs.detailMapMode = ShapeRenderState::DetailMapBeforeBase;
         rs.detailMapUnit = 0;
         rs.baseUnit++;
         rs.envMapUnit++;
         next += 2;
      }
      else
         rs.detailMapMode = mAllowDetailMaps ? ShapeRenderState::DetailMapPass : ShapeRenderState::NoDetailMap;

      if (!fogOn)
         rs.fogMode = ShapeRenderState::NoFog;
      else if (units >= next + 1 && rs.envMapMode != ShapeRenderState::EnvMapPass)
      {
         rs.fogMode = ShapeRenderState::FogColorUnit;
         rs.fogUnit = next++;
      }
      else
         rs.fogMode = ShapeRenderState::FogPass;

      if (!secondInRange)
         rs.secondMapMode = ShapeRenderState::NoSecondMap;
      else if (units >= next + 1)
      {
         rs.secondMapMode = ShapeRenderState::SecondMapOwnUnit;
         rs.secondMapUnit = next++;
      }
      else
         rs.secondMapMode = ShapeRenderState::SecondMapPass;
   }
   if (rs.envMapMode == ShapeRenderState::NoEnvMap)
      rs.envMapAlpha = 1.0f;
   rs.fogColor = smFogColor;
   // The amount is negative until prepareFogTexture has run, and that must not reach GL as an
   // alpha.
   rs.fogColor.alpha = smFogAmount < 0.0f ? 0.0f : smFogAmount;
   rs.useFogTexture = smFogTexturePref;
   // The name 0 stands for no fog texture, which is the case until prepareFogTexture has
   // registered one.
   rs.fogMapTexture = smFogTextureHandle ? ShapeRenderState::glNameOf(*smFogTextureHandle) : 0;
}

// ---- Fog texture ------------------------------------------------------------

void TSShapeInstance::prepareFogTexture(F32 fogAmount, const ColorF *fogColor)
{
   // Amounts up to 1/64 (about 0.016) are treated as no fog, which spares the extra unit or pass.
   smFogOn = fogAmount > 1.0f / 64.0f;
   const ColorF color = fogColor ? *fogColor : ColorF(0, 0, 0, 1);
   // Must be noted before the bitmap is made. It forces the first colour fill, because a black fog
   // colour equals the initial smFogColor and would otherwise look unchanged.
   const bool first = smFogBitmap == nullptr;
   if (first)
   {
      smFogBitmap = new GBitmap(8, 8, false, GBitmap::RGBA);
      std::memset(smFogBitmap->getBits(), 0, 8 * 8 * 4);
   }
   bool changed = false;
   if (first || color.red != smFogColor.red || color.green != smFogColor.green || color.blue != smFogColor.blue)
   {
      U8 *bits = smFogBitmap->getBits();
      const U8 r = U8(unitClamp(color.red, 0.0f, 1.0f) * 255.0f);
      const U8 g = U8(unitClamp(color.green, 0.0f, 1.0f) * 255.0f);
      const U8 b = U8(unitClamp(color.blue, 0.0f, 1.0f) * 255.0f);
      // Writes the three colour bytes of all 64 texels and leaves the fourth, the alpha, to the
      // step below.
      for (U32 i = 0; i < 64; i++)
      {
         bits[i * 4 + 0] = r;
         bits[i * 4 + 1] = g;
         bits[i * 4 + 2] = b;
      }
      changed = true;
   }
   // The amount in the texels' alpha: also when the preference was switched
   // on after the amount was last set.
   if (smFogTexturePref && fogAmount != smFogAlphaAmount)
   {
      U8 *bits = smFogBitmap->getBits();
      // Truncates to a byte: an amount of 0.5 gives 127.5 and is stored as 127.
      const U8 a = U8(unitClamp(fogAmount, 0.0f, 1.0f) * 255.0f);
      for (U32 i = 0; i < 64; i++)
         bits[i * 4 + 3] = a;
      smFogAlphaAmount = fogAmount;
      changed = true;
   }
   // Registration comes after the fills, so a new texture starts from the current texels and only
   // an existing one needs a refresh. While the texture manager is inactive no handle is made, and
   // a later call tries again.
   if (!smFogTextureHandle)
   {
      if (TextureManager::isActive())
         smFogTextureHandle = new TextureRef(TextureManager::registerTexture("fog_texture", smFogBitmap,
                                                                            TextureKind::CallerOwned, true));
   }
   else if (changed && smFogTextureHandle->getEntry())
      TextureManager::refreshFromBitmap(smFogTextureHandle->getEntry(), smFogBitmap);
   // Stored last, because the colour comparison above needs the previous value.
   smFogColor = color;
   smFogAmount = fogAmount;
}

void TSShapeInstance::releaseFogTexture()
{
   // The handle goes before the bitmap, since the texture was registered as CallerOwned and refers
   // to texels that this class must delete itself.
   if (smFogTextureHandle)
   {
      if (TextureManager::isActive())
         smFogTextureHandle->release();
      delete smFogTextureHandle;
      smFogTextureHandle = nullptr;
   }
   delete smFogBitmap;
   smFogBitmap = nullptr;
   smFogOn = false;
   // Back to the starting values, so the next prepareFogTexture builds the bitmap and texture
   // afresh.
   smFogAmount = -1.0f;
   smFogAlphaAmount = -1.0f;
   smFogColor = ColorF(0, 0, 0, 0);
}

// ---- Drawing ----------------------------------------------------------------

void TSShapeInstance::render(const Point3F *objectScale)
{
   if (!mShape || mCurrentDetailLevel < 0)
      return;
   PROFILE_SCOPE(TSShapeInstanceRender);
   gGLState.metricsCategory = 3;
   const S32 d = mCurrentDetailLevel;
   const F32 i = mCurrentIntraDetail;
   // Shapes may carry fewer fade entries than levels. A missing entry counts as 0, which means no
   // fade at that end of the level.
   const F32 in = d < S32(mShape->alphaIn.size()) ? mShape->alphaIn[U32(d)] : 0.0f;
   const F32 out = d < S32(mShape->alphaOut.size()) ? mShape->alphaOut[U32(d)] : 0.0f;
   const F32 a = mAlphaAlways ? mAlphaAlwaysValue : 1.0f;
   // The next level can be drawn beneath this one only if it exists and has a positive size.
   const bool nextPresent = d + 1 < S32(mShape->details.size()) && mShape->details[U32(d + 1)].size > 0.0f;
   // The fades below change the alpha through setAlphaAlways, so the caller's value is kept here
   // and put back at the end.
   const F32 previousAlpha = mAlphaAlwaysValue;
   // Three ranges of the position within the level. With out = 0.3 and in = 0.2, a position above
   // 0.5 draws this level alone, 0.3 to 0.5 fades the next level out beneath it, and below 0.3
   // this level itself fades out over the next.
   if (i > out + in)
      renderDetail(d, i, objectScale);
   else if (i > out)
   {
      // Fading in: the next level under, fading out as this one comes in.
      if (nextPresent)
      {
         // Here in cannot be 0, because i lies above out and not above out + in. With out = 0.3,
         // in = 0.2 and i = 0.4 the next level gets half of a.
         setAlphaAlways(a * (out + in - i) / in);
         renderDetail(d + 1, 0.0f, objectScale);
      }
      setAlphaAlways(a);
      renderDetail(d, i, objectScale);
   }
   else
   {
      // Fading out toward the next level: an alphaOut of 0 leaves the level
      // opaque (no division by 0).
      if (nextPresent)
         renderDetail(d + 1, 0.0f, objectScale);
      // With out = 0.3 and i = 0.15 this level is drawn at half of a, over the next level drawn
      // just before it.
      setAlphaAlways(out > 0.0f ? a * i / out : a);
      renderDetail(d, i, objectScale);
      setAlphaAlways(a);
   }
   setAlphaAlways(previousAlpha);
   gGLState.metricsCategory = 0;
}

// Draws one level in a fixed order: materials and texture units, the main draw, then the detail,
// environment and second-map passes, then decals and finally fog. Each series of objects ends with
// popNodeTransform so that the next one starts from the caller's matrix.
void TSShapeInstance::renderDetail(S32 detail, F32 intraDetail, const Point3F *objectScale)
{
   if (!mShape || detail < 0 || detail >= S32(mShape->details.size()))
      return;
   setStatics(detail, intraDetail, objectScale);
   const TSShape::Detail &level = mShape->details[U32(detail)];
   const S32 subShape = level.subShape;
   if (subShape < 0)
   {
      // Billboard levels draw their snapshot facing the camera (nothing
      // while their snapshots are being taken).
      if (U32(detail) < mShape->billboardDetails.size())
         if (TSLastDetail *billboard = mShape->billboardDetails[U32(detail)])
            billboard->render(mAlphaAlways ? mAlphaAlwaysValue : 1.0f, smFogOn && !smSkipFirstFog);
      clearStatics();
      return;
   }
   TSMaterialList *materials = mMaterialList;
   {
      PROFILE_SCOPE(TSShapeInstanceMaterials);
      if (materials)
         for (const IflMaterialInstance &ifl : iflMaterialInstances)
         {
            // Frame -1: an IFL without frames keeps its own texture.
            if (ifl.frame < 0)
               continue;
            // Animated materials keep their frames as further entries of the material list. With
            // firstFrame 6 and frame 2, entry 8 is copied into the material's slot, and an index
            // past the list is skipped.
            const U32 source = U32(ifl.iflMaterial->firstFrame + ifl.frame);
            if (source < materials->size() && U32(ifl.iflMaterial->materialSlot) < materials->size())
               materials->copyIflFrame(U32(ifl.iflMaterial->materialSlot), source);
         }
      // Needs the statics set above and must come before beginMaterials and the vertex buffer
      // draw, because the modes chosen here decide what those do.
      setupTexturing(detail, intraDetail);
      TSMesh::beginMaterials();
   }
   const U32 s = U32(subShape);
   const S32 first = mShape->subShapeFirstObject[s];
   const S32 translucent = mShape->subShapeFirstTranslucentObject[s];
   // Relies on a sub-shape's opaque objects coming before its translucent ones. With first 4,
   // translucent 9 and a count of 8, the opaque run is 4 to 8 and the translucent run 9 to 11.
   const S32 start = renderTranslucentOnly ? translucent : first;
   const S32 end = renderOpaqueOnly ? translucent : first + mShape->subShapeObjectCount[s];
   const S32 objectDetail = level.objectDetail;

   bool drawn = false;
   if (gGLState.vertexBuffer)
      drawn = renderWithVertexBuffer(subShape, objectDetail);
   // renderWithVertexBuffer returns false only before it has drawn anything, so this loop never
   // draws an object twice.
   if (!drawn)
      for (S32 k = start; k < end; k++)
         meshObjects[U32(k)].render(objectDetail, materials);
   popNodeTransform();
   TSMesh::endMaterials();

   ShapeRenderState &rs = state();
   const S32 allFirst = first, allEnd = first + mShape->subShapeObjectCount[s];
   if (rs.detailMapMode == ShapeRenderState::DetailMapPass)
   {
      TSMesh::beginDetailPass();
      for (S32 k = allFirst; k < allEnd; k++)
         meshObjects[U32(k)].renderDetailMap(objectDetail, materials);
      popNodeTransform();
      TSMesh::endDetailPass();
   }
   if (rs.envMapMode == ShapeRenderState::EnvMapPass)
   {
      TSMesh::beginEnvironmentPass();
      for (S32 k = allFirst; k < allEnd; k++)
         meshObjects[U32(k)].renderEnvironmentMap(objectDetail, materials);
      popNodeTransform();
      TSMesh::endEnvironmentPass();
   }
   if (rs.secondMapMode == ShapeRenderState::SecondMapPass)
   {
      TSMesh::beginSecondMapPass();
      for (S32 k = allFirst; k < allEnd; k++)
         meshObjects[U32(k)].renderSecondMap(objectDetail, materials);
      popNodeTransform();
      TSMesh::endSecondMapPass();
   }
   if (renderDecals && !renderOpaqueOnly && mShape->subShapeDecalCount[s] > 0)
      renderDecalObjects(subShape, objectDetail);
   // Uses the range of the main draw, so fog covers just the objects drawn there. Decals have
   // restored fogMode by now.
   if (rs.fogMode == ShapeRenderState::FogPass)
      renderFogPass(start, end, objectDetail);
   TSMesh::endMaterials();
   clearStatics();
}

void TSShapeInstance::renderDecalObjects(S32 subShape, S32 objectDetail)
{
   const DecalPassState saved = beginDecalPass();
   const U32 s = U32(subShape);
   const S32 first = mShape->subShapeFirstDecal[s];
   const S32 end = first + mShape->subShapeDecalCount[s];
   for (S32 k = first; k < end; k++)
      decalObjects[U32(k)].render(objectDetail, mMaterialList);
   popNodeTransform();
   endDecalPass(saved);
}

TSShapeInstance::DecalPassState TSShapeInstance::beginDecalPass()
{
   ShapeRenderState &rs = state();
   // The fog mode has to survive because renderDetail tests it right after the decals.
   const DecalPassState saved = {rs.fogMode, rs.alphaAlwaysValue};
   glEnable(GL_CULL_FACE);
   // While decals draw, clockwise faces count as front faces. endDecalPass goes back to the GL
   // default of counter-clockwise.
   glFrontFace(GL_CW);
   glEnable(GL_POLYGON_OFFSET_FILL);
   // A negative offset pulls the decals toward the viewer in depth, so they win against the
   // surface they lie on instead of flickering with it.
   glPolygonOffset(-2.0f, -2.0f);
   glEnableClientState(GL_VERTEX_ARRAY);
   glEnableClientState(GL_NORMAL_ARRAY);
   glEnableClientState(GL_TEXTURE_COORD_ARRAY);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   // Materials set unlit colours at half for the doubling combine (see
   // TSMesh::setMaterial): decals double them too, or they would draw at
   // half brightness over the objects they lie on.
   LightManager::setCombineModulate2x();
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   glDisable(GL_BLEND);
   glDepthMask(1);
   glDisable(GL_TEXTURE_2D);
   // These three modes are not restored by endDecalPass, so the decals must come after the passes
   // that test them.
   rs.envMapMode = ShapeRenderState::NoEnvMap;
   rs.detailMapMode = ShapeRenderState::NoDetailMap;
   rs.secondMapMode = ShapeRenderState::NoSecondMap;
   // Forgets the material left by the objects, so the first decal's material is not taken as
   // already set.
   rs.currentMaterialIndex = ShapeRenderState::NoMaterialIndex;
   rs.fogMode = ShapeRenderState::FogPass;
   return saved;
}

// Pairs with beginDecalPass. Any node transform must be popped before it, because it does not
// touch the matrix stack.
void TSShapeInstance::endDecalPass(const DecalPassState &saved)
{
   ShapeRenderState &rs = state();
   glDisableClientState(GL_VERTEX_ARRAY);
   glDisableClientState(GL_NORMAL_ARRAY);
   glDisableClientState(GL_TEXTURE_COORD_ARRAY);
   glDisable(GL_POLYGON_OFFSET_FILL);
   glDisable(GL_TEXTURE_2D);
   glDisable(GL_BLEND);
   glDisable(GL_CULL_FACE);
   glFrontFace(GL_CCW);
   glDepthMask(1);
   LightManager::resetCombine();
   rs.fogMode = saved.fogMode;
   rs.alphaAlwaysValue = saved.alphaAlwaysValue;
}

// The node transform helpers are local to this source, and this member makes the pop available to
// code elsewhere.
void TSShapeInstance::popLoadedTransform()
{
   popNodeTransform();
}

// Draws the objects once more in the plain fog colour, blended over what is there. At a fog alpha
// of 0.25 a pixel keeps three quarters of its colour and takes one quarter from the fog.
void TSShapeInstance::renderFogPass(S32 start, S32 end, S32 objectDetail)
{
   const ShapeRenderState &rs = state();
   // Lighting would replace the plain fog colour, so it goes off for the pass and comes back only
   // if it was on.
   const bool lighting = glIsEnabled(GL_LIGHTING) != 0;
   glDisable(GL_LIGHTING);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   glEnableClientState(GL_VERTEX_ARRAY);
   glColor4f(rs.fogColor.red, rs.fogColor.green, rs.fogColor.blue, rs.fogColor.alpha);
   for (S32 k = start; k < end; k++)
      meshObjects[U32(k)].renderFog(objectDetail, mMaterialList);
   popNodeTransform();
   glDisable(GL_BLEND);
   // One and zero are the GL default blend factors. The white colour below likewise keeps the fog
   // colour from tinting later draws.
   glBlendFunc(GL_ONE, GL_ZERO);
   glDisableClientState(GL_VERTEX_ARRAY);
   glColor4f(1, 1, 1, 1);
   if (lighting)
      glEnable(GL_LIGHTING);
}

// ---- Vertex buffer ----------------------------------------------------------
//
// The shape's vertex buffer (GL vertex-buffer extension) holds every frame and
// material frame of the finest mesh of each object of sub-shape 0, one after
// the other from the object's offset (objectVertexBufferOffsets), in format
// 0x8703: per vertex a position (3 F32), a normal (3 F32) and set-1
// coordinates (2 F32). Entries as this renderer uses them:
//   glAvailableVertexBufferEXT        buffers that can still be made (0: none)
//   glAllocateVertexBufferEXT(n, fmt) a buffer of n vertices, negative when refused
//   glLock / glUnlock                 around fills
//   glOffsetVertexBufferEXT(b, v)     the buffer's base vertex for fills and drawing
//   glFillVertexBufferEXT(b, f, n)    array vertices f..f+n-1 to base + f..
//   glSetVertexBufferEXT(b)           the arrays read from the buffer at its base;
//                                     -1 back to the client arrays
//   glFreeVertexBufferEXT(b)
// A level draws from the buffer only when its meshes share the finest mesh's
// vertices and no texture unit needs coordinates of its own (detail maps in
// a unit, second maps in a unit); everything else draws through the objects.

namespace
{
   const S32 NoVertexBuffer = -1;

   // An object's meshes run from fine to coarse, so its first one is the finest. It can be null,
   // as can the result for an object without meshes.
   TSMesh *finestMesh(const TSShape &shape, U32 object)
   {
      const TSShape::Object &o = shape.objects[object];
      return o.meshCount > 0 ? shape.meshes[U32(o.firstMesh)] : nullptr;
   }

   bool isStandardMesh(const TSMesh *mesh)
   {
      return mesh && (mesh->meshType & TSMesh::TypeMask) == TSMesh::StandardMeshType && mesh->vertsPerFrame > 0;
   }

   // Called by the texture manager with the shape as its argument. When the textures are zombified
   // the buffer is dropped as well, and the missing handle makes the next draw build a new one.
   // The callback itself stays registered.
   void vertexBufferEvent(U32 eventCode, void *shape)
   {
      if (eventCode != TextureManager::Zombified)
         return;
      TSShape *owner = static_cast<TSShape *>(shape);
      if (owner->vertexBufferHandle != NoVertexBuffer)
         glFreeVertexBufferEXT(owner->vertexBufferHandle);
      owner->vertexBufferHandle = NoVertexBuffer;
      for (S32 &offset : owner->objectVertexBufferOffsets)
         offset = -1;
   }

   // Whether an object's mesh at a detail draws from the buffer.
   bool drawsFromBuffer(const TSShape &shape, U32 object, const TSMesh *mesh)
   {
      // A negative offset marks an object that has no place in the buffer, such as one outside
      // sub-shape 0.
      if (object >= shape.objectVertexBufferOffsets.size() || shape.objectVertexBufferOffsets[object] < 0)
         return false;
      const TSMesh *finest = finestMesh(shape, object);
      // The same vertex array and the same counts mean that the finest mesh's layout in the buffer
      // also fits this mesh, so an offset worked out from this mesh's counts lands on the right
      // vertices.
      return isStandardMesh(finest) && mesh && isStandardMesh(mesh) && mesh->verts == finest->verts &&
             mesh->vertsPerFrame == finest->vertsPerFrame && mesh->frameCount == finest->frameCount &&
             mesh->materialFrameCount == finest->materialFrameCount;
   }
}

void TSShape::releaseVertexBuffer()
{
   // The registration holds a pointer to this shape, so it must be gone before the shape is. A
   // negative key means none was made.
   if (vertexBufferCallbackKey >= 0)
      TextureManager::unregisterEventCallback(U32(vertexBufferCallbackKey));
   vertexBufferCallbackKey = -1;
   if (vertexBufferHandle != NoVertexBuffer && gGLState.vertexBuffer)
      glFreeVertexBufferEXT(vertexBufferHandle);
   vertexBufferHandle = NoVertexBuffer;
}

// Builds the shape's buffer on first use, refreshes the morphed vertices, then draws the range.
// Every false return comes before the first draw, and objects the buffer cannot serve are drawn
// through their own render, so true means the whole range has been handled.
bool TSShapeInstance::renderWithVertexBuffer(S32 subShape, S32 objectDetail)
{
   PROFILE_SCOPE(TSShapeInstanceMeshes);
   ShapeRenderState &rs = state();
   if (rs.detailMapMode == ShapeRenderState::DetailMapOwnUnit ||
       rs.detailMapMode == ShapeRenderState::DetailMapBeforeBase ||
       rs.secondMapMode == ShapeRenderState::SecondMapOwnUnit)
      return false;
   TSShape &shape = *mShape;
   const U32 objectCount = shape.objects.size();
   // The offsets are indexed by object number, so the array must have exactly one entry per
   // object.
   if (shape.objectVertexBufferOffsets.size() != objectCount)
      return false;
   if (shape.vertexBufferHandle == NoVertexBuffer)
   {
      if (glAvailableVertexBufferEXT() <= 0 || shape.subShapeFirstObject.empty())
         return false;
      // Summed in 64 bits, so that a huge shape is caught by the limit below instead of wrapping.
      S64 total = 0;
      shape.hasMorphingMeshes = false;
      shape.objectVertexBufferMergeStarts.resize(objectCount);
      const S32 first = shape.subShapeFirstObject[0];
      const S32 end = first + shape.subShapeObjectCount[0];
      for (U32 o = 0; o < objectCount; o++)
      {
         shape.objectVertexBufferOffsets[o] = -1;
         TSMesh *finest = finestMesh(shape, o);
         // Starts at the full vertex count, which means that nothing has been morphed yet.
         shape.objectVertexBufferMergeStarts[o] = finest ? finest->vertsPerFrame : 0;
         if (S32(o) < first || S32(o) >= end || !isStandardMesh(finest))
            continue;
         shape.objectVertexBufferOffsets[o] = S32(total);
         // Reserves one block of vertices for each pair of frame and material frame, so switching
         // frames later only changes the base vertex.
         total += S64(finest->frameCount) * finest->materialFrameCount * finest->vertsPerFrame;
         // Morphing: any level sharing these vertices that merges some.
         const TSShape::Object &object = shape.objects[o];
         for (S32 j = 0; j < object.meshCount; j++)
         {
            const TSMesh *mesh = shape.meshes[U32(object.firstMesh + j)];
            if (mesh && mesh->verts == finest->verts && mesh->mergeIndexCount > 0)
               shape.hasMorphingMeshes = true;
         }
      }
      if (total <= 0 || total > S64(0x7FFFFFFF))
         return false;
      const S32 handle = glAllocateVertexBufferEXT(GLsizei(total), VertexBufferFormat, 0);
      if (handle < 0)
         return false;
      shape.vertexBufferHandle = handle;
      // Registered once per shape. After the buffer has been dropped the key is still valid, and
      // the same callback serves the new one.
      if (shape.vertexBufferCallbackKey < 0)
         shape.vertexBufferCallbackKey = S32(TextureManager::registerEventCallback(vertexBufferEvent, &shape));
      // The buffer holds the meshes as read: no merging while it fills.
      const F32 merge = rs.mergeFactor;
      // At 1 merging is off. The real factor is put back after the fill, because the morph step
      // below depends on it.
      rs.mergeFactor = 1.0f;
      glLockVertexBufferEXT(handle, GLsizei(total));
      for (U32 o = 0; o < objectCount; o++)
      {
         const S32 offset = shape.objectVertexBufferOffsets[o];
         if (offset < 0)
            continue;
         TSMesh *finest = finestMesh(shape, o);
         for (S32 f = 0; f < finest->frameCount; f++)
            for (S32 m = 0; m < finest->materialFrameCount; m++)
            {
               // The material frame runs fastest, in the same order as the base lambda below. The
               // two must be changed together.
               glOffsetVertexBufferEXT(handle, GLuint(offset + (f * finest->materialFrameCount + m) * finest->vertsPerFrame));
               finest->fillVertexBuffer(handle, f, m, mMaterialList);
            }
      }
      glUnlockVertexBufferEXT(handle);
      rs.mergeFactor = merge;
   }

   const U32 s = U32(subShape);
   const S32 first = shape.subShapeFirstObject[s];
   const S32 start = renderTranslucentOnly ? shape.subShapeFirstTranslucentObject[s] : first;
   const S32 end = renderOpaqueOnly ? shape.subShapeFirstTranslucentObject[s] : first + shape.subShapeObjectCount[s];
   const S32 handle = shape.vertexBufferHandle;
   auto base = [&](U32 o, const MeshObjectInstance &object, const TSMesh *mesh) {
      const S32 frame = object.frame, materialFrame = object.materialFrame;
      // An object with a frame outside the mesh gets -1 and is drawn through its own render
      // instead.
      if (frame < 0 || frame >= mesh->frameCount || materialFrame < 0 || materialFrame >= mesh->materialFrameCount)
         return -1;
      // With offset 200, 3 material frames and 24 vertices per frame, frame 2 and material frame 1
      // start at 200 + (2 * 3 + 1) * 24 = 368.
      return shape.objectVertexBufferOffsets[o] + (frame * mesh->materialFrameCount + materialFrame) * mesh->vertsPerFrame;
   };

   if (shape.hasMorphingMeshes)
   {
      PROFILE_SCOPE(TSShapeInstanceMorphVB);
      glLockVertexBufferEXT(handle, 0);
      for (S32 k = start; k < end; k++)
      {
         const U32 o = U32(k);
         MeshObjectInstance &object = meshObjects[o];
         TSMesh *mesh = object.getMesh(objectDetail);
         // Must use the same tests as the draw loop below, so that whatever is drawn from the
         // buffer has been refreshed first.
         if (object.visibility <= 0.01f || !drawsFromBuffer(shape, o, mesh))
            continue;
         const S32 at = base(o, object, mesh);
         if (at < 0)
            continue;
         // From this level's merged tail, or lower where the last refill
         // morphed more (its vertices go back as read).
         const bool merging = rs.mergeFactor < 1.0f && mesh->mergeIndexCount > 0 &&
                              mesh->mergeIndexCount <= mesh->vertsPerFrame;
         // Merged vertices lie at the end of a frame. With 100 vertices and 30 merges, the first
         // 70 stay as read and the tail starts at 70.
         const S32 tail = merging ? mesh->vertsPerFrame - mesh->mergeIndexCount : mesh->vertsPerFrame;
         // If the last refill started at 60 and the tail is now 70, vertices 60 to 99 are written:
         // 60 to 69 return to their original places and the rest are merged anew.
         const S32 from = std::min(tail, shape.objectVertexBufferMergeStarts[o]);
         if (from < mesh->vertsPerFrame)
         {
            glOffsetVertexBufferEXT(handle, GLuint(at));
            mesh->fillVertexBufferMerged(handle, mesh->vertsPerFrame - from, object.frame, object.materialFrame, mMaterialList);
         }
         // Remembers how far down this refill morphed. Without merging it becomes the full count,
         // and the next unmerged draw refills nothing.
         shape.objectVertexBufferMergeStarts[o] = tail;
      }
      glUnlockVertexBufferEXT(handle);
   }

   {
      PROFILE_SCOPE(TSShapeInstanceRenderVB);
      for (S32 k = start; k < end; k++)
      {
         const U32 o = U32(k);
         MeshObjectInstance &object = meshObjects[o];
         TSMesh *mesh = object.getMesh(objectDetail);
         if (object.visibility <= 0.01f || !mesh)
            continue;
         const S32 at = drawsFromBuffer(shape, o, mesh) ? base(o, object, mesh) : -1;
         if (at < 0)
         {
            // The object's own render reads the client arrays, so the buffer left by the previous
            // object has to be switched off first.
            glSetVertexBufferEXT(-1);
            object.render(objectDetail, mMaterialList);
            continue;
         }
         // The base vertex is set before the buffer is selected, because the arrays are then read
         // from that base.
         glOffsetVertexBufferEXT(handle, GLuint(at));
         glSetVertexBufferEXT(handle);
         drawObject(object.nodeIndex, object.visibility,
                    [&] { mesh->renderFromVertexBuffer(object.frame, object.materialFrame, mMaterialList); });
      }
      // The passes after the main draw use client arrays and must not find the buffer still
      // selected.
      glSetVertexBufferEXT(-1);
   }
   return true;
}
