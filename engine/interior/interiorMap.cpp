/*
 * Places a parsed brush map in the scene as one object. Adding it loads the resource, makes one
 * texture per material, fits the brushes and texture planes to the geometry scale and texture
 * sizes, and computes the object box. Drawing, ray casts and convex collection then walk the
 * resource's brush list through one shared solidity test, and a collision piece refers to its
 * brush by index in that list. Setters mark dirty bits that packUpdate turns into fields, which
 * unpackUpdate must read in the same order. The file name has to be set before onAdd runs, because
 * the file is opened there.
 */
#include "interior/interiorMap.h"
#include "math/mathFinite.h"

#include "collision/abstractPolyList.h"
#include "collision/collision.h"
#include "collision/convexBrush.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "dgl/dgl.h"
#include "dgl/gBitmap.h"
#include "interior/interiorMapRes.h"
#include "math/mathRandom.h"
#include "math/mathRoutineTable.h"
#include "platform/fileSystem.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/netConnection.h"

#include <cmath>
#include <cstdio>
#include <cstring>

ImplementNetObjectClass(InteriorMap);

namespace
{
   const GLenum TextureUnit0 = GL_TEXTURE0_ARB;
   const GLenum TextureUnit1 = GL_TEXTURE1_ARB;
   const GLenum MaterialAmbient = 0x1200;
   const GLenum MaterialDiffuse = 0x1201;

   // Modes that bind face textures.
   bool texturedMode(U32 mode)
   {
      // Mode 9 counts as textured although renderBrushes binds no face material for it: unit 0
      // keeps the white texture.
      return mode == 0 || mode == 2 || mode == 9 || mode == 10;
   }

   // Leaves the given unit active, and renderBrushes relies on that: each glDisable after a call
   // here acts on the unit just chosen.
   void setTextureEnvironment(GLenum unit, GLint mode)
   {
      glActiveTextureARB(unit);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
   }
}

//-----------------------------------------------------------------------------
// Brush pieces.

InteriorMapConvex::InteriorMapConvex() : map(nullptr), brushIndex(-1), box(0, 0, 0, 0, 0, 0)
{
   // collectConvexes tests this value before it casts a Convex to InteriorMapConvex, so a piece
   // without it would not be recognised as already present.
   kind = MapInteriorConvexKind;
}

// The box is stored unscaled, so each corner is scaled per axis first and the matrix is applied
// afterwards, in place. With a scale of (2, 1, 1), an x range of -1 to 3 becomes -2 to 6 before
// the transform.
Box3F InteriorMapConvex::getBoxInTransform(const MatrixF &matrix, const Point3F &scale)
{
   Box3F result(box.min.x * scale.x, box.min.y * scale.y, box.min.z * scale.z, box.max.x * scale.x,
                box.max.y * scale.y, box.max.z * scale.z);
   mathMatrixTransformBox(matrix, result.min, result.max);
   return result;
}

void InteriorMapConvex::getPolyList(AbstractPolyList *list)
{
   if (!map)
      return;
   // Transform, scale and owner are set before the brush adds polygons, because the brush itself
   // knows nothing of where the map stands.
   list->setTransform(&map->getTransform(), map->getScale());
   list->currentObject = map;
   InteriorMapResource *resource = map->getResource();
   // The sign test comes first: the constructor's -1 cast to U32 would be a huge index.
   if (resource && brushIndex >= 0 && U32(brushIndex) < resource->brushes.size())
      resource->brushes[brushIndex]->getPolyList(list);
}

//-----------------------------------------------------------------------------
// The object.

InteriorMap::InteriorMap()
   : mFileName(nullptr), mDirectory(nullptr), mTexturePath(nullptr), mLoaded(false), mRenderMode(0),
     mLightingEnabledForMap(true)
{
   mTypeMask = StaticObjectType | InteriorMapObjectType | StaticRenderedObjectType;
   mNetFlags |= Ghostable;
}

InteriorMap::~InteriorMap()
{
   // mMaterials holds raw pointers to the TextureRefs that onAdd creates with new, so this object
   // has to delete them.
   for (TextureRef *texture : mMaterials)
      delete texture;
}

void InteriorMap::declareFields()
{
   Parent::declareFields();
   addField("File", TypeFilename, FieldOffset(mFileName, InteriorMap));
}

void InteriorMap::setFile(const char *name)
{
   mFileName = StringTable->insert(name ? name : "");
   // A backslash is tried only when the name has no forward slash. For "maps/fort.map" the slash
   // is at index 4, so 5 characters are copied and the directory is "maps/", separator included.
   const char *slash = std::strrchr(mFileName, '/');
   if (!slash)
      slash = std::strrchr(mFileName, '\\');
   char directory[1024];
   if (slash)
      std::snprintf(directory, sizeof(directory), "%.*s", S32(slash - mFileName + 1), mFileName);
   else
      std::snprintf(directory, sizeof(directory), "%s/", Platform::getWorkingDirectory());
   // Interning gives a pointer that outlives the local buffer.
   mDirectory = StringTable->insert(directory, true);
   if (!mTexturePath)
      mTexturePath = mDirectory;
}

InteriorMapResource *InteriorMap::getResource() const
{
   // Null until onAdd has stored a loaded handle, so callers test the result before they use it.
   return mResource.isLoaded() ? mResource.operator->() : nullptr;
}

// An index past the end, or a map without a resource, counts as not solid. Of the build states
// only Ignored is refused here, whereas the object box in onAdd takes only Good brushes.
bool InteriorMap::isSolidBrush(U32 brush) const
{
   const InteriorMapResource *resource = getResource();
   if (!resource || brush >= resource->brushes.size())
      return false;
   const ConvexBrush *b = resource->brushes[brush];
   return b->type != InteriorMapResource::PortalBrush && b->type != InteriorMapResource::TriggerBrush &&
          b->status != ConvexBrush::Ignored;
}

void InteriorMap::setRenderMode(U32 mode)
{
   mRenderMode = mode;
   markDirty(RenderModeMask);
}

bool InteriorMap::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // unpackUpdate stores mFileName directly, without setFile, so the directory and texture path
   // are derived here, before the materials need them.
   setFile(mFileName);

   // A name from a server opens only below the game's own tree.
   ResourceHandle<InteriorMapResource> handle;
   if (mFileName[0] && ResourceManager && ResourceManager::isWritablePath(mFileName))
      handle.assign(ResourceManager->load(mFileName, true));
   if (!handle.isLoaded())
   {
      Con::printError("Unable to load interior: %s", mFileName);
      // On a ghost the failure is also set as an error on the server connection, since the client
      // then lacks an object the server has.
      if (isGhost())
         if (NetConnection *connection = NetConnection::getServerConnection())
            connection->setPacketError("Unable to load interior: %s", mFileName);
      return false;
   }
   mResource = handle;
   mLoaded = true;
   InteriorMapResource *resource = getResource();

   // This changes the resource, not this object, so it must not be repeated when another map
   // object uses the same resource. The flag is set by scaleTexturePlanes below, which is why this
   // step has to come before that call.
   if (resource->geometryScale != 1.0f && !resource->texturePlanesScaled)
      for (ConvexBrush *brush : resource->brushes)
         brush->setScale(resource->geometryScale);

   // The list is rebuilt from empty so that entry i is the texture of material i, the index the
   // faces store. Entries left from an earlier add would shift that match.
   for (TextureRef *texture : mMaterials)
      delete texture;
   mMaterials.clear();
   for (InternedString material : resource->materials)
   {
      char path[1024];
      std::snprintf(path, sizeof(path), "%s%s", mTexturePath, material);
      mMaterials.pushBack(new TextureRef(path, TextureKind::Mipped, false));
   }
   // Has to follow the loop above, because the texture sizes are the divisors.
   scaleTexturePlanes();

   // Starts inside out, so the first corner replaces both min and max.
   Box3F box(1e10f, 1e10f, 1e10f, -1e10f, -1e10f, -1e10f);
   for (const ConvexBrush *brush : resource->brushes)
   {
      if (brush->status != ConvexBrush::Good)
         continue;
      for (const Point3F &corner : {brush->bounds.min, brush->bounds.max})
      {
         Point3F p;
         brush->transform.transformPointTo(corner, p);
         // Divides the brush's own scale out again: a transformed x of 64 with a brush scale of 32
         // counts as 2. If a component is zero, the corner is kept undivided.
         if (brush->scale.x != 0.0f && brush->scale.y != 0.0f && brush->scale.z != 0.0f)
            p.set(p.x / brush->scale.x, p.y / brush->scale.y, p.z / brush->scale.z);
         box.min.componentMin(p);
         box.max.componentMax(p);
      }
   }
   mObjBox = box;

   mWhiteTexture = TextureRef("common/lighting/whiteAlpha255", TextureKind::Mipped, false);
   // Comes after mObjBox is assigned and before enterScene, so the object enters the scene with a
   // world box made from this map's brushes.
   recomputeWorldBox();
   setRenderMatrix(mObjToWorld);
   enterScene();
   return true;
}

// Turns texture planes measured in texels into planes measured in texture repeats, once per
// resource, and returns whether it did so. With a texture 128 wide and a geometry scale of 32, an
// S axis component of 1 becomes 1 / 128 x 32 = 0.25, while an S offset of 64 becomes 0.5.
bool InteriorMap::scaleTexturePlanes()
{
   InteriorMapResource *resource = getResource();
   if (!resource || resource->texturePlanesScaled)
      return false;
   if (resource->brushFormat != InteriorMapResource::AxisFormat &&
       resource->brushFormat != InteriorMapResource::ClassicFormat)
      return false;
   for (U32 c = 0; c < resource->materials.size(); c++)
   {
      // A material without a usable texture is treated as 16 x 16, which also keeps a width of
      // zero out of the divisions.
      F32 w = 16.0f, h = 16.0f;
      const TextureRef *texture = c < mMaterials.size() ? mMaterials[c] : nullptr;
      if (texture && !texture->isNull() && texture->getWidth() != 0)
      {
         w = F32(texture->getWidth());
         h = F32(texture->getHeight());
      }
      for (ConvexBrush *brush : resource->brushes)
         for (U32 f = 0; f < brush->faceTextures.size() && f < brush->faces.polygons.size(); f++)
         {
            // A face has one material index, so over the whole outer loop its planes are divided
            // at most once.
            if (brush->faces.polygons[f].material != c)
               continue;
            ConvexBrush::FaceTexture &face = brush->faceTextures[f];
            for (U32 i = 0; i < 4; i++)
            {
               face.planeS[i] /= w;
               face.planeT[i] /= h;
            }
            // From here on these two fields hold the texture size in texels.
            face.scaleX = w;
            face.scaleY = h;
         }
   }
   for (ConvexBrush *brush : resource->brushes)
      for (ConvexBrush::FaceTexture &face : brush->faceTextures)
         for (U32 i = 0; i < 3; i++)
         {
            face.planeS[i] *= resource->geometryScale;
            face.planeT[i] *= resource->geometryScale;
         }
   resource->texturePlanesScaled = true;
   return true;
}

void InteriorMap::setTransform(const MatrixF &transform)
{
   Parent::setTransform(transform);
   // Scale and file name share this bit, so a move sends them again as well.
   markDirty(TransformMask);
}

void InteriorMap::setScale(const Point3F &scale)
{
   Parent::setScale(scale);
   markDirty(TransformMask);
}

void InteriorMap::onRemove()
{
   // The pieces hold raw pointers to this object, so they are deleted while it still exists.
   getConvexList()->deleteAll();
   leaveScene();
   Parent::onRemove();
}

//-----------------------------------------------------------------------------
// Replication.

U32 InteriorMap::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   // The parent writes its part first, and unpackUpdate reads it first. Its returned mask is
   // passed on unchanged; nothing is added for the fields below, which are written in full in this
   // call.
   const U32 rest = Parent::packUpdate(connection, mask, stream);
   if (stream->writeBit((mask & TransformMask) != 0))
   {
      stream->writeTransform(mObjToWorld);
      stream->write(mObjScale.x);
      stream->write(mObjScale.y);
      stream->write(mObjScale.z);
      // The name is null until it is set, and is then sent as empty text.
      stream->writeText(mFileName ? mFileName : "", 255);
   }
   if (stream->writeBit((mask & RenderModeMask) != 0))
      stream->write(mRenderMode);
   return rest;
}

void InteriorMap::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readBit())
   {
      MatrixF transform;
      stream->readTransform(&transform);
      Point3F scale;
      stream->read(&scale.x);
      stream->read(&scale.y);
      stream->read(&scale.z);
      const InternedString file = stream->readInternedString(true);
      // All fields of the block are read before this test, so a bad packet changes none of them:
      // transform, scale and file name are taken together or not at all.
      if (!stream->isValid() || !isFinitePlace(transform, scale))
      {
         if (connection)
            connection->setPacketError("Invalid packet.");
         return;
      }
      setTransform(transform);
      setScale(scale);
      recomputeWorldBox();
      setRenderMatrix(mObjToWorld);
      // Only stores the name. The file is opened in onAdd, so a name arriving later does not
      // reload the map.
      mFileName = file;
   }
   if (stream->readBit())
      stream->read(&mRenderMode);
}

//-----------------------------------------------------------------------------
// Collision.

void InteriorMap::collectConvexes(const Box3F &box, Convex *querying)
{
   Convex *ring = getConvexList();
   // Drops pieces that no working list refers to any more, so the ring does not keep growing from
   // query to query.
   ring->deleteUnreferenced();
   InteriorMapResource *resource = getResource();
   const Point3F &scale = getScale();
   // A zero component would divide by zero when the box is unscaled below.
   if (!resource || scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
      return;
   // Brings the query box into the unscaled space of the brush bounds: first the transform, then
   // the division. With a scale of 2, an x range of 10 to 14 becomes 5 to 7.
   Box3F local = box;
   mathMatrixTransformBox(getWorldTransform(), local.min, local.max);
   local.min.set(local.min.x / scale.x, local.min.y / scale.y, local.min.z / scale.z);
   local.max.set(local.max.x / scale.x, local.max.y / scale.y, local.max.z / scale.z);

   for (U32 i = 0; i < resource->brushes.size(); i++)
   {
      if (!isSolidBrush(i) || !resource->brushes[i]->bounds.overlaps(local))
         continue;
      bool known = false;
      // The working list is circular with the querying convex's own link as its end mark. A brush
      // that already has a piece there is passed over, so repeated queries add no duplicates.
      for (ConvexWorkingLink *link = querying->workingList.workNext; link != &querying->workingList && !known;
           link = link->workNext)
      {
         const Convex *other = link->convex;
         // The kind test must come before the cast, which is valid only for this class.
         known = other->kind == MapInteriorConvexKind && other->object == this &&
                 static_cast<const InteriorMapConvex *>(other)->brushIndex == S32(i);
      }
      if (known)
         continue;
      InteriorMapConvex *convex = new InteriorMapConvex;
      convex->object = this;
      convex->map = this;
      convex->brushIndex = S32(i);
      convex->box = resource->brushes[i]->bounds;
      // The ring is what later frees the piece, through deleteUnreferenced or onRemove; the
      // working list just links to it.
      ring->addToRing(convex);
      querying->appendWorkingConvex(convex);
   }
}

bool InteriorMap::castRay(const Point3F &start, const Point3F &end, RayHit *hit)
{
   InteriorMapResource *resource = getResource();
   if (!resource)
      return false;
   // Starting at 1 means a hit exactly at the end of the ray does not count. With the strict
   // comparison below, the earlier brush wins when two are hit at the same t.
   F32 bestT = 1.0f;
   Point3F bestNormal(0, 0, 1);
   for (U32 i = 0; i < resource->brushes.size(); i++)
   {
      if (!isSolidBrush(i))
         continue;
      RayHit brushHit;
      if (resource->brushes[i]->castRay(start, end, &brushHit) && brushHit.t < bestT)
      {
         bestT = brushHit.t;
         bestNormal = brushHit.normal;
      }
   }
   if (!(bestT >= 0.0f && bestT < 1.0f))
      return false;
   hit->t = bestT;
   hit->normal = bestNormal;
   // t is the fraction of the way from start to end: from x = 0 to x = 10, t = 0.25 gives x = 2.5.
   hit->point = start.plus(end.minus(start).times(bestT));
   hit->object = this;
   hit->face = U32(-1);
   return true;
}

//-----------------------------------------------------------------------------
// Drawing.

bool InteriorMap::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // The object may be reached more than once in one traversal; the state and key pair lets only
   // the first visit through. It is recorded before the visibility test, so an object found
   // invisible is not tested again either.
   if (mLastRenderState == state && mLastRenderKey == stateKey)
      return false;
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   if (!state->isObjectVisible(this))
      return false;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   image->sortType = SortNormal;
   state->addRenderImage(image);
   return false;
}

void InteriorMap::renderObject(SceneState *state, SceneRenderImage *)
{
   if (mLightingEnabledForMap && (mRenderMode < 5 || mRenderMode > 8))
   {
      const GLfloat white[4] = {1, 1, 1, 1};
      glMaterialfv(GL_FRONT_AND_BACK, MaterialAmbient, white);
      glMaterialfv(GL_FRONT_AND_BACK, MaterialDiffuse, white);
   }
   GLint viewport[4];
   // The matrix stacks do not cover the viewport, so it is saved here and put back by hand at the
   // end.
   glGetIntegerv(GL_VIEWPORT, viewport);
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   state->loadBaseProjection();
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   // OpenGL applies the last multiplied matrix first, so vertices are scaled in map space and then
   // placed in the world.
   dgl::MultMatrix(mObjToWorld);
   glScalef(mObjScale.x, mObjScale.y, mObjScale.z);
   if (mRenderMode != 4 && mRenderMode != 7 && mRenderMode != 8)
      renderBrushes();
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   glPopMatrix();
   glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// Sets up one or two texture units according to the mode, draws each solid brush face by face,
// then switches the units off again. The loop counts on unit 0 being active with the white texture
// bound.
void InteriorMap::renderBrushes()
{
   InteriorMapResource *resource = getResource();
   if (!resource)
      return;
   // Reseeded every frame, so random colours stay put.
   static MRandomLCG random;
   random.reseed(1978);
   const U32 mode = mRenderMode;
   const bool textured = texturedMode(mode);
   const U32 white = mWhiteTexture.isNull() ? 0 : mWhiteTexture.getGLTexture();
   if (textured)
   {
      glActiveTextureARB(TextureUnit0);
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, white);
      if (mode == 9 || mode == 10)
      {
         glActiveTextureARB(TextureUnit1);
         glEnable(GL_TEXTURE_2D);
         glBindTexture(GL_TEXTURE_2D, white);
         glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode == 10 ? GL_MODULATE : GL_REPLACE);
      }
      // Besides setting the environment, this makes unit 0 active again after the unit 1 setup.
      setTextureEnvironment(TextureUnit0, (mode == 0 || mode == 2) ? GL_MODULATE : GL_REPLACE);
   }
   else
      glColor4f(1, 1, 1, 1);

   // Agrees with the white texture bound above: a first face with material -1 needs no bind.
   S32 lastMaterial = -1;
   for (U32 i = 0; i < resource->brushes.size(); i++)
   {
      if (!isSolidBrush(i))
         continue;
      ConvexBrush *brush = resource->brushes[i];
      // Mode 5 draws one colour per brush and mode 6 one per face. The colours hold still because
      // seed and drawing order are the same in each frame.
      if (mode == 5)
         glColor4f(random.nextFloat(), random.nextFloat(), random.nextFloat(), 1.0f);
      glPushMatrix();
      dgl::MultMatrix(brush->transform);
      for (U32 f = 0; f < brush->faces.polygons.size(); f++)
      {
         // Read as signed so that the negative markers can be told apart: -2 leaves the face out,
         // while other values without a texture fall back to white.
         const S32 material = S32(brush->faces.polygons[f].material);
         if (material == -2)
            continue;
         if ((mode == 0 || mode == 2 || mode == 10) && material != lastMaterial)
         {
            const TextureRef *texture =
               material >= 0 && U32(material) < mMaterials.size() ? mMaterials[U32(material)] : nullptr;
            const bool usable = texture && !texture->isNull() && texture->getWidth() != 0;
            glActiveTextureARB(TextureUnit0);
            glBindTexture(GL_TEXTURE_2D, usable ? texture->getGLTexture() : white);
            lastMaterial = material;
         }
         if (mode == 6)
            glColor4f(random.nextFloat(), random.nextFloat(), random.nextFloat(), 1.0f);
         brush->debugRenderFace(f, mode == 9 || mode == 10);
      }
      glPopMatrix();
   }
   if (textured)
   {
      setTextureEnvironment(TextureUnit1, GL_REPLACE);
      glDisable(GL_TEXTURE_2D);
      // Unit 0 is reset last, which leaves it as the active unit for whatever is drawn next.
      setTextureEnvironment(TextureUnit0, GL_REPLACE);
      glDisable(GL_TEXTURE_2D);
   }
}
