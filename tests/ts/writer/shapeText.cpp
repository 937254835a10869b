/*
 * Reads a line-based text description into a Shape and a Breakage. Every line is split into words
 * and its first word picks the statement; the readers below then take the remaining words one
 * after another through a shared cursor. A "sequence" or "mesh" line opens a block, and the lines
 * up to "end" fill the entry last added to the shape. References by name are resolved at once, so
 * nodes and objects must be declared before they are used. The first error stops the reading and
 * is reported with its line number.
 */
#include "ts/writer/shapeText.h"

#include <cstdlib>
#include <functional>
#include <sstream>

namespace shapeWriter
{
   namespace
   {
      // Holds the state of one run: the words of the current line, the cursor into them, the open
      // block and the first error. Line number and error are not reset, so a parser serves for a
      // single text.
      class Parser
      {
      public:
         // Both pointers are dereferenced here, so they must not be null, and their targets must
         // outlive the parser.
         Parser(Shape *shape, Breakage *breakage) : mShape(*shape), mBreakage(*breakage) {}

         bool run(const std::string &text, std::string *error)
         {
            std::istringstream lines(text);
            std::string line;
            while (std::getline(lines, line))
            {
               // Counted before blank and comment lines are skipped, so that the number in a
               // message matches the text.
               mLine++;
               // The cut comes before the words are split, so a # ends the line even within
               // quotes.
               const size_t hash = line.find('#');
               if (hash != std::string::npos)
                  line.resize(hash);
               mWords.clear();
               mNext = 0;
               std::istringstream words(line);
               std::string word;
               while (words >> word)
               {
                  // A quoted name runs to the word that closes it, its
                  // words joined by one blank ("Bip01 Pelvis").
                  if (word.size() > 1 && word[0] == '"')
                  {
                     std::string next;
                     // For "Bip01 Pelvis" the first word is "Bip01 with its opening quote; Pelvis"
                     // is added after one blank and ends the loop. Several blanks within a name
                     // thus shrink to one.
                     while (word.back() != '"' && words >> next)
                        word += " " + next;
                     // The quotes are stripped only if the name was closed. One that runs to the
                     // end of the line keeps its opening quote.
                     if (word.back() == '"')
                        word = word.substr(1, word.size() - 2);
                  }
                  mWords.push_back(word);
               }
               // statement() takes its keyword without a test, so it must not be called for a line
               // without words.
               if (mWords.empty())
                  continue;
               if (!statement())
               {
                  *error = "line " + std::to_string(mLine) + ": " + (mError.empty() ? "not understood" : mError);
                  return false;
               }
            }
            // A block still open at the end of the text is an error of its own, reported without a
            // line number.
            if (mSequence || mMesh)
            {
               *error = "missing end";
               return false;
            }
            return true;
         }

      private:
         bool more() const { return mNext < mWords.size(); }
         // Advances the cursor, so more() must have been true. The reference points into mWords
         // and holds until the next line is read.
         const std::string &word() { return mWords[mNext++]; }

         // Reads into 64 bits so that a full unsigned 32-bit value such as 0xFFFFFFFF fits. Base 0
         // accepts prefixes: 0x10 is 16, and 010 is read as octal 8.
         bool integer(int64_t *value)
         {
            if (!more())
               return fail("number missing");
            const std::string &text = word();
            char *end = nullptr;
            *value = std::strtoll(text.c_str(), &end, 0);
            // The conversion stops at the first character it cannot use, so anything left over, as
            // in 12abc, makes the word bad.
            return *end == 0 || fail("bad number " + text);
         }

         // Narrows the 64-bit value to its low 32 bits, so 0xFFFFFFFF arrives as -1. The target is
         // untouched if the read fails.
         bool int32(int32_t *value)
         {
            int64_t wide;
            if (!integer(&wide))
               return false;
            *value = int32_t(wide);
            return true;
         }

         bool number(float *value)
         {
            if (!more())
               return fail("number missing");
            const std::string &text = word();
            char *end = nullptr;
            *value = std::strtof(text.c_str(), &end);
            return *end == 0 || fail("bad number " + text);
         }

         // The && chain fixes the order x, y, z and stops at the first bad number, leaving the
         // later members as they were.
         bool point(Point *p) { return number(&p->x) && number(&p->y) && number(&p->z); }

         // Components are given as the raw 16-bit integers of the file, for example 0 0 0 32767,
         // and not as fractions. The target changes only after all four have been read.
         bool quat(Quat16 *q)
         {
            int32_t x, y, z, w;
            if (!int32(&x) || !int32(&y) || !int32(&z) || !int32(&w))
               return false;
            q->x = int16_t(x);
            q->y = int16_t(y);
            q->z = int16_t(z);
            q->w = int16_t(w);
            return true;
         }

         // Returns false so that a reader can report and give up in one expression. The first
         // message wins: the innermost reader knows the cause best, and callers may add a more
         // general one without hiding it.
         bool fail(const std::string &message)
         {
            if (mError.empty())
               mError = message;
            return false;
         }

         // Takes the rest of the line and appends to the vector, so a long list can be spread over
         // several statements of the same keyword. An empty rest adds nothing and succeeds.
         template <class T, class Read>
         bool list(std::vector<T> *out, Read read)
         {
            while (more())
            {
               T value{};
               if (!read(&value))
                  return false;
               out->push_back(value);
            }
            return true;
         }

         bool floats(std::vector<float> *out)
         {
            return list(out, [this](float *v) { return number(v); });
         }
         bool ints(std::vector<int32_t> *out)
         {
            return list(out, [this](int32_t *v) { return int32(v); });
         }
         // Goes through int32 and keeps the low 16 bits, so -1 can be written for 65535.
         bool shorts(std::vector<uint16_t> *out)
         {
            return list(out, [this](uint16_t *v) {
               int32_t wide;
               if (!int32(&wide))
                  return false;
               *v = uint16_t(wide);
               return true;
            });
         }
         // Needs a multiple of three numbers; seven give two points and then fail with "number
         // missing".
         bool points(std::vector<Point> *out)
         {
            return list(out, [this](Point *p) { return point(p); });
         }

         // Turns a node name into its index; "-" stands for none and gives -1. If several nodes
         // share a name, the first one is found.
         bool nodeReference(int32_t *index)
         {
            if (!more())
               return fail("node missing");
            const std::string &name = word();
            if (name == "-")
            {
               *index = -1;
               return true;
            }
            // Searches just the nodes read so far, which is why a node used as a parent or in a
            // sequence must stand further up in the text.
            for (size_t i = 0; i < mShape.nodes.size(); i++)
               if (mShape.names[size_t(mShape.nodes[i].name)] == name)
               {
                  *index = int32_t(i);
                  return true;
               }
            return fail("no node " + name);
         }

         // The same lookup for objects, with "-" again giving -1.
         bool objectReference(int32_t *index)
         {
            if (!more())
               return fail("object missing");
            const std::string &name = word();
            if (name == "-")
            {
               *index = -1;
               return true;
            }
            for (size_t i = 0; i < mShape.objects.size(); i++)
               if (mShape.names[size_t(mShape.objects[i].name)] == name)
               {
                  *index = int32_t(i);
                  return true;
               }
            return fail("no object " + name);
         }

         // Yields 0 when the word is missing, which callers cannot tell from a real index. They
         // need no check of their own: each goes on to read a required word, which fails too, and
         // fail() keeps "name missing" as the message.
         int32_t name()
         {
            return more() ? nameIndex(mShape, word()) : (fail("name missing"), 0);
         }

         bool statement()
         {
            // A copy, since the block handlers and messages use it after the cursor has moved on.
            const std::string keyword = word();
            // An open block takes the line first. The same word can therefore mean different
            // things: "bounds" and "material" exist for the shape and for a mesh, "ifl" for the
            // shape and for a sequence.
            if (mSequence)
               return sequenceStatement(keyword);
            if (mMesh)
               return meshStatement(keyword);
            if (keyword == "version")
               return int32(&mShape.version);
            if (keyword == "exporter")
               return int32(&mShape.exporterVersion);
            if (keyword == "bounds")
            {
               if (!number(&mShape.radius) || !number(&mShape.tubeRadius) || !point(&mShape.center))
                  return false;
               for (float &value : mShape.bounds)
                  if (!number(&value))
                     return false;
               return true;
            }
            if (keyword == "smallest")
               return int32(&mShape.smallestVisibleSize) && int32(&mShape.smallestVisibleDetail);
            if (keyword == "name")
            {
               if (!more())
                  return fail("name missing");
               // Appends without looking for an existing entry, so the text can fix the order of
               // the name table or hold a name twice.
               mShape.names.push_back(word());
               return true;
            }
            if (keyword == "node")
            {
               Node node;
               node.name = name();
               // The lookup runs before the node is added, so a node cannot be found as its own
               // parent.
               if (!nodeReference(&node.parent))
                  return false;
               while (more())
               {
                  const std::string option = word();
                  // Each branch is true on failure. An unknown option gets there through !fail(),
                  // which is true as fail() returns false, and so leads to the same return.
                  if (option == "rot" ? !quat(&node.rotation) : option == "at" ? !point(&node.translation)
                                                                                : !fail("bad node option " + option))
                     return false;
               }
               mShape.nodes.push_back(node);
               return true;
            }
            if (keyword == "object")
            {
               Object object;
               object.name = name();
               // Words come as node, first mesh, mesh count; the old file layout has the count
               // before the first mesh.
               if (!nodeReference(&object.node) || !int32(&object.firstMesh) || !int32(&object.meshCount))
                  return false;
               mShape.objects.push_back(object);
               return true;
            }
            if (keyword == "decal")
            {
               Decal decal;
               decal.name = name();
               if (!objectReference(&decal.object) || !int32(&decal.firstMesh) || !int32(&decal.meshCount))
                  return false;
               mShape.decals.push_back(decal);
               return true;
            }
            if (keyword == "ifl")
            {
               IflMaterial ifl;
               ifl.name = name();
               if (!int32(&ifl.materialSlot))
                  return false;
               mShape.iflMaterials.push_back(ifl);
               return true;
            }
            if (keyword == "subshape")
            {
               SubShape sub;
               // The three first indices come before the three counts, all six being required.
               if (!int32(&sub.firstNode) || !int32(&sub.firstObject) || !int32(&sub.firstDecal) ||
                   !int32(&sub.nodeCount) || !int32(&sub.objectCount) || !int32(&sub.decalCount))
                  return false;
               mShape.subShapes.push_back(sub);
               return true;
            }
            if (keyword == "objectstate")
            {
               ObjectState state;
               if (!number(&state.visibility) || !int32(&state.frame) || !int32(&state.materialFrame))
                  return false;
               mShape.objectStates.push_back(state);
               return true;
            }
            if (keyword == "decalstate")
            {
               int32_t frame;
               if (!int32(&frame))
                  return false;
               mShape.decalStates.push_back(frame);
               return true;
            }
            if (keyword == "detail")
            {
               Detail detail;
               detail.name = name();
               if (!int32(&detail.subShape) || !int32(&detail.objectDetail) || !number(&detail.size))
                  return false;
               // The last three values go together: either none is given and the defaults stay, or
               // one word more demands them all.
               if (more() && (!number(&detail.error) || !number(&detail.maxError) || !int32(&detail.polyCount)))
                  return false;
               mShape.details.push_back(detail);
               return true;
            }
            if (keyword == "material")
            {
               Material material;
               if (!more())
                  return fail("name missing");
               // Kept as a string in the material itself and not entered in the shape's name
               // table.
               material.name = word();
               int64_t flags;
               if (!integer(&flags))
                  return false;
               material.flags = uint32_t(flags);
               // By default a material is its own reflectance map. It is not yet in the list, so
               // the size is the index it is about to get: 2 for the third one.
               material.reflectanceMap = int32_t(mShape.materials.size());
               // The optional tail is six values long and must be complete once it is begun.
               if (more() && (!int32(&material.reflectanceMap) || !int32(&material.bumpMap) ||
                              !int32(&material.detailMap) || !int32(&material.secondMap) ||
                              !number(&material.detailScale) || !number(&material.reflectionAmount)))
                  return false;
               mShape.materials.push_back(material);
               return true;
            }
            if (keyword == "sequence")
               return beginSequence();
            if (keyword == "mesh")
               return beginMesh();
            if (keyword == "break")
               return breakStatement();
            return fail("unknown statement " + keyword);
         }

         // Reads the head line and opens the block. The keyframe count has to be here because the
         // statements inside use it to know how many keys to read.
         bool beginSequence()
         {
            Sequence sequence;
            sequence.name = name();
            if (!int32(&sequence.keyframeCount))
               return false;
            while (more())
            {
               const std::string option = word();
               int64_t flags;
               // The flags go through a 64-bit value so that bit 31 can be given; the comma
               // expression turns the assignment into true for the chain.
               bool ok = option == "duration"    ? number(&sequence.duration)
                         : option == "flags"     ? (integer(&flags) && ((sequence.flags = uint32_t(flags)), true))
                         : option == "priority"  ? int32(&sequence.priority)
                         : option == "toolbegin" ? number(&sequence.toolBegin)
                                                 : fail("bad sequence option " + option);
               if (!ok)
                  return false;
            }
            // Added before the block opens, as the statements that follow work on the last
            // sequence of the shape.
            mShape.sequences.push_back(sequence);
            mSequence = true;
            return true;
         }

         // Calls the reader once per keyframe, with all keys on the line of their statement. A
         // count of zero reads nothing and succeeds.
         bool keys(int count, const std::function<bool()> &readOne)
         {
            for (int i = 0; i < count; i++)
               if (!readOne())
                  return false;
            return true;
         }

         // Handles a line inside a sequence. A track statement adds its member to a list and then
         // one key per keyframe, so both lists grow in step and the keys end up grouped by item,
         // as the writers expect.
         bool sequenceStatement(const std::string &keyword)
         {
            Sequence &s = mShape.sequences.back();
            const int frames = s.keyframeCount;
            if (keyword == "end")
            {
               mSequence = false;
               return true;
            }
            int32_t member = 0;
            // The n-th rotation statement fills keys from n * frames on, counting from 0: with 3
            // keyframes, the second node's keys are at 3 to 5.
            if (keyword == "rotation")
               return nodeReference(&member) && (s.rotationNodes.push_back(member), true) && keys(frames, [&] {
                         Quat16 q;
                         return quat(&q) && (s.rotations.push_back(q), true);
                      });
            if (keyword == "translation")
               return nodeReference(&member) && (s.translationNodes.push_back(member), true) && keys(frames, [&] {
                         Point p;
                         return point(&p) && (s.translations.push_back(p), true);
                      });
            // The three scale statements share scaleNodes but fill different key lists. The
            // sequence file writer picks one base per sequence from the lists that are filled, so
            // a sequence should keep to one kind.
            if (keyword == "uniformscale")
               return nodeReference(&member) && (s.scaleNodes.push_back(member), true) && keys(frames, [&] {
                         float v;
                         return number(&v) && (s.uniformScales.push_back(v), true);
                      });
            if (keyword == "alignedscale")
               return nodeReference(&member) && (s.scaleNodes.push_back(member), true) && keys(frames, [&] {
                         Point p;
                         return point(&p) && (s.alignedScales.push_back(p), true);
                      });
            // Seven numbers per key, four for the rotation and three for the factors. Both lists
            // are extended together and stay equally long, which the single count in the file
            // relies on.
            if (keyword == "arbitraryscale")
               return nodeReference(&member) && (s.scaleNodes.push_back(member), true) && keys(frames, [&] {
                         Quat16 q;
                         Point p;
                         return quat(&q) && point(&p) &&
                                (s.arbitraryScaleRotations.push_back(q), s.arbitraryScaleFactors.push_back(p), true);
                      });
            if (keyword == "objectstates")
            {
               // If the lookup failed, its own message was recorded first and is the one reported;
               // this text shows when the sets are missing.
               if (!objectReference(&member) || !more())
                  return fail("object states need an object and sets");
               const std::string sets = word();
               // Letters in the sets word choose the lists the object joins: "vf" enters it in two
               // of them. The keys are stored once in either case, with all three values per
               // keyframe whatever the letters.
               if (sets.find('v') != std::string::npos)
                  s.visibilityObjects.push_back(member);
               if (sets.find('f') != std::string::npos)
                  s.frameObjects.push_back(member);
               if (sets.find('m') != std::string::npos)
                  s.materialFrameObjects.push_back(member);
               return keys(frames, [&] {
                  ObjectState state;
                  return number(&state.visibility) && int32(&state.frame) && int32(&state.materialFrame) &&
                         (s.objectStates.push_back(state), true);
               });
            }
            // The decal is given by number, not by name, and is not checked against the decals of
            // the shape.
            if (keyword == "decalstates")
               return int32(&member) && (s.decals.push_back(member), true) && keys(frames, [&] {
                         int32_t frame;
                         return int32(&frame) && (s.decalStates.push_back(frame), true);
                      });
            if (keyword == "ifl")
               return int32(&member) && (s.ifls.push_back(member), true);
            // One frame per statement. The number of ground frames thus comes from the number of
            // such lines and is independent of the keyframe count.
            if (keyword == "ground")
            {
               GroundFrame frame;
               return quat(&frame.rotation) && point(&frame.translation) && (s.groundFrames.push_back(frame), true);
            }
            if (keyword == "trigger")
            {
               Trigger trigger;
               int64_t state;
               // The state is read wide so that a pattern with bit 31 set, such as 0x80000000,
               // fits. Nothing is added unless both values were read.
               return integer(&state) && number(&trigger.position) &&
                      ((trigger.state = uint32_t(state)), s.triggers.push_back(trigger), true);
            }
            return fail("unknown sequence statement " + keyword);
         }

         // Reads type and options, adds the mesh and opens its block. The type is not checked, so
         // a text can describe a mesh of an unknown type.
         bool beginMesh()
         {
            Mesh mesh;
            int64_t type;
            if (!integer(&type))
               return false;
            mesh.type = uint32_t(type);
            while (more())
            {
               const std::string option = word();
               bool ok = option == "parent"      ? int32(&mesh.parent)
                         : option == "frames"    ? int32(&mesh.frameCount)
                         : option == "matframes" ? int32(&mesh.materialFrameCount)
                                                 : fail("bad mesh option " + option);
               if (!ok)
                  return false;
            }
            mShape.meshes.push_back(mesh);
            mMesh = true;
            return true;
         }

         // Handles a line inside a mesh. No statement depends on the mesh type, and counts are not
         // compared with each other; the writer decides which of the lists reach the file.
         bool meshStatement(const std::string &keyword)
         {
            Mesh &m = mShape.meshes.back();
            int64_t wide;
            if (keyword == "end")
            {
               mMesh = false;
               return true;
            }
            if (keyword == "bounds")
            {
               for (float &value : m.bounds)
                  if (!number(&value))
                     return false;
               return true;
            }
            if (keyword == "center")
               return point(&m.center);
            // An integer here, unlike the shape's own radius, which is a float.
            if (keyword == "radius")
               return int32(&m.radius);
            if (keyword == "verts")
               return points(&m.verts);
            // A flat list of floats, two per texture coordinate; the old shape writer halves its
            // size to get the count.
            if (keyword == "tverts")
               return floats(&m.texCoords);
            if (keyword == "norms")
               return points(&m.norms);
            if (keyword == "prim")
            {
               Primitive p;
               int64_t start, count, material;
               if (!integer(&start) || !integer(&count) || !integer(&material))
                  return false;
               // Start and count are cut to 16 bits, while the material word keeps 32 and can be
               // given in hex with its high bits set.
               p.start = uint16_t(start);
               p.count = uint16_t(count);
               p.material = uint32_t(material);
               m.primitives.push_back(p);
               return true;
            }
            if (keyword == "indices")
               return shorts(&m.indices);
            if (keyword == "merge")
               return shorts(&m.mergeIndices);
            if (keyword == "vpf")
               return int32(&m.vertsPerFrame);
            if (keyword == "flags")
               return integer(&wide) && ((m.flags = uint32_t(wide)), true);
            if (keyword == "initverts")
               return points(&m.initialVerts);
            if (keyword == "initnorms")
               return points(&m.initialNorms);
            // Sixteen floats make one matrix. As the list appends, one statement per matrix keeps
            // the text readable.
            if (keyword == "transform")
               return floats(&m.initialTransforms);
            if (keyword == "weight")
            {
               int32_t vertex, bone;
               float weight;
               // One influence per statement. All three values are read before the first is
               // stored, so the parallel lists cannot differ in length because of a bad line.
               return int32(&vertex) && int32(&bone) && number(&weight) &&
                      (m.vertexIndices.push_back(vertex), m.boneIndices.push_back(bone), m.weights.push_back(weight),
                       true);
            }
            if (keyword == "nodeindices")
               return ints(&m.nodeIndices);
            // Eight values in all, the normal taking three of them, in the order in which the old
            // shape writer puts them out.
            if (keyword == "cluster")
            {
               Cluster c;
               if (!int32(&c.startPrimitive) || !int32(&c.endPrimitive) || !point(&c.normal) || !number(&c.k) ||
                   !int32(&c.frontCluster) || !int32(&c.backCluster))
                  return false;
               m.clusters.push_back(c);
               return true;
            }
            if (keyword == "startcluster")
               return ints(&m.startCluster);
            if (keyword == "firstverts")
               return ints(&m.firstVerts);
            if (keyword == "numverts")
               return ints(&m.numVerts);
            if (keyword == "firsttverts")
               return ints(&m.firstTVerts);
            // Accepts a number, of which the old shape writer keeps just whether it is zero.
            if (keyword == "writedepth")
               return integer(&wide) && ((m.alwaysWriteDepth = uint32_t(wide)), true);
            if (keyword == "startprim")
               return ints(&m.startPrimitive);
            if (keyword == "texgens")
               return floats(&m.texGenS);
            if (keyword == "texgent")
               return floats(&m.texGenT);
            if (keyword == "material")
               return int32(&m.materialIndex);
            return fail("unknown mesh statement " + keyword);
         }

         // Records deliberate damage for the written file. The requests go into the Breakage and
         // leave the shape as described, so the same description can be written with or without
         // them.
         bool breakStatement()
         {
            if (!more())
               return fail("break needs a kind");
            const std::string kind = word();
            if (kind == "guard")
               return int32(&mBreakage.guard);
            if (kind == "sevenwordset")
               return int32(&mBreakage.sevenWordSet);
            if (kind == "sequence")
            {
               // The position in this list is the value of Breakage::SequenceField, so the order
               // must follow that enum: "keyframes" is field 2. Entry 0 is a filler that the
               // search skips.
               static const char *const fieldNames[] = {
                  "", "name", "keyframes", "firstground", "groundcount", "baserotation", "baseobjectstate",
                  "firsttrigger", "triggercount",
               };
               int32_t index;
               // When the index itself is bad, "bad number" was recorded first and stays the
               // message.
               if (!int32(&index) || !more())
                  return fail("break sequence needs an index and a field");
               const std::string field = word();
               for (int i = 1; i < int(sizeof(fieldNames) / sizeof(fieldNames[0])); i++)
                  if (field == fieldNames[i])
                  {
                     int64_t value;
                     if (!integer(&value))
                        return false;
                     // The index is passed on without comparing it with the sequences read so far,
                     // so this line may stand before them.
                     mBreakage.setSequenceField(index, Breakage::SequenceField(i), uint32_t(value));
                     return true;
                  }
               return fail("unknown sequence field " + field);
            }
            if (kind == "unterminatedname")
            {
               mBreakage.unterminatedName = true;
               return true;
            }
            if (kind == "count")
            {
               // Ordered like the enum Count: "node" is 0, "object" 1, "trigger" 14. A value added
               // to the enum needs its name at the same position, because a missing entry would be
               // a null pointer in the comparison below.
               static const char *const countNames[int(Count::Total)] = {
                  "node",      "object",      "decal",      "subshape", "ifl",     "rotation", "translation",
                  "uniform",   "aligned",     "arbitrary",  "nodestate", "ground", "objectstate", "decalstate",
                  "trigger",   "detail",      "mesh",       "skin",     "name",    "buffersize", "start16",
                  "start8",    "sequence",
               };
               if (!more())
                  return fail("count needs a name");
               const std::string which = word();
               for (int i = 0; i < int(Count::Total); i++)
                  if (which == countNames[i])
                  {
                     int64_t value;
                     if (!integer(&value))
                        return false;
                     // Passed on as read, without the cut to 32 bits that the sequence fields get.
                     mBreakage.setCount(Count(i), value);
                     return true;
                  }
               return fail("unknown count " + which);
            }
            return fail("unknown break " + kind);
         }

         Shape &mShape;
         Breakage &mBreakage;
         std::vector<std::string> mWords;
         // Index of the next unread word; set back to 0 for each line.
         size_t mNext = 0;
         int mLine = 0;
         // At most one of the two flags is set, since "sequence" and "mesh" open a block only when
         // neither is.
         bool mSequence = false;
         bool mMesh = false;
         // Empty until the first failure. If a statement fails without a message, run() reports
         // "not understood".
         std::string mError;
      };
   }

   // Entries are added to what the shape already holds, so pass a fresh one for a clean result. On
   // failure it keeps everything read before the bad line. The error string is written on failure
   // only, and none of the pointers may be null.
   bool parseShapeText(const std::string &text, Shape *shape, Breakage *breakage, std::string *error)
   {
      Parser parser(shape, breakage);
      return parser.run(text, error);
   }
}
