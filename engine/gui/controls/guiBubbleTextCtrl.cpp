#include "gui/controls/guiBubbleTextCtrl.h"

#include "console/simBase.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiCanvas.h"

#include <cstring>

ImplementConsoleClass(GuiBubbleTextCtrl);

GuiBubbleTextCtrl::GuiBubbleTextCtrl() : mShown(false) {}

GuiBubbleTextCtrl::~GuiBubbleTextCtrl() { popBubble(); }

namespace
{
   void setField(SimObject *object, const char *field, const char *value)
   {
      object->setDataField(StringTable->insert(field), nullptr, value);
   }
}

void GuiBubbleTextCtrl::onMouseDown(const GuiEventInfo &event)
{
   if (!mShown)
   {
      openBubble(event.mousePoint);
      return;
   }
   // The click that closes the bubble also reaches what it lands on (a
   // button is pressed at once), except this text, which would open it again.
   const RectI bounds(toGlobal(Point2I(0, 0)), getExtent());
   const bool onThis = bounds.pointInRect(event.mousePoint);
   GuiCanvas *canvas = getRootCanvas();
   popBubble();
   if (canvas && !onThis)
      canvas->rootMouseDown(event);
}

void GuiBubbleTextCtrl::openBubble(const Point2I &at)
{
   GuiCanvas *canvas = getRootCanvas();
   if (!canvas)
      return;

   GuiControl *dialog = new GuiControl;
   setField(dialog, "profile", "GuiModelessDialogProfile");
   setField(dialog, "horizSizing", "width");
   setField(dialog, "vertSizing", "height");
   setField(dialog, "extent", "640 480");
   GuiControl *popup = new GuiControl;
   setField(popup, "profile", "GuiBubblePopupProfile");
   GuiMLTextCtrl *text = new GuiMLTextCtrl;
   setField(text, "profile", "GuiBubbleTextProfile");
   setField(text, "position", "2 2");
   setField(text, "extent", "296 51");
   text->setText(mText, U32(std::strlen(mText)));

   // A failed registration leaves its object to the caller, which frees it;
   // those already registered are deleted the usual way.
   GuiControl *const parts[3] = {text, popup, dialog};
   for (S32 i = 0; i < 3; i++)
   {
      if (parts[i]->registerObject())
         continue;
      for (S32 j = 0; j < 3; j++)
         if (j < i)
            parts[j]->deleteObject();
         else
            delete parts[j];
      return;
   }
   mMLText = text;
   mPopup = popup;
   mDialog = dialog;
   mPopup->addObject(mMLText);
   mDialog->addObject(mPopup);
   mPopup->resize(at, Point2I(BubbleWidth, BubbleHeight));
   // Layer 0, or the layer of the dialog this control lies in when that is
   // higher: a bubble under its own dialog would not be seen.
   S32 layer = 0;
   for (const GuiControl *control = this; control; control = control->getParent())
      if (control->getParent() == canvas && control->getLayer() > layer)
         layer = control->getLayer();
   canvas->pushDialog(mDialog, layer);
   captureMouse();
   mShown = true;
}

void GuiBubbleTextCtrl::popBubble()
{
   if (!mShown)
      return;
   mShown = false;
   if (hasMouseCapture())
      releaseMouse();
   if (mDialog)
   {
      // Only this bubble's dialog is popped, and only while the canvas holds it.
      GuiCanvas *canvas = dynamic_cast<GuiCanvas *>(mDialog->getGroup());
      if (canvas)
         canvas->popDialog(mDialog);
   }
   if (mDialog && mPopup && mPopup->getGroup() == mDialog.get())
      mDialog->removeObject(mPopup);
   if (mPopup && mMLText && mMLText->getGroup() == mPopup.get())
      mPopup->removeObject(mMLText);
   if (mMLText)
      mMLText->deleteObject();
   if (mPopup)
      mPopup->deleteObject();
   if (mDialog)
      mDialog->deleteObject();
   mMLText = nullptr;
   mPopup = nullptr;
   mDialog = nullptr;
}

void GuiBubbleTextCtrl::onSleep()
{
   popBubble();
   Parent::onSleep();
}

void GuiBubbleTextCtrl::onRemove()
{
   popBubble();
   Parent::onRemove();
}
