// Random sequences of tree view operations on one awake tree: inserting
// under any id, removing items and children, expanding, building rows,
// every selection operation (with callbacks that select again), keys, mouse
// clicks, drags and releases at any point, refreshes, look-ups and odd
// "itemHeight" and "tabSize" values; and inspector mode on a random tree of
// groups, sets and objects (sets may hold each other): opening it editable
// or not, drops, Alt+arrow moves, moving items up and down, deleting and
// locking the selection while objects come and go. No sequence may read a
// freed or recycled record or object, loop for ever or divide by zero, and
// no object may end up in no group.
//
// Input: pairs of bytes, an operation and its argument (some operations read
// one more byte).
#include "fuzzConsole.h"

#include "console/simManager.h"
#include "console/simSet.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/scratchArena.h"
#include "dgl/gBitmap.h"
#include "dgl/textureManager.h"
#include "gui/controls/guiTreeViewCtrl.h"
#include "platform/event.h"
#include "platform/keyCodes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{
   GuiTreeViewCtrl *gTree = nullptr;

   // A skin of 13 glyphs, 16 x 20, between magenta separators.
   void writeSkin()
   {
      GBitmap bitmap(13 * 17, 21, false, GBitmap::RGBA);
      for (U32 y = 0; y < 21; y++)
         for (U32 x = 0; x < 13 * 17; x++)
            bitmap.setColor(x, y, y == 0 || x % 17 == 16 ? ColorI(255, 0, 255) : ColorI(U8(x), 100, 50));
      FileStream stream;
      if (stream.open("fuzz-tree-skin.png", File::Write))
         bitmap.writePNG(stream);
   }

   void start()
   {
      FuzzConsole::start(FuzzConsole::WithSimulation, 100000);
      if (gTree)
         return;
      if (!ScratchArena::isInitialized())
         ScratchArena::init();
      ResourceManager::createGlobal();
      TextureManager::create();
      writeSkin();
      // A font, so that rows have widths and clicks land on their texts.
      Con::setVariableString("$GUI::fontCacheDirectory", "fuzzfonts");
      Con::evaluateText(
         "new GuiControlProfile(GuiDefaultProfile) {};"
         "new GuiControlProfile(FuzzTreeProfile) { bitmap = \"fuzz-tree-skin\"; canKeyFocus = true;"
         "   fontType = \"DejaVu Sans\"; fontSize = 14; };"
         "new GuiControl(FuzzRoot) { Extent = \"400 400\"; };"
         "FuzzRoot.add(new GuiTreeViewCtrl(FuzzTree) { Profile = \"FuzzTreeProfile\"; Position = \"3 7\"; });"
         "function FuzzTree::onUnSelect(%this, %id) { if ($fuzzReselect) %this.addSelection(%id); }"
         "function FuzzTree::onAddSelection(%this, %id) { if ($fuzzClear) %this.clearSelection(); }"
         "function FuzzTree::onSelect(%this, %id) { if ($fuzzRemove) %this.removeItem(%id); }");
      GuiControl *root = dynamic_cast<GuiControl *>(Sim::findObject("FuzzRoot"));
      root->awaken();
      gTree = dynamic_cast<GuiTreeViewCtrl *>(Sim::findObject("FuzzTree"));
   }

   // The objects of the random tree, by id (deleted ones stay listed).
   Vector<SimObjectId> gObjects;
   SimObjectId gGroup = 0;

   template <class T>
   T *findFuzzObject(U8 index)
   {
      if (gObjects.empty())
         return nullptr;
      return dynamic_cast<T *>(Sim::findObject(gObjects[index % gObjects.size()]));
   }

   // A new tree under FuzzGroup from the bytes: each names a kind and the
   // set to go into (every object is owned by some group under FuzzGroup).
   void buildObjectTree(const uint8_t *data, size_t count)
   {
      if (SimObject *old = Sim::findObject(gGroup))
         old->deleteObject();
      gObjects.clear();
      SimGroup *root = new SimGroup;
      root->registerObject();
      Sim::getRootGroup()->addObject(root);
      gGroup = root->getId();
      gObjects.pushBack(gGroup);
      for (size_t i = 0; i < count; i++)
      {
         SimObject *object;
         switch (data[i] % 3)
         {
         case 0: object = new SimGroup; break;
         case 1: object = new SimSet; break;
         default: object = new SimObject; break;
         }
         object->registerObject();
         if (data[i] & 0x80)
            object->setInternalName("inner");
         SimSet *into = findFuzzObject<SimSet>(U8(data[i] / 3));
         SimGroup *owner = dynamic_cast<SimGroup *>(into);
         (owner ? owner : root)->addObject(object);
         if (into && !owner)
            into->addObject(object);
         object->setExpanded(data[i] & 0x40);
         gObjects.pushBack(object->getId());
      }
   }

   GuiEventInfo event(const Point2I &point, U8 modifier, U8 clicks)
   {
      GuiEventInfo info;
      info.mousePoint = point;
      info.modifier = modifier;
      info.mouseClickCount = clicks;
      return info;
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   start();
   if (!gTree || !gTree->isAwake())
      return 0;
   GuiTreeViewCtrl *tree = gTree;
   Con::setVariableBool("$fuzzReselect", false);
   Con::setVariableBool("$fuzzClear", false);
   Con::setVariableBool("$fuzzRemove", false);
   tree->mItemHeight = 20;
   tree->mTabSize = 16;
   tree->mMultipleSelections = true;
   tree->mFullRowSelect = false;
   tree->clearSelection();
   tree->removeItem(0);

   static const U8 Keys[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_RETURN, KEY_HOME, KEY_END, KEY_PAGE_DOWN};
   static const U8 Modifiers[] = {0, ModifierLeftShift, ModifierLeftCtrl, ModifierLeftAlt};
   for (size_t i = 0; i + 1 < size && i < 2000; i += 2)
   {
      const U8 op = data[i] % 30, arg = data[i + 1];
      const U8 extra = i + 2 < size ? data[i + 2] : 0;
      const S32 id = S32(arg % 40) - 2;
      const Point2I point = tree->toGlobal(Point2I(S32(extra) - 20, S32(arg) * 2 - 30));
      switch (op)
      {
      case 0:
      case 1:
         tree->insertItem(id < 0 ? 0 : id, arg & 1 ? "item" : "\xC3\xA9t\xC3\xA9", "value", "", S16(arg % 5),
                          S16(arg % 7));
         break;
      case 2: tree->removeItem(id); break;
      case 3: tree->removeAllChildren(id); break;
      case 4: tree->setItemExpanded(id, arg & 0x80); break;
      case 5: tree->buildVisibleTree(arg & 1); break;
      case 6: tree->addSelection(id); break;
      case 7: tree->removeSelection(id); break;
      case 8: tree->setItemSelected(id, arg & 0x80); break;
      case 9: tree->clearSelection(); break;
      case 10:
      {
         GuiEventInfo key = event(point, Modifiers[extra % 4], 1);
         key.keyCode = arg;
         tree->onKeyDown(key);
         break;
      }
      case 11:
      {
         GuiEventInfo key = event(point, Modifiers[(arg >> 4) % 4], 1);
         key.keyCode = Keys[arg % 8];
         tree->onKeyDown(key);
         break;
      }
      case 12: tree->onMouseDown(event(point, Modifiers[extra % 4], U8(1 + arg % 2))); break;
      case 13: tree->onMouseDragged(event(point, 0, 1)); break;
      case 14: tree->onMouseUp(event(point, 0, 1)); break;
      case 15: tree->onMouseMove(event(point, 0, 0)); break;
      case 16: tree->onRightMouseDown(event(point, 0, 1)); break;
      case 17:
         for (S32 frame = 0; frame < 31; frame++)
            tree->beforeRender();
         break;
      case 18:
         tree->getTextToRoot(id, "/");
         tree->getSelectedItemList();
         tree->findItemByName("item");
         tree->getRowItem(arg);
         break;
      case 19: tree->editItem(id, "edited", ""); break;
      case 20:
         tree->mItemHeight = S32(S8(arg)) * (extra & 1 ? 1000 : 1);
         tree->mTabSize = S32(S8(extra)) * (arg & 1 ? 1000 : 1);
         break;
      case 21:
         Con::setVariableBool("$fuzzReselect", arg & 1);
         Con::setVariableBool("$fuzzClear", arg & 2);
         Con::setVariableBool("$fuzzRemove", arg & 4);
         tree->mMultipleSelections = !(arg & 8);
         tree->mFullRowSelect = arg & 16;
         tree->mDragToItemAllowed = !(arg & 32);
         tree->mDeleteObjectAllowed = !(arg & 64);
         break;
      case 22:
      {
         const size_t count = size_t(extra % 24);
         buildObjectTree(data + i, i + count <= size ? count : size - i);
         tree->open(findFuzzObject<SimSet>(0), arg & 1);
         break;
      }
      case 23: tree->moveItemUp(id); break;
      case 24: tree->moveItemDown(id); break;
      case 25: tree->deleteSelection(); break;
      case 26: tree->lockSelection(arg & 1); break;
      case 27:
      {
         // The objects change under the tree: a member added, removed,
         // reordered or deleted.
         SimSet *set = findFuzzObject<SimSet>(arg);
         SimObject *object = findFuzzObject<SimObject>(extra);
         if (!set || !object || object->getId() == gGroup)
            break;
         if (extra & 0x80)
            object->deleteObject();
         else if (dynamic_cast<SimGroup *>(set))
         {
            if (GuiTreeViewCtrl::setAccepts(set, object))
               set->addObject(object);
         }
         else if (extra & 0x40)
            set->removeObject(object);
         else
            set->addObject(object);
         break;
      }
      case 28:
      {
         // A drag from one row onto, above or below another.
         const S32 rows = tree->getRowCount();
         if (rows == 0)
            break;
         const S32 height = tree->mItemHeight < 1 ? 1 : tree->mItemHeight;
         const S32 offsets[] = {0, -height / 2 + 1, height / 2 - 1};
         // On the row's text, past its indent and expander.
         auto rowPoint = [&](S32 row, S32 dy) {
            const S64 indent = S64(tree->getRowItem(row)->mTabLevel) * std::max(tree->mTabSize, 0) + 24;
            return tree->toGlobal(Point2I(S32(std::min<S64>(indent, 1 << 28)),
                                          S32(std::min<S64>(S64(row) * height + height / 2 + dy, 1 << 28))));
         };
         const Point2I from = rowPoint(arg % rows, 0), to = rowPoint(extra % rows, offsets[(extra >> 5) % 3]);
         tree->onMouseDown(event(from, 0, 1));
         tree->onMouseDragged(event(to, 0, 1));
         tree->onMouseUp(event(to, 0, 1));
         break;
      }
      case 29:
      {
         GuiEventInfo key = event(point, arg & 1 ? ModifierLeftAlt : 0, 1);
         static const U8 Moves[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_DELETE};
         key.keyCode = Moves[(arg >> 1) % 5];
         tree->onKeyDown(key);
         break;
      }
      }
   }
   // Every object of the tree is still owned by a group.
   for (SimObjectId objectId : gObjects)
      if (SimObject *object = Sim::findObject(objectId))
         if (!object->getGroup())
            __builtin_trap();
   return 0;
}
