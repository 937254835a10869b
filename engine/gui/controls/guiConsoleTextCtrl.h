// GuiConsoleTextCtrl: the value of a script expression on a white box,
// evaluated again before every frame (as "$temp = <expression>;").
//
// The result is the control's own copy, kept until the next frame. While
// awake (and from setExpression on) the control locks its profile's font.
#pragma once
#include "gui/core/guiControl.h"

#include <string>

class GuiConsoleTextCtrl : public GuiControl
{
   DeclareConsoleClass(GuiConsoleTextCtrl, GuiControl);

public:
   GuiConsoleTextCtrl();
   ~GuiConsoleTextCtrl() override;
   static void declareFields();

   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void beforeRender() override;
   const char *getValue() override;
   void setValue(const char *value) override;

   virtual void setExpression(const char *expression);
   const std::string &getResult() const { return mResult; }

private:
   void autoSize();

   InternedString mConsoleExpression;
   std::string mResult;
   bool mHasResult;
   ResourceHandle<GFont> mFont;
};
