#include "lightingSystem/sceneLighting.h"

#include "console/console.h"
#include "game/gameConnection.h"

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
   // No object takes light maps yet: the run has nothing to light and ends
   // at once, successfully.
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
