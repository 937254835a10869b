// The ".map" text (level-editor brush files), as tokens separated by blanks
// and line ends, "//" comments, quoted strings whole:
//
//   { "key" "value" ...                        an entity: properties, then
//     { ( x y z ) ( x y z ) ( x y z ) TEX ... }  brushes, one face a line
//     { patchDef2 { ... } }                      (patches are skipped)
//   }
//
// A face after its three points and texture name is in one of two forms:
//   axis:    [ Sx Sy Sz Soff ] [ Tx Ty Tz Toff ] rotation scaleX scaleY
//   classic: xOffset yOffset rotation scaleX scaleY
// A "(" right after the three points marks the newer brush format, which is
// refused.
#include "interior/interiorMapRes.h"

#include "collision/convexBrush.h"
#include "console/console.h"
#include "core/resourceLoaders.h"
#include "core/stream.h"
#include "core/tokenizer.h"
#include "platform/platformString.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace
{
   const char *const Quake3Refusal =
      "The latest Quake 3 format is incompatible with this version of hollowforge. Please use an older format.";
   const char *const BadPlanePointsText = "This brush was exported improperly with badly formed plane points. Please "
                                          "validate the brushes in your modelling tool before export.";

   // The next token (across line ends when asked); false when there is none.
   bool next(Tokenizer &tokenizer, bool crossLines = true)
   {
      // The tokenizer signals the end by an empty current token, not by a status.
      tokenizer.nextToken(crossLines, false);
      return tokenizer.currentToken()[0] != 0;
   }

   F32 nextNumber(Tokenizer &tokenizer)
   {
      // atof gives 0 for text that is not a number, so a malformed or missing value reads as 0
      // without an error.
      next(tokenizer);
      return F32(std::atof(tokenizer.currentToken()));
   }

   // A scale of 0 would divide the texture axes by zero: it is taken as 1.
   F32 guardScale(F32 scale, const Tokenizer &tokenizer, const char *what)
   {
      if (scale != 0.0f)
         return scale;
      Con::printError("InteriorMapResource: %s of 0 at line %d is used as 1.", what, S32(tokenizer.getLine()));
      return 1.0f;
   }

   // Skips a block from its "{" through the matching "}"; false when the
   // text ends first.
   bool skipBlock(Tokenizer &tokenizer)
   {
      // Expects "{" as the current token. For "{ a { b } }" the depth runs 1, 1, 2, 2, 1, 0 and
      // the last brace stays current. On any other token the depth is 0 at once and nothing is
      // skipped.
      S32 depth = 0;
      do
      {
         if (tokenizer.tokenEquals("{"))
            depth++;
         else if (tokenizer.tokenEquals("}"))
            depth--;
         if (depth == 0)
            return true;
      } while (next(tokenizer));
      return false;
   }

   // The classic form's base axes by the face normal.
   const F32 BaseAxes[6][3][3] = {
      {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
   };

   // The position in the list is the brush type, so its order has to agree with the type constants
   // that InteriorMap compares, such as PortalBrush and TriggerBrush. For -1, parseEntity skips
   // the entity's brushes.
   S32 brushTypeOf(const char *classname)
   {
      static const char *const names[] = {"worldspawn", "detail", "collision", "portal", "trigger"};
      for (S32 i = 0; i < 5; i++)
         if (strCompareNoCase(classname, names[i]) == 0)
            return i;
      return -1;
   }
}

// A static object, so the loader for ".map" is registered during static initialisation, with no
// explicit call.
static ResourceLoaderRegistration gInteriorMapLoader(".map", constructInteriorMapResource);

ResourceInstance *constructInteriorMapResource(Stream &stream)
{
   InteriorMapResource *resource = new InteriorMapResource;
   if (!resource->load(stream))
   {
      delete resource;
      return nullptr;
   }
   return resource;
}

// Keys compare without regard to case, and the first of several equal keys wins. The result is
// null when the key is absent, so callers test it.
const char *InteriorMapResource::Entity::getValue(const char *key) const
{
   for (const Property &property : properties)
      if (strCompareNoCase(property.key, key) == 0)
         return property.value;
   return nullptr;
}

InteriorMapResource::InteriorMapResource()
   : brushFormat(UnknownFormat), geometryScale(1.0f), texturePlanesScaled(false), nextBrushId(0), worldspawn(nullptr)
{
}

InteriorMapResource::~InteriorMapResource()
{
   // Entities and brushes are both owned here. A brush's owner and the worldspawn pointer merely
   // refer into the entity list and are not deleted separately.
   for (Entity *entity : entities)
      delete entity;
   for (ConvexBrush *brush : brushes)
      delete brush;
}

S32 InteriorMapResource::findMaterial(const char *name) const
{
   for (U32 i = 0; i < materials.size(); i++)
      if (strCompareNoCase(materials[i], name) == 0)
         return S32(i);
   return -1;
}

// The returned index is what faces store, and InteriorMap builds its textures in the same order,
// so entries must not be moved or removed. "Brick" and "BRICK" share one entry, under the spelling
// seen first.
U32 InteriorMapResource::addMaterial(const char *name)
{
   const S32 found = findMaterial(name);
   if (found >= 0)
      return U32(found);
   materials.pushBack(StringTable->insert(name));
   return materials.size() - 1;
}

bool InteriorMapResource::load(Stream &stream)
{
   Tokenizer tokenizer;
   if (tokenizer.openFile(stream, "map file"))
      while (next(tokenizer))
      {
         // Tokens outside an entity are passed over. After an entity that failed to parse, reading
         // therefore resumes at the next "{".
         if (!tokenizer.tokenEquals("{"))
            continue;
         parseEntity(tokenizer);
         if (brushFormat == Quake3Format)
         {
            Con::printError("%s", Quake3Refusal);
            break;
         }
      }
   if (!worldspawn)
      addDefaultWorldspawn();
   for (ConvexBrush *brush : brushes)
   {
      // Ids follow the order of the brushes in the text, starting at 0 for a new resource.
      brush->id = S32(nextBrushId++);
      brush->buildFromPlanes();
      if (brush->status != ConvexBrush::Good)
         Con::printError("%s", brush->statusText ? brush->statusText : "A brush did not build.");
   }
   // Parse errors are printed but do not fail the load; the resource keeps what was read up to
   // then.
   return true;
}

void InteriorMapResource::addDefaultWorldspawn()
{
   static const char *const defaults[][2] = {
      {"classname", "worldspawn"}, {"detail_number", "0"},           {"min_pixels", "250"},
      {"geometry_scale", "1.0"},   {"light_geometry_scale", "32.0"}, {"ambient_color", "0 0 0"},
      {"emergency_ambient_color", "0 0 0"}, {"mapversion", "220"},
   };
   Entity *entity = new Entity;
   entity->classname = StringTable->insert("worldspawn");
   for (const auto &pair : defaults)
      entity->properties.pushBack({StringTable->insert(pair[0]), StringTable->insert(pair[1])});
   // Putting it in the list hands it to the destructor. geometryScale needs no update, since the
   // constructor's 1 equals the default property.
   entities.pushBack(entity);
   worldspawn = entity;
}

bool InteriorMapResource::parseEntity(Tokenizer &tokenizer)
{
   if (!tokenizer.tokenEquals("{"))
   {
      Con::printError("InteriorMapResource::parseEntity() not at the beginning of an entity - token is %s line %d",
                      tokenizer.currentToken(), S32(tokenizer.getLine()));
      return false;
   }
   Entity *entity = new Entity;
   // Stays until a classname property is read. As brushTypeOf does not know this name, brushes
   // that come before the classname are skipped.
   entity->classname = StringTable->insert("unknown");
   entities.pushBack(entity);

   while (next(tokenizer))
   {
      if (tokenizer.tokenEquals("}"))
      {
         // Done at the closing brace because only then are all properties known, whatever their
         // order. A later worldspawn replaces an earlier one.
         if (strCompareNoCase(entity->classname, "worldspawn") == 0)
         {
            worldspawn = entity;
            if (const char *scale = entity->getValue("geometry_scale"))
               geometryScale = guardScale(F32(std::atof(scale)), tokenizer, "geometry_scale");
         }
         return true;
      }
      if (!tokenizer.tokenEquals("{"))
      {
         // A property: the key, then its value on the same line.
         const InternedString key = StringTable->insert(tokenizer.currentToken());
         // Does not cross the line end, so a key without a value cannot take the next line's key
         // as its value.
         next(tokenizer, false);
         const InternedString value = StringTable->insert(tokenizer.currentToken());
         entity->properties.pushBack({key, value});
         if (strCompareNoCase(key, "classname") == 0)
            entity->classname = value;
         continue;
      }

      // A sub-block: a brush or a patch, by its first word.
      next(tokenizer);
      const bool patch = tokenizer.tokenEquals("patchDef2");
      if (!patch && !tokenizer.tokenEquals("brushDef") && !tokenizer.tokenEquals("("))
         Con::printError("InteriorMapResource::parseEntity() unknown brush entity - token is %s line %d",
                         tokenizer.currentToken(), S32(tokenizer.getLine()));
      // The word after "{" was read just to tell a patch from a brush. Stepping back makes "{"
      // current again, which skipBlock needs for its depth count and parseBrush takes as already
      // read.
      tokenizer.stepBack();
      if (!tokenizer.tokenEquals("{"))
      {
         Con::printError("InteriorMapResource::parseEntity() failed to return to the beginning of a subobject - "
                         "token is %s line %d",
                         tokenizer.currentToken(), S32(tokenizer.getLine()));
         return false;
      }
      const S32 type = brushTypeOf(entity->classname);
      bool whole;
      if (patch)
         whole = skipBlock(tokenizer);
      else if (type < 0)
      {
         Con::printError("InteriorMapResource::parseEntity() unknown entity %s with brushes", entity->classname);
         whole = skipBlock(tokenizer);
      }
      else
         whole = parseBrush(tokenizer, entity, type);
      // Leaves without the messages below, since load prints the refusal itself.
      if (brushFormat == Quake3Format)
         return false;
      if (!whole)
      {
         Con::printError("InteriorMapResource::parseEntity() failure to parse to the end of a subobject");
         Con::printError("InteriorMapResource::parseEntity() entity is %s token is %s line %d", entity->classname,
                         tokenizer.currentToken(), S32(tokenizer.getLine()));
         return false;
      }
   }
   return true;
}

bool InteriorMapResource::parseBrush(Tokenizer &tokenizer, Entity *entity, S32 type)
{
   ConvexBrush *brush = new ConvexBrush;
   brush->owner = entity;
   brush->type = type;
   // Added before parsing, so the resource owns the brush even when a face fails and this method
   // returns early.
   brushes.pushBack(brush);
   // The brush's own "{" is already the current token, hence 1. An inner block raises the depth to
   // 2, and its "}" does not end the brush.
   S32 depth = 1;
   // parsePlane consumes a face up to its scales, so the next "(" seen here begins another face.
   // Other tokens, such as extra numbers at the end of a line, are ignored.
   while (next(tokenizer))
   {
      if (tokenizer.tokenEquals("{"))
         depth++;
      else if (tokenizer.tokenEquals("}"))
      {
         if (--depth == 0)
            return true;
      }
      else if (tokenizer.tokenEquals("(") && !parsePlane(tokenizer, brush))
         return false;
   }
   return false;
}

bool InteriorMapResource::parsePlane(Tokenizer &tokenizer, ConvexBrush *brush)
{
   // Three points, each "(" x y z ")"; the first "(" is the current token.
   Point3F points[3];
   for (U32 i = 0; i < 3; i++)
   {
      // For the first point "(" is already current; for the others this steps onto it from the
      // previous ")".
      if (i > 0)
         next(tokenizer);
      points[i].x = nextNumber(tokenizer);
      points[i].y = nextNumber(tokenizer);
      points[i].z = nextNumber(tokenizer);
      next(tokenizer); // ")"
   }
   Plane3F plane(1, 0, 0, 0);
   // The cross product of the two edges at the middle point is zero when the points coincide or
   // lie on one line. For x = 0, 1, 2 on one axis, the edges (-1, 0, 0) and (1, 0, 0) give zero,
   // and the placeholder plane is kept. Parsing goes on so that the rest of the face is still
   // consumed.
   const Point3F cross = mathCross(points[0].minus(points[1]), points[2].minus(points[1]));
   if (mathDot(cross, cross) != 0.0f)
      plane.setFromPoints(points[0], points[1], points[2]);
   else
   {
      brush->status = ConvexBrush::BadPlanePoints;
      brush->statusText = StringTable->insert(BadPlanePointsText, true);
   }

   next(tokenizer);
   if (tokenizer.tokenEquals("("))
   {
      // The newer format is recognised only while no face has settled the format. Once it is axis
      // or classic, a "(" here drops this face and parsing continues.
      if (brushFormat == UnknownFormat)
         brushFormat = Quake3Format;
      return brushFormat != Quake3Format;
   }
   const U32 material = addMaterial(tokenizer.currentToken());

   // Each face's form follows from its own next token.
   next(tokenizer);
   const bool axisForm = tokenizer.tokenEquals("[");
   // The token read was already the first offset, so it is given back for nextNumber to read.
   if (!axisForm)
      tokenizer.stepBack();
   if (brushFormat == UnknownFormat)
      brushFormat = axisForm ? AxisFormat : ClassicFormat;

   F32 s[4], t[4];
   F32 scaleX = 1.0f, scaleY = 1.0f;
   if (axisForm)
   {
      for (F32 &value : s)
         value = nextNumber(tokenizer);
      next(tokenizer); // "]"
      next(tokenizer); // "["
      for (F32 &value : t)
         value = nextNumber(tokenizer);
      next(tokenizer); // "]"
      nextNumber(tokenizer); // rotation, not used
      scaleX = guardScale(nextNumber(tokenizer), tokenizer, "A texture scale");
      scaleY = guardScale(nextNumber(tokenizer), tokenizer, "A texture scale");
      // Just the three axis components are divided; the offset in element 3 stays in texels. An Sx
      // of 1 with a scale of 0.25 becomes 4.
      for (U32 i = 0; i < 3; i++)
      {
         s[i] /= scaleX;
         t[i] /= scaleY;
      }
   }
   else
   {
      const F32 offsetX = nextNumber(tokenizer), offsetY = nextNumber(tokenizer);
      const F32 rotation = nextNumber(tokenizer);
      scaleX = guardScale(nextNumber(tokenizer), tokenizer, "A texture scale");
      scaleY = guardScale(nextNumber(tokenizer), tokenizer, "A texture scale");

      Point3F normal = plane.getNormal();
      const F32 length = std::sqrt(mathDot(normal, normal));
      if (length > 0.0f)
         normal = normal.times(1.0f / length);
      // Chooses the base direction closest to the normal. For (0.6, 0, 0.8), row 0 scores 0.8 and
      // row 2 scores 0.6, so row 0 gives S along +x and T along -y. The strict comparison keeps
      // the earlier row on a tie, which makes the choice repeatable.
      U32 row = 0;
      F32 best = 0.0f;
      for (U32 i = 0; i < 6; i++)
      {
         const F32 dot = normal.x * BaseAxes[i][0][0] + normal.y * BaseAxes[i][0][1] + normal.z * BaseAxes[i][0][2];
         if (dot > best)
         {
            best = dot;
            row = i;
         }
      }
      // Copied because the rotation below writes in place and the table is shared by all faces.
      F32 axisS[3], axisT[3];
      for (U32 i = 0; i < 3; i++)
      {
         axisS[i] = BaseAxes[row][1][i];
         axisT[i] = BaseAxes[row][2][i];
      }
      const F32 angle = rotation * 3.1415927f / 180.0f, c = std::cos(angle), sn = std::sin(angle);
      // sv and tv are the coordinates along which the S and T axes run, so the rotation stays in
      // the plane of those two. In row 0 they are 0 and 1: a rotation of 90 degrees turns S from
      // (1, 0, 0) to (0, 1, 0) and T from (0, -1, 0) to (1, 0, 0).
      U32 sv = 0, tv = 0;
      while (sv < 2 && axisS[sv] == 0.0f)
         sv++;
      while (tv < 2 && axisT[tv] == 0.0f)
         tv++;
      for (F32 *axis : {axisS, axisT})
      {
         // Both values are read before either is written, since each result needs both old ones.
         const F32 a = axis[sv], b = axis[tv];
         axis[sv] = c * a - sn * b;
         axis[tv] = sn * a + c * b;
      }
      for (U32 i = 0; i < 3; i++)
      {
         s[i] = axisS[i] / scaleX;
         t[i] = axisT[i] / scaleY;
      }
      // As in the axis form, offsets are not divided by the scale; InteriorMap::scaleTexturePlanes
      // later divides them by the texture size.
      s[3] = offsetX;
      t[3] = offsetY;
   }
   brush->addFace(plane, s, t, scaleX, scaleY, material);
   return true;
}
