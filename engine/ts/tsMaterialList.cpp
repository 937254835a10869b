#include "ts/tsMaterialList.h"

#include "core/stream.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"
#include "ts/tsShape.h"

#include <initializer_list>

namespace
{
   template <class T>
   bool readArray(Stream &stream, Vector<T> &out)
   {
      for (T &value : out)
         if (!stream.read(&value))
            return false;
      return true;
   }

   // Whether the name's extension (from its last '.') is ".ifl", any case.
   bool hasIflExtension(const char *name)
   {
      const char *dot = strFindLastChar(name, '.');
      return dot && strCompareNoCase(dot, ".ifl") == 0;
   }
}

TSMaterialList::TSMaterialList()
{
   mTextureKind = TextureKind::Mipped;
}

TSMaterialList::TSMaterialList(const TSMaterialList &other)
   : MaterialList(other),
     mFlags(other.mFlags),
     mReflectanceMaps(other.mReflectanceMaps),
     mBumpMaps(other.mBumpMaps),
     mDetailMaps(other.mDetailMaps),
     mSecondMaps(other.mSecondMaps),
     mDetailScales(other.mDetailScales),
     mReflectionAmounts(other.mReflectionAmounts)
{
   // An IFL material's name is the shared name of the frame it shows; the
   // copy's own duplicate goes, and the next frame copied shares again.
   for (U32 i = 0; i < mNames.size() && i < mFlags.size(); i++)
      if ((mFlags[i] & IflMaterial) && mNames[i])
      {
         memoryFree(mNames[i]);
         mNames[i] = nullptr;
      }
}

TSMaterialList::~TSMaterialList()
{
   TSMaterialList::clearMaterials();
}

void TSMaterialList::setSize(U32 count)
{
   mFlags.resize(count);
   mReflectanceMaps.resize(count);
   mBumpMaps.resize(count);
   mDetailMaps.resize(count);
   mSecondMaps.resize(count);
   mDetailScales.resize(count);
   mReflectionAmounts.resize(count);
}

bool TSMaterialList::read(Stream &stream)
{
   // A list that does not read whole is left empty.
   if (!readWhole(stream))
   {
      clearMaterials();
      return false;
   }
   return true;
}

bool TSMaterialList::readWhole(Stream &stream)
{
   if (!MaterialList::read(stream))
      return false;
   const U32 count = size();
   setSize(count);
   const S32 version = TSShape::shapeReadVersion;
   bool ok = true;
   if (version >= 2)
      ok = readArray(stream, mFlags);
   else
      for (U32 &flags : mFlags)
         flags = SWrap | TWrap;
   if (version >= 5)
      ok = ok && readArray(stream, mReflectanceMaps) && readArray(stream, mBumpMaps) &&
           readArray(stream, mDetailMaps);
   else
      for (U32 i = 0; i < count; i++)
      {
         mReflectanceMaps[i] = S32(i);
         mBumpMaps[i] = mDetailMaps[i] = -1;
      }
   if (version >= 25)
      ok = ok && readArray(stream, mSecondMaps);
   else
      for (S32 &map : mSecondMaps)
         map = -1;
   if (version >= 12)
      ok = ok && readArray(stream, mDetailScales);
   else
      for (F32 &scale : mDetailScales)
         scale = 1.0f;
   if (version >= 21)
      ok = ok && readArray(stream, mReflectionAmounts);
   else
      for (F32 &amount : mReflectionAmounts)
         amount = 1.0f;
   if (!ok)
      return false;

   for (U32 i = 0; i < count; i++)
   {
      if (version < 16 && (mFlags[i] & Translucent))
         mFlags[i] |= NeverEnvMap;
      // IFL materials name a frame list, not a texture.
      if ((mFlags[i] & IflMaterial) || (version < 6 && mNames[i] && hasIflExtension(mNames[i])))
      {
         memoryFree(mNames[i]);
         mNames[i] = nullptr;
      }
   }
   for (U32 i = 0; i < count; i++)
      for (S32 map : {mReflectanceMaps[i], mBumpMaps[i], mDetailMaps[i], mSecondMaps[i]})
         if (map < -1 || map >= S32(count))
            return false;
   return stream.getStatus() == Stream::Ok;
}

void TSMaterialList::push(const char *name, U32 flags, S32 reflectanceMap, S32 bumpMap, S32 detailMap,
                          F32 detailScale, F32 reflectionAmount, S32 secondMap)
{
   const U32 index = addMaterial(name);
   mFlags.pushBack(flags);
   mReflectanceMaps.pushBack(reflectanceMap == -1 ? S32(index) : reflectanceMap);
   mBumpMaps.pushBack(bumpMap);
   mDetailMaps.pushBack(detailMap);
   mSecondMaps.pushBack(secondMap);
   mDetailScales.pushBack(detailScale);
   mReflectionAmounts.pushBack(reflectionAmount);
}

void TSMaterialList::copyIflFrame(U32 target, U32 source)
{
   if (target >= size() || source >= size() || !(mFlags[target] & IflMaterial))
      return;
   mMaterials[target] = mMaterials[source];
   // The IFL material's name slot shares the frame's name; clearing never
   // frees it twice (IFL material names are dropped first).
   mNames[target] = mNames[source];
}

void TSMaterialList::loadEntry(U32 index, const char *path)
{
   if (index >= size())
      return;
   // Kind 11 (mip levels with cleared borders) is not a texture-manager kind
   // yet: such materials load mip-mapped.
   const U32 flags = mFlags[index];
   mTextureKind = (flags & NoMipMap) ? TextureKind::OneLevel : TextureKind::Mipped;
   MaterialList::loadEntry(index, path);
}

void TSMaterialList::clearMaterials()
{
   // An IFL material's name slot may share a frame's name: only the frame
   // frees it.
   for (U32 i = 0; i < mNames.size() && i < mFlags.size(); i++)
      if ((mFlags[i] & IflMaterial) && mNames[i])
         for (U32 j = 0; j < mNames.size(); j++)
            if (j != i && mNames[j] == mNames[i])
            {
               mNames[i] = nullptr;
               break;
            }
   mFlags.clear();
   mReflectanceMaps.clear();
   mBumpMaps.clear();
   mDetailMaps.clear();
   mSecondMaps.clear();
   mDetailScales.clear();
   mReflectionAmounts.clear();
   MaterialList::clearMaterials();
}
