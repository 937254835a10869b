// Interior records into the interior's ambient sampler, as a damaged
// interior file would give them: surfaces whose winding runs, plane indices
// and flips are any numbers, winding entries naming any point, points and
// planes with any floats (nan and inf included), vertex colours of any
// count, an instance scale with zeros, and any face number and hit point.
// A sample that succeeds must be finite and within [0, 1].
//
// Input: five count bytes (surfaces, windings, points, planes, colours,
// each taken modulo a small limit), the hit face (U32), hit point and scale
// (3 x F32 each), then the records in that order, little-endian; records
// the input runs out before are zero.
#include "fuzzConsole.h"
#include "fuzzCheck.h"
#include "collision/collision.h"
#include "interior/interior.h"
#include "interior/interiorInstance.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace
{

struct Reader
{
   const uint8_t *data;
   size_t size, at;

   U32 u32()
   {
      U32 value = 0;
      for (U32 i = 0; i < 4; i++, at++)
         value |= U32(at < size ? data[at] : 0) << (8 * i);
      return value;
   }
   U8 u8() { return at < size ? data[at++] : (at++, 0); }
   F32 f32()
   {
      U32 bits = u32();
      F32 value;
      std::memcpy(&value, &bits, sizeof(value));
      return value;
   }
   Point3F point()
   {
      F32 x = f32(), y = f32();
      return Point3F(x, y, f32());
   }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   if (size < 5)
      return 0;
   Reader in{data, size, 0};
   const U32 surfaces = in.u8() % 17, windings = in.u8() % 65, points = in.u8() % 33, planes = in.u8() % 9,
             colours = in.u8() % 66;
   RayHit hit;
   hit.face = in.u32();
   hit.point = in.point();
   const Point3F scale = in.point();

   Interior *interior = new Interior;
   for (U32 i = 0; i < surfaces; i++)
   {
      Interior::Surface surface = {};
      surface.windingStart = in.u32() % 80;
      surface.windingCount = in.u32() % 80;
      surface.planeRef = U16(in.u32() % 12);
      if (in.u8() & 1)
         surface.planeRef |= Interior::PlaneFlipBit;
      interior->surfaces.pushBack(surface);
   }
   for (U32 i = 0; i < windings; i++)
      interior->windings.pushBack(in.u32() % 40);
   for (U32 i = 0; i < points; i++)
      interior->vertices.pushBack({in.point(), 0.0f});
   for (U32 i = 0; i < planes; i++)
   {
      Point3F normal = in.point();
      interior->planes.pushBack(Plane3F(normal.x, normal.y, normal.z, in.f32()));
   }
   Vector<ColorI> *vertexColours = nullptr;
   if (colours > 0)
   {
      vertexColours = new Vector<ColorI>;
      for (U32 i = 0; i < colours - 1; i++)
      {
         U8 r = in.u8(), g = in.u8(), b = in.u8();
         vertexColours->pushBack(ColorI(r, g, b, in.u8()));
      }
   }

   InteriorInstance instance;
   instance.addDetailLevel(interior, vertexColours);
   instance.setScale(scale);
   ColorF colour(0.5f, 0.5f, 0.5f, 1.0f);
   if (instance.sampleAmbientLight(hit, colour))
      for (F32 channel : {colour.red, colour.green, colour.blue})
         check(std::isfinite(channel) && channel >= 0.0f && channel <= 1.0f);
   return 0;
}
