// The demonstration game's interior dump: a ".dif" file loaded through the
// resource manager and its detail levels described on the console (counts,
// zones and animated lights), so that a player sees what the file holds
// before interiors are placed in the world; and what a placed building
// holds where the player stands.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "core/resManager.h"
#include "interior/interior.h"
#include "console/simManager.h"
#include "interior/interiorInstance.h"
#include "interior/interiorRes.h"
#include "platform/platformString.h"
#include "sceneGraph/sceneGraph.h"

#include <cstdio>
#include <string>

namespace
{
   // Only the low three bits of flags choose the name, so a value of 11 (binary 1011) is read as 3
   // and gives "AmbientLooping". The values 1, 6 and 7 have no case of their own and fall to the
   // default.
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

   // Prints one level and changes nothing in it. The index is only a label: dumpInterior passes
   // the level's place in the resource's list.
   void dumpLevel(U32 index, const Interior &interior)
   {
      Con::printNormal("  Level %u (file version %u, from %u pixels): %u surfaces, %u vertices, %u planes, %u BSP "
                       "nodes, %u hulls, %u lightmaps, %u static meshes, %u sub-objects",
                       index, interior.fileVersion, interior.minPixelSize, interior.surfaces.size(),
                       interior.vertices.size(), interior.planes.size(), interior.bspNodes.size(),
                       interior.convexHulls.size(), interior.lightmaps.size(), interior.staticMeshes.size(),
                       interior.subObjects.size());
      Con::printNormal("    %u zones, %u portals:", interior.zones.size(), interior.portals.size());
      // Zone 0 is counted with the rest and merely labelled as the outside, so a level reported
      // with 3 zones has two inside.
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
   // The local handle lives until the function returns, past the last dumpLevel call, which
   // borrows the levels by reference.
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

//-----------------------------------------------------------------------------
// Placed buildings, as the demonstration's keys show them (on a client the
// functions read the ghosts, which refuse script methods).

ConsoleFunction(interiorZoneAt, const char *, 2, 3,
                "(Point3F point, bool client=false) The building and its zone at the point: \"<id> <zone>\", "
                "or \"0 0\" outside every building.")
{
   // argc counts the function's own name, so it exceeds 2 only when the client argument was given;
   // without it the server's graph is searched.
   SceneGraph *graph = argc > 2 && strToBool(argv[2]) ? gClientSceneGraph : gServerSceneGraph;
   // Coordinates that the text does not supply keep this zero: "5 6" gives the point (5, 6, 0).
   Point3F point(0, 0, 0);
   std::sscanf(argv[1], "%g %g %g", &point.x, &point.y, &point.z);
   // These starting values stand when there is no scene graph to ask, and lead to the "0 0"
   // answer.
   SceneObject *manager = nullptr;
   U32 zone = 0;
   if (graph)
      graph->findZone(point, manager, zone);
   // The cast gives null both for a null manager and for one that is not an interior, so either is
   // reported as outside.
   InteriorInstance *building = dynamic_cast<InteriorInstance *>(manager);
   char *result = Con::allocReturnBuffer(32);
   // The graph's zone number is turned into one counted from 1 within the building, which leaves 0
   // free to mean outside. With a range starting at 5, graph zone 7 prints as 3.
   if (building)
      std::snprintf(result, 32, "%u %u", building->getId(), zone - building->getZoneRangeStart() + 1);
   else
      std::snprintf(result, 32, "0 0");
   return result;
}

ConsoleFunction(describeInterior, const char *, 2, 2,
                "(InteriorInstance building) \"<file> skin <name> alarm <0|1> zones <count> lights <one 0 or 1 "
                "per triggerable light of level 0>\".")
{
   // An unknown name and an object of another class both end as null here. The test for detail
   // levels must come before level 0 is indexed below.
   InteriorInstance *building = dynamic_cast<InteriorInstance *>(Sim::findObject(argv[1]));
   if (!building || !building->getNumDetailLevels())
      return "";
   const Interior &level = *building->getResource()->detailLevels[0];
   const InteriorInstance::InstanceLightData *lights = building->getLightData(0);
   std::string states;
   // The level sets the length of the string and the instance supplies the states. A light without
   // an entry in the instance's data counts as off: three triggerable lights with two entries,
   // only the first active, give "100".
   for (U32 i = 0; i < level.triggerableLightCount; i++)
      states += lights && i < lights->lights.size() && lights->lights[i].active ? '1' : '0';
   char *result = Con::allocReturnBuffer(512);
   std::snprintf(result, 512, "%s skin %s alarm %d zones %u lights %s", building->getInteriorFile(),
                 building->getSkinBase(), building->getAlarmState() ? 1 : 0, level.zones.size(), states.c_str());
   return result;
}
