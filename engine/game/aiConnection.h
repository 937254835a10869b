// AIConnection: a game connection without a peer, made on the server so that
// a computer-controlled player takes part like a human client. It sits in
// "ClientGroup", can be given a control object, and instead of moves from
// the network holds one move that script edits field by field
// ("setMove", "setTrigger", "setFreeLook").
//
// Invariants a caller must know:
// - getMoveList always gives that one move, and clearMoves keeps it: the
//   control object runs exactly one tick with it on every server tick, the
//   same move until script changes it, and never a backlog.
// - Only the move's floats x, y, z, yaw, pitch, roll, freeLook and the six
//   triggers ever change; its quantised fields, id and send count stay as in
//   NullMove. Axes lie in [-1, 1], angles in [0, 2 pi].
// - isAIControlled is true for the connection's whole life.
#pragma once
#include "game/gameConnection.h"

class AIConnection : public GameConnection
{
   DeclareConsoleClass(AIConnection, GameConnection);

public:
   AIConnection();

   void getMoveList(const Move **moves, U32 *count) override;
   void clearMoves(U32 count) override;

   /// Sets the named float field ("x" .. "roll", any case): axes clamped to
   /// [-1, 1]; angles clamped to [-pi, pi], a negative one then taken + 2 pi.
   /// False for any other name (nothing changes).
   bool setMoveField(const char *field, F32 value);
   /// The named float field; 0 for any other name.
   F32 getMoveField(const char *field) const;
   /// Triggers outside 0..5 are neither set nor held.
   void setTrigger(S32 trigger, bool held);
   bool getTrigger(S32 trigger) const;
   void setFreeLook(bool freeLook) { mMove.freeLook = freeLook; }
   bool getFreeLook() const { return mMove.freeLook; }
   const Move &getMove() const { return mMove; }

   /// Registers connection, puts it in "ClientGroup" and calls its script
   /// "onConnect" (id, args...); the id, or 0 when registration failed
   /// (a console error, and the connection is deleted).
   static S32 connect(AIConnection *connection, S32 argc, const char **argv);

private:
   /// The field's slot in mMove and whether it is an angle; null for any
   /// other name.
   F32 *fieldOf(const char *field, bool *angle);

   Move mMove;
};
