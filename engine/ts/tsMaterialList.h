// TSMaterialList: a shape's material list, the general list extended with
// per-material flags and the indices of the materials that serve as each
// material's reflectance, bump, detail and second maps, plus a detail scale
// and a reflection amount.
//
// The seven vectors always hold one entry per material. Reading takes the
// shape file's version from TSShape::shapeReadVersion; a map index outside
// the list (other than -1 for none) refuses the list, so that a loaded list
// can be indexed without checks. A list that fails to read is left empty.
//
// File layout (after the base list's counted form), each array one value per
// material, one array after the other:
//   | array              | type | versions | otherwise          |
//   |--------------------|------|----------|--------------------|
//   | flags              | U32  | 2+       | 3 (repeat S and T) |
//   | reflectance maps   | S32  | 5+       | the material's own |
//   | bump maps          | S32  | 5+       | -1                 |
//   | detail maps        | S32  | 5+       | -1                 |
//   | second maps        | S32  | 25       | -1                 |
//   | detail scales      | F32  | 12+      | 1                  |
//   | reflection amounts | F32  | 21+      | 1                  |
#pragma once
#include "dgl/materialList.h"

class TSMaterialList : public MaterialList
{
public:
   enum Flags
   {
      SWrap = 0x1,
      TWrap = 0x2,
      Translucent = 0x4,
      Additive = 0x8,
      Subtractive = 0x10,
      SelfIlluminating = 0x20,
      NeverEnvMap = 0x40,
      NoMipMap = 0x80,
      MipMapZeroBorder = 0x100,
      IflMaterial = 0x8000000,
      IflFrame = 0x10000000,
      AuxiliaryMap = 0x20000000 | 0x40000000 | 0x80000000u,
   };

   TSMaterialList();
   TSMaterialList(const TSMaterialList &other);
   ~TSMaterialList() override;

   bool read(Stream &stream);

   U32 getFlags(U32 index) const { return mFlags[index]; }
   void setFlags(U32 index, U32 value) { mFlags[index] = value; }
   S32 getReflectanceMap(U32 index) const { return mReflectanceMaps[index]; }
   S32 getBumpMap(U32 index) const { return mBumpMaps[index]; }
   S32 getDetailMap(U32 index) const { return mDetailMaps[index]; }
   S32 getSecondMap(U32 index) const { return mSecondMaps[index]; }
   F32 getDetailScale(U32 index) const { return mDetailScales[index]; }
   F32 getReflectionAmount(U32 index) const { return mReflectionAmounts[index]; }

   // Appends a material; a reflectance map of -1 becomes its own index.
   void push(const char *name, U32 flags, S32 reflectanceMap = -1, S32 bumpMap = -1, S32 detailMap = -1,
             F32 detailScale = 1.0f, F32 reflectionAmount = 1.0f, S32 secondMap = -1);
   void setSize(U32 count);
   // The target (an IFL material) shows the source's texture and name.
   void copyIflFrame(U32 target, U32 source);

   void loadEntry(U32 index, const char *path) override;
   void clearMaterials() override;

private:
   bool readWhole(Stream &stream);

   Vector<U32> mFlags;
   Vector<S32> mReflectanceMaps;
   Vector<S32> mBumpMaps;
   Vector<S32> mDetailMaps;
   Vector<S32> mSecondMaps;
   Vector<F32> mDetailScales;
   Vector<F32> mReflectionAmounts;
};
