/*
 * Turns text into a clamped fraction and draws it as a filled rectangle under the inherited text.
 * The fraction arrives through setValue or, when a variable is bound, through beforeRender; both
 * use progressOf, so render needs no range check.
 */
#include "gui/controls/guiProgressCtrl.h"

#include "console/console.h"
#include "dgl/dgl.h"

#include <cstdio>
#include <cstdlib>

ImplementConsoleClass(GuiProgressCtrl);

GuiProgressCtrl::GuiProgressCtrl() : mProgress(0.0f) {}

F32 GuiProgressCtrl::progressOf(const char *text)
{
   const F32 value = F32(std::atof(text ? text : ""));
   if (value > 1.0f)
      return 1.0f;
   // Not above 0 also catches a "nan" text.
   if (!(value > 0.0f))
      return 0.0f;
   return value;
}

void GuiProgressCtrl::setValue(const char *value)
{
   mProgress = progressOf(value);
   invalidate();
}

const char *GuiProgressCtrl::getValue()
{
   char *buffer = Con::allocReturnBuffer(64);
   std::snprintf(buffer, 64, "%g", double(mProgress));
   return buffer;
}

void GuiProgressCtrl::setText(const char *text)
{
   // The text control's setText, without writing the text to the variable.
   if (!mProfile)
      return;
   GuiControlProfile *profile = mProfile;
   // The extra reference keeps this profile alive until the end, even if mProfile changes
   // meanwhile.
   profile->incRef();
   mFont = profile->mFont;
   // A null text keeps the stored one, but the size is still worked out again.
   if (text)
      storeText(text);
   autoSize();
   invalidate();
   profile->decRef();
}

void GuiProgressCtrl::beforeRender()
{
   if (!*mConsoleVariable)
      return;
   const F32 value = progressOf(getVariable());
   if (value != mProgress)
   {
      mProgress = value;
      invalidate();
   }
}

void GuiProgressCtrl::render(Point2I offset, const RectI &updateRect)
{
   if (!mProfile)
      return;
   // Truncates: 0.5 of 101 pixels fills 50.
   const S32 filled = S32(mProgress * F32(mBounds.extent.x));
   if (filled > 0)
      dgl::FillRect(RectI(offset, Point2I(filled, mBounds.extent.y)), mProfile->mFillColor);
   if (mProfile->mBorder != 0)
      dgl::DrawRect(RectI(offset, mBounds.extent), mProfile->mBorderColor);
   Parent::render(offset, updateRect);
}
