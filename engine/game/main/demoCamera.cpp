// The demonstration game's observer camera: a place printed so that two
// copies of the game can tell whether they agree to the last bit (nine
// significant digits carry every float exactly; script's own numbers keep
// six).
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "platform/platformString.h"
#include "sim/sceneObject.h"

ConsoleFunction(getDemoExactPosition, const char *, 2, 2,
                "(SceneObject object) The object's position, each float to the last bit; empty for no scene object.")
{
   SceneObject *object = dynamic_cast<SceneObject *>(Sim::findObject(argv[1]));
   if (!object)
      return "";
   const Point3F position = object->getPosition();
   char *result = Con::allocReturnBuffer(64);
   strFormat(result, 64, "%.9g %.9g %.9g", position.x, position.y, position.z);
   return result;
}
