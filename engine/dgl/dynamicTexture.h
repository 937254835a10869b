// DynamicTexture: a texture that takes a copy of a rectangle of the rendered
// screen (the GL back buffer) whenever its owner asks, so that an effect can
// draw the picture again warped, faded or scaled (see VectorField).
//
// Invariants a caller must know:
// - setScreenRect takes screen pixels (y down); the copy is made from GL's
//   bottom-up window coordinates. The texture is sized to the rectangle and
//   kept while it is large enough; its power-of-two size gives the shares
//   of the texture that the copy fills (getWidthShare, getHeightShare).
// - A rectangle with a side of 0 or less makes no texture and stops copies
//   until a proper one is set.
// - While the texture manager is zombified there is no texture: copies do
//   nothing and getTextureRef is null. Resurrect makes a new texture of the
//   recorded size.
// - A chain: setNext hands over a dynamic texture that gets every rectangle
//   this one gets, and is deleted with it.
// - Main thread only.
#pragma once
#include "dgl/textureManager.h"
#include "math/mathRect.h"
#include "platform/types.h"

class DynamicTexture
{
public:
   DynamicTexture();
   ~DynamicTexture();

   void setScreenRect(const RectI &rect);
   /// Copies the rectangle of the back buffer into the texture (once a
   /// rectangle is set and a texture exists).
   void copyScreen();
   /// A new handle on the current texture (null without one).
   TextureRef getTextureRef() const;

   /// Takes ownership of the next dynamic texture of the chain.
   void setNext(DynamicTexture *next);
   DynamicTexture *getNext() const { return mNext; }

   static void onTextureEvent(U32 eventCode, void *userData);

   bool isRectSet() const { return mRectSet; }
   /// The copy rectangle in GL window coordinates (y up from the bottom).
   S32 getCopyX() const { return mCopyX; }
   S32 getCopyY() const { return mCopyY; }
   S32 getCopyWidth() const { return mCopyWidth; }
   S32 getCopyHeight() const { return mCopyHeight; }
   /// The size the current texture was made for.
   S32 getTextureWidth() const { return mTextureWidth; }
   S32 getTextureHeight() const { return mTextureHeight; }
   /// The rectangle's screen position and its shares of the texture.
   F32 getScreenX() const { return mScreenX; }
   F32 getScreenY() const { return mScreenY; }
   F32 getWidthShare() const { return mWidthShare; }
   F32 getHeightShare() const { return mHeightShare; }

private:
   void makeTexture(S32 width, S32 height);
   void dropTexture();
   void updateShares();

   TextureRef *mTexture;
   S32 mTextureWidth, mTextureHeight;
   U32 mListenerId;
   S32 mCopyX, mCopyY, mCopyWidth, mCopyHeight;
   F32 mScreenX, mHeightShare, mWidthShare, mScreenY;
   bool mRectSet;
   DynamicTexture *mNext;

   DynamicTexture(const DynamicTexture &) = delete;
   DynamicTexture &operator=(const DynamicTexture &) = delete;
};
