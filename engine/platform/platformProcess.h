// The process-level platform services: running the game, starting and
// stopping the platform layer, message boxes, the single-instance guard,
// opening a web page, the platform's random number and ending the process.
//
// Alerts show a message box on the display and wait for its answer (OK;
// Retry or Cancel); the title and text also go to standard error and the
// console. Without a display nobody can answer: alertOK returns at once and
// alertRetry answers Cancel (false).
//
// postQuitMessage only asks: the next platform step turns the request into a
// quit event, so the main loop ends after the current pass. forceShutdown
// ends the process at once, without shut-down or static destructors.
#pragma once
#include "platform/types.h"

namespace Platform
{
   /// Runs the game interface's main operation; its result is the exit code.
   S32 runGame(S32 argc, const char **argv);

   /// Library start-up's platform step: "$platform", input, keyboard state,
   /// desktop facts. Platform::shutdown undoes it.
   void init();
   void shutdown();
   bool isInitialized();

   /// One pass of platform work for the main loop: pending quit requests
   /// become quit events, and an idle pass yields the processor.
   void process();

   /// Asks the main loop to end (a quit event at the next platform step);
   /// the program then exits with the code (the highest asked for, so a
   /// failure is not lost to a later plain quit).
   void postQuitMessage(S32 exitCode);
   /// Makes the exit code at least the code (a failure the program reports
   /// when it ends, however it is asked to end).
   void setExitCode(S32 exitCode);
   /// The exit code the program ends with: the highest one asked for, 0 when
   /// none was.
   S32 getQuitExitCode();
   /// Ends the process at once with the exit code.
   [[noreturn]] void forceShutdown(S32 exitCode);
   /// Breaks into an attached debugger.
   void debugBreak();

   /// Locks the mouse to the window (script "lockMouse").
   void setWindowLocked(bool locked);
   bool isWindowLocked();

   void alertOK(const char *title, const char *message);
   /// True when the user chose Retry.
   bool alertRetry(const char *title, const char *message);

   /// Takes the named single-instance lock; false when another running copy
   /// of the engine holds it (or it cannot be taken). Released by shutdown,
   /// and by the system when the process ends in any way.
   bool checkOtherInstances(const char *name);

   /// Starts the desktop's opener on the url (one argument, no shell).
   bool openWebBrowser(const char *url);

   /// The platform's own random number in [0, 1): its generator is seeded
   /// from the clock and the process at the first call, so runs differ.
   F32 getRandom();
}
