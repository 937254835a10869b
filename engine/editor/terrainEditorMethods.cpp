// The terrain editor's script methods, through which the editor's GUI
// scripts drive it.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "editor/terrainActions.h"
#include "editor/terrainEditor.h"
#include "platform/platformString.h"

#include <cstdio>
#include <cstring>

// With argc 2 (method name and object, no argument) attach gets null and picks the terrain itself;
// argv[2] is the first script argument throughout these methods.
ConsoleMethod(TerrainEditor, attachTerrain, void, 2, 3, "(TerrainBlock terrain)")
{
   object->attach(argc > 2 ? argv[2] : nullptr);
}

ConsoleMethod(TerrainEditor, setBrushType, void, 3, 3, "(string type)One of box, ellipse, selection.")
{
   object->setBrushType(argv[2]);
}

ConsoleMethod(TerrainEditor, setBrushSize, void, 4, 4, "(int w, int h)")
{
   object->setBrushSize(strToInt(argv[2]), strToInt(argv[3]));
}

ConsoleMethod(TerrainEditor, getBrushPos, const char *, 2, 2, "Returns a Point2I.")
{
   // Two 32-bit integers take at most 11 characters each, so with the space and the terminator 24
   // of the 32 bytes can be used.
   char *text = Con::allocReturnBuffer(32);
   const Point2I &pos = object->getMouseBrush()->getPosition();
   strFormat(text, 32, "%d %d", pos.x, pos.y);
   return text;
}

ConsoleMethod(TerrainEditor, setBrushPos, void, 3, 4, "(int x, int y)")
{
   // Takes either one string holding both numbers or two separate arguments. A number that sscanf
   // can't read stays 0: "12" alone gives (12, 0).
   Point2I pos(0, 0);
   if (argc == 3)
      std::sscanf(argv[2], "%d %d", &pos.x, &pos.y);
   else
      pos.set(strToInt(argv[2]), strToInt(argv[3]));
   // Rebuilds the brush at once, so its squares are read afresh from the terrain; the position is
   // passed on without wrapping or clamping.
   object->getMouseBrush()->setPosition(pos);
}

ConsoleMethod(TerrainEditor, setAction, void, 3, 3, "(string action_name)")
{
   object->setAction(argv[2]);
}

ConsoleMethod(TerrainEditor, getActionName, const char *, 3, 3, "(int num)")
{
   // The cast turns a negative number into a huge one, so -1 fails getAction's single bound check
   // and yields the empty name.
   TerrainAction *action = object->getAction(U32(strToInt(argv[2])));
   return action ? action->getName() : "";
}

ConsoleMethod(TerrainEditor, getNumActions, S32, 2, 2, "")
{
   return TerrainEditor::ActionCount;
}

ConsoleMethod(TerrainEditor, getCurrentAction, const char *, 2, 2, "")
{
   return object->getCurrentAction()->getName();
}

ConsoleMethod(TerrainEditor, resetSelWeights, void, 3, 3, "(bool clear)")
{
   object->resetSelWeights(strToBool(argv[2]));
}

ConsoleMethod(TerrainEditor, undo, void, 2, 2, "")
{
   object->undoAction();
}

ConsoleMethod(TerrainEditor, redo, void, 2, 2, "")
{
   object->redoAction();
}

ConsoleMethod(TerrainEditor, clearSelection, void, 2, 2, "")
{
   // Empties the default selection alone; the mouse brush and the undo lists keep their squares.
   object->getDefaultSelection().reset();
}

ConsoleMethod(TerrainEditor, processAction, void, 2, 3, "(string action=NULL)")
{
   object->processAction(argc > 2 ? argv[2] : nullptr);
}

ConsoleMethod(TerrainEditor, buildMaterialMap, void, 2, 2, "")
{
   object->buildMaterialMap();
}

ConsoleMethod(TerrainEditor, getNumTextures, S32, 2, 2, "")
{
   return object->getNumTextures();
}

ConsoleMethod(TerrainEditor, getTextureName, const char *, 3, 3, "(int index)")
{
   return object->getTextureName(strToInt(argv[2]));
}

ConsoleMethod(TerrainEditor, markEmptySquares, void, 2, 2, "")
{
   object->markEmptySquares();
}

ConsoleMethod(TerrainEditor, clearModifiedFlags, void, 2, 2, "")
{
   object->clearModifiedFlags();
}

ConsoleMethod(TerrainEditor, mirrorTerrain, void, 3, 3, "")
{
   // The number is reduced modulo 8 there, so any integer names a direction: -1 is the same as 7.
   object->mirrorTerrain(strToInt(argv[2]));
}

ConsoleMethod(TerrainEditor, pushBaseMaterialInfo, void, 2, 2, "")
{
   // Push and pop work as a stack: the state pushed last is restored first.
   object->pushBaseMaterialInfo();
}

ConsoleMethod(TerrainEditor, popBaseMaterialInfo, void, 2, 2, "")
{
   object->popBaseMaterialInfo();
}

ConsoleMethod(TerrainEditor, setLoneBaseMaterial, void, 3, 3, "(string materialListBaseName)")
{
   object->setLoneBaseMaterial(argv[2]);
}

ConsoleMethod(TerrainEditor, setTerraformOverlay, void, 3, 3,
              "(bool overlayEnable) - sets the terraformer current heightmap to draw as an overlay over the current "
              "terrain.")
{
}

ConsoleMethod(TerrainEditor, setTerrainMaterials, void, 3, 3,
              "(string matList) sets the list of current terrain materials.")
{
   object->setTerrainMaterials(argv[2]);
}

ConsoleMethod(TerrainEditor, getTerrainMaterials, const char *, 2, 2, "() gets the list of current terrain materials.")
{
   // The string dies when the method returns, so its text is copied, terminator included, into a
   // buffer the console owns.
   const std::string text = object->getTerrainMaterials();
   char *out = Con::allocReturnBuffer(U32(text.size()) + 1);
   std::memcpy(out, text.c_str(), text.size() + 1);
   return out;
}
