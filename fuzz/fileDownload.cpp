// Fuzzes what a server can send a downloading client: messages 4 and 5 and
// file chunks, in any order and size. The client has one request open for
// one name; each input step is a byte kind (0 a size message with the next
// 4 bytes, 1 a "next file" message, 2 a chunk of the next byte's length
// taken from the input). Checks that a saved file holds exactly the bytes
// that were announced and that nothing else is written.
#include "core/fileStream.h"
#include "fuzzCheck.h"
#include "core/resManager.h"
#include "fuzzConsole.h"
#include "platform/fileSystem.h"
#include "platform/platformString.h"
#include "sim/fileDownloadEvents.h"
#include "sim/netConnection.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
   const char *const Name = "fuzz-download/file.bin";

   class FuzzClient : public NetConnection
   {
   public:
      void open()
      {
         mMissingFiles.pushBack(strDuplicate(Name));
         mDownloadRequestOpen = true;
      }
      void fileDownloadSegmentComplete() override { complete = true; }
      bool complete = false;
   };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      ResourceManager::createGlobal();
      return true;
   }();
   (void)ready;
   if (size > 4096)
      return 0;
   remove(Name);
   FuzzClient *client = new FuzzClient;
   client->registerObject();
   client->setIsConnectionToServer();
   client->open();
   NetConnection::clearPacketError();
   U32 announced = 0;
   bool sized = false;
   size_t at = 0;
   while (at < size && !NetConnection::getPacketError()[0])
   {
      const U8 kind = data[at++] % 3;
      if (kind == 0 && at + 4 <= size)
      {
         U32 value;
         memcpy(&value, data + at, 4);
         at += 4;
         // Keep most sizes small enough to complete.
         if (!(value & 0x80000000u))
            value &= 0x3FF;
         if (!client->handleDownloadMessage(NetConnection::DownloadFileSize, value))
            break;
         announced = value;
         sized = true;
      }
      else if (kind == 1)
         client->handleDownloadMessage(NetConnection::DownloadNextFile, 0);
      else if (at < size)
      {
         U32 length = data[at++] % 64;
         if (length > size - at)
            length = U32(size - at);
         client->chunkReceived(data + at, length);
         at += length;
      }
   }
   if (client->getDownloadedFileCount() > 0)
   {
      check(sized);
      check(Platform::getFileSize(Name) == S32(announced));
   }
   client->deleteObject();
   remove(Name);
   return 0;
}
