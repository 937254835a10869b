#include "lightingSystem/sceneLighting.h"

#include "console/console.h"
#include "game/gameConnection.h"
#include "interior/interiorLMManager.h"

bool SceneLighting::smLighting = false;

bool SceneLighting::startLighting(const char *callback, U32 mode)
{
   (void)mode;   // nothing is computed or cached yet, so no mode changes the run
   if (!GameConnection::getServerConnection())
   {
      Con::printError("SceneLighting:: no GameConnection");
      return false;
   }
   Con::setVariableFloat("SceneLighting::lightingProgress", 0);
   Con::setVariableBool("SceneLighting::terminateLighting", false);
   // Nothing computes light maps yet: the run ends at once, successfully,
   // and the interiors' lightmap textures are made ready as after any run
   // (this run's vertex-lighting setting is the current one).
   gInteriorLMManager.lightingComplete(Con::getVariableBool("$pref::Interior::VertexLighting"));
   completed(callback);
   Con::setVariableFloat("SceneLighting::lightingProgress", 0);
   return false;
}

void SceneLighting::completed(const char *callback)
{
   if (callback && *callback)
   {
      const char *argv[] = {callback};
      Con::executeCommand(1, argv);
   }
}
