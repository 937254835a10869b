// InteriorMapResource: a level-editor ".map" file parsed into entities with
// key/value properties, a material list and convex brushes, each brush built
// from its planes with ConvexBrush.
//
// Parse problems are reported on the console and the resource keeps what
// was parsed; a brush that does not build keeps its status and error text.
// A resource always has a worldspawn entity (a default one when the file
// has none). Each face reads its own texture form, so files that mix the
// axis form and the classic form read right; the brush format field keeps
// the form of the first face.
#pragma once
#include "core/resManager.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "math/mathPlane.h"

class ConvexBrush;
class Stream;
class Tokenizer;

class InteriorMapResource : public ResourceInstance
{
public:
   enum BrushType
   {
      StructuralBrush = 0,
      DetailBrush = 1,
      CollisionBrush = 2,
      PortalBrush = 3,
      TriggerBrush = 4,
   };

   enum BrushFormat
   {
      UnknownFormat = 0,
      AxisFormat = 1,
      ClassicFormat = 2,
      Quake3Format = 3, // refused
   };

   struct Property
   {
      InternedString key;
      InternedString value;
   };

   struct Entity
   {
      InternedString classname;
      Vector<Property> properties;

      // The first value whose key matches without regard to case, or null.
      const char *getValue(const char *key) const;
   };

   InteriorMapResource();
   ~InteriorMapResource() override;

   // Parses the whole stream, builds the brushes (ids 0, 1, ...) and prints
   // the error text of each brush that did not build. Always true.
   bool load(Stream &stream);

   // Case-insensitive; -1 when absent.
   S32 findMaterial(const char *name) const;
   U32 addMaterial(const char *name);

   Vector<Entity *> entities;
   Vector<InternedString> materials;
   Vector<ConvexBrush *> brushes;
   S32 brushFormat;
   F32 geometryScale;
   bool texturePlanesScaled;
   U32 nextBrushId;
   Entity *worldspawn;

private:
   bool parseEntity(Tokenizer &tokenizer);
   bool parseBrush(Tokenizer &tokenizer, Entity *entity, S32 type);
   bool parsePlane(Tokenizer &tokenizer, ConvexBrush *brush);
   void addDefaultWorldspawn();

   InteriorMapResource(const InteriorMapResource &) = delete;
   InteriorMapResource &operator=(const InteriorMapResource &) = delete;
};

// The ".map" loader.
ResourceInstance *constructInteriorMapResource(Stream &stream);
