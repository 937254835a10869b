// qnDetailMapping: the detail textures of one interior detail level, drawn
// over each surface's base texture on texture units 2 and 3 at four and
// eight times its repeat, each modulated at double brightness, so that a
// mid-grey texel (127) changes the colour only by 254/255.
//
// A material's detail texture is the "detail:" map of its material
// mapping; its smaller mip levels fade to mid-grey, so the detail goes with
// distance. Materials without one draw with a 2 x 2 grey texture.
//
// Invariants a caller must know:
// - Everything works only while LightManager::canUseDetailMaps is true;
//   loading without it only keeps the material list pending, and the first
//   bind once detail maps are usable loads them.
// - bindDetailTextures leaves texture unit 3 active; the caller switches
//   back to its own unit. An index past the materials binds nothing.
// - The material list is not owned; it must outlive the record or be
//   replaced by the next load.
#pragma once
#include "core/tVector.h"
#include "platform/types.h"

class GBitmap;
class MaterialList;
class TextureRef;

class qnDetailMapping
{
public:
   qnDetailMapping();
   ~qnDetailMapping();

   void loadDetailTextures(MaterialList *materials);
   /// The base texture's coordinates: two floats a vertex, stride in bytes.
   void beginDetailPass(const F32 *coordinates, U32 stride);
   void bindDetailTextures(U32 materialIndex);
   void endDetailPass();
   void clearDetailTextures();

   /// Fades the RGB(A) bitmap's mip levels toward 127 (level 0 as it is,
   /// from level n / 2 on all 127); another format is converted to RGB
   /// first. Returns the faded bitmap: the same one, or its RGB copy (the
   /// given one is then deleted).
   static GBitmap *fadeMips(GBitmap *bitmap);

   TextureRef *getDefaultTexture() const { return mDefaultTexture; }
   MaterialList *getPendingList() const { return mPendingList; }
   U32 getTextureCount() const { return mTextures.size(); }
   /// Null for a material without a detail texture (or past the list).
   TextureRef *getTexture(U32 index) const { return index < mTextures.size() ? mTextures[index] : nullptr; }

private:
   TextureRef *mDefaultTexture;
   MaterialList *mPendingList;
   Vector<TextureRef *> mTextures;

   qnDetailMapping(const qnDetailMapping &) = delete;
   qnDetailMapping &operator=(const qnDetailMapping &) = delete;
};
