// Fuzzes the readers of moves: the first byte picks the reader, the rest is
// its input. 0: one packed move (Move::unpack); 1: 64-byte move records
// (Move::readRecord), one after another; 2: packets of moves into a server's
// queue (GameConnection::readMoves), the input cut into packets by its own
// length bytes. Checks that every move read is in range and its floats are
// the image of its steps, and that the server's queue stays within its
// limit.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "core/memStream.h"
#include "fuzzConsole.h"
#include "game/gameConnection.h"
#include "game/moveManager.h"

#include <cmath>
#include <initializer_list>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
   void checkMove(const Move &move)
   {
      for (S32 axis : {move.px, move.py, move.pz})
         check(axis >= 0 && axis <= Move::AxisMax);
      for (U32 angle : {move.pyaw, move.ppitch, move.proll})
         check(angle <= 0xFFFF);
      Move image = move;
      image.unquantize();
      check(image.x == move.x && image.y == move.y && image.z == move.z);
      check(image.yaw == move.yaw && image.pitch == move.pitch && image.roll == move.roll);
      for (F32 value : {move.x, move.y, move.z, move.yaw, move.pitch, move.roll})
         check(std::isfinite(value));
   }

   void readPackets(const uint8_t *data, size_t size)
   {
      GameConnection *server = new GameConnection;
      while (size > 0)
      {
         size_t length = data[0];
         data++, size--;
         if (length > size)
            length = size;
         U8 packet[256] = {};
         memcpy(packet, data, length);
         BitStream stream(packet, S32(length));
         server->readMoves(stream);
         const Vector<Move> &moves = server->getMoves();
         check(moves.size() <= GameConnection::MaxMoveCredit);
         for (U32 i = 0; i < moves.size(); i++)
            checkMove(moves[i]);
         // Let a tick consume some, as the server would.
         if (length & 1)
         {
            const Move *run = nullptr;
            U32 count = 0;
            server->getMoveList(&run, &count);
            server->clearMoves(count);
            server->incMoveCredit(length & 7);
         }
         data += length, size -= length;
      }
      delete server;
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      return true;
   }();
   (void)ready;
   if (size < 1)
      return 0;
   U8 mode = data[0] % 3;
   data++, size--;
   if (mode == 0)
   {
      U8 buffer[32] = {};
      memcpy(buffer, data, size < sizeof(buffer) ? size : sizeof(buffer));
      BitStream stream(buffer, S32(size < sizeof(buffer) ? size : sizeof(buffer)));
      Move move = NullMove;
      move.unpack(stream);
      checkMove(move);
   }
   else if (mode == 1)
   {
      MemStream stream(U32(size), const_cast<uint8_t *>(data), true, false);
      Move move = NullMove;
      while (move.readRecord(stream))
         checkMove(move);
      checkMove(move);
   }
   else
      readPackets(data, size);
   return 0;
}
