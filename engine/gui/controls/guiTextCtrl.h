// GuiTextCtrl: a one-line label in its profile's font, and the base of every
// control that shows one text (editors, windows, tab pages, pop-up menus).
//
// The text comes from script (setText, the "text" field), from a console
// variable followed every frame, or from the control's language table
// (setTextID). Invariants a caller must know:
// - The display text holds at most MaxTextBytes bytes and never ends inside
//   a UTF-8 character; the field "text" reads the display text.
// - While awake the control locks its profile's font; the lock goes at
//   sleep and at destruction.
// - A variable value that differs from the shown text only in letter case,
//   or that is empty, leaves the shown text alone.
#pragma once
#include "gui/core/guiControl.h"

class GuiTextCtrl : public GuiControl
{
   DeclareConsoleClass(GuiTextCtrl, GuiControl);

public:
   enum
   {
      MaxTextBytes = 1024,
   };

   GuiTextCtrl();
   ~GuiTextCtrl() override;
   static void declareFields();

   bool onAdd() override;
   void inspectPostApply() override;
   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void beforeRender() override;
   const char *getValue() override;
   void setValue(const char *value) override;

   /// Sets the display text (null keeps it), autosizes, writes the variable
   /// and repaints. Nothing without a profile.
   virtual void setText(const char *text);
   /// The text of the language-table id that the console variable of this
   /// name holds; nothing when the variable is unset or -1.
   virtual void setTextID(const char *variableName);
   /// The text of a language-table id; nothing when the table lacks it.
   virtual void setTextID(S32 id);

   const char *getText() const { return mText; }
   S32 getMaxLength() const { return mMaxLength; }
   /// Clamped to 0..MaxTextBytes.
   void setMaxLength(S32 length);

protected:
   /// The display text's size in the profile's font (the width, and the
   /// font height + 4) as the profile's autosize flags ask; the control is
   /// resized in place, never below its minimum extent.
   void autoSize();
   /// Copies at most MaxTextBytes bytes of text, cut on a character boundary.
   void storeText(const char *text);

   InternedString mInitialText;
   InternedString mInitialTextID;
   UTF8 mText[MaxTextBytes + 1];
   S32 mMaxLength;
   ResourceHandle<GFont> mFont;

private:
   static bool writeText(void *object, const char *value);
   static const char *readText(void *object, const char *value);
};
