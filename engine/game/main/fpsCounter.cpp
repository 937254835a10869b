/*
 * Averages the time between calls on two clocks and publishes the inverses as script variables.
 * The state is shared by the whole program; the first update calls reset, and an explicit reset
 * starts the averages again.
 */
#include "game/main/fpsCounter.h"
#include "console/console.h"

namespace
{
   bool initialised = false;
   F32 realStart, virtualStart;
   F32 lastReal, lastVirtual;
   F32 realSecondsPerFrame, virtualSecondsPerFrame;
   F32 frames;
   F32 nextUpdate;
}

void FpsCounter::reset(U32 realMs, U32 virtualMs)
{
   realStart = F32(realMs) / 1000.0f;
   virtualStart = F32(virtualMs) / 1000.0f;
   nextUpdate = realStart + 0.25f;
   realSecondsPerFrame = virtualSecondsPerFrame = 0;
   lastReal = lastVirtual = 0;
   frames = 0;
   initialised = true;
}

void FpsCounter::update(U32 realMs, U32 virtualMs)
{
   if (!initialised)
      reset(realMs, virtualMs);
   F32 real = F32(realMs) / 1000.0f;
   F32 virt = F32(virtualMs) / 1000.0f;

   frames += 1;
   // The first frame has no earlier reading, as reset leaves the last times at 0; using it would
   // average the whole clock in as one frame.
   if (frames > 1)
   {
      // Each new frame weighs 7 percent, so one slow frame barely moves the average.
      realSecondsPerFrame = realSecondsPerFrame * 0.93f + (real - lastReal) * 0.07f;
      virtualSecondsPerFrame = virtualSecondsPerFrame * 0.93f + (virt - lastVirtual) * 0.07f;
   }
   lastReal = real;
   lastVirtual = virt;

   F32 update = lastReal - nextUpdate;
   if (update > 0.5f)
   {
      char text[32];
      // An average of 0 prints 0.0 instead of dividing by zero.
      strFormat(text, sizeof(text), "%4.1f", realSecondsPerFrame > 0 ? 1.0f / realSecondsPerFrame : 0.0f);
      Con::setVariableString("fps::real", text);
      strFormat(text, sizeof(text), "%4.1f", virtualSecondsPerFrame > 0 ? 1.0f / virtualSecondsPerFrame : 0.0f);
      Con::setVariableString("fps::virtual", text);
      nextUpdate = update > 0.25f ? lastReal + 0.25f : nextUpdate + 0.25f;
   }
}
