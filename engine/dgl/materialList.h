// MaterialList: an ordered list of material names, one texture handle per
// name. Shapes, interiors, the sky and terrain keep their materials this way;
// the owner chooses the texture kind and clamp flag the textures load with.
//
// Names are kept as their part after the last '/' or '\'. A name may be null.
//
// Text form (".dml"): one name a line, lines of at most 1024 characters,
// ended by the first empty line or the end of the stream.
//
// Count-prefixed form, little-endian:
//
//   | field  | type         | notes                                 |
//   |--------|--------------|---------------------------------------|
//   | marker | U8           | 1                                     |
//   | count  | U32          |                                       |
//   | names  | count x text | a length byte, then the characters    |
#pragma once
#include "core/resManager.h"
#include "core/tVector.h"
#include "dgl/textureManager.h"

class Stream;

class MaterialList : public ResourceInstance
{
public:
   enum
   {
      MaxLineBytes = 1024,
      MaxTextureNameBytes = 512,
      CountedFormMarker = 1,
   };

   MaterialList();
   MaterialList(U32 count, const char **names);
   MaterialList(const MaterialList &other);
   ~MaterialList() override;

   void set(U32 count, const char **names);
   // Appends a copy of the name with an empty handle; returns its index.
   U32 addMaterial(const char *name);
   // Frees every name and releases every handle.
   virtual void clearMaterials();
   // Loads one entry's texture from the directory (or by the bare name).
   virtual void loadEntry(U32 index, const char *path);
   // Every entry; true when each one with a name has a texture.
   bool load(const char *path);

   // Either form; false when the stream ends inside a counted list or a
   // counted name is empty.
   bool read(Stream &stream);
   bool readText(Stream &stream, U8 firstByte);
   // The ".dml" file: always the text form.
   bool readDML(Stream &stream);

   U32 size() const { return mNames.size(); }
   bool empty() const { return mNames.empty(); }
   const char *getMaterialName(U32 index) const { return index < mNames.size() ? mNames[index] : nullptr; }
   TextureRef &getMaterial(U32 index) { return mMaterials[index]; }

   void setTextureKind(TextureKind kind) { mTextureKind = kind; }
   TextureKind getTextureKind() const { return mTextureKind; }
   void setClamp(bool clamp) { mClamp = clamp; }
   bool getClamp() const { return mClamp; }

protected:
   Vector<char *> mNames;
   // Element destructors do not run: clearMaterials releases each handle.
   Vector<TextureRef> mMaterials;
   bool mClamp;
   TextureKind mTextureKind;

private:
   void addCutName(const char *name);
   MaterialList &operator=(const MaterialList &) = delete;
};

ResourceInstance *constructMaterialList(Stream &stream);
