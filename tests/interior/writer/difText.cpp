/*
 * Turns a line-based text description of a building file into the Dif structure that a writer can
 * turn into bytes, together with a list of deliberate damage to apply to it. The text is first
 * split into words per line; then the parser takes one statement at a time, its first word
 * choosing what the rest means. Statements that open a block read their own lines up to a matching
 * "end", and a mesh block may sit inside a level block. The small readers share one current line
 * and one position in it, so the order of the calls is the order of the words in the text. Errors
 * do not throw: the first one is kept, the readers hand back zeros or empty words, and the loops
 * stop at their next check.
 */
#include "interior/writer/difText.h"

#include <cstdlib>
#include <sstream>

namespace difWriter
{
   namespace
   {
      class Parser
      {
      public:
         // Splits the whole text before anything is parsed. Everything from a # to the end of its
         // line is dropped, so a # cannot be part of a name.
         Parser(const std::string &text, Dif *dif, Breakage *breakage) : mDif(dif), mBreakage(breakage)
         {
            std::istringstream in(text);
            std::string line;
            while (std::getline(in, line))
            {
               const size_t hash = line.find('#');
               if (hash != std::string::npos)
                  line.resize(hash);
               std::istringstream words(line);
               std::vector<std::string> tokens;
               std::string word;
               while (words >> word)
                  tokens.push_back(word);
               // Blank and comment lines are stored as empty lists, not skipped, so that an index
               // into mLines still matches the line number in the text.
               mLines.push_back(tokens);
            }
         }

         // Returns true when the text was read to its end without an error. On failure the Dif may
         // already hold the statements before the error, so its content should not be used. The
         // error pointer may be null and is left untouched on success.
         bool run(std::string *error)
         {
            while (mOk && next())
               topStatement();
            if (!mOk && error)
               *error = "line " + std::to_string(mLine) + ": " + mError;
            return mOk;
         }

      private:
         Dif *mDif;
         Breakage *mBreakage;
         std::vector<std::vector<std::string>> mLines;
         // A copy of the current line. The readers for plane references, children and surface keys
         // edit it in place, which leaves mLines as it was.
         std::vector<std::string> mWords;
         // mLine is the index of the next line to fetch and so also the number, counted from 1, of
         // the line being parsed, which is what error messages print. mAt is the next unread word
         // of that line.
         size_t mLine = 0, mAt = 0;
         bool mOk = true;
         std::string mError;

         // The next line with words; false at the end.
         bool next()
         {
            while (mLine < mLines.size())
            {
               // Moving to a new line drops the words left unread on the old one. When there is no
               // further line the callers must stop at once, because word() quotes the line's
               // first word in its error and needs the line to have one.
               mWords = mLines[mLine++];
               mAt = 0;
               if (!mWords.empty())
                  return true;
            }
            return false;
         }

         // Only the first message is kept. Later ones are usually its consequences, as when a
         // missing word comes back empty and is then reported as not being a number.
         void fail(const std::string &message)
         {
            if (mOk)
               mError = message;
            mOk = false;
         }

         bool more() const { return mAt < mWords.size(); }
         std::string word()
         {
            if (!more())
            {
               fail("a word is missing after \"" + mWords[0] + "\"");
               return "";
            }
            return mWords[mAt++];
         }
         // Base 0 accepts decimal, 0x for hexadecimal and a leading 0 for octal, so 010 is 8. The
         // value is cut to 32 bits: -1 is accepted and becomes 0xFFFFFFFF, while 4294967296
         // becomes 0.
         uint32_t u()
         {
            const std::string w = word();
            char *end = nullptr;
            const unsigned long long v = std::strtoull(w.c_str(), &end, 0);
            if (w.empty() || *end)
               fail("\"" + w + "\" is not a number");
            return uint32_t(v);
         }
         // Negative numbers survive the unsigned reader because the bits are kept: -1 is read as
         // 0xFFFFFFFF and turned back into -1 here.
         int32_t s() { return int32_t(u()); }
         float f()
         {
            const std::string w = word();
            char *end = nullptr;
            const float v = std::strtof(w.c_str(), &end);
            if (w.empty() || *end)
               fail("\"" + w + "\" is not a number");
            return v;
         }
         Vec3 vec()
         {
            Vec3 v;
            // One statement per component fixes the reading order. As arguments of a single
            // function call they could be evaluated in any order and the coordinates swapped.
            v.x = f();
            v.y = f();
            v.z = f();
            return v;
         }
         Plane plane()
         {
            Plane p;
            p.x = f();
            p.y = f();
            p.z = f();
            p.d = f();
            return p;
         }
         // A leading minus means the flipped plane and sets the top bit, so -5 gives 0x8005. The
         // sign is examined as text, because -0 is a valid flipped reference to plane 0 (0x8000)
         // that a number would lose. It is removed from the word before u() reads the digits.
         uint16_t planeRef()
         {
            const std::string w = mAt < mWords.size() ? mWords[mAt] : "";
            if (!w.empty() && w[0] == '-')
            {
               mWords[mAt] = w.substr(1);
               return uint16_t(0x8000 | u());
            }
            return uint16_t(u());
         }
         // A child of a BSP node is a node index when it is a plain number, or a leaf with a
         // prefix: z1 gives 0x8001 for zone 1 and s2 gives 0xC002 for solid leaf 2. The word
         // nozone stands for the fixed value 0x8FFF. Leaf numbers are cut to 14 bits so that they
         // cannot spill into the two marker bits.
         uint16_t child()
         {
            const std::string w = mAt < mWords.size() ? mWords[mAt] : "";
            if (w == "nozone")
            {
               mAt++;
               return 0x8FFF;
            }
            if (!w.empty() && (w[0] == 's' || w[0] == 'z'))
            {
               mWords[mAt] = w.substr(1);
               // The copy w still has its prefix letter, as only the word in mWords was shortened,
               // so it can be tested after the number is read.
               const uint32_t n = u();
               return uint16_t((w[0] == 's' ? 0xC000 : 0x8000) | (n & 0x3FFF));
            }
            return uint16_t(u());
         }
         template <class T>
         void numbers(std::vector<T> &out)
         {
            // Takes the rest of the line and appends it, so a long list may be spread over several
            // statements of the same name. Values are narrowed to the element type: 300 in a list
            // of bytes is stored as 44. The loop ends even after a bad number, since each read
            // moves on by one word.
            while (more())
               out.push_back(T(u()));
         }
         void end(const char *what)
         {
            fail(std::string("\"") + what + "\" has no \"end\"");
         }

         // Handles one statement outside any block. Optional words at the end of a line are
         // recognised by position alone, so a later one can be given only together with those
         // before it.
         void topStatement()
         {
            const std::string k = word();
            if (k == "version")
               mDif->version = u();
            else if (k == "preview")
            {
               mDif->preview = true;
               image(mDif->previewImage);
            }
            else if (k == "level" || k == "subinterior" || k == "vehicle")
            {
               // The three kinds share one block syntax and differ only in where the finished
               // level goes. Levels and subinteriors are appended in text order, while a second
               // vehicle replaces the first.
               Level level;
               level.version = u();
               levelBlock(level);
               if (k == "level")
                  mDif->levels.push_back(level);
               else if (k == "subinterior")
                  mDif->subInteriors.push_back(level);
               else
               {
                  mDif->hasVehicle = true;
                  mDif->vehicle = level;
               }
            }
            else if (k == "trigger")
               triggerBlock();
            else if (k == "child")
               childBlock();
            else if (k == "forcefield")
               forceFieldBlock();
            else if (k == "specnode")
            {
               SpecNode n;
               n.name = word();
               n.position = vec();
               mDif->specNodes.push_back(n);
            }
            else if (k == "vehiclemarker")
               mDif->vehicleMarker = u();
            else if (k == "entitymarker")
               mDif->entityMarker = u();
            else if (k == "entity")
               entityBlock();
            else if (k == "brush")
            {
               MapBrush b;
               b.min = vec();
               b.max = vec();
               b.texture = word();
               // The form word comes before the entity name, so a brush that names an entity must
               // also state its form. Any word other than axis leaves the axis form off.
               if (more())
                  b.axisForm = word() == "axis";
               if (more())
                  b.entity = word();
               mDif->brushes.push_back(b);
            }
            else if (k == "maplight")
            {
               MapLight light;
               light.origin = vec();
               // The rest of the line is read as name and value pairs. An odd number of words
               // makes the last value missing, which is an error.
               while (more())
               {
                  Property p;
                  p.name = word();
                  p.value = word();
                  light.properties.push_back(p);
               }
               mDif->lights.push_back(light);
            }
            else if (k == "patch")
               mDif->patches.push_back(word());
            else if (k == "mapproperty")
            {
               Property p;
               p.name = word();
               p.value = word();
               mDif->worldspawn.push_back(p);
            }
            else if (k == "maptexture")
            {
               MapTexture t;
               t.name = word();
               image(t.image);
               mDif->mapTextures.push_back(t);
            }
            else if (k == "break")
               breakStatement();
            else
               fail("unknown statement \"" + k + "\"");
         }

         // An image is described by its size and one colour, not by its pixels: lightmap 4 4 200
         // 180 160 is 4 x 4 in that colour.
         void image(Image &i)
         {
            i.width = u();
            i.height = u();
            i.red = uint8_t(u());
            i.green = uint8_t(u());
            i.blue = uint8_t(u());
         }

         // Damage is only recorded here and changes nothing in the Dif. Counts and byte changes
         // add up over several statements, while a later truncate replaces an earlier one.
         void breakStatement()
         {
            const std::string k = word();
            if (k == "count")
            {
               Breakage::Count c;
               c.list = word();
               c.value = u();
               if (more())
                  c.level = u();
               mBreakage->counts.push_back(c);
            }
            else if (k == "byte")
            {
               const uint32_t offset = u();
               mBreakage->bytes.push_back({offset, uint8_t(u())});
            }
            else if (k == "truncate")
               mBreakage->truncate = u();
            else
               fail("unknown breakage \"" + k + "\"");
         }

         void property(std::vector<Property> &out)
         {
            Property p;
            p.name = word();
            p.value = word();
            out.push_back(p);
         }

         // The name, data block and offset stand on the opening line, and the lists follow one
         // item per line. If the text ends before "end", the trigger is not stored.
         void triggerBlock()
         {
            Trigger t;
            t.name = word();
            t.dataBlock = word();
            t.offset = vec();
            while (mOk)
            {
               if (!next())
                  return end("trigger");
               const std::string k = word();
               if (k == "end")
                  break;
               if (k == "property")
                  property(t.properties);
               else if (k == "point")
                  t.points.push_back(vec());
               else if (k == "tplane")
                  t.planes.push_back(plane());
               else if (k == "tedge")
               {
                  // One line is one edge and keeps however many numbers it has, so the length is
                  // not checked here.
                  std::vector<uint32_t> e;
                  numbers(e);
                  t.edges.push_back(e);
               }
               else
                  fail("unknown trigger statement \"" + k + "\"");
            }
            mDif->triggers.push_back(t);
         }

         // Follows the same pattern as the trigger block. Properties, trigger ids and waypoints
         // may be mixed freely, as each goes to its own list and keeps its order there.
         void childBlock()
         {
            Child c;
            c.name = word();
            c.dataBlock = word();
            c.subObject = u();
            c.offset = vec();
            c.totalTime = u();
            while (mOk)
            {
               if (!next())
                  return end("child");
               const std::string k = word();
               if (k == "end")
                  break;
               if (k == "property")
                  property(c.properties);
               else if (k == "triggerid")
                  c.triggerIds.push_back(u());
               else if (k == "waypoint")
               {
                  Waypoint w;
                  w.position = vec();
                  // Reads as many numbers as the rotation array holds, between the position and
                  // the time to the next waypoint.
                  for (float &r : w.rotation)
                     r = f();
                  w.msToNext = u();
                  w.smoothing = u();
                  c.waypoints.push_back(w);
               }
               else
                  fail("unknown child statement \"" + k + "\"");
            }
            mDif->children.push_back(c);
         }

         void entityBlock()
         {
            Entity e;
            e.dataBlock = word();
            e.gameClass = word();
            e.position = vec();
            while (mOk)
            {
               if (!next())
                  return end("entity");
               const std::string k = word();
               if (k == "end")
                  break;
               if (k == "property")
                  property(e.properties);
               else
                  fail("unknown entity statement \"" + k + "\"");
            }
            mDif->entities.push_back(e);
         }

         // Shares the readers for planes, nodes and leaves with the levels, so flipped planes and
         // the z and s prefixes work here too. The ffversion, fftrigger and ffsurface statements
         // have names of their own, and ffsurface takes its fields in a fixed order without
         // optional keys.
         void forceFieldBlock()
         {
            ForceField ff;
            ff.name = word();
            for (uint8_t &c : ff.color)
               c = uint8_t(u());
            while (mOk)
            {
               if (!next())
                  return end("forcefield");
               const std::string k = word();
               if (k == "end")
                  break;
               if (k == "ffversion")
                  ff.version = u();
               else if (k == "fftrigger")
                  ff.triggers.push_back(word());
               else if (k == "plane")
                  ff.planes.push_back(plane());
               else if (k == "point")
                  ff.points.push_back(vec());
               else if (k == "node")
                  ff.nodes.push_back(node());
               else if (k == "leaf")
                  ff.leaves.push_back(leaf());
               else if (k == "winding")
                  numbers(ff.windings);
               else if (k == "ffsurface")
               {
                  ForceFieldSurface surface;
                  surface.windingStart = u();
                  surface.windingCount = uint8_t(u());
                  surface.planeRef = planeRef();
                  surface.flags = uint8_t(u());
                  surface.outlineMask = u();
                  ff.surfaces.push_back(surface);
               }
               else if (k == "leafsurfaces")
                  numbers(ff.leafSurfaces);
               else
                  fail("unknown force field statement \"" + k + "\"");
            }
            mDif->forceFields.push_back(ff);
         }

         // The plane comes first, then the front child, then the back child. So "node 0 z1 s0" has
         // zone 1 in front of plane 0 and solid leaf 0 behind it.
         Node node()
         {
            Node n;
            n.planeRef = planeRef();
            n.front = child();
            n.back = child();
            return n;
         }

         Leaf leaf()
         {
            Leaf l;
            l.start = u();
            l.count = uint16_t(u());
            return l;
         }

         // Five fixed fields come first, then any number of KEY=VALUE words in any order. Keys
         // that are not given keep the defaults of Surface, and a repeated key takes its last
         // value.
         void surface(Level &l)
         {
            Surface s;
            s.windingStart = u();
            s.windingCount = u();
            s.planeRef = planeRef();
            s.texture = uint16_t(u());
            s.texGen = u();
            while (mOk && more())
            {
               const std::string pair = word();
               const size_t eq = pair.find('=');
               if (eq == std::string::npos)
                  return fail("\"" + pair + "\" is not KEY=VALUE");
               const std::string key = pair.substr(0, eq);
               // The value is put at the end of the line as a word of its own and mAt is pointed
               // at it, so that f() and u() can parse it with their usual checks. For mask=0xF the
               // added word is 0xF, read as 15.
               mWords.push_back(pair.substr(eq + 1));
               const size_t at = mAt;
               mAt = mWords.size() - 1;
               if (key == "s")
                  s.offsetS = f();
               else if (key == "t")
                  s.offsetT = f();
               else
               {
                  // Every key except s and t takes a whole number, so it is read once before the
                  // key is examined. A bad number is therefore reported ahead of an unknown key.
                  const uint32_t v = u();
                  if (key == "flags")
                     s.flags = uint8_t(v);
                  else if (key == "mask")
                     s.outlineMask = v;
                  else if (key == "code")
                     s.lightmapCode = uint16_t(v);
                  else if (key == "lights")
                     s.lightCount = uint16_t(v);
                  else if (key == "info")
                     s.lightInfoStart = v;
                  else if (key == "x")
                     s.lightmapX = v;
                  else if (key == "y")
                     s.lightmapY = v;
                  else if (key == "w")
                     s.lightmapWidth = v;
                  else if (key == "h")
                     s.lightmapHeight = v;
                  else if (key == "extra")
                     s.extra = uint8_t(v);
                  else if (key == "normal")
                     s.normalLightmap = v;
                  else if (key == "alarm")
                     s.alarmLightmap = v;
                  else
                     fail("unknown surface key \"" + key + "\"");
               }
               // Removes the added word and returns to the place after the pair. Left in the line,
               // the bare value would later be taken for another pair and fail for lack of an
               // equals sign.
               mWords.pop_back();
               mAt = at;
            }
            l.surfaces.push_back(s);
         }

         // A box room seen from inside: six planes facing in, each face a
         // four-vertex strip.
         void room(Level &l)
         {
            // Reads the low corner, the high corner, the texture, the texgen and an optional
            // lightmap index, which is 0 if absent.
            float lo[3], hi[3];
            for (float &v : lo)
               v = f();
            for (float &v : hi)
               v = f();
            const uint16_t texture = uint16_t(u());
            const uint32_t texGen = u();
            const uint32_t lightmap = more() ? u() : 0;
            // Indices start from what the level already holds, so a level may have several rooms
            // or vertices listed before one.
            const uint32_t first = uint32_t(l.vertices.size());
            // The bits of i choose the high side of x, y and z in turn. In a room from (0, 0, 0)
            // to (1, 2, 3), vertex 5 has bits 0 and 2 set and is (1, 0, 3).
            for (int i = 0; i < 8; i++)
               l.vertices.push_back(Vec3{(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]});
            for (int axis = 0; axis < 3; axis++)
               for (int side = 0; side < 2; side++)
               {
                  Plane p;
                  float *n[3] = {&p.x, &p.y, &p.z};
                  // The low wall faces +axis, the high wall -axis.
                  *n[axis] = side ? -1.0f : 1.0f;
                  // Chosen so that points in the room lie in front of the plane. For the wall at y
                  // = 2 the normal is (0, -1, 0) and d is 2, so a point at y = 1 gives -1 + 2 = 1,
                  // which is positive.
                  p.d = side ? hi[axis] : -lo[axis];
                  const uint16_t planeIndex = uint16_t(l.planes.size());
                  l.planes.push_back(p);
                  // The two axes that lie in the wall: y and z for an x wall, x and z for a y
                  // wall, x and y for a z wall.
                  const int u0 = axis == 0 ? 1 : 0, v0 = axis == 2 ? 1 : 2;
                  Surface s;
                  s.windingStart = uint32_t(l.windings.size());
                  s.windingCount = 4;
                  for (int corner = 0; corner < 4; corner++)
                  {
                     // The wall's own axis bit is fixed by the side, and the corner number runs
                     // through the other two. The high x wall gets vertices 1, 3, 5 and 7, which
                     // is strip order and not the order around the outline.
                     const int bits = (side << axis) | ((corner & 1) << u0) | (((corner >> 1) & 1) << v0);
                     l.windings.push_back(first + uint32_t(bits));
                  }
                  s.planeRef = planeIndex;
                  s.texture = texture;
                  s.texGen = texGen;
                  // The number for the wall's axis goes into the top three bits of the lightmap
                  // code, giving 0x6000 for x walls, 0x2000 for y walls and 0 for z walls. The
                  // lower 13 bits stay 0.
                  static const uint16_t pairOf[3] = {3, 1, 0};
                  s.lightmapCode = uint16_t(pairOf[axis] << 13);
                  s.normalLightmap = s.alarmLightmap = lightmap;
                  l.surfaces.push_back(s);
               }
         }

         // Called from within a level block. It reads up to its own "end", so that word does not
         // close the level around it.
         void mesh(Level &l)
         {
            Mesh m;
            while (mOk)
            {
               if (!next())
                  return end("mesh");
               const std::string k = word();
               if (k == "end")
                  break;
               if (k == "primitive")
               {
                  Primitive p;
                  p.material = u();
                  p.lightmap = u();
                  p.firstIndex = u();
                  p.indexCount = u();
                  p.translucent = more() && word() == "translucent";
                  m.primitives.push_back(p);
               }
               else if (k == "indices")
                  numbers(m.indices);
               else if (k == "mvertex")
                  m.vertices.push_back(vec());
               else if (k == "mnormal")
                  m.normals.push_back(vec());
               else if (k == "diffuse" || k == "lmcoord")
               {
                  // The first coordinate is read in a statement of its own, before the list is
                  // chosen and the second one is read, which keeps the pair in text order.
                  const float a = f();
                  (k == "diffuse" ? m.diffuse : m.lightmapCoords).push_back({a, f()});
               }
               else if (k == "mmaterial")
               {
                  m.hasMaterials = true;
                  m.materials.push_back(word());
               }
               else if (k == "texture" || k == "notexture")
               {
                  const uint32_t index = u();
                  // Textures are addressed by index, not appended, so the list grows when needed.
                  // Naming index 2 first makes three entries, and the two before it keep their
                  // default values until a statement sets them.
                  if (m.textures.size() <= index)
                     m.textures.resize(index + 1);
                  m.textures[index].first = k == "texture";
                  if (k == "texture")
                     image(m.textures[index].second);
               }
               else if (k == "mflags")
               {
                  m.firstFlag = uint8_t(u());
                  m.secondFlag = uint8_t(u());
               }
               else if (k == "mbounds")
                  for (float &v : m.bounds)
                     v = f();
               else if (k == "transform")
                  for (float &v : m.transform)
                     v = f();
               else if (k == "scale")
                  m.scale = vec();
               else
                  fail("unknown mesh statement \"" + k + "\"");
            }
            l.meshes.push_back(m);
         }

         // Returns at "end" without storing anything; the caller files the level under its kind.
         void levelBlock(Level &l)
         {
            while (mOk)
            {
               if (!next())
                  return end("level");
               const std::string k = word();
               if (k == "end")
                  return;
               levelStatement(l, k);
            }
         }

         // List statements append, so the position of an item in the text is the index by which
         // other statements refer to it. Such references are mostly stored unchecked, which lets a
         // text describe a file with wrong indices. The hullplanes and polyplanes lists accept
         // flipped planes such as -3, while the other number lists take plain values.
         void levelStatement(Level &l, const std::string &k)
         {
            if (k == "detail")
               l.detailLevel = u();
            else if (k == "minpixels")
               l.minPixels = u();
            else if (k == "box")
               for (float &v : l.box)
                  v = f();
            else if (k == "sphere")
               for (float &v : l.sphere)
                  v = f();
            else if (k == "alarm")
               l.alarmCapable = uint8_t(u());
            else if (k == "lightstates")
               l.lightStateEntries = u();
            else if (k == "plane")
               l.planes.push_back(plane());
            else if (k == "vertex")
               l.vertices.push_back(vec());
            else if (k == "vertexflags")
            {
               // Set even when no numbers follow, so an empty list that was stated can be told
               // from one that was left out.
               l.vertexFlagsGiven = true;
               numbers(l.vertexFlags);
            }
            else if (k == "texgen")
            {
               // One statement holds eight numbers and adds two planes, so the list grows by two
               // for each texgen.
               l.texGens.push_back(plane());
               l.texGens.push_back(plane());
            }
            else if (k == "node")
               l.nodes.push_back(node());
            else if (k == "leaf")
               l.leaves.push_back(leaf());
            else if (k == "material")
               l.materials.push_back(word());
            else if (k == "winding")
               numbers(l.windings);
            else if (k == "run")
            {
               Run r;
               r.start = u();
               r.count = u();
               l.runs.push_back(r);
            }
            else if (k == "edge")
            {
               std::vector<int32_t> e;
               // Edges are read as signed numbers, so -1 is allowed. Each line is kept as one edge
               // of whatever length it has.
               while (more())
                  e.push_back(s());
               l.edges.push_back(e);
            }
            else if (k == "zone")
            {
               Zone z;
               z.portalStart = uint16_t(u());
               z.portalCount = uint16_t(u());
               z.surfaceStart = u();
               z.surfaceCount = uint16_t(u());
               // The mesh range is optional, but its two numbers belong together, and the flags
               // can be given only after them. "zone 0 0 0 6" has no portals and takes six entries
               // of the zone surface list starting at 0.
               if (more())
               {
                  z.meshStart = u();
                  z.meshCount = u();
               }
               if (more())
                  z.flags = uint16_t(u());
               l.zones.push_back(z);
            }
            else if (k == "zonesurfaces")
               numbers(l.zoneSurfaces);
            else if (k == "zonemeshes")
               numbers(l.zoneMeshes);
            else if (k == "zoneportals")
               numbers(l.zonePortals);
            else if (k == "portal")
            {
               Portal p;
               p.planeRef = planeRef();
               p.shapeCount = uint16_t(u());
               p.shapeStart = u();
               p.frontZone = uint16_t(u());
               p.backZone = uint16_t(u());
               l.portals.push_back(p);
            }
            else if (k == "surface")
               surface(l);
            else if (k == "room")
               room(l);
            else if (k == "hidden")
            {
               Hidden h;
               h.windingStart = u();
               h.planeRef = planeRef();
               h.flags = uint8_t(u());
               h.windingCount = u();
               l.hidden.push_back(h);
            }
            else if (k == "lightmap")
            {
               Lightmap m;
               image(m.image);
               if (more())
                  m.keep = uint8_t(u());
               l.lightmaps.push_back(m);
            }
            else if (k == "leafsurfaces")
               numbers(l.leafSurfaces);
            else if (k == "lightname")
            {
               const std::string name = word();
               // Names are stored one after another, each closed by a zero byte. After a first
               // name of two letters, the next one begins at offset 3.
               l.lightNames.insert(l.lightNames.end(), name.begin(), name.end());
               l.lightNames.push_back(0);
            }
            else if (k == "light")
            {
               Light light;
               light.nameOffset = u();
               light.firstKeyFrame = u();
               light.keyFrameCount = uint16_t(u());
               light.flags = uint16_t(u());
               light.cycleTime = u();
               l.lights.push_back(light);
            }
            else if (k == "lit")
            {
               // Gives a surface made earlier (by room) its light entries
               // and lightmap rectangle.
               const uint32_t index = u();
               // The surface must already exist, so this statement has to come after the room or
               // surface that makes it. The check is needed because the entry is changed in place.
               if (index >= l.surfaces.size())
                  return fail("lit names surface " + std::to_string(index) + " of " +
                              std::to_string(l.surfaces.size()));
               Surface &lit = l.surfaces[index];
               lit.lightCount = uint16_t(u());
               lit.lightInfoStart = u();
               lit.lightmapX = u();
               lit.lightmapY = u();
               lit.lightmapWidth = u();
               lit.lightmapHeight = u();
            }
            else if (k == "keyframe")
            {
               KeyFrame key;
               key.red = uint8_t(u());
               key.green = uint8_t(u());
               key.blue = uint8_t(u());
               key.time = u();
               key.firstSurface = u();
               key.surfaceCount = uint16_t(u());
               l.keyFrames.push_back(key);
            }
            else if (k == "keysurface")
            {
               KeySurface key;
               key.surface = u();
               key.mapOffset = u();
               key.entry = uint16_t(u());
               l.keySurfaces.push_back(key);
            }
            else if (k == "intensity")
               numbers(l.intensity);
            else if (k == "mirror")
            {
               // Mirrors and plain subobjects share one list, so their order in the text is kept
               // across both kinds. A mirror fills in the fields below, while a subobject sets
               // only its key.
               SubObject m;
               m.detailLevel = u();
               m.zone = u();
               m.opacity = f();
               m.surfaceCount = u();
               m.surfaceStart = u();
               m.centroid = vec();
               l.subObjects.push_back(m);
            }
            else if (k == "subobject")
            {
               SubObject m;
               m.key = u();
               l.subObjects.push_back(m);
            }
            else if (k == "hull")
            {
               Hull h;
               // The bounds go by axis, min then max, unlike a room, which gives its low corner
               // and then its high one. A box of 1 x 2 x 3 at the origin is written 0 1 0 2 0 3.
               h.pointStart = u();
               h.pointCount = uint16_t(u());
               for (float *v : {&h.minX, &h.maxX, &h.minY, &h.maxY, &h.minZ, &h.maxZ})
                  *v = f();
               h.surfaceStart = u();
               h.surfaceCount = uint16_t(u());
               h.planeStart = u();
               h.polyPlaneStart = u();
               h.polyPointStart = u();
               h.polyStringStart = u();
               if (more())
                  h.meshFlag = uint8_t(u());
               l.hulls.push_back(h);
            }
            else if (k == "featurestrings")
               numbers(l.featureStrings);
            else if (k == "hullpoints")
               numbers(l.hullPoints);
            else if (k == "hullplanes")
               while (more())
                  l.hullPlanes.push_back(planeRef());
            else if (k == "featureoffsets")
               numbers(l.featureOffsets);
            else if (k == "hullsurfaces")
               numbers(l.hullSurfaces);
            else if (k == "polyplanes")
               while (more())
                  l.polyPlanes.push_back(planeRef());
            else if (k == "polypoints")
               numbers(l.polyPoints);
            else if (k == "polystrings")
               numbers(l.polyStrings);
            else if (k == "gridcell")
            {
               const uint32_t index = u();
               // The grid has a fixed 256 cells, so 255 is the last valid index. The check guards
               // the array writes that follow.
               if (index >= 256)
                  return fail("grid cell " + std::to_string(index) + " is not below 256");
               l.grid[index][0] = u();
               l.grid[index][1] = u();
            }
            else if (k == "gridall")
            {
               // Gives every cell the same range of the grid references, which suits a level with
               // few hulls: 0 1 makes each cell list the first reference. A gridcell statement
               // after it can still change single cells, while one before it is overwritten.
               const uint32_t start = u(), count = u();
               for (auto &cell : l.grid)
               {
                  cell[0] = start;
                  cell[1] = count;
               }
            }
            else if (k == "gridrefs")
               numbers(l.gridRefs);
            else if (k == "gridmode")
               l.gridMode = u();
            else if (k == "ambient")
               for (uint8_t &v : l.ambient)
                  v = uint8_t(u());
            else if (k == "mesh")
               mesh(l);
            else if (k == "framenormal")
               l.frameNormals.push_back(vec());
            else if (k == "tangentframe")
            {
               std::vector<int32_t> frame;
               // Takes exactly three signed numbers per frame; anything further on the line is not
               // read.
               for (int i = 0; i < 3; i++)
                  frame.push_back(s());
               l.tangentFrames.push_back(frame);
            }
            else if (k == "tangentrefs")
               numbers(l.tangentRefs);
            else if (k == "endwords")
               for (uint32_t &v : l.endWords)
                  v = u();
            else if (k == "trailer")
            {
               // The flag records that a trailer was stated at all, as its value may itself be 0.
               // The second number is optional and is 0 if left out.
               l.trailer = true;
               l.trailerValue = u();
               l.trailerZero = more() ? u() : 0;
            }
            else
               fail("unknown level statement \"" + k + "\"");
         }
      };
   }

   // Results are added to what dif and breakage already hold, so the caller normally passes fresh
   // ones. The breakage pointer is used only by break statements and must be valid if the text has
   // any. On false, error holds the line number and the first message, if a string was passed.
   bool parseDifText(const std::string &text, Dif *dif, Breakage *breakage, std::string *error)
   {
      Parser parser(text, dif, breakage);
      return parser.run(error);
   }
}
