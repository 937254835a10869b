/*
 * Gives script, and in part the engine, a set of loosely related game helpers: cleaning player
 * names, saving screenshots, relighting the scene, reading the control object's speed and height,
 * searching the server's container and reporting the build. Most are independent of each other.
 * Both screenshot writers draw a frame into the back buffer, read it into a bitmap and encode that
 * to a file. The container search is the one part that keeps state between calls:
 * containerFindFirst fills a list and containerFindNext walks on through it, so a new search
 * discards the one before.
 */
#include "game/gameFunctions.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/fileStream.h"
#include "core/stringTable.h"
#include "dgl/gBitmap.h"
#include "game/gameConnection.h"
#include "game/gameTSCtrl.h"
#include "game/shapeBase.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiCanvas.h"
#include "lightingSystem/sceneLighting.h"
#include "math/mathBits.h"
#include "math/mathBox.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"
#include "platform/platformString.h"
#include "sim/container.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
   // Results of the last containerFindFirst, held as references that read as null once their
   // object is deleted. They stay until the next search.
   Vector<SimObjectRef<SceneObject>> containerResults;
   // Position of the next result to hand out.
   U32 containerIndex = 0;

   // Only gathers during the walk; ids are turned into text later, one for each request.
   void collectFound(SceneObject *object, void *)
   {
      containerResults.pushBack(SimObjectRef<SceneObject>(object));
   }

   // Returns the next living object's id as text, or an empty string when the list is used up, and
   // goes on returning that until a new search.
   const char *nextFound()
   {
      // Objects deleted since the search are passed over.
      while (containerIndex < containerResults.size())
      {
         SceneObject *object = containerResults[containerIndex++];
         if (object)
         {
            // The longest S32 takes 11 characters, so 16 bytes hold it with its terminator.
            char *result = Con::allocReturnBuffer(16);
            snprintf(result, 16, "%d", S32(object->getId()));
            return result;
         }
      }
      return "";
   }

   bool isPlayerNameSpace(char c)
   {
      return c == ' ' || c == '_';
   }
}

//------------------------------------------------------------------------------
// Player names

void strToPlayerName(const char *text, char *out)
{
   // Counted in bytes, not characters; out must have room for one more, the terminator.
   const U32 MaxName = 16;
   while (isPlayerNameSpace(*text))
      text++;
   char name[MaxName + 1];
   U32 length = 0;
   char previous = 0;
   // The limit applies to bytes kept, so dropped characters use up no room.
   for (; *text && length < MaxName; text++)
   {
      // Unsigned, because UTF-8 bytes from 0x80 up would be negative in a signed char and fall to
      // the test for control characters.
      unsigned char c = (unsigned char)*text;
      if (c < 32 || c == ',' || c == '.' || c == '\'' || c == '`')
         continue;
      // A run of spaces and underscores shrinks to its first character. Since previous is the last
      // character kept, a dropped one does not break the run: "a . _b" becomes "a b".
      if (isPlayerNameSpace(char(c)) && isPlayerNameSpace(previous))
         continue;
      name[length++] = char(c);
      previous = char(c);
   }
   name[length] = 0;

   // Rich-text markup goes last. The stripped text can come out longer than
   // the name (a stray byte that is no UTF-8 becomes a three-byte
   // replacement character), so it is cut back to the name's size on a
   // character boundary.
   char stripped[GuiMLTextCtrl::StripBytes + 1];
   GuiMLTextCtrl::stripControlChars(name, stripped);
   U32 kept = 0;
   for (U32 i = 0; stripped[i];)
   {
      // Counts a character's first byte and the continuation bytes (0x80 to 0xBF) after it. The
      // terminator is outside that range, so the scan ends there.
      U32 n = 1;
      while ((unsigned char)stripped[i + n] >= 0x80 && (unsigned char)stripped[i + n] < 0xC0)
         n++;
      // A character that does not fit whole is left out: with 14 bytes kept, a three-byte one
      // would make 17, so the name ends at 14.
      if (kept + n > MaxName)
         break;
      kept += n;
      i += n;
   }
   memcpy(out, stripped, kept);
   out[kept] = 0;
}

ConsoleFunctionGroupBegin(GameFunctions, "General game functionality.");

ConsoleFunction(strToPlayerName, const char *, 2, 2, "strToPlayerName( string )")
{
   // 16 bytes of name and the terminator.
   char *result = Con::allocReturnBuffer(17);
   strToPlayerName(argv[1], result);
   return result;
}

//------------------------------------------------------------------------------
// Screenshots

void readWindowBuffer(GBitmap *bitmap, U32 width, U32 height, bool front)
{
   bitmap->allocate(width, height, false, GBitmap::RGB);
   U8 *pixels = new U8[width * height * 3];
   // Waits until the drawing issued so far is complete, so that the pixels read are those of the
   // finished frame.
   glFinish();
   glReadBuffer(front ? GL_FRONT : GL_BACK);
   // GL pads rows to 4 bytes by default: a width of 5 would take 16 bytes a row instead of 15, and
   // both the buffer size and the row copy count on width * 3.
   glPixelStorei(GL_PACK_ALIGNMENT, 1);
   glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGB, GL_UNSIGNED_BYTE, pixels);
   // GL's rows run bottom-up, the bitmap's top-down.
   for (U32 y = 0; y < height; y++)
      memcpy(bitmap->getPixelAddress(0, y), pixels + (height - 1 - y) * width * 3, width * 3);
   delete[] pixels;
}

namespace
{
   /// Opens fileName for writing; "Failed to open file '%s'." when it cannot.
   bool openShotFile(FileStream &stream, const char *fileName)
   {
      if (stream.open(fileName, File::Write))
         return true;
      Con::printNormal("Failed to open file '%s'.", fileName);
      return false;
   }

   void writeShot(FileStream &stream, const GBitmap &bitmap, const char *format)
   {
      // The match is exact and case-sensitive; any other format, "jpeg" included, is written as
      // PNG.
      if (strcmp(format, "JPEG") == 0)
         bitmap.writeJPEG(stream);
      else
         bitmap.writePNG(stream, false);
      stream.close();
   }
}

bool writeScreenShot(const char *fileName, const char *format)
{
   // The file is opened before anything is drawn, so a bad path costs no frame.
   FileStream stream;
   if (!openShotFile(stream, fileName))
      return false;
   GBitmap bitmap;
   // Without a canvas, or with an empty one, a bitmap of 1 by 1 is written instead and the call
   // still succeeds.
   const Point2I extent = Canvas ? Canvas->getExtent() : Point2I(0, 0);
   if (extent.x > 0 && extent.y > 0)
   {
      // The front buffer of a double-buffered window is not readable
      // everywhere (Mesa's software path on Xvfb reads it back black once
      // the frame was swapped), so the frame on show is drawn again into
      // the back buffer, not swapped, and read from there.
      Canvas->renderFrame(false, false);
      readWindowBuffer(&bitmap, U32(extent.x), U32(extent.y), false);
   }
   else
      bitmap.allocate(1, 1, false, GBitmap::RGB);
   writeShot(stream, bitmap, format);
   return true;
}

ConsoleFunction(screenShot, void, 3, 3, "(string file, string format)Take a screenshot.\n\n@param format One of JPEG or PNG.")
{
   writeScreenShot(argv[1], argv[2]);
}

// Returns how many files were written: 0 when there is no camera object or canvas to shoot from.
U32 writePanoramaScreenShot(const char *fileName, const char *format, U32 shots)
{
   CameraView query;
   if (!gameCameraQuery(query) || !query.cameraObject || !Canvas)
      return 0;
   SceneObject *control = query.cameraObject;
   const Point2I extent = Canvas->getExtent();
   if (extent.x <= 0 || extent.y <= 0)
      return 0;
   // Each shot turns by three quarters of the field of view, so neighbours overlap by a quarter.
   const F32 step = 0.75f * query.fov;
   // Centres the shots on the current view: 3 shots give -1, 0, 1 and 4 give -2, -1, 0, 1. The
   // cast comes before the minus, as negating the U32 would wrap.
   const S32 first = -S32(shots) / 2;
   // Each file is named after its format (the shots are not all PNG).
   const char *suffix = strcmp(format, "JPEG") == 0 ? "jpg" : "png";
   for (U32 i = 0; i < shots; i++)
   {
      MatrixF turn;
      mathEulerToMatrix(Point3F(0, 0, F32(first + S32(i)) * step), turn);
      // Starts from the queried matrix each time, so the turns do not add up from shot to shot.
      MatrixF transform = query.cameraMatrix;
      transform.postMultiply(turn);
      control->setTransform(transform);
      Canvas->renderFrame(false, false);
      GBitmap bitmap;
      readWindowBuffer(&bitmap, U32(extent.x), U32(extent.y), false);
      char name[1024];
      // Numbered from 0: "pano" as JPEG gives pano-0.jpg, pano-1.jpg and so on.
      strFormat(name, sizeof(name), "%s-%d.%s", fileName, S32(i), suffix);
      FileStream stream;
      // Stops at the first file that cannot be opened; i is then the number already written.
      if (!openShotFile(stream, name))
         return i;
      writeShot(stream, bitmap, format);
   }
   return shots;
}

ConsoleFunction(panoramaScreenShot, void, 3, 3,
                "(string file, string format)Take a panoramic screenshot.\n\n@param format This is either JPEG or PNG.")
{
   writePanoramaScreenShot(argv[1], argv[2], PanoramaShots);
}

//------------------------------------------------------------------------------
// Scene lighting

ConsoleFunction(lightScene, bool, 1, 3,
                "(script_function completeCallback=NULL, string mode=\"\")Relight the scene.\n\nIf mode is \"forceAlways\", the lightmaps will be regenerated regardless of whether lighting cache files can be written to. If mode is \"forceWritable\", then the lightmaps will be regenerated only if the lighting cache files can be written.")
{
   // The name goes into the string table so that the pointer outlives this call's arguments.
   const char *callback = argc > 1 ? StringTable->insert(argv[1]) : nullptr;
   // Stays 0 when the mode is absent or is neither of the two names, which are compared without
   // regard to case.
   U32 mode = 0;
   if (argc > 2 && strCompareNoCase(argv[2], "forceAlways") == 0)
      mode = SceneLighting::ForceAlways;
   else if (argc > 2 && strCompareNoCase(argv[2], "forceWritable") == 0)
      mode = SceneLighting::ForceWritable;
   return SceneLighting::startLighting(callback, mode);
}

//------------------------------------------------------------------------------
// The control object

ConsoleFunction(getControlObjectSpeed, const char *, 1, 1, "Get speed (but not velocity) of controlled object.")
{
   GameConnection *connection = GameConnection::getServerConnection();
   GameBase *control = connection ? connection->getControlObject() : nullptr;
   if (!control)
      return "0";
   F32 speed = control->getVelocity().length();
   // An infinite or NaN speed has no defined conversion to S32.
   if (!std::isfinite(speed))
      return "0";
   const S32 whole = truncateToS32(speed);
   // One decimal, cut rather than rounded: 12.37 gives 12 and 3, so "12.3".
   const S32 tenth = truncateToS32((speed - F32(whole)) * 10.0f);
   char *result = Con::allocReturnBuffer(32);
   snprintf(result, 32, "%d.%d", whole, tenth);
   return result;
}

ConsoleFunction(getControlObjectAltitude, const char *, 1, 1, "Get distance from bottom of controlled object to terrain.")
{
   GameConnection *connection = GameConnection::getServerConnection();
   GameBase *control = connection ? connection->getControlObject() : nullptr;
   // Only a ghost, the client's copy of a server object, is measured; otherwise the answer is "0".
   if (!control || !control->isGhost())
      return "0";
   // Without terrain the altitude is the height above 0.
   F32 height = control->getPosition().z;
   char *result = Con::allocReturnBuffer(32);
   // Rounds down to whole units and never goes below 0: 12.7 gives "12", -3 gives "0".
   snprintf(result, 32, "%g", std::floor(height > 0 ? height : 0.0f));
   return result;
}

ConsoleFunctionGroupEnd(GameFunctions);

//------------------------------------------------------------------------------
// Container search

ConsoleFunctionGroupBegin(Containers, "Spatial query functions. <b>Server side only!</b>");

ConsoleFunction(containerFindFirst, const char *, 6, 6,
                "(bitset type, Point3F point, float x, float y, float z)Find objects matching the bitmask type within a box centered at point, with extents x, y, z.\n\nReturns the first object found; thereafter, you can get more results using containerFindNext().")
{
   // Base 0 lets the text choose its notation: "16", "0x10" and octal "020" are all 16.
   U32 mask = U32(strtoul(argv[1], nullptr, 0));
   // Coordinates missing from the text keep this 0: "5 6" searches around (5, 6, 0).
   Point3F point(0, 0, 0);
   sscanf(argv[2], "%g %g %g", &point.x, &point.y, &point.z);
   // These are half sizes: x = 2 around 10 covers 8 to 12. The sign is dropped so that the box's
   // minimum cannot end up above its maximum.
   Point3F extent(std::fabs(F32(atof(argv[3]))), std::fabs(F32(atof(argv[4]))), std::fabs(F32(atof(argv[5]))));
   containerResults.clear();
   containerIndex = 0;
   Box3F box(point.minus(extent), point.plus(extent));
   gServerContainer.forEachObjectInBox(box, mask, collectFound, nullptr);
   return nextFound();
}

ConsoleFunction(containerFindNext, const char *, 1, 1, "Get more results from a previous call to containerFindFirst().")
{
   return nextFound();
}

ConsoleFunctionGroupEnd(Containers);

//------------------------------------------------------------------------------
// Version

ConsoleFunctionGroupBegin(CompileInformation, "Functions to get version information about the current executable.");

// The answers in this group are literals that do not follow from how the code is compiled. They
// are edited by hand, and those that belong together, such as this one and getBuildString, must be
// changed together.
ConsoleFunction(isDebugBuild, bool, 1, 1, "isDebugBuild() - Returns true if the script is running in a debug Crelix executable")
{
   return false;
}

ConsoleFunction(getVersionNumber, S32, 1, 1, "Get the version of the build, as a string.")
{
   return 1510;
}

ConsoleFunction(getVersionString, const char *, 1, 1, "Get the version of the build, as a string.")
{
   return "Crelix Demo 1.5.1 (CRX 1.5.1)";
}

ConsoleFunction(getCompileTimeString, const char *, 1, 1, "Get the time of compilation.")
{
   return "Sep 12 2007 at 07:37:40";
}

ConsoleFunction(getBuildString, const char *, 1, 1, "Get the type of build, \"Debug\" or \"Release\".")
{
   return "Release";
}

ConsoleFunctionGroupEnd(CompileInformation);
