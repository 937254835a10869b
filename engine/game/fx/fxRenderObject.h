// fxRenderObject: a textured square standing upright in its object space
// and spinning about the object's vertical axis at QuadRotateSpeed degrees a
// second of virtual time. It is placed in missions like any scene object and
// drawn only on clients; the server never loads its texture.
//
// Invariants a caller must know:
// - The quad turns only while it has a texture: the clock is read every
//   frame (from the moment the object is added), the angle moves only when
//   something is drawn.
// - ObjColor travels but does not colour the quad.
//
// Object update (packUpdate / unpackUpdate, after NetObject's part):
//   1 bit   UpdateMask was dirty; then
//     transform   BitStream::writeTransform
//     text        Texture (at most 255 characters)
//     F32, F32    QuadSize, QuadRotateSpeed
//     4 bytes     ObjColor r, g, b, a
// A number that is not finite, or a texture naming an absolute path or
// climbing out of a folder, is an invalid packet
// ("Invalid packet fxRenderObject::unpackUpdate()").
#pragma once
#include "dgl/textureManager.h"
#include "math/mathColor.h"
#include "sim/sceneObject.h"

class fxRenderObject : public SceneObject
{
   DeclareConsoleClass(fxRenderObject, SceneObject);

public:
   enum
   {
      UpdateMask = 0x1,
   };

   fxRenderObject();
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;

   /// One frame's clock step at now (virtual milliseconds): the angle moves
   /// on when there is a texture to draw. True when the quad is drawn.
   bool advance(U32 now);

   F32 getAngle() const { return mAngle; }
   F32 getQuadSize() const { return mQuadSize; }
   F32 getQuadRotateSpeed() const { return mQuadRotateSpeed; }
   InternedString getTextureName() const { return mTextureName; }
   const ColorI &getObjColor() const { return mObjColor; }
   const TextureRef &getTexture() const { return mTexture; }

protected:
   void updateBox();

   F32 mQuadSize;
   F32 mQuadRotateSpeed;
   InternedString mTextureName;
   ColorI mObjColor;
   U32 mLastFrameTime;
   F32 mAngle;
   TextureRef mTexture;
};
