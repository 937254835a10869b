// Replication figures of placed sounds, printed as text: 256 server
// emitters of mixed settings ghosted to 8 clients.
//  1. The initial updates every client gets: bits per update, and
//     microseconds per update written, beside the same number of bits
//     written one at a time (the anchor).
//  2. A client's reading of a changed volume (the update and its source
//     adjustment): microseconds per update, beside the bits read one at a
//     time (the anchor).
#include "console/console.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/audioEmitter.h"
#include "sim/netConnection.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
   // 256 emitters split evenly over the four kinds of settings in fieldsOf, 64 of each.
   const int Emitters = 256, Clients = 8;

   class BenchGhost : public AudioEmitter
   {
   public:
      BenchGhost() { mNetFlags |= IsGhost; }
   };

   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   // Every fourth emitter keeps the defaults; the others differ in a few
   // settings each, as a mission's do.
   std::string fieldsOf(int i)
   {
      // Only seven file names are shared among all the emitters, while each position is its own.
      // Emitter 9, for example, sits at "9 0 0", plays sounds/e2.wav and, as 9 % 4 is 1, takes the
      // volume and distance settings.
      std::string fields = "position = \"" + std::to_string(i) + " 0 0\"; fileName = \"sounds/e" +
                           std::to_string(i % 7) + ".wav\";";
      switch (i % 4)
      {
      case 1:
         fields += " volume = 0.5; ReferenceDistance = 4; maxDistance = 60;";
         break;
      case 2:
         fields += " minLoopGap = 1000; maxLoopGap = 3000;";
         break;
      case 3:
         fields += " is3D = false; volume = 0.2;";
         break;
      default:
         break;
      }
      return fields;
   }
}

int main()
{
   StringTable::createGlobal();
   Con::init();
   Sim::init();
   std::vector<AudioEmitter *> emitters;
   for (int i = 0; i < Emitters; i++)
   {
      // The script creates the object, so the unique name is what leads back to its pointer:
      // findObject looks it up right after the text is evaluated, and a failed lookup ends the run
      // with 1.
      const std::string name = "BenchEmitter" + std::to_string(i);
      const std::string text = "new AudioEmitter(" + name + ") { " + fieldsOf(i) + " };";
      Con::evaluateText(text.c_str(), false, nullptr);
      AudioEmitter *emitter = nullptr;
      if (!Sim::findObject(name.c_str(), emitter))
      {
         printf("emitter %d was not made\n", i);
         Sim::shutdown();
         return 1;
      }
      emitters.push_back(emitter);
   }
   // One connection stands for all the clients: the client loop below only repeats the packing,
   // and nothing is sent.
   NetConnection *connection = new NetConnection;
   connection->registerObject();
   Sim::getRootGroup()->addObject(connection);

   U8 buffer[1500];
   const int rounds = 200;
   S64 bits = 0;
   auto start = std::chrono::steady_clock::now();
   for (int round = 0; round < rounds; round++)
      for (int client = 0; client < Clients; client++)
         for (AudioEmitter *emitter : emitters)
         {
            // A new stream over the same buffer starts each update at bit 0, so the bit position
            // after packing is the size of that update alone. Each update overwrites the one
            // before.
            BitStream stream(buffer, sizeof(buffer));
            emitter->packUpdate(connection, AudioEmitter::InitialMask, &stream);
            bits += stream.getBitPosition();
         }
   // 200 rounds x 8 clients x 256 emitters make 409,600 updates, the divisor for the packing time,
   // the bit count and the anchor alike.
   const double updates = double(rounds) * Clients * Emitters;
   const double packUs = secondsSince(start) / updates * 1e6;
   const double bitsEach = double(bits) / updates;
   start = std::chrono::steady_clock::now();
   // The anchor writes whole buffers of 12,000 bits until the total is reached, so it rounds up:
   // 30,000 bits would take three buffers. The excess is under one buffer, spread over all the
   // updates.
   for (double written = 0; written < double(bits); written += 1500 * 8)
   {
      BitStream stream(buffer, sizeof(buffer));
      for (int b = 0; b < 1500 * 8; b++)
         stream.writeBit((b & 3) == 1);
   }
   const double anchorUs = secondsSince(start) / updates * 1e6;
   printf("initial updates (%d emitters x %d clients): %.1f bits each, %.3f us each; "
          "anchor (the same bits one at a time): %.3f us\n",
          Emitters, Clients, bitsEach, packUs, anchorUs);

   // The client side: one ghost per emitter reads a changed volume.
   std::vector<BenchGhost *> ghosts;
   // Each change needs its own copy of the bytes, because the one buffer is packed over again for
   // the next emitter.
   std::vector<std::vector<U8>> changes;
   S64 changeBits = 0;
   for (AudioEmitter *emitter : emitters)
   {
      BenchGhost *ghost = new BenchGhost;
      // The ghost first reads a full initial update, so the timed changes reach an emitter that
      // already has its settings. It must be read before the change is packed, which reuses the
      // same buffer.
      BitStream initial(buffer, sizeof(buffer));
      emitter->packUpdate(connection, AudioEmitter::InitialMask, &initial);
      BitStream in(buffer, sizeof(buffer));
      ghost->unpackUpdate(connection, &in);
      ghosts.push_back(ghost);
      BitStream change(buffer, sizeof(buffer));
      // The field's bit is shifted up beside FieldsMask to name volume as the one changed field.
      // The emitter's volume itself is not altered here; the mask alone asks for it.
      emitter->packUpdate(connection, AudioEmitter::FieldsMask | (AudioEmitter::VolumeField << AudioEmitter::FieldBitShift),
                          &change);
      changeBits += change.getBitPosition();
      // The byte beyond the reported position is copied too, so that a last, partly filled byte is
      // not cut off.
      changes.emplace_back(buffer, buffer + change.getPosition() + 1);
   }
   const int readRounds = 2000;
   start = std::chrono::steady_clock::now();
   for (int round = 0; round < readRounds; round++)
      for (size_t i = 0; i < ghosts.size(); i++)
      {
         // Reading moves the stream and not the stored bytes, so a new stream replays the same
         // change in every round: 2,000 rounds over 256 ghosts make 512,000 reads.
         BitStream in(changes[i].data(), S32(changes[i].size()));
         ghosts[i]->unpackUpdate(connection, &in);
      }
   const double reads = double(readRounds) * ghosts.size();
   const double readUs = secondsSince(start) / reads * 1e6;
   start = std::chrono::steady_clock::now();
   U32 ones = 0;
   // An integer mean, rounded down: 2,700 bits over 256 ghosts would give 10. The anchor reads
   // this many bits from every change, whatever its own length.
   const S64 perUpdate = changeBits / S64(ghosts.size());
   for (int round = 0; round < readRounds; round++)
      for (size_t i = 0; i < ghosts.size(); i++)
      {
         BitStream in(changes[i].data(), S32(changes[i].size()));
         for (S64 b = 0; b < perUpdate; b++)
            ones += in.readBit() ? 1 : 0;
      }
   const double readAnchorUs = secondsSince(start) / reads * 1e6;
   // Printing the lowest bit of ones makes the anchor's reads count for something, so the loop
   // cannot be dropped as unused.
   printf("client volume changes: %.1f bits, %.3f us each; anchor (the bits read one at a time): %.3f us (%u)\n",
          double(perUpdate), readUs, readAnchorUs, ones & 1);
   // The ghosts were never registered with the simulation, so they are deleted directly, and
   // before it shuts down.
   for (BenchGhost *ghost : ghosts)
      delete ghost;
   Sim::shutdown();
   Con::shutdown();
   return 0;
}
