/*
 * Checks the fixed table that pairs file extensions with loader functions, and that a new resource
 * manager takes its loaders from it. The slots are static, so they must be filled before
 * createGlobal and put back afterwards for the sake of other tests.
 */
#include "core/resourceLoaders.h"

#include "core/stringTable.h"

#include <gtest/gtest.h>

namespace
{
   // Never needs to run: only its address matters, as a value the lookups can recognise.
   ResourceInstance *createNothing(Stream &)
   {
      return nullptr;
   }
}

TEST(ResourceLoaders, FilledSlotsRegisterInStartupOrder)
{
   if (!StringTable)
      StringTable::createGlobal();
   EXPECT_STREQ(ResourceLoaders::StartupExtensions[0], ".jpg");
   EXPECT_STREQ(ResourceLoaders::StartupExtensions[ResourceLoaders::SlotCount - 1], ".map");

   const ResourceCreateFunction previous = ResourceLoaders::getCreateFunction(".dml");
   EXPECT_TRUE(ResourceLoaders::setCreateFunction(".dml", createNothing));
   // Only extensions in the startup list have a slot, and the spelling must match exactly, so .DML
   // is refused too.
   EXPECT_FALSE(ResourceLoaders::setCreateFunction(".xyz", createNothing));
   EXPECT_FALSE(ResourceLoaders::setCreateFunction(".DML", createNothing));

   // Creating the manager registers the filled slots.
   ResourceManager::createGlobal();
   EXPECT_EQ(ResourceManager->createFunctionFor("materials.dml"), &createNothing);
   EXPECT_EQ(ResourceManager->createFunctionFor("x.xyz"), nullptr);
   for (const char *extension : ResourceLoaders::StartupExtensions)
   {
      std::string name = std::string("file") + extension;
      // The two lookups must agree for each startup extension, whether or not its slot has been
      // filled.
      EXPECT_EQ(ResourceManager->createFunctionFor(name.c_str()), ResourceLoaders::getCreateFunction(extension))
         << extension;
   }
   ResourceManager::destroyGlobal();
   ResourceLoaders::setCreateFunction(".dml", previous);
}
