/*
 * Binds keyboard, mouse and joystick inputs to script functions or command texts, runs them as
 * events arrive, and writes the bindings back out as script. Text such as "ctrl a" becomes a
 * modifier mask and a code through createEventDescriptor; getKeyString and buildModifierString go
 * the other way for saving and queries. A map keeps its nodes in one list per device, and findNode
 * searches that list for an event. A press stores what its release must run in a break table
 * shared by all maps, so the release needs no node and still works after the map has been popped
 * or rebound. Script methods at the end wrap these calls.
 */
#include "sim/actionMap.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/escapeSequences.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "platform/keyCodes.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

#include <cstdio>

ImplementConsoleClass(ActionMap);

//------------------------------------------------------------------------------
// Name tables

namespace
{
   // One row of a two-way table: createEventDescriptor goes from name to code, getKeyString from
   // code to name.
   struct KeyName
   {
      const char *name;
      U8 type;
      U16 code;
   };

   // Written to a descriptor's eventType. Nodes are stored and found by code alone, so the type
   // does not keep two inputs with equal codes apart.
   enum : U8
   {
      KeyType = 10,
      ButtonType = 2,
      AxisType = 3,
   };

   /// Searched first to last: the first row of a code names it.
   const KeyName KeyNames[] = {
      {"backspace", KeyType, KEY_BACKSPACE}, {"tab", KeyType, KEY_TAB}, {"return", KeyType, KEY_RETURN},
      {"enter", KeyType, KEY_RETURN}, {"shift", KeyType, KEY_SHIFT}, {"ctrl", KeyType, KEY_CONTROL},
      {"alt", KeyType, KEY_ALT}, {"pause", KeyType, KEY_PAUSE}, {"capslock", KeyType, KEY_CAPSLOCK},
      {"escape", KeyType, KEY_ESCAPE}, {"space", KeyType, KEY_SPACE}, {"pagedown", KeyType, KEY_PAGE_DOWN},
      {"pageup", KeyType, KEY_PAGE_UP}, {"end", KeyType, KEY_END}, {"home", KeyType, KEY_HOME},
      {"left", KeyType, KEY_LEFT}, {"up", KeyType, KEY_UP}, {"right", KeyType, KEY_RIGHT},
      {"down", KeyType, KEY_DOWN}, {"print", KeyType, KEY_PRINT}, {"insert", KeyType, KEY_INSERT},
      {"delete", KeyType, KEY_DELETE}, {"help", KeyType, KEY_HELP},

      {"win_lwindow", KeyType, KEY_WIN_LWINDOW}, {"win_rwindow", KeyType, KEY_WIN_RWINDOW},
      {"win_apps", KeyType, KEY_WIN_APPS}, {"cmd", KeyType, KEY_ALT}, {"opt", KeyType, KEY_OPT},
      {"lopt", KeyType, KEY_LOPT}, {"ropt", KeyType, KEY_ROPT},

      {"numpad0", KeyType, KEY_NUMPAD0}, {"numpad1", KeyType, KEY_NUMPAD1}, {"numpad2", KeyType, KEY_NUMPAD2},
      {"numpad3", KeyType, KEY_NUMPAD3}, {"numpad4", KeyType, KEY_NUMPAD4}, {"numpad5", KeyType, KEY_NUMPAD5},
      {"numpad6", KeyType, KEY_NUMPAD6}, {"numpad7", KeyType, KEY_NUMPAD7}, {"numpad8", KeyType, KEY_NUMPAD8},
      {"numpad9", KeyType, KEY_NUMPAD9},
      {"numpadmult", KeyType, KEY_MULTIPLY}, {"numpadadd", KeyType, KEY_ADD}, {"numpadsep", KeyType, KEY_SEPARATOR},
      {"numpadminus", KeyType, KEY_SUBTRACT}, {"numpaddecimal", KeyType, KEY_DECIMAL},
      {"numpaddivide", KeyType, KEY_DIVIDE}, {"numpadenter", KeyType, KEY_NUMPADENTER},

      {"f1", KeyType, KEY_F1}, {"f2", KeyType, KEY_F2}, {"f3", KeyType, KEY_F3}, {"f4", KeyType, KEY_F4},
      {"f5", KeyType, KEY_F5}, {"f6", KeyType, KEY_F6}, {"f7", KeyType, KEY_F7}, {"f8", KeyType, KEY_F8},
      {"f9", KeyType, KEY_F9}, {"f10", KeyType, KEY_F10}, {"f11", KeyType, KEY_F11}, {"f12", KeyType, KEY_F12},
      {"f13", KeyType, KEY_F13}, {"f14", KeyType, KEY_F14}, {"f15", KeyType, KEY_F15}, {"f16", KeyType, KEY_F16},
      {"f17", KeyType, KEY_F17}, {"f18", KeyType, KEY_F18}, {"f19", KeyType, KEY_F19}, {"f20", KeyType, KEY_F20},
      {"f21", KeyType, KEY_F21}, {"f22", KeyType, KEY_F22}, {"f23", KeyType, KEY_F23}, {"f24", KeyType, KEY_F24},

      {"numlock", KeyType, KEY_NUMLOCK}, {"scrolllock", KeyType, KEY_SCROLLLOCK}, {"lshift", KeyType, KEY_LSHIFT},
      {"rshift", KeyType, KEY_RSHIFT}, {"lcontrol", KeyType, KEY_LCONTROL}, {"rcontrol", KeyType, KEY_RCONTROL},
      {"lalt", KeyType, KEY_LALT}, {"ralt", KeyType, KEY_RALT},

      {"tilde", KeyType, KEY_TILDE}, {"minus", KeyType, KEY_MINUS}, {"equals", KeyType, KEY_EQUALS},
      {"lbracket", KeyType, KEY_LBRACKET}, {"rbracket", KeyType, KEY_RBRACKET},
      {"backslash", KeyType, KEY_BACKSLASH}, {"semicolon", KeyType, KEY_SEMICOLON},
      {"apostrophe", KeyType, KEY_APOSTROPHE}, {"comma", KeyType, KEY_COMMA}, {"period", KeyType, KEY_PERIOD},
      {"slash", KeyType, KEY_SLASH}, {"lessthan", KeyType, KEY_OEM_102},

      {"button0", ButtonType, 256}, {"button1", ButtonType, 257}, {"button2", ButtonType, 258},
      {"button3", ButtonType, 259}, {"button4", ButtonType, 260}, {"button5", ButtonType, 261},
      {"button6", ButtonType, 262}, {"button7", ButtonType, 263}, {"button8", ButtonType, 264},
      {"button9", ButtonType, 265}, {"button10", ButtonType, 266}, {"button11", ButtonType, 267},
      {"button12", ButtonType, 268}, {"button13", ButtonType, 269}, {"button14", ButtonType, 270},
      {"button15", ButtonType, 271}, {"button16", ButtonType, 272}, {"button17", ButtonType, 273},
      {"button18", ButtonType, 274}, {"button19", ButtonType, 275}, {"button20", ButtonType, 276},
      {"button21", ButtonType, 277}, {"button22", ButtonType, 278}, {"button23", ButtonType, 279},
      {"button24", ButtonType, 280}, {"button25", ButtonType, 281}, {"button26", ButtonType, 282},
      {"button27", ButtonType, 283}, {"button28", ButtonType, 284}, {"button29", ButtonType, 285},
      {"button30", ButtonType, 286}, {"button31", ButtonType, 287},

      {"xaxis", AxisType, SI_XAXIS}, {"yaxis", AxisType, SI_YAXIS}, {"zaxis", AxisType, SI_ZAXIS},
      {"rxaxis", AxisType, SI_RXAXIS}, {"ryaxis", AxisType, SI_RYAXIS}, {"rzaxis", AxisType, SI_RZAXIS},
      {"slider", AxisType, SI_SLIDER},
      {"xpov", AxisType, SI_XPOV}, {"ypov", AxisType, SI_YPOV}, {"upov", AxisType, SI_UPOV},
      {"dpov", AxisType, SI_DPOV}, {"lpov", AxisType, SI_LPOV}, {"rpov", AxisType, SI_RPOV},
      {"xpov2", AxisType, SI_XPOV2}, {"ypov2", AxisType, SI_YPOV2}, {"upov2", AxisType, SI_UPOV2},
      {"dpov2", AxisType, SI_DPOV2}, {"lpov2", AxisType, SI_LPOV2}, {"rpov2", AxisType, SI_RPOV2},

      {"anykey", KeyType, ActionMap::AnyKey},
   };

   // A character that is written by name in a binding; the key behind it comes from
   // Input::getKeyCode.
   struct CharacterName
   {
      const char *name;
      U16 character;
   };

   // Names keep a quote or a backslash out of the quoted key text of a saved line, which
   // buildSaveLine does not escape. The space row serves reading alone: isPrintable refuses 32, so
   // getKeyString gets that far only with other characters and names space from KeyNames.
   const CharacterName CharacterNames[] = {
      {"space", 32},      {"doublequote", 34}, {"apostrophe", 39}, {"comma", 44},   {"minus", 45}, {"period", 46},
      {"backslash", 92},  {"grave", 96},       {"super2", 178},    {"super3", 179}, {"acute", 180},
   };

   // The ranges leave out the space (32) and control codes, so those keys must be written by name.
   bool isPrintable(U32 character)
   {
      return (character >= 33 && character <= 126) || (character >= 145 && character <= 146) ||
             (character >= 160 && character <= 255);
   }

   /// Each modifier pair widened to both sides.
   U32 widenModifiers(U32 modifiers)
   {
      // Descriptors hold both sides of a modifier while an event may carry one. Widening the
      // event's mask makes a left shift alone match a binding for "shift". Widening twice changes
      // nothing.
      U32 widened = 0;
      if (modifiers & (ModifierLeftShift | ModifierRightShift))
         widened |= ModifierLeftShift | ModifierRightShift;
      if (modifiers & (ModifierLeftCtrl | ModifierRightCtrl))
         widened |= ModifierLeftCtrl | ModifierRightCtrl;
      if (modifiers & (ModifierLeftAlt | ModifierRightAlt))
         widened |= ModifierLeftAlt | ModifierRightAlt;
      // A bit above the low six counts as opt, whichever bit it is.
      if (modifiers & ~U32(0x3F))
         widened |= ModifierLeftOpt | ModifierRightOpt;
      return widened;
   }

   /// The value of a make or break after a binding's flags.
   F32 applyButtonFlags(F32 value, U32 flags, F32 deadZoneBegin, F32 deadZoneEnd, F32 scale)
   {
      // Ranged stretches 0..1 to -1..1, so a release of 0 gives -1 and a press of 1 gives 1.
      // Inverted then flips the sign; without Ranged it mirrors within 0..1 instead, turning 1
      // into 0.
      if (flags & ActionMap::Ranged)
      {
         value = 2.0f * value - 1.0f;
         if (flags & ActionMap::Inverted)
            value = -value;
      }
      else if (flags & ActionMap::Inverted)
         value = 1.0f - value;
      // Scaling comes before the dead zone, so the zone's bounds are compared with the scaled
      // value, both ends included. With scale 0.5, a press of 1 becomes 0.5, and a zone of 0 to
      // 0.5 turns it into 0.
      if (flags & ActionMap::HasScale)
         value *= scale;
      if ((flags & ActionMap::HasDeadZone) && value >= deadZoneBegin && value <= deadZoneEnd)
         value = 0.0f;
      return value;
   }

   // The value reaches the script as its one argument, in text; %g keeps six significant digits.
   void callBoundFunction(InternedString function, F32 value)
   {
      char text[64];
      strFormat(text, sizeof(text), "%g", double(value));
      const char *argv[2] = {function, text};
      Con::executeCommand(2, argv);
   }

   /// Runs a copy of a command: the script may rebind (and so free) the
   /// text it runs from.
   void runCommand(const char *command)
   {
      // A null or empty command is a valid binding that does nothing, for example a bindCmd with
      // no release text.
      if (!command || !command[0])
         return;
      char *copy = strDuplicate(command);
      Con::evaluateText(copy, false, nullptr);
      memoryFree(copy);
   }

   // The result is the caller's to release with memoryFree; null stays null.
   char *copyCommand(const char *command)
   {
      return command ? strDuplicate(command) : nullptr;
   }

   // Clearing the pointers after the free matters: processBind reuses the node without setting its
   // commands, and would otherwise leave freed text behind for the next rebind or the destructor.
   void freeNodeCommands(ActionMap::Node &node)
   {
      memoryFree(node.makeConsoleCommand);
      memoryFree(node.breakConsoleCommand);
      node.makeConsoleCommand = nullptr;
      node.breakConsoleCommand = nullptr;
   }

   /// What the release of a pressed input runs.
   struct BreakEntry
   {
      // These three fields identify the input. Modifiers are left out on purpose of matching:
      // pressing ctrl+a and letting go of ctrl first must still find the entry when a is released.
      U32 deviceType;
      U32 deviceInst;
      U32 objInst;
      InternedString consoleFunction;
      // The entry's own copy. It is freed when the release runs, when a new press replaces it, or
      // by clearBreakTable.
      char *breakConsoleCommand;
      U32 flags;
      F32 deadZoneBegin;
      F32 deadZoneEnd;
      F32 scaleFactor;
   };

   // One table for the whole program, built on first use. A reference to one of its elements must
   // not be kept across an insert or erase.
   Vector<BreakEntry> &breakTable()
   {
      static Vector<BreakEntry> table;
      return table;
   }

   // Gives the index of the input's entry or -1. enterBreakEvent reuses a found entry, so an input
   // has at most one.
   S32 findBreakEntry(const InputEvent *event)
   {
      Vector<BreakEntry> &table = breakTable();
      for (U32 i = 0; i < table.size(); i++)
         if (table[i].deviceType == event->deviceType && table[i].deviceInst == event->deviceInst &&
             table[i].objInst == event->objInst)
            return S32(i);
      return -1;
   }

   /// Appends to a text of at most size - 1 characters; false, changing
   /// nothing more, once it would not fit.
   bool appendText(char *buffer, U32 size, U32 &length, const char *text)
   {
      // The room left is size - 1 - length, with one byte kept for the terminator: size 10 and
      // length 7 leave room for 2 characters. The caller must keep length at or below size - 1, or
      // the unsigned subtraction wraps.
      U32 count = U32(strLength(text));
      if (count > size - 1 - length)
         return false;
      // The extra byte copies the terminator, so the buffer is a complete string after each
      // append.
      memCopy(buffer + length, text, count + 1);
      length += count;
      return true;
   }
}

//------------------------------------------------------------------------------
// Life

ActionMap::ActionMap()
{
}

// The map owns its DeviceMap objects and the command texts in their nodes. Function names are
// interned and are not freed. Break table entries hold their own copies and outlive the map.
ActionMap::~ActionMap()
{
   for (DeviceMap *map : mDeviceMaps)
   {
      for (Node &node : map->nodeMap)
         freeNodeCommands(node);
      delete map;
   }
   mDeviceMaps.clear();
}

// A registered map also joins the group of action maps, if that group exists; when the parent
// refuses, it is not added.
bool ActionMap::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (Sim::gActionMapGroup)
      Sim::gActionMapGroup->addObject(this);
   return true;
}

// An unnamed map is known by its id, which then stands in the saved lines where the name would be.
const char *ActionMap::getMapName() const
{
   if (getName())
      return getName();
   return Con::intToScratchString(S32(getId()));
}

//------------------------------------------------------------------------------
// Names

bool ActionMap::getDeviceTypeAndInstance(const char *text, U32 &deviceType, U32 &deviceInstance)
{
   // A device word and the device type it selects.
   struct DeviceWord
   {
      const char *word;
      U32 type;
   };
   static const DeviceWord Words[] = {
      {"keyboard", KeyboardDeviceType},
      {"mouse", MouseDeviceType},
      {"joystick", JoystickDeviceType},
   };
   // On false the two outputs are left unset, so callers must test the result before using them.
   if (!text)
      return false;
   for (const DeviceWord &device : Words)
   {
      // The word is compared as a prefix without regard to case, and whatever follows it is read
      // as the instance number.
      U32 length = U32(strLength(device.word));
      if (strCompareNNoCase(text, device.word, length) != 0)
         continue;
      deviceType = device.type;
      // "joystick2" gives instance 2, plain "mouse" gives 0, and a negative number such as
      // "mouse-3" also gives 0.
      S32 instance = text[length] ? strToInt(text + length) : 0;
      deviceInstance = instance > 0 ? U32(instance) : 0;
      return true;
   }
   return false;
}

// The buffer must hold at least 16 bytes, the limit passed to strFormat. The text can be read back
// by getDeviceTypeAndInstance: "mouse0" returns as mouse, instance 0.
bool ActionMap::getDeviceName(U32 deviceType, U32 deviceInstance, char *buffer)
{
   switch (deviceType)
   {
   case MouseDeviceType:
      strFormat(buffer, 16, "mouse%d", S32(deviceInstance));
      return true;
   case KeyboardDeviceType:
      // A second keyboard keeps its number, so that a saved map binds it again.
      if (deviceInstance == 0)
         strCopy(buffer, "keyboard");
      else
         strFormat(buffer, 16, "keyboard%d", S32(deviceInstance));
      return true;
   case JoystickDeviceType:
      strFormat(buffer, 16, "joystick%d", S32(deviceInstance));
      return true;
   default:
      Con::printError("ActionMap::getDeviceName: unknown device type specified, %d (inst: %d)", S32(deviceType),
                      S32(deviceInstance));
      return false;
   }
}

// Reads "modifiers key", for example "shift-ctrl a", or a key alone. The type and code are set
// only when it returns true; the flags are reset even on failure.
bool ActionMap::createEventDescriptor(const char *text, EventDescriptor *descriptor)
{
   // The words are cut in place below, so the caller's text is copied first. Text beyond 255
   // characters is dropped.
   char copy[256];
   strCopyN(copy, text, sizeof(copy) - 1);
   copy[sizeof(copy) - 1] = 0;

   descriptor->flags = 0;
   char *key = copy;
   // The first blank divides modifiers from key. Without one, the whole text is the key and the
   // flags stay 0.
   char *blank = strFindChar(copy, ' ');
   if (blank)
   {
      *blank = 0;
      key = blank + 1;
      // Takes the part before the blank word by word at the dashes. "shift-ctrl" sets both shift
      // bits, then both ctrl bits. A word that matches no modifier is passed over, not refused.
      for (char *word = copy; word && *word;)
      {
         char *dash = strFindChar(word, '-');
         if (dash)
            *dash = 0;
         if (!strCompareNoCase(word, "shift"))
            descriptor->flags |= ModifierLeftShift | ModifierRightShift;
         else if (!strCompareNoCase(word, "ctrl"))
            descriptor->flags |= ModifierLeftCtrl | ModifierRightCtrl;
         else if (!strCompareNoCase(word, "alt") || !strCompareNoCase(word, "cmd"))
            descriptor->flags |= ModifierLeftAlt | ModifierRightAlt;
         else if (!strCompareNoCase(word, "opt"))
            descriptor->flags |= ModifierLeftOpt | ModifierRightOpt;
         // After the last word there is no dash, and null ends the loop.
         word = dash ? dash + 1 : nullptr;
      }
   }

   // A text of one character is settled here, true or false, and does not reach the name tables.
   if (key[0] && !key[1])
   {
      // The cast to unsigned keeps characters above 127 within isPrintable's upper ranges; a
      // signed char would turn negative.
      U8 character = U8(key[0]);
      if (!isPrintable(character))
         return false;
      KeyCode code = Input::getKeyCode(character);
      descriptor->eventType = KeyType;
      // The platform's code wins if it lies at or above KEY_0. Otherwise letters and digits are
      // computed from their place in the alphabet or number row: for 'G', the bit 0x20 gives 'g',
      // which is 6 past 'a', so the code is KEY_A + 6. Other characters fail.
      if (code >= KEY_0)
         descriptor->eventCode = code;
      else if (charIsAlpha(character))
         descriptor->eventCode = U16(KEY_A + (character | 0x20) - 'a');
      else if (charIsDigit(character))
         descriptor->eventCode = U16(KEY_0 + character - '0');
      else
         return false;
      return true;
   }

   // Character names go before key names, because "minus", "comma" and a few others stand in both
   // tables and the platform's code for the character is preferred.
   for (const CharacterName &row : CharacterNames)
      if (!strCompareNoCase(key, row.name))
      {
         KeyCode code = Input::getKeyCode(row.character);
         if (code >= KEY_0)
         {
            descriptor->eventType = KeyType;
            descriptor->eventCode = code;
            return true;
         }
         // With no usable code, the search goes on in KeyNames. "apostrophe" still finds a fixed
         // code there, while "grave" has no row and fails.
         break;
      }
   // Several names may share a code: "return" and "enter" both give KEY_RETURN.
   for (const KeyName &row : KeyNames)
      if (!strCompareNoCase(key, row.name))
      {
         descriptor->eventType = row.type;
         descriptor->eventCode = row.code;
         return true;
      }
   // The caller reports the failure, since some callers, such as unbind, stay quiet about it.
   return false;
}

// Each modifier takes two bits, left and right, so after widening shift is 0x03 and ctrl 0x0C, and
// both together are 0x0F. The trailing blank is the separator at which createEventDescriptor
// splits, so the key can be appended directly.
const char *ActionMap::buildModifierString(U32 modifiers)
{
   switch (widenModifiers(modifiers))
   {
   case 0x03: return "shift ";
   case 0x0C: return "ctrl ";
   case 0x0F: return "shift-ctrl ";
   case 0x30: return "alt ";
   case 0x33: return "shift-alt ";
   case 0x3C: return "ctrl-alt ";
   case 0x3F: return "shift-ctrl-alt ";
   case 0xC0: return "opt ";
   case 0xC3: return "shift-opt ";
   case 0xCC: return "ctrl-opt ";
   case 0xCF: return "shift-ctrl-opt ";
   default: return "";
   }
}

// The buffer must hold the longest name in the tables, "numpaddecimal", which takes 14 bytes with
// its terminator. On false the buffer is left untouched.
bool ActionMap::getKeyString(U32 action, char *buffer)
{
   // The platform's character is tried first; the fixed letter and digit ranges below serve when
   // it gives none that is printable.
   U16 character = Input::getAscii(action, Input::LowerState);
   if (character && isPrintable(character))
   {
      // The names must be checked before the bare character is written, so that a quote comes out
      // as "doublequote".
      for (const CharacterName &row : CharacterNames)
         if (row.character == character)
         {
            strCopy(buffer, row.name);
            return true;
         }
      buffer[0] = char(character);
      buffer[1] = 0;
      return true;
   }
   if (action >= KEY_A && action <= KEY_Z)
   {
      buffer[0] = char(action + 64);
      buffer[1] = 0;
      return true;
   }
   if (action >= KEY_0 && action <= KEY_9)
   {
      buffer[0] = char(action + 25);
      buffer[1] = 0;
      return true;
   }
   // The code alone is compared, and the first row wins: KEY_RETURN is written as "return" and
   // KEY_ALT as "alt", although "enter" and "cmd" are read as well.
   for (const KeyName &row : KeyNames)
      if (row.code == action)
      {
         strCopy(buffer, row.name);
         return true;
      }
   Con::printError("ActionMap::getKeyString: no string for action %d", S32(action));
   return false;
}

// Names the key of an event in the form a binding uses, for example "ctrl a".
const char *ActionMap::getInputEventName(const InputEvent *event)
{
   char key[32];
   const char *modifiers = buildModifierString(event->modifier);
   // A failed getKeyString leaves the array unset. The empty key then makes the whole result
   // empty, modifiers included.
   if (!getKeyString(event->objInst, key))
      key[0] = 0;
   // One byte more than the two texts: "ctrl " and "a" need 5 + 1 + 1 = 7.
   U32 size = U32(strLength(modifiers) + strLength(key) + 1);
   char *result = Con::allocReturnBuffer(size);
   if (!key[0])
      result[0] = 0;
   else
      strFormat(result, size, "%s%s", modifiers, key);
   return result;
}

//------------------------------------------------------------------------------
// Bindings

const ActionMap::DeviceMap *ActionMap::findDeviceMap(U32 deviceType, U32 deviceInstance) const
{
   // Devices are matched by type and instance together, so two joysticks have separate bindings.
   // Null means that nothing was ever bound on this device in this map.
   for (const DeviceMap *map : mDeviceMaps)
      if (map->deviceType == deviceType && map->deviceInst == deviceInstance)
         return map;
   return nullptr;
}

// The modifiers are compared as given, so the caller passes a descriptor's flags, which already
// hold both sides. The returned pointer leads into the node vector and is good only until a node
// is added to or removed from that device.
ActionMap::Node *ActionMap::getOrCreateNode(U32 deviceType, U32 deviceInstance, U32 modifiers, U32 action)
{
   // The cast lets the const lookup serve here too; the DeviceMap itself was created non-const by
   // this method.
   DeviceMap *map = const_cast<DeviceMap *>(findDeviceMap(deviceType, deviceInstance));
   if (!map)
   {
      map = new DeviceMap;
      map->deviceType = deviceType;
      map->deviceInst = deviceInstance;
      mDeviceMaps.pushBack(map);
   }
   for (Node &node : map->nodeMap)
      if (node.modifiers == modifiers && node.action == action)
         return &node;

   // The zeroed node has null commands, which lets the callers run freeNodeCommands on new and old
   // nodes alike.
   Node node = {};
   node.modifiers = modifiers;
   node.action = action;
   node.scaleFactor = 1.0f;
   map->nodeMap.pushBack(node);
   return &map->nodeMap.last();
}

// Finds the node that an event or a query refers to. As with getOrCreateNode, the pointer does not
// survive a change to the device's bindings.
const ActionMap::Node *ActionMap::findNode(U32 deviceType, U32 deviceInstance, U32 modifiers, U32 action) const
{
   const DeviceMap *map = findDeviceMap(deviceType, deviceInstance);
   if (!map)
      return nullptr;
   // Events name one side of a modifier and nodes store both, so an unwidened mask would miss.
   modifiers = widenModifiers(modifiers);
   for (const Node &node : map->nodeMap)
   {
      if (node.modifiers != modifiers)
         continue;
      // An AnyKey node answers for codes from KEY_A to 126. Nodes are tried in the order they were
      // first bound, so a binding for one exact key beats AnyKey only if it was made earlier.
      if (node.action == AnyKey && action >= KEY_A && action <= 126)
         return &node;
      if (node.action == action)
         return &node;
   }
   return nullptr;
}

// Expects device, action, then optionally flag letters, dead zone and scale, and last the function
// name. Failures are printed and leave the map unchanged.
bool ActionMap::processBind(S32 argc, const char **argv)
{
   U32 deviceType, deviceInstance;
   if (argc < 3 || !getDeviceTypeAndInstance(argv[0], deviceType, deviceInstance))
   {
      Con::printNormal("processBind: unknown device: %s", argc > 0 ? argv[0] : "");
      return false;
   }
   EventDescriptor descriptor;
   if (!createEventDescriptor(argv[1], &descriptor))
   {
      Con::printNormal("Could not create a description for binding: %s", argv[1]);
      return false;
   }

   U32 flags = 0;
   F32 deadZoneBegin = 0.0f, deadZoneEnd = 0.0f, scale = 1.0f;
   S32 next = 2;
   // Three arguments mean a plain bind; with more, the third holds the flag letters.
   if (argc > 3)
   {
      const char *letters = argv[2];
      // The bit 0x20 lowers the case, so "SD" and "sd" mean the same. Unknown letters are skipped.
      for (const char *c = letters; *c; c++)
         switch (*c | 0x20)
         {
         case 'd': flags |= HasDeadZone; break;
         case 'i': flags |= Inverted; break;
         case 'r': flags |= Ranged; break;
         case 's': flags |= HasScale; break;
         default: break;
         }
      // The dead zone comes before the scale whatever the order of the letters. For mouse, xaxis,
      // "SD", "-0.1 0.1", 2, turn there are 6 arguments: next goes from 3 to 4 after the zone and
      // to 5 after the scale, which is argc - 1, the function.
      next = 3;
      if ((flags & HasDeadZone) && next < argc)
         std::sscanf(argv[next++], "%g %g", &deadZoneBegin, &deadZoneEnd);
      if ((flags & HasScale) && next < argc)
         scale = strToFloat(argv[next++]);
      // Exactly the function name must be left.
      if (next != argc - 1)
      {
         Con::printNormal("Improperly specified bind for key: %s", letters);
         return false;
      }
   }

   // Nothing can be refused from here on; the node is fetched late so that a faulty bind neither
   // creates one nor disturbs the old binding.
   Node *node = getOrCreateNode(deviceType, deviceInstance, descriptor.flags, descriptor.eventCode);
   // The newest binding replaces the older one wholly, commands included.
   freeNodeCommands(*node);
   // Overwriting the flags also clears a former BindCmd, which turns a command node back into a
   // function node.
   node->flags = flags;
   node->deadZoneBegin = deadZoneBegin;
   node->deadZoneEnd = deadZoneEnd;
   node->scaleFactor = scale;
   // The name is interned, so the node does not own it and must not free it.
   node->consoleFunction = StringTable->insert(argv[argc - 1]);
   return true;
}

// Like processBind, but stores two script texts, one for the press and one for the release, in
// place of a function.
bool ActionMap::processBindCmd(const char *device, const char *action, const char *makeCommand,
                               const char *breakCommand)
{
   U32 deviceType, deviceInstance;
   if (!getDeviceTypeAndInstance(device, deviceType, deviceInstance))
   {
      Con::printNormal("processBindCmd: unknown device: %s", device);
      return false;
   }
   EventDescriptor descriptor;
   if (!createEventDescriptor(action, &descriptor))
   {
      Con::printNormal("Could not create a description for binding: %s", action);
      return false;
   }
   Node *node = getOrCreateNode(deviceType, deviceInstance, descriptor.flags, descriptor.eventCode);
   freeNodeCommands(*node);
   // BindCmd stands alone: a command receives no value, so scale, range and dead zone have nothing
   // to act on.
   node->flags = BindCmd;
   node->deadZoneBegin = 0.0f;
   node->deadZoneEnd = 0.0f;
   node->scaleFactor = 1.0f;
   // A command binding calls no function, whatever was bound before.
   node->consoleFunction = nullptr;
   // The node owns these copies; freeNodeCommands releases them on rebinding, removal or
   // destruction of the map.
   node->makeConsoleCommand = copyCommand(makeCommand);
   node->breakConsoleCommand = copyCommand(breakCommand);
   return true;
}

// A missing device or node is no error. AnyKey gets no special treatment here: unbinding one
// letter leaves an AnyKey binding in place.
void ActionMap::removeNode(U32 deviceType, U32 deviceInstance, U32 modifiers, U32 action)
{
   DeviceMap *map = const_cast<DeviceMap *>(findDeviceMap(deviceType, deviceInstance));
   if (!map)
      return;
   modifiers = widenModifiers(modifiers);
   // Counting down lets a node be erased without skipping the one that moves into its place.
   for (U32 i = map->nodeMap.size(); i-- > 0;)
      if (map->nodeMap[i].modifiers == modifiers && map->nodeMap[i].action == action)
      {
         // The texts must be freed before the erase, which drops the last pointers to them.
         freeNodeCommands(map->nodeMap[i]);
         map->nodeMap.erase(i);
      }
}

// Lookup for the script queries, which takes an AnyKey node as an answer too. It prints an error
// both for text that cannot be read and for an input that is not bound, and returns null.
const ActionMap::Node *ActionMap::findNodeByText(const char *device, const char *action) const
{
   U32 deviceType, deviceInstance;
   EventDescriptor descriptor;
   const Node *node = nullptr;
   if (getDeviceTypeAndInstance(device, deviceType, deviceInstance) && createEventDescriptor(action, &descriptor))
      node = findNode(deviceType, deviceInstance, descriptor.flags, descriptor.eventCode);
   if (!node)
      Con::printError("The input event specified by %s %s is not in this action map!", device, action);
   return node;
}

// Lists the inputs bound to a function as tab-separated pairs of device and key, for example
// "keyboard", "ctrl a", "mouse0", "button0". Command bindings are left out, and function names are
// compared without regard to case.
const char *ActionMap::getBinding(const char *function) const
{
   char text[MaxBindingText + 1];
   U32 length = 0;
   text[0] = 0;
   for (const DeviceMap *map : mDeviceMaps)
      for (const Node &node : map->nodeMap)
      {
         if ((node.flags & BindCmd) || !node.consoleFunction || strCompareNoCase(node.consoleFunction, function))
            continue;
         char device[32], key[32];
         // An input that cannot be named is skipped, and the rest of the list is still built.
         if (!getDeviceName(map->deviceType, map->deviceInst, device) || !getKeyString(node.action, key))
            continue;
         // The leading tab is added from the second pair on. The chain stops at the first piece
         // that does not fit.
         bool fits = (length == 0 || appendText(text, sizeof(text), length, "\t")) &&
                     appendText(text, sizeof(text), length, device) && appendText(text, sizeof(text), length, "\t") &&
                     appendText(text, sizeof(text), length, buildModifierString(node.modifiers)) &&
                     appendText(text, sizeof(text), length, key);
         if (!fits)
         {
            // A list that is too long gives an empty result, not a shortened one that could end in
            // half a pair.
            Con::printError("ActionMap::getBinding: the bindings of %s are longer than %d characters.", function,
                            S32(MaxBindingText));
            return "";
         }
      }
   // The local array ends with this call, so the text moves to a return buffer, terminator
   // included.
   char *result = Con::allocReturnBuffer(length + 1);
   memCopy(result, text, length + 1);
   return result;
}

// Gives the function name of a plain binding, or the press and release texts with a tab between
// them. Unlike findNodeByText it prints nothing of its own when the input is not bound.
const char *ActionMap::getCommand(const char *device, const char *action) const
{
   U32 deviceType, deviceInstance;
   EventDescriptor descriptor;
   if (!getDeviceTypeAndInstance(device, deviceType, deviceInstance) || !createEventDescriptor(action, &descriptor))
      return "";
   const Node *node = findNode(deviceType, deviceInstance, descriptor.flags, descriptor.eventCode);
   if (!node)
      return "";
   if (!(node->flags & BindCmd))
      return node->consoleFunction ? node->consoleFunction : "";
   const char *make = node->makeConsoleCommand ? node->makeConsoleCommand : "";
   const char *release = node->breakConsoleCommand ? node->breakConsoleCommand : "";
   // The two extra bytes are for the tab and the terminator.
   U32 size = U32(strLength(make) + strLength(release) + 2);
   char *result = Con::allocReturnBuffer(size);
   strFormat(result, size, "%s\t%s", make, release);
   return result;
}

//------------------------------------------------------------------------------
// Saving

bool ActionMap::buildSaveLine(const DeviceMap &map, const Node &node, bool forFile, char *line, U32 size) const
{
   // Writes a call that processBind or processBindCmd can read back, such as moveMap.bind(mouse0,
   // "xaxis", SD, "-0.1 0.1", 2, turn); so the order of the parts must follow theirs.
   char device[32], key[32];
   if (!getDeviceName(map.deviceType, map.deviceInst, device) || !getKeyString(node.action, key))
      return false;

   U32 length = 0;
   line[0] = 0;
   bool command = (node.flags & BindCmd) != 0;
   // Once a piece does not fit, the && chain and the tests of fits below skip the remaining
   // pieces.
   bool fits = appendText(line, size, length, getMapName()) &&
               appendText(line, size, length, command ? ".bindCmd(" : ".bind(") &&
               appendText(line, size, length, device) && appendText(line, size, length, ", \"") &&
               appendText(line, size, length, buildModifierString(node.modifiers)) &&
               appendText(line, size, length, key) && appendText(line, size, length, "\"");

   if (fits && (node.flags & (Ranged | HasScale | HasDeadZone | Inverted)))
   {
      // Comma, blank, up to four letters and the terminator take 7 of the 8 places.
      char letters[8];
      U32 count = 0;
      letters[count++] = ',';
      letters[count++] = ' ';
      if (node.flags & HasScale)
         letters[count++] = 'S';
      if (node.flags & Ranged)
         letters[count++] = 'R';
      if (node.flags & HasDeadZone)
         letters[count++] = 'D';
      if (node.flags & Inverted)
         letters[count++] = 'I';
      letters[count] = 0;
      fits = appendText(line, size, length, letters);
   }
   char number[64];
   // The dead zone must precede the scale, since processBind takes them in that order. It is
   // quoted to stay one argument despite its blank.
   if (fits && (node.flags & HasDeadZone))
   {
      strFormat(number, sizeof(number), ", \"%g %g\"", double(node.deadZoneBegin), double(node.deadZoneEnd));
      fits = appendText(line, size, length, number);
   }
   if (fits && (node.flags & HasScale))
   {
      strFormat(number, sizeof(number), ", %g", double(node.scaleFactor));
      fits = appendText(line, size, length, number);
   }

   if (fits && command)
   {
      const char *commands[2] = {node.makeConsoleCommand, node.breakConsoleCommand};
      for (const char *text : commands)
      {
         // Leaving before the allocation means that there is no escaped text to free on this path.
         if (!fits)
            break;
         const char *shown = text ? text : "";
         char *escaped = nullptr;
         // Text for a file is escaped so that quotes within a command do not end the string early;
         // console output shows it as it is.
         if (forFile)
         {
            // Allows four output characters for one of input, plus the terminator: a command of 10
            // characters gets 41 bytes.
            U32 escapedSize = U32(4 * strLength(shown) + 1);
            escaped = static_cast<char *>(memoryAlloc(escapedSize, true));
            Con::expandEscapeSequences(escaped, shown, escapedSize);
            shown = escaped;
         }
         fits = appendText(line, size, length, ", \"") && appendText(line, size, length, shown) &&
                appendText(line, size, length, "\"");
         memoryFree(escaped);
      }
   }
   else if (fits)
      fits = appendText(line, size, length, ", ") &&
             appendText(line, size, length, node.consoleFunction ? node.consoleFunction : "");

   if (fits)
      fits = appendText(line, size, length, forFile ? ");\n" : ");");
   if (!fits)
   {
      // The message names the binding by device and key, because the caller drops the line and
      // goes on with the next.
      Con::printError("ActionMap::save: the binding of %s %s%s is longer than %d characters and was not saved.",
                      device, buildModifierString(node.modifiers), key, S32(MaxBindingText));
      return false;
   }
   return true;
}

// Without a file name the bindings are printed to the console. The result tells whether the file
// could be opened; a binding that buildSaveLine refuses is left out and does not change it.
bool ActionMap::save(const char *fileName, bool append)
{
   char line[MaxBindingText + 1];
   if (!fileName)
   {
      for (const DeviceMap *map : mDeviceMaps)
         for (const Node &node : map->nodeMap)
            if (buildSaveLine(*map, node, false, line, sizeof(line)))
               Con::printNormal("%s", line);
      return true;
   }

   FileStream stream;
   if (!ResourceManager ||
       !ResourceManager->openWritableFile(stream, fileName, append ? File::WriteAppend : File::Write))
   {
      Con::printError("Unable to open file '%s' for writing.", fileName);
      return false;
   }
   // When appending, writing starts at the end of the file and the header is left out, so several
   // maps can share one file.
   if (append)
      stream.setPosition(stream.getSize());
   else
   {
      const char *header = "// Crelix Input Map File\n";
      stream.writeBytes(U32(strLength(header)), header);
   }
   const char *name = getMapName();
   char opening[512];
   // Running the file first deletes a map of the same name and makes a new one, so saved bindings
   // replace the old set and are not mixed with it.
   strFormat(opening, sizeof(opening), "if (isObject(%s)) %s.delete();\nnew ActionMap(%s);\n", name, name, name);
   stream.writeBytes(U32(strLength(opening)), opening);
   for (const DeviceMap *map : mDeviceMaps)
      for (const Node &node : map->nodeMap)
         if (buildSaveLine(*map, node, true, line, sizeof(line)))
            stream.writeBytes(U32(strLength(line)), line);
   stream.close();
   return true;
}

//------------------------------------------------------------------------------
// Taking events

void ActionMap::enterBreakEvent(const InputEvent *event, const Node *node)
{
   // A second press without a release between them reuses the entry, so the release runs what the
   // latest press was bound to, once.
   Vector<BreakEntry> &table = breakTable();
   S32 index = findBreakEntry(event);
   if (index < 0)
   {
      // The zeroed entry has a null command, so the free below treats new and reused entries
      // alike.
      BreakEntry entry = {};
      entry.deviceType = event->deviceType;
      entry.deviceInst = event->deviceInst;
      entry.objInst = event->objInst;
      table.pushBack(entry);
      index = S32(table.size() - 1);
   }
   // The reference is taken after pushBack, which may move the elements.
   BreakEntry &entry = table[U32(index)];
   memoryFree(entry.breakConsoleCommand);
   entry.consoleFunction = node->consoleFunction;
   // Copied because a script may free the node's text before the input is released.
   entry.breakConsoleCommand = copyCommand(node->breakConsoleCommand);
   entry.flags = node->flags;
   entry.deadZoneBegin = node->deadZoneBegin;
   entry.deadZoneEnd = node->deadZoneEnd;
   entry.scaleFactor = node->scaleFactor;
}

// Handles a release from the table alone, whichever map took the press. False means that no map
// took it.
bool ActionMap::checkBreakTable(const InputEvent *event)
{
   S32 index = findBreakEntry(event);
   if (index < 0)
      return false;
   // The entry leaves the table before any script runs: the script may
   // press and release other inputs of its own.
   BreakEntry entry = breakTable()[U32(index)];
   // The local entry now owns the command text, and the memoryFree at the end is what releases it.
   breakTable().erase(U32(index));

   // The flags apply to the release as well: a value of 0 becomes -1 for a Ranged binding and 1
   // for an Inverted one.
   F32 value = applyButtonFlags(event->fValue, entry.flags, entry.deadZoneBegin, entry.deadZoneEnd, entry.scaleFactor);
   // processBindCmd leaves the function null, so command bindings take the second path.
   if (entry.consoleFunction && entry.consoleFunction[0])
      callBoundFunction(entry.consoleFunction, value);
   else
      runCommand(entry.breakConsoleCommand);
   memoryFree(entry.breakConsoleCommand);
   return true;
}

// Forgets the inputs still held down: their later releases find no entry, run nothing and are
// reported as not handled.
void ActionMap::clearBreakTable()
{
   Vector<BreakEntry> &table = breakTable();
   for (BreakEntry &entry : table)
      memoryFree(entry.breakConsoleCommand);
   table.clear();
   table.compact();
}

// Returns true when the event was taken, which keeps handleEventGlobal from offering it to further
// maps.
bool ActionMap::processAction(const InputEvent *event)
{
   switch (event->action)
   {
   case InputMake:
   {
      // Presses are looked up by objInst, the single key or button; movements below use objType,
      // the kind of axis.
      const Node *node = findNode(event->deviceType, event->deviceInst, event->modifier, event->objInst);
      // An input bound without modifiers also works while one is held, so a plain "w" still
      // answers with shift down. A binding for the exact combination goes first.
      if (!node && event->modifier)
         node = findNode(event->deviceType, event->deviceInst, 0, event->objInst);
      if (!node)
         return false;
      // Computed before a script runs, while the node is certain to exist.
      F32 value = applyButtonFlags(event->fValue, node->flags, node->deadZoneBegin, node->deadZoneEnd,
                                   node->scaleFactor);
      // The release is remembered first and the node's texts copied: the
      // script may rebind the input, or delete this map.
      enterBreakEvent(event, node);
      if (node->flags & BindCmd)
         runCommand(node->makeConsoleCommand);
      else if (node->consoleFunction && node->consoleFunction[0])
         callBoundFunction(node->consoleFunction, value);
      // The press counts as taken even if the binding has nothing to run.
      return true;
   }
   case InputBreak:
      return checkBreakTable(event);
   case InputMove:
   {
      const Node *node = findNode(event->deviceType, event->deviceInst, event->modifier, event->objType);
      if (!node && event->modifier)
         node = findNode(event->deviceType, event->deviceInst, 0, event->objType);
      if (!node)
         return false;
      // A command binding has no function to receive a position, so the movement is taken and
      // nothing runs.
      if (!node->consoleFunction || !node->consoleFunction[0])
         return true;
      // An axis value is signed, so Inverted negates it here and does not mirror it as for
      // buttons. Ranged has no effect on movement.
      F32 value = event->fValue;
      if (node->flags & Inverted)
         value = -value;
      if (node->flags & HasScale)
         value *= node->scaleFactor;
      // Tested after scaling, and not for the mouse. On a joystick, 0.3 with scale 0.5 becomes
      // 0.15, which a zone from -0.2 to 0.2 turns into 0.
      if ((node->flags & HasDeadZone) && event->deviceType != MouseDeviceType &&
          value >= node->deadZoneBegin && value <= node->deadZoneEnd)
         value = 0.0f;
      callBoundFunction(node->consoleFunction, value);
      return true;
   }
   default:
      return false;
   }
}

// Offers the event to the first entry of the active set alone; handleEventGlobal covers the
// others.
bool ActionMap::handleEvent(const InputEvent *event)
{
   SimSet *active = Sim::gActiveActionMapSet;
   if (!active || active->empty())
      return false;
   ActionMap *map = dynamic_cast<ActionMap *>(active->first());
   return map && map->processAction(event);
}

bool ActionMap::handleEventGlobal(const InputEvent *event)
{
   SimSet *active = Sim::gActiveActionMapSet;
   if (!active)
      return false;
   // Runs from the last map down to index 1: with three maps, 2 and then 1. Index 0 is left to
   // handleEvent, so the two calls together do not offer an event to the same map twice.
   for (U32 i = active->size(); i-- > 1;)
   {
      // A script run by an earlier map may have popped maps.
      if (i >= active->size())
         continue;
      // An object in the set that is not an ActionMap gives null and is passed over.
      ActionMap *map = dynamic_cast<ActionMap *>(active->at(i));
      if (map && map->processAction(event))
         return true;
   }
   return false;
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(ActionMap, bind, void, 5, 10, "actionMap.bind( device, action, [modifier spec, mod...], command )")
{
   // The first two arguments are the method name and the object, so processBind starts at the
   // device.
   object->processBind(argc - 2, argv + 2);
}

ConsoleMethod(ActionMap, bindCmd, void, 6, 6, "actionMap.bindCmd( device, action, makeCmd, breakCmd )")
{
   object->processBindCmd(argv[2], argv[3], argv[4], argv[5]);
}

ConsoleMethod(ActionMap, unbind, void, 4, 4, "actionMap.unbind( device, action )")
{
   // Text that names no device or key ends the call quietly.
   U32 deviceType, deviceInstance;
   EventDescriptor descriptor;
   if (!ActionMap::getDeviceTypeAndInstance(argv[2], deviceType, deviceInstance) ||
       !ActionMap::createEventDescriptor(argv[3], &descriptor))
      return;
   object->removeNode(deviceType, deviceInstance, descriptor.flags, descriptor.eventCode);
}

ConsoleMethod(ActionMap, save, void, 2, 4, "actionMap.save( [fileName], [append] )")
{
   const char *fileName = nullptr;
   char expanded[1024];
   if (argc > 2)
   {
      fileName = argv[2];
      // If the name cannot be expanded, it is used as the script gave it.
      if (Con::expandScriptFilename(expanded, sizeof(expanded), argv[2]))
         fileName = expanded;
   }
   object->save(fileName, argc > 3 && strToBool(argv[3]));
}

ConsoleMethod(ActionMap, push, void, 2, 2, "actionMap.push()")
{
   if (Sim::gActiveActionMapSet)
      Sim::gActiveActionMapSet->pushObject(object);
}

// Takes this map out of the set wherever it stands. Inputs pressed under it keep their break
// entries and still run their releases.
ConsoleMethod(ActionMap, pop, void, 2, 2, "actionMap.pop()")
{
   if (Sim::gActiveActionMapSet)
      Sim::gActiveActionMapSet->removeObject(object);
}

ConsoleMethod(ActionMap, getBinding, const char *, 3, 3, "actionMap.getBinding( command )")
{
   return object->getBinding(argv[2]);
}

ConsoleMethod(ActionMap, getCommand, const char *, 4, 4, "actionMap.getCommand( device, action )")
{
   return object->getCommand(argv[2], argv[3]);
}

ConsoleMethod(ActionMap, isInverted, bool, 4, 4, "actionMap.isInverted( device, action )")
{
   const ActionMap::Node *node = object->findNodeByText(argv[2], argv[3]);
   // An input that is not bound gives false, after the error printed by findNodeByText.
   return node && (node->flags & ActionMap::Inverted);
}

ConsoleMethod(ActionMap, getScale, F32, 4, 4, "actionMap.getScale( device, action )")
{
   const ActionMap::Node *node = object->findNodeByText(argv[2], argv[3]);
   // 1 is the neutral scale, returned both for a binding without a scale and for a missing one.
   return node && (node->flags & ActionMap::HasScale) ? node->scaleFactor : 1.0f;
}

ConsoleMethod(ActionMap, getDeadZone, const char *, 4, 4, "actionMap.getDeadZone( device, action )")
{
   const ActionMap::Node *node = object->findNodeByText(argv[2], argv[3]);
   // The empty text means no such binding, while "0 0" below means a binding without a dead zone.
   if (!node)
      return "";
   if (!(node->flags & ActionMap::HasDeadZone))
      return "0 0";
   char *result = Con::allocReturnBuffer(64);
   strFormat(result, 64, "%g %g", double(node->deadZoneBegin), double(node->deadZoneEnd));
   return result;
}
