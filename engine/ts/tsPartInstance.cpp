/*
 * Splits a shape instance into parts, each a list of pointers to the source's mesh and decal
 * objects, and measures and draws those parts. breakShape walks a node tree, with random draws
 * deciding which nodes share a part, then drops the empty parts and computes bounds for the rest.
 * Detail selection and rendering go back through the source instance, so a part depends on the
 * source and on its object arrays staying in place. Rendering also relies on the source's static
 * set-up and the global render state, which are shared between parts.
 */
#include "ts/tsPartInstance.h"

#include "dgl/dgl.h"
#include "math/mathRandom.h"
#include "platform/platformGL.h"
#include "sceneGraph/detailManager.h"
#include "ts/tsMesh.h"
#include "ts/tsShape.h"
#include "ts/tsShapeRenderState.h"

namespace
{
   // The one generator of every break, seeded as constructed.
   MRandomR250 &breakRandom()
   {
      // Every draw advances this one sequence, so the outcome of a break depends on the breaks
      // made before it.
      static MRandomR250 random;
      return random;
   }
}

TSPartInstance::TSPartInstance(TSShapeInstance *source) : mSourceInstance(source) {}

TSPartInstance::TSPartInstance(TSShapeInstance *source, S32 objectIndex) : mSourceInstance(source)
{
   addObject(objectIndex);
}

// The part owns only its polygon counts. The detail record outlives it, and its back pointer is
// reset only if it still names this part, so a record already handed to another part is left
// alone.
TSPartInstance::~TSPartInstance()
{
   delete[] mPolyCounts;
   if (mDetailRecord && mDetailRecord->partInstance == this)
      mDetailRecord->partInstance = nullptr;
}

void TSPartInstance::addObject(S32 objectIndex)
{
   if (!mSourceInstance || objectIndex < 0 || U32(objectIndex) >= mSourceInstance->meshObjects.size())
      return;
   TSShapeInstance::MeshObjectInstance &object = mSourceInstance->meshObjects[U32(objectIndex)];
   // Visibility is tested once, when the object is added. An object below 0.01 brings no decals
   // either, and a part whose objects all fail here stays empty.
   if (object.visibility < 0.01f)
      return;
   mMeshObjects.pushBack(&object);

   // The object's decals: its first, then each one's next sibling. Links
   // come from the shape's set-up, which keeps them inside the arrays; the
   // walk is still bounded so that no chain can loop.
   const TSShape *shape = mSourceInstance->getShape();
   S32 decal = shape->objects[U32(objectIndex)].firstDecal;
   for (U32 steps = 0; decal >= 0 && U32(decal) < mSourceInstance->decalObjects.size() &&
                       steps < mSourceInstance->decalObjects.size();
        steps++)
   {
      TSShapeInstance::DecalObjectInstance &instance = mSourceInstance->decalObjects[U32(decal)];
      if (instance.frame >= 0)
         mDecalObjects.pushBack(&instance);
      decal = shape->decals[U32(decal)].nextSibling;
   }
}

// Needs a source instance with a shape and a valid node index. It takes the objects of this node
// alone; child nodes are left to breakNode.
void TSPartInstance::addNodeObjects(S32 node)
{
   const TSShape *shape = mSourceInstance->getShape();
   for (S32 object = shape->nodes[U32(node)].firstObject; object >= 0 && U32(object) < shape->objects.size();
        object = shape->objects[U32(object)].nextSibling)
      addObject(object);
}

void TSPartInstance::breakShape(TSShapeInstance *source, S32 subShape, Vector<TSPartInstance *> &parts,
                                const F32 *probShatter, const F32 *probBreak, S32 probDepth)
{
   const TSShape *shape = source ? source->getShape() : nullptr;
   if (!shape || subShape < 0 || U32(subShape) >= shape->subShapeFirstNode.size() ||
       shape->subShapeNodeCount[U32(subShape)] <= 0)
      return;
   // Entries already in parts are kept untouched; only those from this index on belong to this
   // break.
   const U32 firstNew = parts.size();
   breakNode(source, shape->subShapeFirstNode[U32(subShape)], nullptr, parts, probShatter, probBreak, probDepth);

   U32 kept = firstNew;
   // Closes the gaps in place: with new parts at 2, 3 and 4 and the one at 3 empty, the part at 4
   // moves to 3 and the size becomes 4. The surviving parts are left to the caller to delete.
   for (U32 i = firstNew; i < parts.size(); i++)
   {
      TSPartInstance *part = parts[i];
      if (part->mMeshObjects.empty())
      {
         delete part;
         continue;
      }
      part->computeBounds();
      parts[kept++] = part;
   }
   parts.resize(kept);
}

void TSPartInstance::breakNode(TSShapeInstance *source, S32 node, TSPartInstance *current,
                               Vector<TSPartInstance *> &parts, const F32 *probShatter, const F32 *probBreak,
                               S32 depth)
{
   const TSShape *shape = source->getShape();
   // This node's own chances are read before the pointers move on for its children. A null table
   // counts as certainty.
   const F32 shatter = probShatter ? *probShatter : 1.0f;
   const F32 breakOff = probBreak ? *probBreak : 1.0f;
   // With both tables given and depth 3, the root uses entry 0, its children entry 1, and all
   // deeper nodes entry 2, because the pointers stop once depth reaches 1.
   if (depth > 1)
   {
      // Children use the next level's probabilities.
      if (!probShatter)
         probBreak = nullptr;
      else if (probBreak)
      {
         probShatter++;
         probBreak++;
         depth--;
      }
   }

   MRandomR250 &random = breakRandom();
   // A chance of 0.3 shatters on draws below 0.3 and comes in here on the others. A null
   // probShatter makes no draw and always shatters.
   if (probShatter && shatter <= random.nextFloat())
   {
      // No shatter: this node's objects go to the current part, or to a
      // new one when the node breaks off.
      const bool stays = probBreak && breakOff <= random.nextFloat() && current;
      if (!stays)
      {
         current = new TSPartInstance(source);
         parts.pushBack(current);
      }
      // The node's objects join before the recursion, and the children receive this part as the
      // one they may stay in.
      current->addNodeObjects(node);
      for (S32 child = shape->nodes[U32(node)].firstChild; child >= 0;
           child = shape->nodes[U32(child)].nextSibling)
         breakNode(source, child, current, parts, probShatter, probBreak, depth);
      return;
   }

   // Shatter: each object a part of its own.
   for (S32 object = shape->nodes[U32(node)].firstObject; object >= 0 && U32(object) < shape->objects.size();
        object = shape->objects[U32(object)].nextSibling)
      parts.pushBack(new TSPartInstance(source, object));
   // The children get no current part, since this node's objects were scattered over several.
   for (S32 child = shape->nodes[U32(node)].firstChild; child >= 0; child = shape->nodes[U32(child)].nextSibling)
      breakNode(source, child, nullptr, parts, probShatter, probBreak, depth);
}

void TSPartInstance::computeBounds()
{
   // Starts inverted, so the first box replaces both corners.
   mBounds.min.set(1e31f, 1e31f, 1e31f);
   mBounds.max.set(-1e31f, -1e31f, -1e31f);
   if (mSourceInstance)
   {
      // Brackets the mesh queries below; clearStatics must follow on every path out of the loop.
      mSourceInstance->setStatics(0, 0.0f, nullptr);
      for (TSShapeInstance::MeshObjectInstance *object : mMeshObjects)
      {
         // Bounds come from detail 0, each object at its current frame. Objects with no mesh
         // there, or with a frame outside the mesh's range, add nothing.
         TSMesh *mesh = object->getMesh(0);
         if (!mesh || object->frame < 0 || object->frame >= mesh->frameCount)
            continue;
         MatrixF transform;
         if (object->nodeIndex >= 0 && U32(object->nodeIndex) < mSourceInstance->nodeTransforms.size())
            transform = mSourceInstance->nodeTransforms[U32(object->nodeIndex)];
         Box3F box;
         mesh->computeBounds(transform, box, object->frame, nullptr, nullptr);
         mBounds.min.componentMin(box.min);
         mBounds.max.componentMax(box.max);
      }
      mSourceInstance->clearStatics();
   }
   // The radius is half the box diagonal, so the sphere around the centre encloses the whole box.
   mCenter = mBounds.min.plus(mBounds.max).times(0.5f);
   mRadius = mBounds.max.minus(mCenter).length();
}

// Takes the first size below pixelSize, so sizes must run from large to small. With 100, 40 and
// 10, a pixel size of 60 gives detail 1, exactly 40 gives 2, and 5 gives -1, which render treats
// as nothing to draw.
void TSPartInstance::selectCurrentDetailBySize(F32 pixelSize, const F32 *sizes, S32 count)
{
   mCurrentDetail = -1;
   for (S32 i = 0; i < count; i++)
      if (sizes[i] < pixelSize)
      {
         mCurrentDetail = i;
         return;
      }
}

void TSPartInstance::selectCurrentDetail(F32 distance)
{
   const TSShape *shape = mSourceInstance ? mSourceInstance->getShape() : nullptr;
   if (!shape)
      return;
   // A part with its own sizes picks from them and leaves the intra detail as it was.
   if (mSizes)
   {
      const F32 pixelSize =
         dgl::GetViewportScale() * dgl::RadiusToPixels(distance, shape->radius) * TSShapeInstance::smDetailAdjust;
      selectCurrentDetailBySize(pixelSize, mSizes, mDetailCount);
      return;
   }
   // chooseDetail must run first, as the two values copied below are read back from the source.
   mSourceInstance->chooseDetail(distance);
   mCurrentDetail = mSourceInstance->getCurrentDetail();
   mCurrentIntraDetail = mSourceInstance->getIntraDetail();
}

S32 TSPartInstance::getPolyCount(S32 detail)
{
   const TSShape *shape = mSourceInstance ? mSourceInstance->getShape() : nullptr;
   if (!shape)
      return 0;
   // Counts are built for all details on the first call and kept, so objects added later do not
   // change them.
   if (!mPolyCounts)
   {
      // A smallest visible detail of 3 means details 0 to 3, hence four counts. A part with its
      // own sizes keeps its own count.
      if (!mSizes)
         mDetailCount = shape->smallestVisibleDetail + 1;
      if (mDetailCount < 0)
         mDetailCount = 0;
      mPolyCounts = new S32[U32(mDetailCount) + 1];
      for (S32 i = 0; i < mDetailCount; i++)
      {
         S32 count = 0;
         for (TSShapeInstance::MeshObjectInstance *object : mMeshObjects)
            if (TSMesh *mesh = object->getMesh(i))
               count += mesh->getPolyCount();
         mPolyCounts[i] = count;
      }
   }
   return detail >= 0 && detail < mDetailCount ? mPolyCounts[detail] : 0;
}

void TSPartInstance::render(S32 detail, const Point3F *objectScale)
{
   if (!mSourceInstance || !mSourceInstance->getShape() || detail < 0)
      return;
   TSShapeInstance &source = *mSourceInstance;
   TSMaterialList *materials = source.getMaterialList();
   // The statics and texturing set here serve all passes below and are released at the end, so a
   // new pass belongs between them.
   source.setStatics(0, mCurrentIntraDetail, objectScale);
   source.setupTexturing(detail, mCurrentIntraDetail);
   TSMesh::beginMaterials();
   for (TSShapeInstance::MeshObjectInstance *object : mMeshObjects)
      object->render(detail, materials);
   TSShapeInstance::popLoadedTransform();
   TSMesh::endMaterials();

   // Held by reference, so each mode is read as it stands when its test is reached. Only the
   // separate-pass value of a mode costs another walk over the objects.
   const ShapeRenderState &rs = gShapeRenderState;
   if (rs.detailMapMode == ShapeRenderState::DetailMapPass)
   {
      TSMesh::beginDetailPass();
      for (TSShapeInstance::MeshObjectInstance *object : mMeshObjects)
         object->renderDetailMap(detail, materials);
      TSShapeInstance::popLoadedTransform();
      TSMesh::endDetailPass();
   }
   if (rs.envMapMode == ShapeRenderState::EnvMapPass)
   {
      TSMesh::beginEnvironmentPass();
      for (TSShapeInstance::MeshObjectInstance *object : mMeshObjects)
         object->renderEnvironmentMap(detail, materials);
      TSShapeInstance::popLoadedTransform();
      TSMesh::endEnvironmentPass();
   }
   if (rs.secondMapMode == ShapeRenderState::SecondMapPass)
   {
      TSMesh::beginSecondMapPass();
      for (TSShapeInstance::MeshObjectInstance *object : mMeshObjects)
         object->renderSecondMap(detail, materials);
      TSShapeInstance::popLoadedTransform();
      TSMesh::endSecondMapPass();
   }
   if (!mDecalObjects.empty())
   {
      // The state returned here must be handed back to endDecalPass after the last decal.
      const TSShapeInstance::DecalPassState saved = TSShapeInstance::beginDecalPass();
      for (TSShapeInstance::DecalObjectInstance *decal : mDecalObjects)
         decal->render(detail, materials);
      TSShapeInstance::popLoadedTransform();
      TSShapeInstance::endDecalPass(saved);
   }
   if (rs.fogMode == ShapeRenderState::FogPass)
   {
      // With lighting on, OpenGL would not use the plain glColor4f value, so it is turned off and
      // restored only if it was on.
      const bool lighting = glIsEnabled(GL_LIGHTING) != 0;
      glDisable(GL_LIGHTING);
      glEnable(GL_BLEND);
      // Mixes fog over the picture by its alpha: 0.25 gives a quarter fog colour and three
      // quarters of what is already drawn.
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glEnableClientState(GL_VERTEX_ARRAY);
      glColor4f(rs.fogColor.red, rs.fogColor.green, rs.fogColor.blue, rs.fogColor.alpha);
      for (TSShapeInstance::MeshObjectInstance *object : mMeshObjects)
         object->renderFog(detail, materials);
      TSShapeInstance::popLoadedTransform();
      // Unlike lighting, these states are not saved but set to fixed values: no blending, GL's
      // default blend factors, no vertex array and white.
      glDisable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ZERO);
      glDisableClientState(GL_VERTEX_ARRAY);
      glColor4f(1, 1, 1, 1);
      if (lighting)
         glEnable(GL_LIGHTING);
   }
   TSMesh::endMaterials();
   source.clearStatics();
}
