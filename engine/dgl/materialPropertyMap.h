// MaterialPropertyMap: the one global table of extra properties per material
// (texture) name: a detail map, an environment map with its strength, a sound
// index and two colours. Scripts fill it with addMaterialMapping; game
// start-up creates the object and names it "MaterialPropertyMap".
//
// Names compare without regard to case. Entry pointers stay valid until the
// next mapping is added.
#pragma once
#include "console/simObject.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "math/mathColor.h"

class MaterialPropertyMap : public SimObject
{
   DeclareConsoleClass(MaterialPropertyMap, SimObject);

public:
   struct MapEntry
   {
      InternedString name = nullptr;
      InternedString detailMapName = nullptr;
      InternedString environMapName = nullptr;
      // Two further values that every mapping sets to 0.
      U32 reserved[2] = {0, 0};
      F32 environStrength = 0.0f;
      S32 sound = -1;
      ColorF color[2];
   };

   MaterialPropertyMap();
   ~MaterialPropertyMap() override;

   // words[0] is the material name, the rest are "detail:", "environment:",
   // "color:" and "sound:" parameters; unknown ones are warned about.
   bool addMapping(S32 count, const char **words);

   const MapEntry *findEntry(const char *name) const;
   const MapEntry *getMapEntry(const char *name) const { return findEntry(name); }
   S32 indexOf(const char *name) const;
   const MapEntry *entryAt(S32 index) const;
   U32 getEntryCount() const { return mEntries.size(); }

private:
   Vector<MapEntry> mEntries;
};
