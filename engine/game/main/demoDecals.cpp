// The demonstration game's decals: a texture made in code (a soft-edged
// disc of one colour) and placing a decal flat on the ground from script.
// The decal manager has no script interface of its own; footprints and
// explosions place decals from engine code, which these functions stand in
// for until such objects exist.
//
// The game is its own server, so the client's copy of a datablock is the
// server's object: placing loads its texture as a client's preload would
// once datablocks arrive over the connection.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "dgl/gBitmap.h"
#include "dgl/textureManager.h"
#include "platform/platformString.h"
#include "sim/decalData.h"
#include "sim/decalManager.h"

#include <cmath>
#include <cstdlib>

namespace
{
   const U32 TextureSide = 32;
}

ConsoleFunction(makeDemoDecalTexture, bool, 3, 3,
                "(string name, Color rgb) Makes a decal texture: a disc of the colour, its edge fading out.")
{
   S32 red = 255, green = 255, blue = 255;
   if (strScan(argv[2], "%d %d %d", &red, &green, &blue) != 3)
   {
      Con::printWarning("makeDemoDecalTexture - colour \"%s\" is not three numbers", argv[2]);
      return false;
   }
   auto channel = [](S32 value) { return U8(value < 0 ? 0 : (value > 255 ? 255 : value)); };
   GBitmap *bitmap = new GBitmap(TextureSide, TextureSide, false, GBitmap::RGBA);
   const F32 centre = (TextureSide - 1) * 0.5f;
   for (U32 y = 0; y < TextureSide; y++)
      for (U32 x = 0; x < TextureSide; x++)
      {
         const F32 distance = std::sqrt((F32(x) - centre) * (F32(x) - centre) + (F32(y) - centre) * (F32(y) - centre));
         const F32 edge = (centre - distance) / 4.0f;   // 1 inside, 0 at the rim
         U8 *pixel = bitmap->getPixelAddress(x, y);
         pixel[0] = channel(red);
         pixel[1] = channel(green);
         pixel[2] = channel(blue);
         pixel[3] = U8(255.0f * (edge < 0 ? 0 : (edge > 1 ? 1 : edge)));
      }
   return TextureManager::registerTexture(argv[1], bitmap, TextureKind::Mipped, false) != nullptr;
}

ConsoleFunction(placeDemoDecal, bool, 3, 4,
                "(DecalData data, Point3F position, [Point3F normal]) Lays a decal on the surface at position; false when "
                "the arguments name no decal or its texture does not load.")
{
   DecalData *data = dynamic_cast<DecalData *>(Sim::findObject(argv[1]));
   if (!data)
   {
      Con::printWarning("placeDemoDecal - \"%s\" is not a DecalData", argv[1]);
      return false;
   }
   if (!gDecalManager)
      return false;
   if (data->textureHandle.isNull())
   {
      char error[256] = "";
      if (!data->preload(false, error, sizeof(error)))
      {
         Con::printError("placeDemoDecal - %s", error);
         return false;
      }
   }
   Point3F position, normal(0, 0, 1);
   if (strScan(argv[2], "%g %g %g", &position.x, &position.y, &position.z) != 3 ||
       (argc > 3 && strScan(argv[3], "%g %g %g", &normal.x, &normal.y, &normal.z) != 3))
   {
      Con::printWarning("placeDemoDecal - a point is three numbers");
      return false;
   }
   gDecalManager->placeDecalOnSurface(position, normal, data);
   return true;
}

ConsoleFunction(getDemoDecalCount, S32, 1, 1, "() The number of decals the client's decal manager holds.")
{
   return gDecalManager ? S32(gDecalManager->getDecalCount()) : 0;
}

namespace
{
   const DecalRecord *demoDecal(const char *index)
   {
      const S32 i = S32(strtol(index, nullptr, 10));
      return gDecalManager && i >= 0 && U32(i) < gDecalManager->getDecalCount() ? gDecalManager->getDecal(U32(i))
                                                                                 : nullptr;
   }
}

ConsoleFunction(getDemoDecalCentre, const char *, 2, 2, "(int index) The centre of the client's decal number index.")
{
   const DecalRecord *decal = demoDecal(argv[1]);
   if (!decal)
      return "";
   const Point3F centre = decal->corners[0].plus(decal->corners[2]).times(0.5f);
   char *text = Con::allocReturnBuffer(64);
   strFormat(text, 64, "%g %g %g", centre.x, centre.y, centre.z);
   return text;
}

ConsoleFunction(getDemoDecalTexture, const char *, 2, 2, "(int index) The texture name of the client's decal number index.")
{
   const DecalRecord *decal = demoDecal(argv[1]);
   return decal && decal->data && decal->data->textureName ? decal->data->textureName : "";
}
