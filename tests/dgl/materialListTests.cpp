/*
 * Feeds small hand-built byte buffers and files to a material list and checks the names it keeps
 * and the textures it binds. The first tests parse from memory, so only names are involved. The
 * later ones put files on disk, load textures for the names and compare cache entries and
 * reference counts. One helper builds the binary form of a list, one runs the parser, and one
 * turns the result into plain strings for comparison.
 */
#include "textureTestSupport.h"

#include "dgl/materialList.h"

using namespace bitmapTest;

namespace
{
   bool readList(MaterialList &list, const std::string &text, bool dml = false)
   {
      // The stream reads straight from this copy, so the buffer has to stay alive until parsing is
      // done.
      Bytes bytes(text.begin(), text.end());
      MemStream stream(U32(bytes.size()), bytes.data(), true, false);
      return dml ? list.readDML(stream) : list.read(stream);
   }

   std::vector<std::string> namesOf(const MaterialList &list)
   {
      std::vector<std::string> names;
      // A null name is replaced by a marker, because building a std::string from a null pointer is
      // undefined.
      for (U32 i = 0; i < list.size(); i++)
         names.push_back(list.getMaterialName(i) ? list.getMaterialName(i) : "(null)");
      return names;
   }

   // Builds the binary form: a byte of value 1, the count as four bytes with the lowest first,
   // then each name behind a one-byte length. The count is passed separately so that a test can
   // claim more names than it supplies.
   std::string counted(std::initializer_list<std::string> names, U32 count)
   {
      std::string bytes(1, '\1');
      for (U32 i = 0; i < 4; i++)
         bytes += char(count >> (8 * i));
      for (const std::string &name : names)
         bytes += char(name.size()) + name;
      return bytes;
   }
}

TEST_F(TextureFilesTest, TextListsEndAtTheFirstEmptyLineAndKeepLastParts)
{
   MaterialList list;
   EXPECT_TRUE(readList(list, "textures/rock\r\ngrass\n\nignored\n", true));
   EXPECT_EQ(namesOf(list), (std::vector<std::string>{"rock", "grass"}));
   // Plain read also accepts text when the first byte is not 1. Both slash kinds separate parts, a
   // last line without a newline still counts, and the names of the previous read are replaced.
   EXPECT_TRUE(readList(list, "dir\\sub/rock\ndir/sub\\stone"));
   EXPECT_EQ(namesOf(list), (std::vector<std::string>{"rock", "stone"}));
   EXPECT_TRUE(readList(list, "", true));
   EXPECT_TRUE(list.empty());
}

TEST_F(TextureFilesTest, CountedListsStopAtAnEmptyName)
{
   MaterialList list;
   EXPECT_TRUE(readList(list, counted({"a/x", "y"}, 2)));
   EXPECT_EQ(namesOf(list), (std::vector<std::string>{"x", "y"}));
   EXPECT_FALSE(readList(list, counted({"x", ""}, 2)));
   // A count far beyond the names: the list grows by what arrives.
   EXPECT_FALSE(readList(list, counted({"x"}, 0x7FFFFFFF)));
   EXPECT_LE(list.size(), 1u);
   // The literal ends at its first zero when appended, so the stream holds just two bytes and runs
   // out inside the four-byte count.
   EXPECT_FALSE(readList(list, std::string(1, '\1') + "\2\0", false));
}

TEST_F(TextureFilesTest, LoadingFindsTexturesInTheDirectory)
{
   putPng("shapes/tree/bark.png", 8, 8);
   const char *names[] = {"bark", "leaves", ""};
   MaterialList list(3, names);
   list.setTextureKind(TextureKind::Mipped);
   list.setClamp(true);
   // One name without a file, here leaves, makes the result false, yet bark is still bound.
   EXPECT_FALSE(list.load("shapes/tree"));
   ASSERT_FALSE(list.getMaterial(0).isNull());
   EXPECT_STREQ(list.getMaterial(0).getName(), "shapes/tree/bark");
   EXPECT_EQ(list.getMaterial(0).getEntry()->kind, TextureKind::Mipped);
   EXPECT_TRUE(list.getMaterial(1).isNull());

   // Copying a list shares its textures: both lists point at one entry with two references, and
   // clearing the first list gives back only its own.
   MaterialList copy(list);
   EXPECT_EQ(copy.getMaterial(0).getEntry(), list.getMaterial(0).getEntry());
   EXPECT_EQ(list.getMaterial(0).getEntry()->refCount, 2);
   list.clearMaterials();
   EXPECT_EQ(copy.getMaterial(0).getEntry()->refCount, 1);
}

TEST_F(TextureFilesTest, KeptBitmapEntriesAreNotReloaded)
{
   putPng("art/kept.png", 8, 8);
   const char *names[] = {"kept"};
   MaterialList list(1, names);
   list.setTextureKind(TextureKind::OneLevelKeep);
   EXPECT_TRUE(list.load("art"));
   CachedTexture *entry = list.getMaterial(0).getEntry();
   // Kind is part of the cache key, so a fresh lookup would give a different entry. Getting the
   // same pointer back shows that the kept one was left in place.
   list.setTextureKind(TextureKind::OneLevel);
   EXPECT_TRUE(list.load("art"));
   EXPECT_EQ(list.getMaterial(0).getEntry(), entry);
}

TEST_F(TextureFilesTest, DmlFilesLoadThroughTheResourceManager)
{
   put("shapes/tree.dml", Bytes{'b', 'a', 'r', 'k', '\n', 'x', '/', 'l', 'e', 'a', 'f', '\n'});
   ResourceObject *object = ResourceManager->load("shapes/tree.dml");
   MaterialList *list = object ? dynamic_cast<MaterialList *>(object->instance) : nullptr;
   ASSERT_NE(list, nullptr);
   EXPECT_EQ(namesOf(*list), (std::vector<std::string>{"bark", "leaf"}));
   // The list belongs to the resource object, so it is not used after this unlock.
   ResourceManager->unlock(object);
}
