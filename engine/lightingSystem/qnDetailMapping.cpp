// Interior detail maps: loading and fading the detail textures, binding
// them per material, and the two texture units around a render pass.
#include "lightingSystem/qnDetailMapping.h"

#include "console/simManager.h"
#include "dgl/gBitmap.h"
#include "dgl/materialList.h"
#include "dgl/materialPropertyMap.h"
#include "dgl/textureManager.h"
#include "lightingSystem/lightManager.h"
#include "platform/platformGL.h"

#include <cstring>
#include <initializer_list>

namespace
{
   // The value the fade pulls towards. Under the doubled modulate of startUnit, 127 scales a
   // colour by 2 * 127 / 255, about 0.996, so such a texel changes almost nothing.
   const U8 MidGrey = 127;

   void bindUnit(GLenum unit, U32 name)
   {
      glActiveTextureARB(unit);
      glBindTexture(GL_TEXTURE_2D, name);
   }

   // The scale goes on the unit's texture matrix: with 4, a coordinate of 0.5 becomes 2, so the
   // detail repeats four times as often. stopUnit must undo the push, and the matrix mode stays at
   // GL_TEXTURE on return.
   void startUnit(GLenum unit, F32 scale)
   {
      glActiveTextureARB(unit);
      glEnable(GL_TEXTURE_2D);
      LightManager::setCombineModulate2x();
      glMatrixMode(GL_TEXTURE);
      glPushMatrix();
      const GLfloat matrix[16] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1};
      glMultMatrixf(matrix);
   }

   // Texture matrix stacks are per unit, so the unit is selected before the pop.
   void stopUnit(GLenum unit)
   {
      glActiveTextureARB(unit);
      glMatrixMode(GL_TEXTURE);
      glPopMatrix();
      LightManager::resetCombine();
      glDisable(GL_TEXTURE_2D);
   }

   void releaseTexture(TextureRef *&texture)
   {
      if (texture)
         texture->release();
      delete texture;
      texture = nullptr;
   }
}

qnDetailMapping::qnDetailMapping() : mDefaultTexture(nullptr), mPendingList(nullptr)
{
}

qnDetailMapping::~qnDetailMapping()
{
   clearDetailTextures();
}

void qnDetailMapping::clearDetailTextures()
{
   mPendingList = nullptr;
   releaseTexture(mDefaultTexture);
   for (TextureRef *&texture : mTextures)
      releaseTexture(texture);
   mTextures.clear();
}

// Takes over the bitmap and returns the one to use: a format other than RGB or RGBA is replaced by
// an RGB copy and the original deleted, so callers must go on with the result.
GBitmap *qnDetailMapping::fadeMips(GBitmap *bitmap)
{
   if (!bitmap)
      return nullptr;
   if (bitmap->getFormat() != GBitmap::RGB && bitmap->getFormat() != GBitmap::RGBA)
   {
      // The fade works on red, green and blue bytes: other formats become
      // RGB first.
      GBitmap *rgb = new GBitmap(bitmap->getWidth(), bitmap->getHeight(), false, GBitmap::RGB);
      for (U32 y = 0; y < bitmap->getHeight(); y++)
         for (U32 x = 0; x < bitmap->getWidth(); x++)
         {
            ColorI colour(MidGrey, MidGrey, MidGrey, 255);
            bitmap->getColor(x, y, colour);
            rgb->setColor(x, y, colour);
         }
      delete bitmap;
      bitmap = rgb;
      bitmap->buildMips();
   }
   const U32 levels = bitmap->getNumMipLevels();
   const U32 bytes = bitmap->getBytesPerPixel();
   // Contrast reaches zero halfway down the chain: with 8 levels the step is 0.25 and the factors
   // run 1, 0.75, 0.5, 0.25, then 0, which leaves the small levels plain grey.
   const F32 step = levels ? 2.0f / F32(levels) : 0.0f;
   F32 factor = 1.0f;
   for (U32 level = 0; level < levels; level++)
   {
      U8 *bits = bitmap->getBits(level);
      const U32 pixels = bitmap->getMipWidth(level) * bitmap->getMipHeight(level);
      for (U32 i = 0; i < pixels; i++)
         for (U32 channel = 0; channel < 3; channel++)
         {
            U8 &value = bits[i * bytes + channel];
            // At factor 0.5 a byte of 227 becomes 100 * 0.5 + 127 = 177. A factor within 0 to 1
            // keeps the result between the old value and 127, so it fits a byte.
            value = U8(S32((F32(value) - F32(MidGrey)) * factor + F32(MidGrey)));
         }
      factor -= step;
      factor = factor < 0.0f ? 0.0f : (factor > 1.0f ? 1.0f : factor);
   }
   return bitmap;
}

void qnDetailMapping::loadDetailTextures(MaterialList *materials)
{
   clearDetailTextures();
   // Set after the clear, which resets it. While detail maps cannot be used, the list is
   // remembered for bindDetailTextures to load later; it is not owned and must live until then.
   mPendingList = materials;
   if (!LightManager::canUseDetailMaps() || !materials)
      return;
   mPendingList = nullptr;

   GBitmap *grey = new GBitmap(2, 2, false, GBitmap::RGB);
   std::memset(grey->getBits(0), MidGrey, 2 * 2 * 3);
   if (CachedTexture *entry = TextureManager::registerBitmap(nullptr, grey, false))
      mDefaultTexture = new TextureRef(entry);
   else
      delete grey;

   MaterialPropertyMap *propertyMap = nullptr;
   Sim::findObject("MaterialPropertyMap", propertyMap);
   mTextures.resize(materials->size());
   for (U32 i = 0; i < materials->size(); i++)
   {
      mTextures[i] = nullptr;
      const char *name = materials->getMaterialName(i);
      const MaterialPropertyMap::MapEntry *entry = propertyMap && name ? propertyMap->findEntry(name) : nullptr;
      if (!entry || !entry->detailMapName || !entry->detailMapName[0])
         continue;
      GBitmap *bitmap = TextureManager::loadBitmap(entry->detailMapName, true);
      if (!bitmap)
         continue;
      bitmap->buildMips();
      bitmap = fadeMips(bitmap);
      // The bitmap is deleted here only when registration gives null; otherwise it is left to the
      // texture manager.
      if (CachedTexture *texture = TextureManager::registerBitmap(nullptr, bitmap, false))
         mTextures[i] = new TextureRef(texture);
      else
         delete bitmap;
   }
}

void qnDetailMapping::bindDetailTextures(U32 materialIndex)
{
   if (!LightManager::canUseDetailMaps())
      return;
   // The load nulls mPendingList, so a list with no materials, which leaves mTextures empty, is
   // not loaded again at the next bind.
   if (mTextures.empty() && mPendingList)
      loadDetailTextures(mPendingList);
   if (materialIndex >= mTextures.size())
      return;
   // A material without a detail map gets the grey texture, so the previous material's detail does
   // not carry over; with no grey texture either, name 0 unbinds.
   TextureRef *texture = mTextures[materialIndex] ? mTextures[materialIndex] : mDefaultTexture;
   const U32 name = texture ? texture->getGLTexture() : 0;
   bindUnit(GL_TEXTURE2_ARB, name);
   bindUnit(GL_TEXTURE3_ARB, name);
}

void qnDetailMapping::beginDetailPass(const F32 *coordinates, U32 stride)
{
   if (!LightManager::canUseDetailMaps())
      return;
   startUnit(GL_TEXTURE2_ARB, 4.0f);
   startUnit(GL_TEXTURE3_ARB, 8.0f);
   glActiveTextureARB(GL_TEXTURE0_ARB);
   // Client arrays have their own unit selector, apart from glActiveTextureARB, so both are set
   // back to unit 0. GL reads the coordinates at draw time: they must stay valid until the drawing
   // is done.
   for (GLenum unit : {GL_TEXTURE2_ARB, GL_TEXTURE3_ARB})
   {
      glClientActiveTextureARB(unit);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, GLsizei(stride), coordinates);
   }
   glClientActiveTextureARB(GL_TEXTURE0_ARB);
}

// Needs the same canUseDetailMaps answer that beginDetailPass got, or the matrix pushes and pops
// no longer pair.
void qnDetailMapping::endDetailPass()
{
   if (!LightManager::canUseDetailMaps())
      return;
   for (GLenum unit : {GL_TEXTURE3_ARB, GL_TEXTURE2_ARB})
   {
      glClientActiveTextureARB(unit);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
   }
   glClientActiveTextureARB(GL_TEXTURE0_ARB);
   stopUnit(GL_TEXTURE3_ARB);
   stopUnit(GL_TEXTURE2_ARB);
   glActiveTextureARB(GL_TEXTURE0_ARB);
   // The interior's drawing goes on in model-view mode.
   glMatrixMode(GL_MODELVIEW);
}
