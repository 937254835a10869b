/*
 * Keeps a bounded UTF-8 text and draws it as a justified label. New text from the field hook, a
 * language-table id or the console variable ends in setText, which copies it, takes the profile's
 * font, resizes the control, writes the variable and repaints. Loading is different: onAdd only
 * copies the initial text, and onWake then takes the font and applies a text id and after it a
 * non-empty variable. While frames are drawn, beforeRender compares the variable with the shown
 * text.
 */
#include "gui/controls/guiTextCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/unicode.h"
#include "dgl/dgl.h"
#include "platform/platformString.h"

#include <cstdlib>
#include <cstring>

ImplementConsoleClass(GuiTextCtrl);

GuiTextCtrl::GuiTextCtrl()
   : mInitialText(StringTable->insert("", true)), mInitialTextID(StringTable->insert("")), mMaxLength(MaxTextBytes)
{
   mText[0] = 0;
}

GuiTextCtrl::~GuiTextCtrl() = default;

namespace
{
   // "maxLength" is kept within what the display text can hold.
   bool writeMaxLength(void *object, const char *value)
   {
      // Text that is no number gives 0; the setter clamps the rest, so -5 becomes 0 and 5000
      // becomes 1024.
      const S32 length = std::atoi(value);
      static_cast<GuiTextCtrl *>(object)->setMaxLength(length);
      return false;
   }
}

void GuiTextCtrl::declareFields()
{
   Parent::declareFields();
   addGuardedField("text", TypeCaseString, FieldOffset(mInitialText, GuiTextCtrl), writeText, readText);
   addField("textID", TypeString, FieldOffset(mInitialTextID, GuiTextCtrl));
   addGuardedField("maxLength", TypeS32, FieldOffset(mMaxLength, GuiTextCtrl), writeMaxLength, defaultReadHook);
}

bool GuiTextCtrl::writeText(void *object, const char *value)
{
   static_cast<GuiTextCtrl *>(object)->setText(value);
   return true;
}

const char *GuiTextCtrl::readText(void *object, const char *)
{
   return static_cast<GuiTextCtrl *>(object)->mText;
}

void GuiTextCtrl::setMaxLength(S32 length)
{
   mMaxLength = length < 0 ? 0 : length > MaxTextBytes ? S32(MaxTextBytes) : length;
}

void GuiTextCtrl::storeText(const char *text)
{
   // At most 1024 bytes are taken, which leaves the last byte of the array for the terminator.
   const U32 length = utf8PrefixLength(text, MaxTextBytes);
   std::memcpy(mText, text, length);
   mText[length] = 0;
}

bool GuiTextCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Not setText, which would overwrite the variable before onWake has read it.
   storeText(mInitialText);
   return true;
}

void GuiTextCtrl::inspectPostApply()
{
   Parent::inspectPostApply();
   // When a text id is named, the plain initial text is not applied, even if the lookup finds
   // nothing.
   if (*mInitialTextID)
      setTextID(mInitialTextID);
   else
      setText(mInitialText);
}

bool GuiTextCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   mFont = mProfile->mFont;
   if (*mInitialTextID)
      setTextID(mInitialTextID);
   const char *value = getVariable();
   if (value && *value)
   {
      if (std::strlen(value) > size_t(mMaxLength))
      {
         // The cut is moved back to a character boundary.
         char cut[MaxTextBytes + 1];
         const U32 length = utf8PrefixLength(value, U32(mMaxLength));
         std::memcpy(cut, value, length);
         cut[length] = 0;
         setValue(cut);
      }
      else
         setValue(value);
   }
   autoSize();
   return true;
}

void GuiTextCtrl::onSleep()
{
   Parent::onSleep();
   mFont = ResourceHandle<GFont>();
}

void GuiTextCtrl::setText(const char *text)
{
   if (!mProfile)
      return;
   if (text)
      storeText(text);
   // The extra reference keeps the profile alive through the resize and the variable write,
   // whatever they set off.
   GuiControlProfile *profile = mProfile;
   profile->incRef();
   mFont = profile->mFont;
   autoSize();
   setVariable(mText);
   invalidate();
   profile->decRef();
}

void GuiTextCtrl::autoSize()
{
   if (!mProfile || !mFont || (!mProfile->mAutoSizeWidth && !mProfile->mAutoSizeHeight))
      return;
   GFont *font = mFont.operator->();
   // An axis whose autosize flag is off keeps its extent; a 14-pixel font gives a height of 18.
   Point2I extent = mBounds.extent;
   if (mProfile->mAutoSizeWidth)
      extent.x = font->measure(mText);
   if (mProfile->mAutoSizeHeight)
      extent.y = S32(font->getHeight()) + 4;
   resize(mBounds.point, extent);
}

void GuiTextCtrl::setTextID(const char *variableName)
{
   const S32 id = Con::getVariableInt(variableName, -1);
   if (id == -1)
      return;
   mInitialTextID = StringTable->insert(variableName);
   setTextID(id);
}

void GuiTextCtrl::setTextID(S32 id)
{
   if (const char *text = getLocalizedString(id))
      setText(text);
}

void GuiTextCtrl::beforeRender()
{
   const char *value = getVariable();
   // Comparing first spares a resize, a variable write and a repaint on frames where nothing
   // changed.
   if (value && *value && strCompareNoCase(value, mText) != 0)
      setText(value);
}

const char *GuiTextCtrl::getValue() { return mText; }

void GuiTextCtrl::setValue(const char *value) { setText(value); }

void GuiTextCtrl::render(Point2I offset, const RectI &updateRect)
{
   // A control whose profile was deleted draws nothing.
   if (!mProfile)
      return;
   dgl::SetBitmapTint(mProfile->mFontColor.toColorF());
   renderJustifiedText(offset, mBounds.extent, mText);
   drawChildren(offset, updateRect);
}

ConsoleMethod(GuiTextCtrl, setText, void, 3, 3, "obj.setText( newText )")
{
   object->setText(argv[2]);
}

ConsoleMethod(GuiTextCtrl, setTextID, void, 3, 3, "obj.setTextID( newText )")
{
   object->setTextID(argv[2]);
}
