// Test objects for the game layer: a game object that records what its
// process list did to it, and helpers that make datablocks and objects.
#pragma once
#include "console/simManager.h"
#include "game/gameBase.h"
#include "game/gameConnection.h"
#include "game/moveManager.h"

#include <functional>
#include <string>
#include <vector>

class RecordingObject : public GameBase
{
   DeclareConsoleClass(RecordingObject, GameBase);

public:
   void processTick(const Move *move) override
   {
      GameBase::processTick(move);
      ticks.push_back(move ? S64(move->id) : -1);
      if (move)
         moves.push_back(*move);
      if (log)
         log->push_back(name);
      if (onTick)
         onTick(this);
   }
   void interpolateTick(F32 delta) override
   {
      GameBase::interpolateTick(delta);
      interpolations.push_back(delta);
   }
   void advanceTime(F32 seconds) override { advances.push_back(seconds); }
   bool onNewDataBlock(GameBaseData *db) override
   {
      newDataBlocks++;
      return GameBase::onNewDataBlock(db);
   }
   Point3F getVelocity() const override { return velocity; }
   void setTickEnabled(bool enabled) { mTickEnabled = enabled; }
   void makeGhost() { mNetFlags |= IsGhost; }
   /// Sets the reference without the cycle check of setProcessAfter.
   void forceProcessAfter(GameBase *target) { mProcessAfter = target; }

   std::vector<S64> ticks;   ///< the move id of each tick, -1 without a move
   std::vector<Move> moves;
   std::vector<F32> interpolations;
   std::vector<F32> advances;
   int newDataBlocks = 0;
   Point3F velocity = Point3F(0, 0, 0);
   std::string name;
   std::vector<std::string> *log = nullptr;
   std::function<void(RecordingObject *)> onTick;
};

/// A registered datablock of the base class.
inline GameBaseData *makeDataBlock(const char *name = nullptr)
{
   GameBaseData *db = new GameBaseData;
   if (name)
      db->assignName(name);
   db->assignId();
   db->registerObject();
   return db;
}

/// A registered server object bound to db.
inline RecordingObject *makeObject(GameBaseData *db, const char *name = "")
{
   RecordingObject *object = new RecordingObject;
   object->name = name;
   object->setDataBlock(db);
   object->registerObject();
   Sim::getRootGroup()->addObject(object);
   return object;
}

/// A registered connection that the simulation deletes at its end.
inline GameConnection *makeConnection()
{
   GameConnection *connection = new GameConnection;
   connection->registerObject();
   Sim::getRootGroup()->addObject(connection);
   return connection;
}
