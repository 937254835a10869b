// GuiTheoraCtrl: a control that plays an Ogg Theora file in its rectangle.
//
// The file named by "theoraFile" is loaded and started when the control
// wakes (unless a video is already loaded); while it plays, each frame is
// uploaded and drawn stretched over the control, and before and after the
// rectangle is filled with "backgroundColor". "done" is set once playback
// was stopped or has ended.
//
// Invariants a caller must know:
// - Main thread only; the video decodes on its texture's own thread.
// - setFile never changes "theoraFile"; an empty path only clears done.
#pragma once
#include "math/mathColor.h"
#include "dgl/theoraTexture.h"
#include "gui/core/guiControl.h"

class GuiTheoraCtrl : public GuiControl
{
   DeclareConsoleClass(GuiTheoraCtrl, GuiControl);

public:
   GuiTheoraCtrl();
   ~GuiTheoraCtrl() override;
   static void declareFields();

   void inspectPostApply() override;
   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void onSleep() override;

   /// Clears done; a non-empty path is loaded and started. Its result.
   bool setFile(const char *path);
   /// Stops playback and sets done.
   void stop();

   bool isDone() const { return mDone; }
   TheoraTexture &getVideo() { return mVideo; }

private:
   InternedString mTheoraFile;
   TheoraTexture mVideo;
   bool mStopOnSleep;
   bool mDone;
   ColorI mBackgroundColor;
};
