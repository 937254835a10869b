// Test helpers: a started console and string table, shapes read from writer
// bytes held in memory, and the shape texts of the test data.
#pragma once
#include "console/console.h"
#include "console/consoleTestEnvironment.h"
#include "core/memStream.h"
#include "core/stringTable.h"
#include "testing/printCapture.h"
#include "testing/testData.h"
#include "ts/tsShape.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace shapeTest
{
   inline void startConsole() { consoleTest::start(); }

   // Sets a preference for one scope.
   class Preference
   {
   public:
      Preference(const char *name, const char *value) : mName(name)
      {
         startConsole();
         Con::setVariableString(name, value);
      }
      ~Preference() { Con::setVariableString(mName, "0"); }

   private:
      const char *mName;
   };

   // The shape the resource loader makes from the bytes, or null.
   inline std::unique_ptr<TSShape> load(std::vector<uint8_t> bytes)
   {
      startConsole();
      MemStream stream(U32(bytes.size()), bytes.data(), true, false);
      return std::unique_ptr<TSShape>(static_cast<TSShape *>(TSShape::createFromStream(stream)));
   }

   // The shape text ts/data/<file> of the test data (testing/testData.h), its
   // "version 25" line turned to the version; empty when the file is
   // missing or has no such line.
   inline std::string dataShapeText(const std::string &file, int version)
   {
      std::ifstream in(testData::path("ts/data/" + file));
      std::stringstream text;
      text << in.rdbuf();
      std::string description = text.str();
      const size_t at = description.find("version 25");
      if (at == std::string::npos)
         return std::string();
      return description.replace(at, 10, "version " + std::to_string(version));
   }
}
