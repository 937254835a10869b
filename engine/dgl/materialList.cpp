// Material lists: their two stored forms and texture loading.
#include "dgl/materialList.h"

#include "core/resourceLoaders.h"
#include "core/stream.h"
#include "dgl/gBitmap.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

namespace
{
   // The part of a name after its last '/' or '\'.
   const char *lastPart(const char *name)
   {
      // Both separators count, so "a/b\c" gives "c", and a name that ends in a separator gives an
      // empty string.
      const char *part = name;
      for (const char *c = name; *c; c++)
         if (*c == '/' || *c == '\\')
            part = c + 1;
      return part;
   }

   // Null stays null, so a list built from an array keeps the array's indexes.
   char *copyOf(const char *name)
   {
      return name ? strDuplicate(name) : nullptr;
   }
}

MaterialList::MaterialList() : mClamp(false), mTextureKind(TextureKind::OneLevel) {}

MaterialList::MaterialList(U32 count, const char **names) : MaterialList()
{
   set(count, names);
}

MaterialList::MaterialList(const MaterialList &other)
   : ResourceInstance(), mClamp(other.mClamp), mTextureKind(other.mTextureKind)
{
   // Each list frees its own names, so the copy needs duplicates rather than shared pointers.
   for (U32 i = 0; i < other.mNames.size(); i++)
   {
      mNames.pushBack(copyOf(other.mNames[i]));
      mMaterials.pushBack(other.mMaterials[i]);
   }
}

MaterialList::~MaterialList()
{
   MaterialList::clearMaterials();
}

void MaterialList::set(U32 count, const char **names)
{
   // The names passed in must not be this list's own strings, since those are freed before the
   // copies are made.
   clearMaterials();
   for (U32 i = 0; i < count; i++)
      addMaterial(names[i]);
}

U32 MaterialList::addMaterial(const char *name)
{
   // Names and handles grow and clear together; one index serves both vectors.
   mNames.pushBack(copyOf(name));
   mMaterials.pushBack(TextureRef());
   return mNames.size() - 1;
}

void MaterialList::addCutName(const char *name)
{
   addMaterial(lastPart(name));
}

void MaterialList::clearMaterials()
{
   for (U32 i = 0; i < mNames.size(); i++)
      memoryFree(mNames[i]);
   for (U32 i = 0; i < mMaterials.size(); i++)
      mMaterials[i].~TextureRef();
   mNames.clear();
   mMaterials.clear();
}

void MaterialList::loadEntry(U32 index, const char *path)
{
   if (index >= mNames.size())
      return;
   TextureRef &handle = mMaterials[index];
   // A handle that holds one of these kinds is left alone; their entries keep the bitmap after
   // registration. Other entries are looked up again.
   if (const CachedTexture *entry = handle.getEntry())
      if (entry->kind == TextureKind::OneLevelKeep || entry->kind == TextureKind::BitmapOnly ||
          entry->kind == TextureKind::Registered)
         return;
   const char *name = mNames[index];
   if (!name || !*name)
      return;
   char textureName[MaxTextureNameBytes + 1];
   if (path)
      strFormat(textureName, sizeof(textureName), "%s/%s", path, name);
   else
      strFormat(textureName, sizeof(textureName), "%s", name);
   handle.set(textureName, mTextureKind, mClamp);
}

bool MaterialList::load(const char *path)
{
   bool all = true;
   for (U32 i = 0; i < mNames.size(); i++)
   {
      loadEntry(i, path);
      // Entries without a name do not count as failures, and a miss does not stop the remaining
      // entries from loading.
      if (mNames[i] && *mNames[i] && mMaterials[i].isNull())
         all = false;
   }
   return all;
}

bool MaterialList::read(Stream &stream)
{
   clearMaterials();
   U8 first = 0;
   // The first byte tells the forms apart. For text it is already the first character of a name,
   // so it is handed on.
   if (stream.read(&first) && first != CountedFormMarker)
      return readText(stream, first);

   U32 count = 0;
   if (!stream.read(&count))
      return false;
   // The list grows by the names that arrive, never by the stored count.
   for (U32 i = 0; i < count; i++)
   {
      // A length byte allows at most 255 characters, which leaves one byte for the terminator.
      char name[256];
      stream.readText(name);
      if (stream.getStatus() != Stream::Ok || !name[0])
         return false;
      addCutName(name);
   }
   return stream.getStatus() == Stream::Ok;
}

bool MaterialList::readText(Stream &stream, U8 firstByte)
{
   clearMaterials();
   // readDML passes 0 when the stream has no first byte, so an empty file is a valid empty list.
   if (firstByte == 0 || firstByte == '\n')
      return true;
   char line[MaxLineBytes + 1];
   U32 start = 0;
   if (firstByte != '\r')
      line[start++] = char(firstByte);
   // The rest of the line goes behind the byte already consumed: for "rock", 'r' is in line[0] and
   // reading starts at line[1] with one byte less of room.
   stream.readLine(line + start, MaxLineBytes + 1 - start);
   while (line[0])
   {
      addCutName(line);
      // The name is added before the status is checked, so a last line without a line break still
      // counts.
      if (stream.getStatus() != Stream::Ok)
         break;
      stream.readLine(line, MaxLineBytes);
   }
   return stream.getStatus() == Stream::Ok || stream.getStatus() == Stream::EndOfStream;
}

bool MaterialList::readDML(Stream &stream)
{
   U8 first = 0;
   if (!stream.read(&first))
      first = 0;
   return readText(stream, first);
}

ResourceInstance *constructMaterialList(Stream &stream)
{
   MaterialList *list = new MaterialList;
   // A list that fails to read is deleted here, so the caller gets a complete list or null.
   if (list->readDML(stream))
      return list;
   delete list;
   return nullptr;
}

static ResourceLoaderRegistration gMaterialListLoader(".dml", constructMaterialList);
