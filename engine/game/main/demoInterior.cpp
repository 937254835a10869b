// The demonstration game's interior dump: a ".dif" file loaded through the
// resource manager and its detail levels described on the console (counts,
// zones and animated lights), so that a player sees what the file holds
// before interiors are placed in the world.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "core/resManager.h"
#include "interior/interior.h"
#include "interior/interiorRes.h"

namespace
{
   const char *lightType(U16 flags)
   {
      switch (flags & 7)
      {
      case 0:
         return "TriggerableRamp";
      case 2:
         return "TriggerableLoop";
      case 3:
         return "AmbientLooping";
      case 4:
         return "TriggerableFlicker";
      case 5:
         return "AmbientFlicker";
      default:
         return "<UNKNOWN>";
      }
   }

   void dumpLevel(U32 index, const Interior &interior)
   {
      Con::printNormal("  Level %u (file version %u, from %u pixels): %u surfaces, %u vertices, %u planes, %u BSP "
                       "nodes, %u hulls, %u lightmaps, %u static meshes, %u sub-objects",
                       index, interior.fileVersion, interior.minPixelSize, interior.surfaces.size(),
                       interior.vertices.size(), interior.planes.size(), interior.bspNodes.size(),
                       interior.convexHulls.size(), interior.lightmaps.size(), interior.staticMeshes.size(),
                       interior.subObjects.size());
      Con::printNormal("    %u zones, %u portals:", interior.zones.size(), interior.portals.size());
      for (U32 z = 0; z < interior.zones.size(); z++)
         Con::printNormal("    - zone %u%s: %u surfaces, %u portals", z, z == 0 ? " (outside)" : "",
                          interior.zones[z].surfaceCount, interior.zones[z].portalCount);
      Con::printNormal("    %u lights (%u triggerable):", interior.animatedLights.size(),
                       interior.triggerableLightCount);
      for (U32 l = 0; l < interior.animatedLights.size(); l++)
      {
         const Interior::AnimatedLight &light = interior.animatedLights[l];
         Con::printNormal("    - %s [%s, Duration: %g, NumStates: %d]", interior.getLightName(l),
                          lightType(light.flags), F64(light.cycleTime), light.keyFrameCount);
      }
   }
}

ConsoleFunction(dumpInterior, bool, 2, 2,
                "(string file) Prints the detail levels of an interior file (counts, zones, lights); false when "
                "it does not load.")
{
   ResourceHandle<InteriorResource> resource(argv[1]);
   if (!resource)
   {
      Con::printError("dumpInterior: could not load the interior \"%s\".", argv[1]);
      return false;
   }
   Con::printNormal("Interior: %s, %u detail levels, %u moving parts, %u triggers, %u entities", argv[1],
                    resource->detailLevels.size(), resource->subObjectInteriors.size(), resource->triggers.size(),
                    resource->entities.size());
   for (U32 i = 0; i < resource->detailLevels.size(); i++)
      dumpLevel(i, *resource->detailLevels[i]);
   return true;
}
