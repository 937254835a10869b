/*
 * Turns a Dif held in memory into the bytes of a binary interior resource, optionally damaged on
 * request so that a reader can be given wrong counts, altered bytes or a short file. write() walks
 * the structure in one fixed order and hands each section to a helper; they all append to a single
 * Out, which stores numbers low byte first. The output has no section tags, so a reader finds a
 * field only by what precedes it, and the order and width of every write matter. Out also carries
 * a level number that write() sets before each section, and count() uses it to pick the list
 * counts to falsify. Byte changes and truncation come last, on the finished buffer. Embedded
 * images are built in memory as PNG streams with zlib.
 */
#include "interior/writer/difWriter.h"

#include <zlib.h>

#include <cstring>

namespace difWriter
{
   namespace
   {
      // Growing byte buffer shared by all the section writers. It keeps a reference to the
      // Breakage, not a copy, so that object must outlive it.
      class Out
      {
      public:
         Out(const Breakage &breakage, uint32_t level) : mBreakage(breakage), mLevel(level) {}

         std::vector<uint8_t> bytes;

         void u8(uint8_t v) { bytes.push_back(v); }
         void u16(uint16_t v)
         {
            // Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
            u8(uint8_t(v));
            u8(uint8_t(v >> 8));
         }
         void u32(uint32_t v)
         {
            for (int i = 0; i < 4; i++)
               u8(uint8_t(v >> (8 * i)));
         }
         void f32(float v)
         {
            uint32_t bits;
            // Copies the bit pattern, since a cast would convert the value; the float then goes
            // through u32 and gets the same byte order as the integers.
            std::memcpy(&bits, &v, 4);
            u32(bits);
         }
         void vec(const Vec3 &p)
         {
            f32(p.x);
            f32(p.y);
            f32(p.z);
         }
         void plane(const Plane &p)
         {
            f32(p.x);
            f32(p.y);
            f32(p.z);
            f32(p.d);
         }
         // A string is one length byte followed by its characters, with no terminator. The length
         // has to fit that byte, so a string of 300 characters is stored as its first 255.
         void text(const std::string &t)
         {
            const size_t n = t.size() > 255 ? 255 : t.size();
            u8(uint8_t(n));
            bytes.insert(bytes.end(), t.begin(), t.begin() + long(n));
         }
         void raw(const std::vector<uint8_t> &b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
         // A list count, or the breakage's value for that list.
         void count(const char *list, size_t n)
         {
            // Only the stored number changes: the caller still writes its n real elements, so a
            // falsified count no longer agrees with the data behind it. Both list name and current
            // level must match, and if several entries match, the last one wins.
            uint32_t value = uint32_t(n);
            for (const Breakage::Count &c : mBreakage.counts)
               if (c.list == list && c.level == mLevel)
                  value = c.value;
            u32(value);
         }
         // A width that is 32 bits from version 13 on, else 8.
         void wide(uint32_t version, uint32_t v)
         {
            // Below version 13 only the low 8 bits survive, so 300 would be stored as 44; values
            // for those versions must stay within 0 to 255.
            if (version >= 13)
               u32(v);
            else
               u8(uint8_t(v));
         }
         // Selects which breakage entries apply from here on. It stays in force until the next
         // call, so write() sets it back to 0 after each numbered section.
         void setLevel(uint32_t level) { mLevel = level; }

      private:
         const Breakage &mBreakage;
         uint32_t mLevel;
      };

      // Appends one PNG chunk: length, type, data, checksum. PNG numbers are high byte first,
      // unlike the rest of the output, so Out is not used here. The type must have at least four
      // characters, because exactly four are copied.
      void chunk(std::vector<uint8_t> &png, const char *type, const std::vector<uint8_t> &data)
      {
         const uint32_t n = uint32_t(data.size());
         for (int i = 3; i >= 0; i--)
            png.push_back(uint8_t(n >> (8 * i)));
         // Type and data are joined first because the CRC covers both, while the length written
         // above counts the data alone and is not part of the CRC.
         std::vector<uint8_t> body(type, type + 4);
         body.insert(body.end(), data.begin(), data.end());
         png.insert(png.end(), body.begin(), body.end());
         const uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
         for (int i = 3; i >= 0; i--)
            png.push_back(uint8_t(crc >> (8 * i)));
      }

      // Used for the image size in the PNG header, where Out's low-byte-first order would be
      // wrong.
      void bigEndian(std::vector<uint8_t> &b, uint32_t v)
      {
         for (int i = 3; i >= 0; i--)
            b.push_back(uint8_t(v >> (8 * i)));
      }


      // Counts are 16 bits and starts 32 bits. The parameter says whether the layout has the extra
      // byte at all, while h.meshFlag is the value stored in it.
      void writeHull(Out &o, const Hull &h, bool meshFlag)
      {
         o.u32(h.pointStart);
         o.u16(h.pointCount);
         for (float v : {h.minX, h.maxX, h.minY, h.maxY, h.minZ, h.maxZ})
            o.f32(v);
         o.u32(h.surfaceStart);
         o.u16(h.surfaceCount);
         o.u32(h.planeStart);
         o.u32(h.polyPlaneStart);
         o.u32(h.polyPointStart);
         o.u32(h.polyStringStart);
         if (meshFlag)
            o.u8(h.meshFlag);
      }

      // Count followed by 32-bit elements, whatever width they have in memory. A signed -1 becomes
      // 0xFFFFFFFF, and a 16-bit value is extended with zeros.
      template <class T>
      void numbers32(Out &o, const char *list, const std::vector<T> &v)
      {
         o.count(list, v.size());
         for (T x : v)
            o.u32(uint32_t(x));
      }

      void numbers16(Out &o, const char *list, const std::vector<uint16_t> &v)
      {
         o.count(list, v.size());
         for (uint16_t x : v)
            o.u16(x);
      }

      void bytes8(Out &o, const char *list, const std::vector<uint8_t> &v)
      {
         o.count(list, v.size());
         o.raw(v);
      }

      // The hull list and the eight index and string lists that go with it, shared by detail
      // levels and the vehicle section. Element widths differ between the lists (plane references
      // are 16 bits, points and surfaces 32, strings single bytes), so a change here alters both
      // users.
      void writeHullLists(Out &o, const Level &l, bool meshFlag)
      {
         o.count("hull", l.hulls.size());
         for (const Hull &h : l.hulls)
            writeHull(o, h, meshFlag);
         bytes8(o, "featurestrings", l.featureStrings);
         numbers32(o, "hullpoints", l.hullPoints);
         numbers16(o, "hullplanes", l.hullPlanes);
         numbers32(o, "featureoffsets", l.featureOffsets);
         numbers32(o, "hullsurfaces", l.hullSurfaces);
         numbers16(o, "polyplanes", l.polyPlanes);
         numbers32(o, "polypoints", l.polyPoints);
         bytes8(o, "polystrings", l.polyStrings);
      }

      // A leading byte of 1, then the count and the names. Mesh material lists begin the same way
      // but have more arrays after the names, which writeMesh adds itself.
      void writeMaterials(Out &o, const std::vector<std::string> &names)
      {
         o.u8(1);
         o.count("material", names.size());
         for (const std::string &name : names)
            o.text(name);
      }

      void writeMesh(Out &o, const Mesh &m)
      {
         o.count("primitive", m.primitives.size());
         for (const Primitive &p : m.primitives)
         {
            // Each primitive has a fixed size: one byte, six words, two planes of four floats and
            // four more words, 73 bytes in all.
            o.u8(p.translucent);
            for (uint32_t v : {p.wrapS, p.wrapT, p.material, p.lightmap, p.firstIndex, p.indexCount})
               o.u32(v);
            o.plane(p.planeS);
            o.plane(p.planeT);
            for (uint32_t v : {p.lightmapX, p.lightmapY, p.lightmapWidth, p.lightmapHeight})
               o.u32(v);
         }
         numbers16(o, "meshindex", m.indices);
         o.count("meshvertex", m.vertices.size());
         for (const Vec3 &v : m.vertices)
            o.vec(v);
         o.count("meshnormal", m.normals.size());
         for (const Vec3 &v : m.normals)
            o.vec(v);
         for (const auto *coords : {&m.diffuse, &m.lightmapCoords})
         {
            // Both coordinate lists have the same layout, so one loop writes them; comparing the
            // address tells which list is at hand, and so which name a breakage entry must use.
            o.count(coords == &m.diffuse ? "meshdiffuse" : "meshlmcoord", coords->size());
            for (const auto &c : *coords)
            {
               o.f32(c.first);
               o.f32(c.second);
            }
         }
         o.u8(m.hasMaterials ? 1 : 0);
         if (m.hasMaterials)
         {
            // The shape material list of version 25: the names, then per
            // material flags, reflectance, bump, detail and second maps,
            // detail scale and reflection amount.
            writeMaterials(o, m.materials);
            // The arrays follow one another whole, not grouped by material, and their length is
            // the real number of names even when the stored count is falsified. Two materials add
            // 56 bytes after the names: 8 of flags, 8 of reflectance, 24 for the three map arrays,
            // 8 of scale and 8 of reflection.
            const size_t n = m.materials.size();
            for (size_t i = 0; i < n; i++)
               o.u32(3);
            // Each material's reflectance entry is its own index.
            for (size_t i = 0; i < n; i++)
               o.u32(uint32_t(i));
            for (int array = 0; array < 3; array++)
               for (size_t i = 0; i < n; i++)
                  o.u32(0xFFFFFFFFu);
            for (size_t i = 0; i < n; i++)
               o.f32(1);
            for (size_t i = 0; i < n; i++)
               o.f32(1);
         }
         o.count("meshtexture", m.textures.size());
         for (const auto &t : m.textures)
         {
            // An absent texture still takes up an entry, a single 0 byte, so later textures keep
            // their index. The PNG has no length in front of it; its end is found from its own
            // chunks.
            o.u8(t.first ? 1 : 0);
            if (t.first)
               o.raw(writePng(t.second));
         }
         o.u8(m.firstFlag);
         o.u8(m.secondFlag);
         for (float v : m.bounds)
            o.f32(v);
         for (float v : m.transform)
            o.f32(v);
         o.vec(m.scale);
      }

      // Writes one detail level or subinterior. The version steers the layout: lists and fields
      // appear or widen at versions 10, 11, 12 and 13, and version 1 shares one extra with version
      // 12 and later. Each version test must stay at its place in the sequence, as a field too
      // many or too few shifts everything behind it.
      void writeLevel(Out &o, const Level &l)
      {
         const uint32_t V = l.version;
         o.u32(V);
         o.u32(l.detailLevel);
         o.u32(l.minPixels);
         for (float v : l.box)
            o.f32(v);
         for (float v : l.sphere)
            o.f32(v);
         o.u8(l.alarmCapable);
         o.u32(l.lightStateEntries);

         // Unique normals in the order of first use.
         std::vector<Vec3> normals;
         // For each plane, the index of its normal in the shared list. Planes (0,0,1,5), (1,0,0,2)
         // and (0,0,1,-3) give two normals and the indices 0, 1, 0.
         std::vector<uint16_t> normalOf;
         for (const Plane &p : l.planes)
         {
            size_t i = 0;
            // The match is exact, with no tolerance, so normals that differ by rounding stay
            // separate entries. The search is linear per plane.
            while (i < normals.size() && !(normals[i].x == p.x && normals[i].y == p.y && normals[i].z == p.z))
               i++;
            if (i == normals.size())
               normals.push_back(Vec3{p.x, p.y, p.z});
            normalOf.push_back(uint16_t(i));
         }
         o.count("normal", normals.size());
         for (const Vec3 &n : normals)
            o.vec(n);
         o.count("plane", l.planes.size());
         for (size_t i = 0; i < l.planes.size(); i++)
         {
            o.u16(normalOf[i]);
            o.f32(l.planes[i].d);
         }
         o.count("vertex", l.vertices.size());
         for (const Vec3 &v : l.vertices)
            o.vec(v);
         // Without flags in the description, each vertex gets a 0, which keeps this list as long
         // as the vertex list. Flags that were given are written as they are, even if their number
         // differs.
         if (l.vertexFlagsGiven)
            bytes8(o, "vertexflags", l.vertexFlags);
         else
            bytes8(o, "vertexflags", std::vector<uint8_t>(l.vertices.size(), 0));
         // Two planes make one texgen entry, so the count is half the number of planes. A leftover
         // plane is dropped from count and data alike: five planes give a count of 2, and the loop
         // stops after index 3.
         o.count("texgen", l.texGens.size() / 2);
         for (size_t i = 0; i + 1 < l.texGens.size(); i += 2)
         {
            o.plane(l.texGens[i]);
            o.plane(l.texGens[i + 1]);
         }
         o.count("node", l.nodes.size());
         for (const Node &n : l.nodes)
         {
            o.u16(n.planeRef);
            o.u16(n.front);
            o.u16(n.back);
         }
         o.count("leaf", l.leaves.size());
         for (const Leaf &leaf : l.leaves)
         {
            o.u32(leaf.start);
            o.u16(leaf.count);
         }
         writeMaterials(o, l.materials);
         numbers32(o, "winding", l.windings);
         o.count("run", l.runs.size());
         for (const Run &r : l.runs)
         {
            o.u32(r.start);
            o.u32(r.count);
         }
         if (V >= 12)
         {
            o.count("edge", l.edges.size());
            // An edge takes four words however many values it was given: missing ones become 0 and
            // any beyond the fourth are ignored.
            for (const std::vector<int32_t> &e : l.edges)
               for (size_t i = 0; i < 4; i++)
                  o.u32(uint32_t(i < e.size() ? e[i] : 0));
         }
         o.count("zone", l.zones.size());
         for (const Zone &z : l.zones)
         {
            o.u16(z.portalStart);
            o.u16(z.portalCount);
            o.u32(z.surfaceStart);
            o.u16(z.surfaceCount);
            if (V >= 12)
            {
               o.u32(z.meshStart);
               o.u32(z.meshCount);
            }
            o.u16(z.flags);
         }
         numbers16(o, "zonesurfaces", l.zoneSurfaces);
         if (V >= 12)
            numbers32(o, "zonemeshes", l.zoneMeshes);
         numbers16(o, "zoneportals", l.zonePortals);
         o.count("portal", l.portals.size());
         for (const Portal &p : l.portals)
         {
            o.u16(p.planeRef);
            o.u16(p.shapeCount);
            o.u32(p.shapeStart);
            o.u16(p.frontZone);
            o.u16(p.backZone);
         }
         // Versions 1 and 12 onwards store one more byte per surface and a second image per
         // lightmap; versions 2 to 11 have neither.
         const bool extra = V == 1 || V >= 12;
         o.count("surface", l.surfaces.size());
         for (const Surface &s : l.surfaces)
         {
            o.u32(s.windingStart);
            // The winding count and the four lightmap numbers are the fields that change width
            // here. A surface therefore takes 38 bytes in version 5, 39 in version 12 and 54 in
            // version 13.
            o.wide(V, s.windingCount);
            o.u16(s.planeRef);
            o.u16(s.texture);
            o.u32(s.texGen);
            o.u8(s.flags);
            o.u32(s.outlineMask);
            o.u16(s.lightmapCode);
            o.f32(s.offsetS);
            o.f32(s.offsetT);
            o.u16(s.lightCount);
            o.u32(s.lightInfoStart);
            for (uint32_t v : {s.lightmapX, s.lightmapY, s.lightmapWidth, s.lightmapHeight})
               o.wide(V, v);
            if (extra)
               o.u8(s.extra);
         }
         // Two complete lists, first the normal lightmap index of every surface, then the alarm
         // one. Both have one entry per surface, but each has its own count, which can be
         // falsified separately.
         for (int alarm = 0; alarm < 2; alarm++)
         {
            o.count(alarm ? "alarmlightmap" : "normallightmap", l.surfaces.size());
            for (const Surface &s : l.surfaces)
               o.wide(V, alarm ? s.alarmLightmap : s.normalLightmap);
         }
         o.count("hidden", l.hidden.size());
         for (const Hidden &h : l.hidden)
         {
            o.u32(h.windingStart);
            o.u16(h.planeRef);
            o.u8(h.flags);
            o.wide(V, h.windingCount);
         }
         o.count("lightmap", l.lightmaps.size());
         for (const Lightmap &m : l.lightmaps)
         {
            o.raw(writePng(m.image));
            if (extra)
            {
               // The second image has the size of the first and one fixed colour, so only its
               // dimensions depend on the description.
               Image direction = m.image;
               direction.red = 127;
               direction.green = 127;
               direction.blue = 255;
               o.raw(writePng(direction));
            }
            o.u8(m.keep);
         }
         numbers32(o, "leafsurfaces", l.leafSurfaces);
         o.count("light", l.lights.size());
         for (const Light &light : l.lights)
         {
            o.u32(light.nameOffset);
            o.u32(light.firstKeyFrame);
            o.u16(light.keyFrameCount);
            o.u16(light.flags);
            o.u32(light.cycleTime);
         }
         o.count("keyframe", l.keyFrames.size());
         for (const KeyFrame &k : l.keyFrames)
         {
            o.u8(k.red);
            o.u8(k.green);
            o.u8(k.blue);
            o.u32(k.time);
            o.u32(k.firstSurface);
            o.u16(k.surfaceCount);
         }
         o.count("keysurface", l.keySurfaces.size());
         for (const KeySurface &k : l.keySurfaces)
         {
            o.u32(k.surface);
            o.u32(k.mapOffset);
            o.u16(k.entry);
         }
         o.count("intensity", l.intensity.size());
         // A zero word stands between the count and the bytes, which is why bytes8 cannot write
         // this list.
         o.u32(0);
         o.raw(l.intensity);
         bytes8(o, "lightnames", l.lightNames);
         o.count("subobject", l.subObjects.size());
         for (const SubObject &s : l.subObjects)
         {
            // Only key 1 has a body here. For any other key the word stands alone, with no data
            // after it.
            o.u32(s.key);
            if (s.key == 1)
               o.raw(writeMirrorBody(s));
         }
         writeHullLists(o, l, V >= 12);
         // The grid is written without a count, so the number of cells has to be known to the
         // reader, and no count breakage can reach it.
         for (const auto &cell : l.grid)
         {
            o.u32(cell[0]);
            o.u32(cell[1]);
         }
         numbers16(o, "gridrefs", l.gridRefs);
         o.u32(l.gridMode);
         for (uint8_t v : l.ambient)
            o.u8(v);
         // The tail depends on the version. Up to version 9 there are three end words and no
         // meshes, version 10 has the mesh list and the last two words, and from version 11 on the
         // frame lists replace those words as well.
         if (V >= 10)
         {
            o.count("mesh", l.meshes.size());
            for (const Mesh &m : l.meshes)
               writeMesh(o, m);
         }
         if (V >= 11)
         {
            o.count("framenormal", l.frameNormals.size());
            for (const Vec3 &n : l.frameNormals)
               o.vec(n);
            o.count("tangentframe", l.tangentFrames.size());
            for (const std::vector<int32_t> &f : l.tangentFrames)
               for (size_t i = 0; i < 3; i++)
                  o.u32(uint32_t(i < f.size() ? f[i] : 0));
            numbers32(o, "tangentrefs", l.tangentRefs);
         }
         if (V < 10)
            o.u32(l.endWords[0]);
         if (V < 11)
         {
            o.u32(l.endWords[1]);
            o.u32(l.endWords[2]);
         }
         // The flag is a full word, and the two trailer words exist only when it is 1.
         o.u32(l.trailer ? 1 : 0);
         if (l.trailer)
         {
            o.u32(l.trailerValue);
            o.u32(l.trailerZero);
         }
      }

      // Reuses Level as a container but writes only a few of its lists, in another order than
      // writeLevel. Hulls have no mesh flag byte, the hidden winding count is 32 bits whatever the
      // version, and planes are stored whole instead of as normal index and distance.
      void writeVehicle(Out &o, const Level &l)
      {
         o.u32(l.version);
         writeHullLists(o, l, false);
         o.count("hidden", l.hidden.size());
         for (const Hidden &h : l.hidden)
         {
            o.u32(h.windingStart);
            o.u16(h.planeRef);
            o.u8(h.flags);
            o.u32(h.windingCount);
         }
         o.count("vertex", l.vertices.size());
         for (const Vec3 &v : l.vertices)
            o.vec(v);
         o.count("plane", l.planes.size());
         for (const Plane &p : l.planes)
            o.plane(p);
         numbers32(o, "winding", l.windings);
         o.count("run", l.runs.size());
         for (const Run &r : l.runs)
         {
            o.u32(r.start);
            o.u32(r.count);
         }
      }

      // Name and value pairs for triggers, children and entities. All of these are written at
      // level 0, so a breakage of "property" there changes the count in every one of them.
      void writeProperties(Out &o, const std::vector<Property> &properties)
      {
         o.count("property", properties.size());
         for (const Property &p : properties)
         {
            o.text(p.name);
            o.text(p.value);
         }
      }

      // Much like a small level, but with fixed widths that do not depend on the version: the
      // surface winding count is one byte in every case.
      void writeForceField(Out &o, const ForceField &f)
      {
         o.u32(f.version);
         o.text(f.name);
         o.count("fftrigger", f.triggers.size());
         for (const std::string &t : f.triggers)
            o.text(t);
         for (float v : f.box)
            o.f32(v);
         for (float v : f.sphere)
            o.f32(v);
         // Normals are not shared here as they are in writeLevel. Each plane has its own, so the
         // two lists are equally long and the normal index written below is simply the plane's
         // position.
         o.count("normal", f.planes.size());
         for (const Plane &p : f.planes)
            o.vec(Vec3{p.x, p.y, p.z});
         o.count("plane", f.planes.size());
         for (size_t i = 0; i < f.planes.size(); i++)
         {
            o.u16(uint16_t(i));
            o.f32(f.planes[i].d);
         }
         o.count("point", f.points.size());
         for (const Vec3 &p : f.points)
            o.vec(p);
         o.count("node", f.nodes.size());
         for (const Node &n : f.nodes)
         {
            o.u16(n.planeRef);
            o.u16(n.front);
            o.u16(n.back);
         }
         o.count("leaf", f.leaves.size());
         for (const Leaf &leaf : f.leaves)
         {
            o.u32(leaf.start);
            o.u16(leaf.count);
         }
         numbers32(o, "winding", f.windings);
         o.count("surface", f.surfaces.size());
         for (const ForceFieldSurface &s : f.surfaces)
         {
            o.u32(s.windingStart);
            o.u8(s.windingCount);
            o.u16(s.planeRef);
            o.u8(s.flags);
            o.u32(s.outlineMask);
         }
         numbers32(o, "leafsurfaces", f.leafSurfaces);
         for (uint8_t c : f.color)
            o.u8(c);
      }
   }

   // Builds a complete PNG of a single colour from its size and three colour bytes; no pixel data
   // is kept in Image.
   std::vector<uint8_t> writePng(const Image &image)
   {
      std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
      std::vector<uint8_t> header;
      bigEndian(header, image.width);
      bigEndian(header, image.height);
      for (uint8_t v : {8, 2, 0, 0, 0}) // 8-bit RGB, no interlace
         header.push_back(v);
      chunk(png, "IHDR", header);
      std::vector<uint8_t> rows;
      for (uint32_t y = 0; y < image.height; y++)
      {
         // Each row starts with its filter type, 0 for none, so a 2 by 2 image gives 2 * (1 + 6) =
         // 14 bytes before compression.
         rows.push_back(0);
         for (uint32_t x = 0; x < image.width; x++)
         {
            rows.push_back(image.red);
            rows.push_back(image.green);
            rows.push_back(image.blue);
         }
      }
      // compressBound gives the largest size the result can have. compress then replaces
      // packedSize with the size really used, and the buffer is cut to it, since otherwise the
      // unused bytes would end up in the IDAT chunk.
      uLongf packedSize = compressBound(uLong(rows.size()));
      std::vector<uint8_t> packed(packedSize);
      compress(packed.data(), &packedSize, rows.data(), uLong(rows.size()));
      packed.resize(packedSize);
      chunk(png, "IDAT", packed);
      chunk(png, "IEND", {});
      return png;
   }

   // The 32 bytes that follow a mirror's key, without the key itself, which writeLevel puts in
   // front. The surface count comes before the start here, the reverse of most start and count
   // pairs in this format.
   std::vector<uint8_t> writeMirrorBody(const SubObject &mirror)
   {
      // Out needs a Breakage to refer to. An empty one will do, as nothing in this body goes
      // through count().
      Breakage none;
      Out o(none, 0);
      o.u32(mirror.detailLevel);
      o.u32(mirror.zone);
      o.f32(mirror.opacity);
      o.u32(mirror.surfaceCount);
      o.u32(mirror.surfaceStart);
      o.vec(mirror.centroid);
      return o.bytes;
   }

   // Levels for count breakages: detail levels use their index, subinteriors 1000 plus theirs,
   // force fields 2000 and the vehicle 3000. Everything else uses 0, which is also the number of
   // the first detail level.
   std::vector<uint8_t> write(const Dif &dif, const Breakage &breakage)
   {
      Out o(breakage, 0);
      o.u32(dif.version);
      o.u8(dif.preview ? 1 : 0);
      if (dif.preview)
         o.raw(writePng(dif.previewImage));
      o.count("level", dif.levels.size());
      for (size_t i = 0; i < dif.levels.size(); i++)
      {
         o.setLevel(uint32_t(i));
         writeLevel(o, dif.levels[i]);
      }
      // The count of subinteriors belongs to level 0, not to the last detail level just written.
      o.setLevel(0);
      o.count("subinterior", dif.subInteriors.size());
      for (size_t i = 0; i < dif.subInteriors.size(); i++)
      {
         o.setLevel(uint32_t(1000 + i));
         writeLevel(o, dif.subInteriors[i]);
      }
      o.setLevel(0);
      o.count("trigger", dif.triggers.size());
      for (const Trigger &t : dif.triggers)
      {
         o.text(t.name);
         o.text(t.dataBlock);
         writeProperties(o, t.properties);
         o.count("triggerpoint", t.points.size());
         for (const Vec3 &p : t.points)
            o.vec(p);
         o.count("triggerplane", t.planes.size());
         for (const Plane &p : t.planes)
            o.plane(p);
         o.count("triggeredge", t.edges.size());
         // Like level edges, trigger edges are brought to exactly four words, with 0 for what is
         // missing.
         for (const std::vector<uint32_t> &e : t.edges)
            for (size_t i = 0; i < 4; i++)
               o.u32(i < e.size() ? e[i] : 0);
         o.vec(t.offset);
      }
      o.count("child", dif.children.size());
      for (const Child &c : dif.children)
      {
         o.text(c.name);
         o.text(c.dataBlock);
         o.u32(c.subObject);
         o.vec(c.offset);
         writeProperties(o, c.properties);
         numbers32(o, "triggerid", c.triggerIds);
         o.count("waypoint", c.waypoints.size());
         for (const Waypoint &w : c.waypoints)
         {
            o.vec(w.position);
            for (float v : w.rotation)
               o.f32(v);
            o.u32(w.msToNext);
            o.u32(w.smoothing);
         }
         o.u32(c.totalTime);
      }
      // Set before the count, so the number of force fields is itself falsified at level 2000 and
      // not at 0. All force fields share this level, so an entry for one of their lists applies to
      // each of them.
      o.setLevel(2000);
      o.count("forcefield", dif.forceFields.size());
      for (const ForceField &f : dif.forceFields)
         writeForceField(o, f);
      o.setLevel(0);
      o.count("specnode", dif.specNodes.size());
      for (const SpecNode &n : dif.specNodes)
      {
         o.text(n.name);
         o.vec(n.position);
      }
      // A marker of 0 or more is written as given; a negative one means it is derived from whether
      // there is a vehicle. The body below depends on hasVehicle alone, so a given marker can
      // contradict what follows it.
      o.u32(uint32_t(dif.vehicleMarker >= 0 ? dif.vehicleMarker : (dif.hasVehicle ? 1 : 0)));
      if (dif.hasVehicle)
      {
         o.setLevel(3000);
         writeVehicle(o, dif.vehicle);
         o.setLevel(0);
      }
      // Here the marker does decide the body, unlike the vehicle's. A given 2 writes the list even
      // when it is empty, while a given 1 with three entities writes the word 1 and none of them.
      const uint32_t entityMarker =
         uint32_t(dif.entityMarker >= 0 ? dif.entityMarker : (dif.entities.empty() ? 0 : 2));
      o.u32(entityMarker);
      if (entityMarker == 2)
      {
         o.count("entity", dif.entities.size());
         for (const Entity &e : dif.entities)
         {
            o.text(e.dataBlock);
            o.text(e.gameClass);
            o.vec(e.position);
            writeProperties(o, e.properties);
         }
         // One zero word closes the entity section, and is present only when the list is.
         o.u32(0);
      }

      std::vector<uint8_t> bytes = o.bytes;
      // Offsets count from the start of the whole file, embedded images included. One past the end
      // is skipped, and of several for the same offset the last applies. This runs before the cut,
      // so offsets refer to the full length.
      for (const auto &b : breakage.bytes)
         if (b.first < bytes.size())
            bytes[b.first] = b.second;
      // Removes that many bytes from the end: 100 bytes with a truncate of 30 leave 70. A value
      // equal to the size or larger leaves an empty result, and the test keeps the subtraction
      // from wrapping around.
      bytes.resize(breakage.truncate < bytes.size() ? bytes.size() - breakage.truncate : 0);
      return bytes;
   }
}
