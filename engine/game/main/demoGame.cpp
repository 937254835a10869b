/*
 * Drives the game program from start to exit: library and game set-up, a loop that polls its
 * sources and works through events, then tear-down. Time reaches the simulation as events: the
 * time manager's sink posts the elapsed milliseconds, and the handler turns them into a simulation
 * step, runs server, simulation and client in that order, and draws a frame if one is due. Script
 * steers this through variables bound to the static time and frame settings. Tear-down has two
 * stages, the game's objects first and the libraries after them.
 */
#include "game/main/demoGame.h"
#include "audio/audioDevice.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simEvent.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "console/telnetConsole.h"
#include "console/telnetDebugger.h"
#include "core/fileStream.h"
#include "core/iTickable.h"
#include "core/resManager.h"
#include "core/scratchArena.h"
#include "core/stringTable.h"
#include "dgl/materialPropertyMap.h"
#include "dgl/textureManager.h"
#include "core/simChunk.h"
#include "game/badWordFilter.h"
#include "game/fx/particlePool.h"
#include "game/gameProcess.h"
#include "game/main/fpsCounter.h"
#include "game/moveManager.h"
#include "game/net/serverQuery.h"
#include "game/net/tcpObject.h"
#include "gui/core/guiCanvas.h"
#include "interior/interiorInstance.h"
#include "interior/interiorLMManager.h"
#include "lightingSystem/qnObjectShadows.h"
#include "math/mathRoutineTable.h"
#include "platform/platformAssert.h"
#include "platform/platformCPU.h"
#include "platform/platformMemory.h"
#include "platform/platformNet.h"
#include "platform/platformProcess.h"
#include "platform/platformTime.h"
#include "platform/profiler.h"
#include "platform/timeManager.h"
#include "sceneGraph/detailManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/actionMap.h"
#include "sim/container.h"
#include "sim/decalManager.h"
#include "sim/netConnection.h"
#include "ts/tsShapeInstance.h"
#include "sim/netInterface.h"
#include "sim/netStringTable.h"
#include "sim/pathManager.h"
#include "terrain/sky.h"
#include "terrain/terrRender.h"

F32 DemoGame::smTimeScale = 1.0f;
// Any value but 0 replaces the measured time, and timeScale is then ignored.
S32 DemoGame::smTimeAdvance = 0;
// With a value of 3, render passes 0, 3, 6 and so on are full and those between are pre-render
// only; 0 makes every pass full.
S32 DemoGame::smFrameSkip = 0;
S32 DemoGame::smTexelsLoaded = 0;
U32 DemoGame::smRenderPasses = 0;
U32 DemoGame::smFrameCount = 0;
// Cleared only by minimising; while it is false no frame is prepared, but the simulation runs on.
bool DemoGame::smWindowActive = true;

namespace
{
   /// The game object, built during static initialisation.
   DemoGame demoGame;

   const U32 ScratchArenaBytes = 0x300000;

   /// The object type masks that script tests objects against, in the order
   /// they are registered.
   struct TypeMask
   {
      const char *name;
      U32 bit;
   };
   const TypeMask TypeMasks[] = {
      {"$TypeMasks::StaticObjectType", 0x1},
      {"$TypeMasks::EnvironmentObjectType", 0x2},
      {"$TypeMasks::TerrainObjectType", 0x4},
      {"$TypeMasks::InteriorObjectType", 0x8},
      {"$TypeMasks::WaterObjectType", 0x10},
      {"$TypeMasks::TriggerObjectType", 0x20},
      {"$TypeMasks::MarkerObjectType", 0x40},
      {"$TypeMasks::GameBaseObjectType", 0x400},
      {"$TypeMasks::ShapeBaseObjectType", 0x800},
      {"$TypeMasks::CameraObjectType", 0x1000},
      {"$TypeMasks::StaticShapeObjectType", 0x2000},
      {"$TypeMasks::PlayerObjectType", 0x4000},
      {"$TypeMasks::ItemObjectType", 0x8000},
      {"$TypeMasks::VehicleObjectType", 0x10000},
      {"$TypeMasks::VehicleBlockerObjectType", 0x20000},
      {"$TypeMasks::ProjectileObjectType", 0x40000},
      {"$TypeMasks::ExplosionObjectType", 0x80000},
      {"$TypeMasks::CorpseObjectType", 0x100000},
      {"$TypeMasks::DebrisObjectType", 0x400000},
      {"$TypeMasks::PhysicalZoneObjectType", 0x800000},
      {"$TypeMasks::StaticTSObjectType", 0x1000000},
      {"$TypeMasks::StaticRenderedObjectType", 0x4000000},
      {"$TypeMasks::DamagableItemObjectType", 0x8000000},
      {"$TypeMasks::InteriorMapObjectType", 0x100},
   };

   U32 timeManagerInterval()
   {
      S32 interval = GameInterface::getTimeManagerProcessInterval();
      // A negative interval becomes 0, as the plain cast would wrap it to a huge unsigned wait.
      return interval > 0 ? U32(interval) : 0;
   }

   void postTimeEvent(U32 elapsed)
   {
      if (Game)
         Game->postEvent(TimeEvent(elapsed));
   }

   const TimeManager::EventSink timeEventSink = {timeManagerInterval, postTimeEvent};
}

//------------------------------------------------------------------------------
// The program

S32 DemoGame::main(S32 argc, const char **argv)
{
   // A failure here returns without either shutdown stage, so initLibraries must not fail after it
   // has created something.
   if (!initLibraries())
      return 1;

   Con::setVariableInt("Game::argc", argc);
   for (S32 i = 0; i < argc; i++)
      Con::setVariableString(formatTempString("Game::argv%d", i), argv[i]);

   bool started = initGame(argc, argv);
   if (!started)
      Platform::alertOK("Error", "Failed to initialize game, shutting down.");
   else
   {
      while (isRunning())
         mainLoopPass();
   }

   // Both stages also run when initGame failed, because by then the libraries and game objects
   // exist and must be released.
   shutdownGame();
   shutdownLibraries();
   return started ? Platform::getQuitExitCode() : 1;
}

// Network, platform and telnet are polled before time is measured, and events are handled last, so
// whatever the earlier steps posted can be dealt with in the same pass.
void DemoGame::mainLoopPass()
{
   PROFILE_SCOPE(MainLoop);
   {
      PROFILE_SCOPE(JournalMain);
      journalProcess();
   }
   {
      PROFILE_SCOPE(NetProcessMain);
      Net::process();
   }
   {
      PROFILE_SCOPE(PlatformProcessMain);
      Platform::process();
   }
   if (TelnetConsole *telnet = TelnetConsole::get())
   {
      PROFILE_SCOPE(TelconsoleProcessMain);
      telnet->process();
   }
   if (TelnetDebugger *debugger = TelnetDebugger::get())
   {
      PROFILE_SCOPE(TelDebuggerProcessMain);
      debugger->process();
   }
   {
      PROFILE_SCOPE(TimeManagerProcessMain);
      TimeManager::process();
   }
   {
      PROFILE_SCOPE(GameProcessEvents);
      processEvents();
   }
}

bool DemoGame::initLibraries()
{
   // The network comes first because it is the only step here that can fail; nothing else needs
   // undoing then.
   if (!Net::init())
   {
      Platform::alertOK("Network Error", "Unable to initialize the network... aborting.");
      return false;
   }
   PlatformAssert::create();
   ScratchArena::init(ScratchArenaBytes);

   StringTable::createGlobal();
   ResourceManager::createGlobal();

   Con::init();
   NetStringTable::create();
   TelnetConsole::create();
   TelnetDebugger::create();
   TextureManager::create();

   processorInit();
   mathInstall(0);

   Platform::init();

   initConsoleVariables();
   InteriorInstance::consoleInit();
   gInteriorLMManager.init();
   // Set last, so no time event is posted before the libraries stand. shutdownLibraries clears it
   // first for the same reason.
   TimeManager::setEventSink(&timeEventSink);
   return true;
}

bool DemoGame::initGame(S32 argc, const char **argv)
{
   Con::setVariableFloat("Video::texResidentPercentage", -1.0f);
   Con::setVariableInt("Video::textureCacheMisses", -1);
   // Binding ties the script variable to the static itself, so a script's assignment takes effect
   // at the next time event without a call.
   Con::bindVariable("timeScale", TypeF32, &smTimeScale);
   Con::bindVariable("timeAdvance", TypeS32, &smTimeAdvance);
   Con::bindVariable("frameSkip", TypeS32, &smFrameSkip);
   for (const TypeMask &mask : TypeMasks)
      Con::setVariableInt(mask.name, S32(mask.bit));
   Con::bindVariable("Video::numTexelsLoaded", TypeS32, &smTexelsLoaded);

   ServerQuery::initVariables();
   registerGameVariables();
   TSShapeInstance::initPrefs();
   initShapeViewer();
   MoveManager::init();
   NetConnection::initVariables();

   // The objects made below are registered by name and put into the simulation's sets and groups,
   // so this has to come before them.
   Sim::init();
   TerrainRender::init();
   Sky::consoleInit();

   // The first active map: it takes input before the GUI does.
   ActionMap *globalMap = new ActionMap;
   globalMap->registerObjectWithName("GlobalActionMap");
   Sim::gActiveActionMapSet->pushObject(globalMap);

   MaterialPropertyMap *materialMap = new MaterialPropertyMap;
   materialMap->registerObjectWithName("MaterialPropertyMap");
   Sim::getRootGroup()->addObject(materialMap);

   gClientSceneGraph = new SceneGraph(true);
   gClientSceneRoot = new SceneRoot;
   gClientSceneGraph->insertObject(gClientSceneRoot);
   gServerSceneGraph = new SceneGraph(false);
   gServerSceneRoot = new SceneRoot;
   gServerSceneGraph->insertObject(gServerSceneRoot);

   gDecalManager = new DecalManager;
   // The decal manager is entered in both the client container and the client scene graph;
   // shutdownGame must take it out of both before deleting it.
   gClientContainer.addObject(gDecalManager);
   gClientSceneGraph->insertObject(gDecalManager);

   new DetailManager;
   gServerPathManager = new PathManager(true);
   gClientPathManager = new PathManager(false);
   ParticlePool::init();
   BadWordFilter::create();
   SimChunk::initChunkMappings();

   // The script runs last because it may use anything set up above.
   return runEntryScript(argc, argv);
}

bool DemoGame::runEntryScript(S32 argc, const char **argv)
{
   FileStream file;
   const char *name = nullptr;
   // An argument that does not open as a file is passed over without a message, and main.cs is
   // tried instead.
   if (argc > 1 && file.open(argv[1], File::Read))
      name = argv[1];
   else if (file.open("main.cs", File::Read))
      name = "main.cs";
   else
   {
      const char *message = "Failed to open \"main.cs\".";
      Con::printError("%s", message);
      Platform::alertOK("Error", message);
      return false;
   }

   U32 size = file.getSize();
   // Besides reporting the failure, this test keeps size + 1 below from wrapping to 0. The result
   // is still true: only a script that cannot be opened stops the program from starting.
   if (size == U32_MAX)
   {
      Con::printError("Failed to read \"%s\".", name);
      return true;
   }
   // The extra byte holds the terminator that makes the file's contents a C string.
   char *script = static_cast<char *>(memoryAlloc(size + 1, true));
   // Both the read's result and the final position must agree, so a script cut short is reported
   // and never run in part.
   bool complete = file.readBytes(size, script) && file.getPosition() == size;
   script[complete ? size : 0] = 0;
   file.close();
   if (!complete)
      Con::printError("Failed to read \"%s\".", name);
   else
      Con::evaluateText(script, false, name);
   memoryFree(script);
   return true;
}

void DemoGame::shutdownGame()
{
   // The script's exit hook runs before anything is torn down, so it can still reach the game's
   // objects.
   if (Con::isFunction("onExit"))
      Con::callFunction(1, "onExit");

   BadWordFilter::destroy();
   ParticlePool::destroy();
   delete gClientPathManager;
   delete gServerPathManager;
   gClientPathManager = gServerPathManager = nullptr;
   delete gDetailManager;

   ActionMap::clearBreakTable();
   // Simulation objects go while the scene graphs, containers and decal manager still exist, as
   // they may still be entered in them.
   Sim::shutdown();

   if (gDecalManager)
   {
      gClientSceneGraph->removeObject(gDecalManager);
      gClientContainer.removeObject(gDecalManager);
   }
   // The roots leave their graphs before either is deleted, so no graph is left holding a dead
   // object. The checks cover a graph that was never made; deleting a null pointer does nothing.
   if (gClientSceneGraph)
      gClientSceneGraph->removeObject(gClientSceneRoot);
   if (gServerSceneGraph)
      gServerSceneGraph->removeObject(gServerSceneRoot);
   delete gClientSceneRoot;
   delete gServerSceneRoot;
   delete gClientSceneGraph;
   delete gServerSceneGraph;
   delete gDecalManager;
   TSShapeInstance::releaseFogTexture();
   gClientSceneRoot = gServerSceneRoot = nullptr;
   gClientSceneGraph = gServerSceneGraph = nullptr;
   gDecalManager = nullptr;
   TerrainRender::shutdown();
}

void DemoGame::shutdownLibraries()
{
   TimeManager::setEventSink(nullptr);
   // The sound device goes before the resources its sounds hold.
   alxCloseDevice();
   // Resources are purged while the texture manager and console are still up. The string table and
   // scratch arena, created early, are among the last to go.
   if (ResourceManager)
      ResourceManager->purge();
   gInteriorLMManager.destroy();
   if (TextureManager::isActive())
      TextureManager::preDestroy();
   Platform::shutdown();
   TelnetDebugger::destroy();
   TelnetConsole::destroy();
   NetStringTable::destroy();
   Con::shutdown();
   ResourceManager::destroyGlobal();
   if (TextureManager::isActive())
      TextureManager::destroy();
   StringTable::destroyGlobal();
   ScratchArena::destroy();
   PlatformAssert::destroy();
   Net::shutdown();
}

//------------------------------------------------------------------------------
// Time

U32 DemoGame::computeTimeDelta(U32 elapsed)
{
   if (smTimeAdvance != 0)
      return U32(smTimeAdvance);
   // The fraction is dropped: 33 ms at a scale of 0.5 gives 16.5, so 16. The negated test that
   // follows also catches a scale that is not a number, which would pass a plain "<= 0".
   F32 scaled = F32(elapsed) * smTimeScale;
   // Negative or huge scales are clamped rather than wrapped.
   if (!(scaled > 0.0f))
      return 0;
   // This is 0xFFFFFF00, the largest float below 2^32; converting anything from 2^32 up to U32
   // would be undefined.
   if (scaled >= 4294967040.0f)
      return 0xFFFFFF00u;
   return U32(scaled);
}

// Finds how long the loop may sleep: the shortest of the caller's limit, the time to the next
// server tick, to the next client tick and to the next simulation event.
U32 DemoGame::getWaitLimit(U32 longest)
{
   U32 limit = longest;
   // Simulation time runs timeScale times as fast as real time.
   const F32 scale = smTimeAdvance == 0 && smTimeScale > 0.0f ? smTimeScale : 1.0f;
   // Converts simulation time to real time and keeps the smaller limit: 32 ms at a scale of 2 is
   // 16 real ms. Truncation makes the loop wake slightly early rather than late.
   auto within = [&](U32 simulationMs) {
      const U32 realMs = U32(F32(simulationMs) / scale);
      if (realMs < limit)
         limit = realMs;
   };
   // The masked total is the part of the current tick already spent. A remainder of 0 means a
   // whole tick is left. An empty process list sets no limit.
   if (serverProcessList.first())
      within(ProcessList::TickMs - (serverProcessList.getTotalTime() & ProcessList::TickMask));
   if (clientProcessList.first())
      within(ProcessList::TickMs - (clientProcessList.getTotalTime() & ProcessList::TickMask));
   SimTime next = 0;
   if (Sim::getNextEventTime(&next))
   {
      const SimTime now = Sim::getCurrentTime();
      // An event already due gives 0, as the unsigned subtraction would otherwise wrap to a very
      // long wait.
      within(next > now ? next - now : 0);
   }
   return limit;
}

U32 DemoGame::getFrameWaitLimit(U32 longest)
{
   U32 limit = getWaitLimit(longest);
   // No frame will be drawn in these cases, so only the simulation limits the wait.
   if (!Canvas || !smWindowActive)
      return limit;
   // A ticking control animates.
   if (ITickable::anyProcessing())
      Canvas->markChanged();
   return Canvas->getFrameWait(Platform::getVirtualMilliseconds(), limit);
}

void DemoGame::processTimeEvent(const TimeEvent *event)
{
   {
      PROFILE_SCOPE(ProcessTimeEvent);
      // The cap keeps a long stall from being made up in one huge step. The platform clock gets
      // this capped time unscaled, while the simulation gets timeDelta: 10 ms at a scale of 2
      // moves them by 10 and 20.
      U32 elapsed = event->elapsedTime < MaxElapsedMs ? event->elapsedTime : MaxElapsedMs;
      U32 timeDelta = computeTimeDelta(elapsed);
      Platform::advanceTime(elapsed);

      bool tick;
      {
         PROFILE_SCOPE(ServerProcess);
         // The result says whether a tick ran; the server's connections are processed only then,
         // so what they send reflects finished ticks.
         tick = serverProcess(timeDelta);
      }
      {
         PROFILE_SCOPE(ServerNetProcess);
         if (tick)
            NetConnection::processServerSide();
      }
      {
         PROFILE_SCOPE(SimAdvanceTime);
         Sim::advanceTime(timeDelta);
      }
      {
         PROFILE_SCOPE(ClientProcess);
         // The flag is reused: from here it tells of the client's ticks, not the server's.
         tick = clientProcess(timeDelta);
      }
      {
         PROFILE_SCOPE(ClientNetProcess);
         if (tick)
            NetConnection::processClientSide();
      }
      U32 realNow = Platform::getRealMilliseconds();
      qnObjectShadows::cleanupAll(realNow);

      // A new game frame begins where it would be drawn, drawn or not: what
      // is prepared now, or read from the server before the next time event,
      // counts as seen by the next event's ticks.
      advanceGameFrameCount();

      // Frames on demand: one is drawn when something on the screen changed
      // or a control animates, at most at the frame-rate cap.
      if (Canvas && smWindowActive)
      {
         if (ITickable::anyProcessing())
            Canvas->markChanged();
         // Asked once per time event; a false answer skips drawing and leaves both frame counters
         // alone.
         if (Canvas->prepareFrame(Platform::getVirtualMilliseconds()))
         {
            bool preRenderOnly = smFrameSkip != 0 && smRenderPasses % U32(smFrameSkip) != 0;
            {
               PROFILE_SCOPE(RenderFrame);
               smFrameCount++;
               Canvas->renderFrame(preRenderOnly, true);
            }
            smRenderPasses++;
         }
      }

      // Outside the drawing branch, so connections still time out while the window is minimised.
      if (GNet)
         GNet->serviceTimeouts();
      FpsCounter::update(realNow, Platform::getVirtualMilliseconds());
   }
   Con::setVariableFloat("Sim::Time", F32(Platform::getVirtualMilliseconds()) / 1000.0f);
}

//------------------------------------------------------------------------------
// Events

void DemoGame::processInputEvent(const InputEvent *event)
{
   // Marked before anyone handles the event, since every path below may change the screen and the
   // early returns would skip a later call.
   if (Canvas)
      Canvas->markChanged();
   PROFILE_SCOPE(ProcessInputEvent);
   // The first taker ends the search: action maps, then the GUI, then the global map's fallback.
   if (ActionMap::handleEvent(event))
      return;
   if (Canvas && Canvas->processInputEvent(event))
      return;
   ActionMap::handleEventGlobal(event);
}

void DemoGame::processMouseMoveEvent(const MouseMoveEvent *event)
{
   if (Canvas)
      Canvas->markChanged();
   if (Canvas)
      Canvas->processMouseMoveEvent(event);
}

void DemoGame::processPacketReceiveEvent(const PacketReceiveEvent *event)
{
   // Without a network interface the datagram is dropped.
   if (GNet)
      GNet->routeDatagram(event);
}

void DemoGame::processQuitEvent()
{
   // Only clears the flag: the current pass finishes, then main leaves its loop and shuts down in
   // order.
   setRunning(false);
}

void DemoGame::processConsoleEvent(const ConsoleEvent *event)
{
   // The line runs as script at the next simulation advance, not here.
   const char *argv[2] = {"eval", event->data};
   Sim::postEvent(Sim::getRootGroup(), new SimConsoleEvent(2, argv, false), Sim::getCurrentTime());
}

void DemoGame::processConnectedAcceptEvent(const ConnectedAcceptEvent *event)
{
   TCPObject::processAcceptEvent(event);
}

void DemoGame::processConnectedReceiveEvent(const ConnectedReceiveEvent *event)
{
   TCPObject::processReceiveEvent(event);
}

void DemoGame::processConnectedNotifyEvent(const ConnectedNotifyEvent *event)
{
   TCPObject::processNotifyEvent(event);
}

void DemoGame::textureKill()
{
   TextureManager::zombify();
}

void DemoGame::textureResurrect()
{
   TextureManager::resurrect();
}

void DemoGame::refreshWindow()
{
   // Window events can come while there is no canvas, before it is made or after it has gone.
   if (Canvas)
      Canvas->resetUpdateRegions();
}

void DemoGame::onWindowActivate()
{
   // The flag is set before the refresh so that the next time event may draw the whole window
   // again.
   smWindowActive = true;
   refreshWindow();
}

void DemoGame::onWindowDeactivate(bool minimised)
{
   // A window that only loses focus may still be visible, so it goes on drawing.
   if (minimised)
      smWindowActive = false;
}
