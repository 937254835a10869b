/*
 * Carries the settings of a spinning textured square from server to client and draws it there.
 * Edits mark the object dirty, packUpdate sends the whole set, and unpackUpdate checks it, stores
 * it and loads the texture. In each frame prepRenderImage queues one image, and renderObject then
 * steps the clock through advance before it draws. The box has to follow both the size and the
 * transform, so updateBox runs after either is set.
 */
#include "game/fx/fxRenderObject.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "dgl/dgl.h"
#include "math/mathFinite.h"
#include "platform/platformGL.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/netConnection.h"

#include <cmath>

ImplementNetObjectClass(fxRenderObject);

fxRenderObject::fxRenderObject()
   : mQuadSize(5.0f), mQuadRotateSpeed(90.0f), mTextureName(nullptr), mObjColor(255, 0, 0, 255), mLastFrameTime(0),
     mAngle(0.0f)
{
   mTypeMask |= 0x1 | 0x1000000 | 0x4000000;
   mNetFlags |= Ghostable;
}

void fxRenderObject::declareFields()
{
   Parent::declareFields();
   addField("QuadSize", TypeF32, FieldOffset(mQuadSize, fxRenderObject));
   addField("QuadRotateSpeed", TypeF32, FieldOffset(mQuadRotateSpeed, fxRenderObject));
   addField("Texture", TypeFilename, FieldOffset(mTextureName, fxRenderObject));
   addField("ObjColor", TypeColorI, FieldOffset(mObjColor, fxRenderObject));
}

void fxRenderObject::updateBox()
{
   // The quad lies in the x-z plane about the origin: a size of 5 gives -2.5 to 2.5 on those axes,
   // with a fixed depth of 1 in y.
   const F32 half = mQuadSize * 0.5f;
   mObjBox = Box3F(-half, -0.5f, -half, half, 0.5f, half);
   recomputeWorldBox();
   setRenderMatrix(mObjToWorld);
}

bool fxRenderObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   updateBox();
   // The first frame turns the quad by the time since it was added, not
   // since the program started.
   mLastFrameTime = Platform::getVirtualMilliseconds();
   return enterScene();
}

void fxRenderObject::onRemove()
{
   leaveScene();
   mTexture.release();
   Parent::onRemove();
}

void fxRenderObject::inspectPostApply()
{
   Parent::inspectPostApply();
   markDirty(UpdateMask);
}

U32 fxRenderObject::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   Parent::packUpdate(connection, mask, stream);
   if (stream->writeBit((mask & UpdateMask) != 0))
   {
      stream->writeTransform(mObjToWorld);
      // A texture never set is null here; it travels as empty text, which the reader takes as no
      // texture.
      stream->writeText(mTextureName ? mTextureName : "");
      stream->write(mQuadSize);
      stream->write(mQuadRotateSpeed);
      stream->writeColorI(mObjColor);
   }
   return 0;
}

void fxRenderObject::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readBit())
      return;
   // Everything is read into locals in the order packUpdate wrote it, so a refused packet leaves
   // the object as it was.
   MatrixF transform;
   stream->readTransform(&transform);
   InternedString name = stream->readInternedString();
   F32 size = 0, speed = 0;
   stream->read(&size);
   stream->read(&speed);
   ColorI colour;
   stream->readColorI(&colour);
   const bool nameSafe = !name[0] || ResourceManager::isWritablePath(name);
   if (!stream->isValid() || !isFinite(transform) || !std::isfinite(size) || !std::isfinite(speed) || !nameSafe)
   {
      if (connection)
         connection->setPacketError("Invalid packet fxRenderObject::unpackUpdate()");
      return;
   }
   mTextureName = name;
   mQuadSize = size;
   mQuadRotateSpeed = speed;
   mObjColor = colour;
   setTransform(transform);
   // The old texture goes even when the new name is empty; that is how an update takes the texture
   // off and stops the turning.
   mTexture.release();
   if (name[0])
      mTexture.set(name);
   updateBox();
}

bool fxRenderObject::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // Meeting the object again with the same state and key must not queue a second image, or the
   // blended quad would be drawn twice.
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

bool fxRenderObject::advance(U32 now)
{
   // The unsigned difference stays right when the millisecond counter wraps: from 4294967290 to 10
   // is 16 ms, which at 90 degrees a second turns the quad by 1.44 degrees.
   const U32 elapsed = now - mLastFrameTime;
   mLastFrameTime = now;
   if (mTexture.isNull())
      return false;
   // Held within a turn: the angle never grows past what a float keeps exact.
   mAngle = std::fmod(mAngle + std::fmod(mQuadRotateSpeed * F32(elapsed) * 0.001f, 360.0f), 360.0f);
   return true;
}

void fxRenderObject::renderObject(SceneState *state, SceneRenderImage *)
{
   // Leaves before any matrix is pushed, so the stacks stay balanced; the clock has been stepped
   // all the same.
   if (!advance(Platform::getVirtualMilliseconds()))
      return;
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   const RectI viewport = dgl::GetViewport();
   state->loadBaseProjection();
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   dgl::LoadMatrix(state->getModelview());
   dgl::MultMatrix(mObjToWorld);
   glRotatef(mAngle, 0, 0, 1);

   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   glEnable(GL_TEXTURE_2D);
   glBindTexture(GL_TEXTURE_2D, mTexture.getGLTexture());
   glColor4f(1, 1, 1, 1);
   const F32 h = mQuadSize * 0.5f;
   glBegin(GL_QUADS);
   // Texture row 0 goes to the upper edge (z = +h), so the t coordinate runs downwards.
   glTexCoord2f(0, 0);
   glVertex3f(-h, 0, h);
   glTexCoord2f(1, 0);
   glVertex3f(h, 0, h);
   glTexCoord2f(1, 1);
   glVertex3f(h, 0, -h);
   glTexCoord2f(0, 1);
   glVertex3f(-h, 0, -h);
   glEnd();
   glDisable(GL_BLEND);
   glDisable(GL_TEXTURE_2D);

   // The pops undo the pushes in reverse, each in its own matrix mode, and the function ends in
   // model-view mode.
   glPopMatrix();
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   dgl::SetViewport(viewport);
}
