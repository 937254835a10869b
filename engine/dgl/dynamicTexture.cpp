/*
 * Keeps a texture matched to a screen rectangle and copies that part of the back buffer into it on
 * request. setScreenRect records the rectangle, makes or reuses the texture and works out how much
 * of it the copy fills; copyScreen then reads from the recorded GL coordinates, and getTextureRef
 * hands out the result. The callback registered by the constructor drops the texture when the
 * manager is zombified and remakes it from the recorded sizes on resurrection. Until a rectangle
 * with positive sides is set, copyScreen does nothing.
 */
#include "dgl/dynamicTexture.h"

#include "dgl/gBitmap.h"
#include "platform/platformGL.h"
#include "platform/platformWindow.h"

DynamicTexture::DynamicTexture()
   : mTexture(nullptr), mTextureWidth(0), mTextureHeight(0), mListenerId(0), mCopyX(0), mCopyY(0), mCopyWidth(0),
     mCopyHeight(0), mScreenX(0.0f), mHeightShare(0.0f), mWidthShare(0.0f), mScreenY(0.0f), mRectSet(false),
     mNext(nullptr)
{
   mListenerId = TextureManager::registerEventCallback(onTextureEvent, this);
}

DynamicTexture::~DynamicTexture()
{
   // The manager holds this object's address as callback data, so it is unregistered first; a
   // later event would reach a deleted object.
   TextureManager::unregisterEventCallback(mListenerId);
   dropTexture();
   delete mNext;
}

void DynamicTexture::setNext(DynamicTexture *next)
{
   // A link to itself would make setScreenRect recurse without end.
   if (next == this)
      return;
   delete mNext;
   mNext = next;
}

void DynamicTexture::makeTexture(S32 width, S32 height)
{
   // Dropping first means that each early return leaves mTexture null. Callers record the size
   // themselves.
   dropTexture();
   if (width <= 0 || height <= 0 || TextureManager::isZombie())
      return;
   GBitmap *bitmap = new GBitmap(U32(width), U32(height), false, GBitmap::RGBA);
   CachedTexture *entry = TextureManager::registerTexture(nullptr, bitmap, TextureKind::OneLevelKeep, true);
   if (!entry)
   {
      delete bitmap;
      return;
   }
   mTexture = new TextureRef(entry);
}

void DynamicTexture::dropTexture()
{
   if (!mTexture)
      return;
   mTexture->release();
   delete mTexture;
   mTexture = nullptr;
}

void DynamicTexture::setScreenRect(const RectI &rect)
{
   // Forwarded before the size test, so an empty rectangle stops the copies of the whole chain.
   if (mNext)
      mNext->setScreenRect(rect);
   if (rect.extent.x <= 0 || rect.extent.y <= 0)
   {
      mRectSet = false;
      return;
   }
   mRectSet = true;
   if (!mTexture && !TextureManager::isZombie())
   {
      makeTexture(rect.extent.x, rect.extent.y);
      mTextureWidth = rect.extent.x;
      mTextureHeight = rect.extent.y;
   }

   S32 windowWidth = 0, windowHeight = 0;
   Platform::getWindowSize(windowWidth, windowHeight);
   // Flips y: in a window 600 high, a rectangle at y 100 and 200 high starts 300 above the bottom.
   const S32 copyY = windowHeight - rect.point.y - rect.extent.y;
   if (rect.extent.x != mCopyWidth || rect.extent.y != mCopyHeight)
   {
      mCopyX = rect.point.x;
      mCopyY = copyY;
      mCopyWidth = rect.extent.x;
      mCopyHeight = rect.extent.y;
      CachedTexture *entry = mTexture ? mTexture->getEntry() : nullptr;
      // A rectangle 300 wide may sit in a texture 512 wide; growing it to 400 then changes only
      // the entry's bitmap size.
      if (entry && entry->downloadedWidth >= U32(mCopyWidth) && entry->downloadedHeight >= U32(mCopyHeight))
      {
         entry->bitmapWidth = U32(mCopyWidth);
         entry->bitmapHeight = U32(mCopyHeight);
      }
      else if (!TextureManager::isZombie())
      {
         makeTexture(mCopyWidth, mCopyHeight);
         mTextureWidth = mCopyWidth;
         mTextureHeight = mCopyHeight;
      }
   }
   else
   {
      mCopyX = rect.point.x;
      mCopyY = copyY;
   }

   mScreenX = F32(rect.point.x);
   mScreenY = F32(rect.point.y);
   updateShares();
}

void DynamicTexture::updateShares()
{
   const U32 textureWidth = mTexture ? mTexture->getTextureWidth() : 0;
   const U32 textureHeight = mTexture ? mTexture->getTextureHeight() : 0;
   mHeightShare = textureHeight ? F32(mCopyHeight) / F32(textureHeight) : 0.0f;
   mWidthShare = textureWidth ? F32(mCopyWidth) / F32(textureWidth) : 0.0f;
}

void DynamicTexture::copyScreen()
{
   if (!mRectSet || !mTexture || TextureManager::isZombie() || !TextureManager::isGLUsable())
      return;
   const U32 name = mTexture->getGLTexture();
   if (!name)
      return;
   glReadBuffer(GL_BACK);
   glBindTexture(GL_TEXTURE_2D, name);
   // Sub-image copies need storage that already exists, which makeTexture's registration provides;
   // pixels land from texel (0, 0) on.
   glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, mCopyX, mCopyY, mCopyWidth, mCopyHeight);
}

TextureRef DynamicTexture::getTextureRef() const
{
   if (!mTexture || TextureManager::isZombie())
      return TextureRef();
   return *mTexture;
}

void DynamicTexture::onTextureEvent(U32 eventCode, void *userData)
{
   DynamicTexture *texture = static_cast<DynamicTexture *>(userData);
   if (eventCode == TextureManager::Zombified)
      texture->dropTexture();
   else if (eventCode == TextureManager::Resurrected)
   {
      // A rectangle set while zombified may have outgrown the recorded size.
      if (texture->mCopyWidth > texture->mTextureWidth || texture->mCopyHeight > texture->mTextureHeight)
      {
         texture->mTextureWidth = texture->mCopyWidth;
         texture->mTextureHeight = texture->mCopyHeight;
      }
      // The manager must have left its zombified state by now, or makeTexture returns without a
      // texture.
      texture->makeTexture(texture->mTextureWidth, texture->mTextureHeight);
      texture->updateShares();
   }
}
