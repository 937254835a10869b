/*
 * Handles Tab and the page keys before the text editor sees them and passes the other keys on. For
 * Tab, the line is copied out as UTF-8, Con::tabComplete edits the copy in place, and the result
 * is set as the new text with the cursor converted back. Page keys are forwarded to a scroll
 * control found through the parent.
 */
#include "gui/controls/guiConsoleEditCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simSet.h"
#include "core/unicode.h"
#include "gui/containers/guiScrollCtrl.h"
#include "platform/event.h"
#include "platform/keyCodes.h"
#include "platform/platformString.h"

ImplementConsoleClass(GuiConsoleEditCtrl);

GuiConsoleEditCtrl::GuiConsoleEditCtrl() : mUseSiblingScroller(true)
{
   mSinkAllKeyEvents = true;
}

void GuiConsoleEditCtrl::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Misc");
   addField("useSiblingScroller", TypeBool, FieldOffset(mUseSiblingScroller, GuiConsoleEditCtrl));
   endFieldGroup("Misc");
}

void GuiConsoleEditCtrl::tabComplete(bool backward)
{
   // The cursor counts UTF-16 units; completion works on the UTF-8 bytes.
   char line[CompletionBytes];
   getEditText(line, sizeof(line));
   // Measuring a UTF-8 copy of the text before the cursor gives its byte position: after one
   // two-byte letter the cursor is at unit 1 but byte 2.
   UTF8 *before = mTextBuffer.copyRangeToNewUTF8(0, U32(mCursor));
   S32 byteCursor = S32(strLength(before));
   memoryFree(before);
   const S32 lineBytes = S32(strLength(line));
   // The copied line may have been cut to fit its buffer, and the cursor must not point past its
   // end.
   if (byteCursor > lineBytes)
      byteCursor = lineBytes;

   byteCursor = Con::tabComplete(line, byteCursor, CompletionBytes, backward);
   if (byteCursor < 0)
      byteCursor = 0;
   // Bounding the cursor by the line's length also ensures that the copy below and its terminator
   // fit in prefix.
   if (byteCursor > S32(strLength(line)))
      byteCursor = S32(strLength(line));

   setText(line);
   // Back to units: the UTF-16 length of the bytes before the cursor.
   char prefix[CompletionBytes];
   memCopy(prefix, line, U32(byteCursor));
   prefix[byteCursor] = 0;
   UTF16 units[CompletionBytes];
   setCursorPos(S32(convertUTF8toUTF16(prefix, units, CompletionBytes)));
}

GuiScrollCtrl *GuiConsoleEditCtrl::findSiblingScroller()
{
   if (mSiblingScroller)
      return mSiblingScroller;
   GuiControl *parent = getParent();
   if (!parent)
      return nullptr;
   for (SimSetIterator it(parent); it.current(); it.advance())
      if (GuiScrollCtrl *scroll = dynamic_cast<GuiScrollCtrl *>(it.current()))
      {
         mSiblingScroller = scroll;
         return scroll;
      }
   return nullptr;
}

bool GuiConsoleEditCtrl::onKeyDown(const GuiEventInfo &event)
{
   invalidate();
   if (event.keyCode == KEY_TAB)
   {
      tabComplete((event.modifier & (ModifierLeftShift | ModifierRightShift)) != 0);
      return true;
   }
   if ((event.keyCode == KEY_PAGE_UP || event.keyCode == KEY_PAGE_DOWN) && mUseSiblingScroller)
   {
      if (GuiScrollCtrl *scroll = findSiblingScroller())
         return scroll->onKeyDown(event);
      // With no scroller found the flag is dropped, so later page keys go to the text editor
      // without another search until the flag is set again.
      mUseSiblingScroller = false;
   }
   return Parent::onKeyDown(event);
}
