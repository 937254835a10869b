// The demonstration game: the one concrete game object, and the program's
// spine.
//
// main starts the libraries, passes the command line to script
// ("Game::argc", "Game::argv0" ...), starts the game services, runs the entry
// script (the file named by the first argument when it opens, else
// "main.cs"), loops until a quit event ends the game, then shuts the game and
// the libraries down in reverse order. A start-up failure ends the program
// with exit code 1, a normal run with 0.
//
// Each time event carries at most 1024 ms of real time into the game: the
// virtual clock follows that clamped time, while the server, the simulation
// and the client see it replaced by "timeAdvance" (when set) or scaled by
// "timeScale".
#pragma once
#include "platform/gameInterface.h"

class DemoGame : public GameInterface
{
public:
   static const U32 MaxElapsedMs = 1024;

   S32 main(S32 argc, const char **argv) override;
   void textureKill() override;
   void textureResurrect() override;
   void refreshWindow() override;

   void processPacketReceiveEvent(const PacketReceiveEvent *event) override;
   void processMouseMoveEvent(const MouseMoveEvent *event) override;
   void processInputEvent(const InputEvent *event) override;
   void processQuitEvent() override;
   void processTimeEvent(const TimeEvent *event) override;
   /// Up to the next server or client tick while the game has objects, and
   /// up to the next scheduled event.
   U32 getWaitLimit(U32 longest) override;
   U32 getFrameWaitLimit(U32 longest) override;
   void processConsoleEvent(const ConsoleEvent *event) override;
   void processConnectedAcceptEvent(const ConnectedAcceptEvent *event) override;
   void processConnectedReceiveEvent(const ConnectedReceiveEvent *event) override;
   void processConnectedNotifyEvent(const ConnectedNotifyEvent *event) override;

   /// The display calls these when the window gains or loses the foreground;
   /// frames are drawn only while it is active.
   void onWindowActivate() override;
   void onWindowDeactivate(bool minimised) override;
   static bool isWindowActive() { return smWindowActive; }

   /// One pass of the main loop.
   void mainLoopPass();

   /// The game time that a time event of elapsed real milliseconds hands to
   /// the server, the simulation and the client.
   static U32 computeTimeDelta(U32 elapsed);

   // Start-up and shut-down steps, in the order main runs them.
   static bool initLibraries();
   static bool initGame(S32 argc, const char **argv);
   static bool runEntryScript(S32 argc, const char **argv);
   static void shutdownGame();
   static void shutdownLibraries();

   // Console-bound settings.
   static F32 smTimeScale;      ///< "timeScale"
   static S32 smTimeAdvance;    ///< "timeAdvance": fixed ms per event when not 0
   static S32 smFrameSkip;      ///< "frameSkip": of each n frames only the first is drawn fully
   static S32 smTexelsLoaded;   ///< "Video::numTexelsLoaded"

   static U32 smRenderPasses;   ///< frames handed to the canvas
   static U32 smFrameCount;     ///< engine-wide frame number, raised before every render

private:
   static bool smWindowActive;
};
