// ActionMap: binds input events (keys, mouse and joystick buttons, axes and
// points of view, with modifier keys) to script. A bound function is called
// with the event's value; a command binding runs one script text on press
// and another on release.
//
// Every registered map belongs to "ActionMapGroup"; the maps in
// "ActiveActionMapSet" take events, the first ("GlobalActionMap") before the
// GUI, the others after it from the most recently pushed down. A press
// remembers what its release must do (the break table), so the release runs
// the press's binding even when the modifiers or the active maps changed in
// between. The newest bind or bindCmd of an input replaces the older one
// wholly. Main thread only.
//
// Saved key bindings (save) are a script:
//
//   // Crelix Input Map File                      (unless appending)
//   if (isObject(<map>)) <map>.delete();
//   new ActionMap(<map>);
//   <map>.bind(<device>, "<modifiers><key>"[, <SRDI>][, "<begin> <end>"][, <scale>], <function>);
//   <map>.bindCmd(<device>, "<modifiers><key>", "<make>", "<break>");
//
// one line per binding, in order of creation; commands are written with
// escape sequences. A line longer than 1023 characters is refused with a
// console error rather than cut.
#pragma once
#include "console/simObject.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "platform/event.h"

class Stream;

/// A binding text parsed: modifier bits, event type (10 key, 2 button, 3 axis)
/// and code.
struct EventDescriptor
{
   U8 flags;
   U8 eventType;
   U16 eventCode;
};

class ActionMap : public SimObject
{
   DeclareConsoleClass(ActionMap, SimObject);

public:
   enum NodeFlags
   {
      Ranged = 0x1,
      HasScale = 0x2,
      HasDeadZone = 0x4,
      Inverted = 0x8,
      BindCmd = 0x10,
   };

   enum
   {
      AnyKey = 0xFFFE,
      MaxBindingText = 1023,
   };

   struct Node
   {
      U32 modifiers;
      U32 action;
      U32 flags;
      F32 deadZoneBegin;
      F32 deadZoneEnd;
      F32 scaleFactor;
      InternedString consoleFunction;
      char *makeConsoleCommand;
      char *breakConsoleCommand;
   };

   struct DeviceMap
   {
      U32 deviceType;
      U32 deviceInst;
      Vector<Node> nodeMap;
   };

   ActionMap();
   ~ActionMap() override;

   bool onAdd() override;

   // Names of devices, keys and modifiers (the GUI uses them too).
   static bool getDeviceTypeAndInstance(const char *text, U32 &deviceType, U32 &deviceInstance);
   /// buffer holds at least 16 characters.
   static bool getDeviceName(U32 deviceType, U32 deviceInstance, char *buffer);
   static bool createEventDescriptor(const char *text, EventDescriptor *descriptor);
   static const char *buildModifierString(U32 modifiers);
   /// buffer holds at least 16 characters.
   static bool getKeyString(U32 action, char *buffer);
   static const char *getInputEventName(const InputEvent *event);

   // Bindings.
   bool processBind(S32 argc, const char **argv);
   bool processBindCmd(const char *device, const char *action, const char *makeCommand, const char *breakCommand);
   void removeNode(U32 deviceType, U32 deviceInstance, U32 modifiers, U32 action);
   Node *getOrCreateNode(U32 deviceType, U32 deviceInstance, U32 modifiers, U32 action);
   const Node *findNode(U32 deviceType, U32 deviceInstance, U32 modifiers, U32 action) const;

   /// Script texts of getBinding and getCommand, in console return buffers.
   const char *getBinding(const char *function) const;
   const char *getCommand(const char *device, const char *action) const;
   /// The node that a device and binding text name, or null with an error.
   const Node *findNodeByText(const char *device, const char *action) const;

   /// Writes the bindings to a file (appending or not), or prints them to
   /// the console when fileName is null; false when the file did not open.
   /// (An action map saves its bindings, not its fields.)
   bool save(const char *fileName, bool append) override;

   // Taking events.
   bool processAction(const InputEvent *event);
   static bool handleEvent(const InputEvent *event);
   static bool handleEventGlobal(const InputEvent *event);
   /// Frees what releases still waiting would have run (at shut-down).
   static void clearBreakTable();

private:
   Vector<DeviceMap *> mDeviceMaps;

   const DeviceMap *findDeviceMap(U32 deviceType, U32 deviceInstance) const;
   /// The text of one saved line, or false (with an error) when too long.
   bool buildSaveLine(const DeviceMap &map, const Node &node, bool forFile, char *line, U32 size) const;
   const char *getMapName() const;

   static void enterBreakEvent(const InputEvent *event, const Node *node);
   static bool checkBreakTable(const InputEvent *event);
};
