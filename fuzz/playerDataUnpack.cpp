// Fuzzes a client's player datablock: its network form read
// (PlayerData::unpackData), then its preload over the demonstration's player
// shape (written at start from game/shapes/player.txt into a temporary
// directory) when the first byte is odd, else over the shape the form names.
// Checks that the read leaves finite values and a delay within 7 bits, and
// that a preload that succeeds leaves both delays in 0..127, the action list
// within its size with the table first, every entry's sequence within the
// shape and a finite speed, and the look action within the list.
#include "fuzzCheck.h"
#include "fuzzDirectory.h"
#include "fuzzGameShape.h"

#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/playerData.h"
#include "ts/tsShape.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzGameShape::start("player");
   if (size < 1)
      return 0;
   const bool onPlayer = data[0] & 1;
   data++, size--;
   U8 buffer[2048] = {};
   const size_t length = size < sizeof(buffer) ? size : sizeof(buffer);
   memcpy(buffer, data, length);
   BitStream stream(buffer, S32(length));
   PlayerData player;
   player.unpackData(&stream);
   check(std::isfinite(player.maxStepHeight) && std::isfinite(player.runForce) && std::isfinite(player.jumpForce));
   check(std::isfinite(player.boundingBox.x) && std::isfinite(player.groundImpactShakeAmp.z));
   check(player.jumpDelay >= 0 && player.jumpDelay <= 127);
   if (onPlayer)
      player.shapeName = StringTable->insert("shapes/player.dts");
   char error[256] = "";
   FuzzDirectory::InDirectory inside;
   const bool loaded = player.preload(false, error, sizeof(error));
   check(strlen(error) < sizeof(error));
   if (!loaded)
      return 0;
   check(player.recoverDelay >= 0 && player.recoverDelay <= 127);
   check(player.maxJumpSpeed >= player.minJumpSpeed);
   check(player.actionCount >= 8 && player.actionCount <= U32(PlayerData::MaxActions));
   // A form that names no shape preloads with the table's entries alone.
   const S32 sequences = player.shapeResource ? S32(player.shapeResource->sequences.size()) : 0;
   for (U32 i = 0; i < player.actionCount; i++)
   {
      const PlayerData::ActionAnimation &entry = player.actionList[i];
      check(entry.sequence >= -1 && entry.sequence < sequences);
      check(std::isfinite(entry.speed) && entry.speed >= 0);
   }
   check(player.lookAction >= 0 && U32(player.lookAction) < player.actionCount);
   return 0;
}
