// Test helpers for players: the demonstration's player shape (written from
// game/shapes/player.txt with the shape writer), PlayerData made by script
// so that its server preload runs, server players on it, and boxes of
// static geometry to walk on and into.
#pragma once
#include "collision/boxConvex.h"
#include "game/player.h"
#include "game/playerData.h"
#include "math/mathRoutineTable.h"
#include "shapeBaseTestSupport.h"

#include <cmath>
#include <string>

/// A static box the player collides with: a box convex in its object space,
/// under a transform that may turn it (a slope, a wall at an angle).
class TestBlock : public SceneObject
{
public:
   enum
   {
      StaticObjectType = 0x1,
      StaticShapeObjectType = 0x2000,
   };

   TestBlock(const Box3F &box, const MatrixF &transform)
   {
      mTypeMask = StaticObjectType | StaticShapeObjectType;
      mObjBox = box;
      SceneObject::setTransform(transform);
   }

   bool onAdd() override
   {
      if (!SceneObject::onAdd())
         return false;
      enterScene();
      return true;
   }

   void onRemove() override
   {
      leaveScene();
      SceneObject::onRemove();
   }

   void collectConvexes(const Box3F &box, Convex *querying) override
   {
      if (!box.overlaps(getWorldBox()))
         return;
      for (ConvexWorkingLink *link = querying->workingList.workNext; link != &querying->workingList;
           link = link->workNext)
         if (link->convex->object == this)
            return;
      BoxConvex *piece = new BoxConvex;
      piece->kind = BoxConvexKind;
      piece->object = this;
      piece->center = mObjBox.getCenter();
      piece->halfSize = mObjBox.max.minus(mObjBox.min).times(0.5f);
      mConvexList.addToRing(piece);
      querying->appendWorkingConvex(piece);
   }
};

/// A player whose liquid and jump state a test sets by hand.
class TestPlayer : public Player
{
public:
   void setWaterCoverage(F32 coverage) { mWaterCoverage = coverage; }
   void setJumpSurfaceLastContact(U32 ticks) { mJumpSurfaceLastContact = ticks; }
   void makeGhost() { mNetFlags |= IsGhost; }
   void setHead(const Point3F &head) { mHead = head; }
   /// An action index set as a ghost update would carry it, unchecked.
   void setRawAction(U32 action)
   {
      mActionAnimation.action = action;
      markDirty(ActionMask);
   }
   void setContactTimer(S32 ticks) { mContactTimer = ticks; }
   void setFalling(bool falling) { mFalling = falling; }
   void setDeltaDt(F32 dt) { mDelta.dt = dt; }
   void setLastPos(const Point3F &position) { mLastPos = position; }
   void makeSplashEmitters() { createSplashEmitters(); }
};

/// Bit-for-bit equal points.
inline bool samePoint(const Point3F &a, const Point3F &b)
{
   return a.x == b.x && a.y == b.y && a.z == b.z;
}

/// A move with the axes given and the jump trigger (trigger 2) set or not.
inline Move makeMove(F32 x = 0, F32 y = 0, F32 yaw = 0, F32 pitch = 0, bool jump = false)
{
   Move move = NullMove;
   move.x = x;
   move.y = y;
   move.yaw = yaw;
   move.pitch = pitch;
   move.trigger[2] = jump;
   return move;
}

class PlayerTestBase : public ShapeBaseTestBase
{
protected:
   void SetUp() override
   {
      ShapeBaseTestBase::SetUp();
      putGameShape("player");
   }

   /// A PlayerData on the player shape, made by script with the extra
   /// fields.
   static PlayerData *playerData(const char *name, const std::string &fields = "")
   {
      eval(std::string("datablock PlayerData(") + name + ") { shapeFile = \"game/shapes/player.dts\"; " + fields +
           " };");
      PlayerData *data = nullptr;
      Sim::findObject(name, data);
      return data;
   }

   /// A registered server player bound to data, standing at position.
   static TestPlayer *serverPlayer(PlayerData *data, const Point3F &position = Point3F(0, 0, 0))
   {
      TestPlayer *player = new TestPlayer;
      player->setDataBlock(data);
      MatrixF at;
      at.setPosition(position);
      player->setTransform(at);
      EXPECT_TRUE(player->registerObject());
      Sim::getRootGroup()->addObject(player);
      return player;
   }

   /// A ghost of player made from its full update (registered when add is
   /// set), as a client that does not control it gets it.
   TestPlayer *ghostOfPlayer(Player *player, bool add = true)
   {
      TestPlayer *ghost = new TestPlayer;
      ghost->makeGhost();
      feed(player, ghost, 0xFFFFFFFF);
      if (add)
      {
         EXPECT_TRUE(ghost->registerObject());
         Sim::getRootGroup()->addObject(ghost);
      }
      return ghost;
   }

   /// A registered static box from min to max, turned by the rotation.
   static TestBlock *block(const Box3F &box, const MatrixF &transform = MatrixF())
   {
      TestBlock *object = new TestBlock(box, transform);
      EXPECT_TRUE(object->registerObject());
      Sim::getRootGroup()->addObject(object);
      return object;
   }

   /// The ground: a slab whose top is z = 0 around the origin.
   static TestBlock *floor() { return block(Box3F(-50, -50, -1, 50, 50, 0)); }
};
