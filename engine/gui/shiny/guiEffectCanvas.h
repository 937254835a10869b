// GuiEffectCanvas: the canvas that script makes with "createEffectCanvas" in
// place of "createCanvas". It is the canvas in every way and also keeps a
// dynamic texture and a vector field sized to the window, for full-screen
// effects, and swaps the buffers at the end of every frame itself, also on
// the frames that the main loop only prepares ("frameSkip").
//
// Invariants a caller must know:
// - The texture and field follow the window's size: a change is taken at
//   the next frame, once per change; a window of no area is not taken.
// - Nothing in the engine draws the texture or the field.
// - It is a tickable; its ticks do nothing visible.
#pragma once
#include "core/iTickable.h"
#include "dgl/dynamicTexture.h"
#include "dgl/vectorField.h"
#include "gui/core/guiCanvas.h"

class GuiEffectCanvas : public GuiCanvas, public virtual ITickable
{
   DeclareConsoleClass(GuiEffectCanvas, GuiCanvas);

public:
   GuiEffectCanvas();
   ~GuiEffectCanvas() override;
   static void declareFields() { Parent::declareFields(); }

   void renderFrame(bool preRenderOnly, bool bufferSwap) override;
   /// Places the dynamic texture over the canvas and refills the field to
   /// the texture's share of its texture.
   virtual void onScreenResize();

   void interpolateTick(F32) override {}
   void processTick() override {}
   void advanceTime(F32) override {}

   const DynamicTexture &getDynamicTexture() const { return mDynamicTexture; }
   const VectorField &getVectorField() const { return *mVectorField; }
   const Point2I &getLastWindowSize() const { return mLastWindowSize; }
   /// How many times the canvas followed a new window size.
   U32 getResizeCount() const { return mResizeCount; }

   /// The field's grid function: each point's u coordinate moved by 0.01.
   static void shiftU(S32 i, S32 j, const VectorField *field, F32 extentX, F32 extentY, Point2F &out);

private:
   VectorField *mVectorField;
   DynamicTexture mDynamicTexture;
   ColorF mBlendColor;
   Point2I mLastWindowSize;
   U32 mResizeCount;
};
