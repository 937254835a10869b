// Random sequences of operations on the layout containers, all awake under
// one root: a stack, a control array, a pane, a tab book and a frame set.
// Fields take any value (negative, zero, huge), children come and go and
// are hidden, the containers resize, pages are added and selected, panes
// collapse, dividers are pressed, dragged and released anywhere. No sequence
// may read freed memory, overflow, divide by zero or loop for ever.
//
// Input: pairs of bytes, an operation and its argument (some operations read
// one more byte).
#include "fuzzConsole.h"

#include "core/resManager.h"
#include "core/scratchArena.h"
#include "dgl/textureManager.h"
#include "gui/containers/guiControlArrayControl.h"
#include "gui/containers/guiFrameSetCtrl.h"
#include "gui/containers/guiPaneControl.h"
#include "gui/containers/guiStackControl.h"
#include "gui/containers/guiTabBookCtrl.h"
#include "gui/controls/guiTabPageCtrl.h"
#include "platform/event.h"
#include "platform/keyCodes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
   const char *const Containers[] = {"FuzzStack", "FuzzGrid", "FuzzPane", "FuzzBook", "FuzzFrames"};
   const U32 ContainerCount = 5;
   GuiControl *gRoot = nullptr;

   void start()
   {
      FuzzConsole::start(FuzzConsole::WithSimulation, 100000);
      if (gRoot)
         return;
      if (!ScratchArena::isInitialized())
         ScratchArena::init();
      ResourceManager::createGlobal();
      TextureManager::create();
      Con::evaluateText("new GuiControlProfile(GuiDefaultProfile) { modal = true; };"
                        "new GuiControlProfile(GuiTabPageProfile) { modal = true; tab = true; canKeyFocus = true; };"
                        "new GuiControl(FuzzRoot) { Extent = \"640 480\"; };"
                        "function GuiTabBookCtrl::onTabSelected(%this, %text)"
                        "{ if ($fuzzDeletePage && %this.getCount() > 1) %this.getObject(0).delete(); }");
      gRoot = dynamic_cast<GuiControl *>(Sim::findObject("FuzzRoot"));
      gRoot->awaken();
   }

   // The five containers afresh, each with a few children.
   void build()
   {
      Con::evaluateText(
         "while (FuzzRoot.getCount()) FuzzRoot.getObject(0).delete();"
         "FuzzRoot.add(new GuiStackControl(FuzzStack) { Extent = \"100 100\";"
         "   new GuiControl() { Extent = \"20 20\"; }; new GuiControl() { Extent = \"30 10\"; }; });"
         "FuzzRoot.add(new GuiControlArrayControl(FuzzGrid) { Extent = \"300 100\"; colCount = 2; colSizes = \"50 -1\";"
         "   new GuiControl(); new GuiControl(); new GuiControl(); });"
         "FuzzRoot.add(new GuiPaneControl(FuzzPane) { Extent = \"200 100\"; new GuiControl(); });"
         "FuzzRoot.add(new GuiTabBookCtrl(FuzzBook) { Extent = \"400 300\";"
         "   new GuiTabPageCtrl() { text = \"one\"; new GuiControl() { Profile = GuiTabPageProfile; }; };"
         "   new GuiTabPageCtrl() { text = \"two\"; }; });"
         "FuzzRoot.add(new GuiFrameSetCtrl(FuzzFrames) { Extent = \"400 300\"; columns = \"0 200\"; rows = \"0 150\";"
         "   new GuiControl(); new GuiControl(); new GuiControl(); });");
   }

   GuiControl *container(U8 arg)
   {
      return dynamic_cast<GuiControl *>(Sim::findObject(Containers[arg % ContainerCount]));
   }

   GuiEventInfo event(GuiControl *control, S32 x, S32 y)
   {
      GuiEventInfo info;
      info.mousePoint = control->toGlobal(Point2I(x, y));
      info.keyCode = KEY_TAB;
      info.modifier = ModifierLeftCtrl;
      return info;
   }

   // A value of every size from two bytes: small, negative, huge.
   S32 value(U8 arg, U8 extra)
   {
      switch (extra % 4)
      {
      case 0: return S32(arg) - 64;
      case 1: return S32(S8(arg)) * 1000;
      case 2: return S32(S8(arg)) * 0x1000000;
      default: return arg & 1 ? 0x7FFFFFFF : -0x7FFFFFFF - 1;
      }
   }

   const char *const Fields[] = {"Padding",    "StackingType", "VertStacking", "HorizStacking", "colCount",
                                 "colSizes",   "rowSize",      "rowSpacing",   "colSpacing",    "TabHeight",
                                 "TabMargin",  "MinTabWidth",  "TabPosition",  "borderWidth",   "columns",
                                 "rows",       "fudgeFactor",  "autoBalance",  "collapsable",   "borderMovable"};
   const U32 FieldCount = 20;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   start();
   if (!gRoot)
      return 0;
   build();
   Con::setVariableBool("$fuzzDeletePage", false);
   for (size_t i = 0; i + 1 < size && i < 1000; i += 2)
   {
      const U8 op = data[i] % 16, arg = data[i + 1];
      const U8 extra = i + 2 < size ? data[i + 2] : 0;
      GuiControl *target = container(extra);
      if (!target)
         continue;
      const S32 x = S32(arg) * 3 - 40, y = S32(extra) * 2 - 40;
      switch (op)
      {
      case 0:
      {
         // A field of any container set to a value, a list or a name.
         const std::string text = arg & 0x80 ? std::to_string(value(arg, extra)) + " " + std::to_string(value(extra, arg))
                                             : std::to_string(value(arg, extra));
         const char *field = Fields[(arg ^ extra) % FieldCount];
         target->setDataField(StringTable->insert(field), nullptr, arg & 0x40 ? text.c_str() : "Dynamic");
         target->inspectPostApply();
         break;
      }
      case 1: target->resize(Point2I(x, y), Point2I(value(arg, extra), value(extra, arg))); break;
      case 2: target->addObject(new GuiControl); break;
      case 3:
         if (!target->empty())
            target->at(arg % target->size())->deleteObject();
         break;
      case 4:
         if (!target->empty())
            if (GuiControl *child = dynamic_cast<GuiControl *>(target->at(arg % target->size())))
               child->setVisible(arg & 1);
         break;
      case 5: target->onMouseDown(event(target, x, y)); break;
      case 6: target->onMouseDragged(event(target, x, y)); break;
      case 7: target->onMouseUp(event(target, x, y)); break;
      case 8: target->onMouseMove(event(target, x, y)); break;
      case 9:
         if (GuiTabBookCtrl *book = dynamic_cast<GuiTabBookCtrl *>(Sim::findObject("FuzzBook")))
         {
            if (arg & 1)
               book->addPage();
            else
               book->selectPage(S32(arg >> 1) - 2);
         }
         break;
      case 10:
         if (GuiPaneControl *pane = dynamic_cast<GuiPaneControl *>(Sim::findObject("FuzzPane")))
            pane->setCollapsed(arg & 1);
         break;
      case 11:
         if (GuiFrameSetCtrl *frames = dynamic_cast<GuiFrameSetCtrl *>(Sim::findObject("FuzzFrames")))
         {
            const S32 index = S32(arg % 8) - 2;
            switch (extra % 8)
            {
            case 0: frames->addColumn(); break;
            case 1: frames->addRow(); break;
            case 2: frames->removeColumn(); break;
            case 3: frames->removeRow(); break;
            case 4: frames->setColumnOffset(index, value(arg, extra)); break;
            case 5: frames->setRowOffset(index, value(extra, arg)); break;
            case 6: frames->frameMovable(index, arg & 0x10 ? "alwaysOff" : nullptr); break;
            default: frames->frameMinExtent(index, value(arg, extra), value(extra, arg)); break;
            }
         }
         break;
      case 12:
         // Any child moves to another container (pages too).
         if (!target->empty())
            if (GuiControl *other = container(arg))
               if (!other->isAncestorOf(target))
                  other->addObject(target->at(arg % target->size()));
         break;
      case 13: PreRenderPass(gRoot); break;
      case 14:
         if (GuiTabBookCtrl *book = dynamic_cast<GuiTabBookCtrl *>(Sim::findObject("FuzzBook")))
            if (!book->getPages().empty())
               book->getPages()[arg % book->getPages().size()]->onKeyDown(event(book, 0, 0));
         break;
      default: Con::setVariableBool("$fuzzDeletePage", arg & 1); break;
      }
   }
   return 0;
}
