// The file download's two events, and the rules on which names may travel.
//
// When a client cannot load an object because files are missing, it asks its
// server for them over the connection (FileDownloadRequestEvent), receives
// each one in 63-byte chunks (FileChunkEvent) after its size (connection
// message 5), writes it through the resource manager and loads again
// (netDownload.cpp holds both sides of the exchange).
//
// Layouts (both GuaranteedInOrder, either direction):
//   FileDownloadRequestEvent   5 bits count (0..31), then count names as
//                              Huffman texts of at most 255 characters
//   FileChunkEvent             6 bits length (0..63), then that many bytes;
//                              length 0: the server has no such file
//
// Names: a client fetches only a name it could write (relative, inside a
// directory, no "..") that nothing on disk or in the resource manager holds
// and that is no script or compiled script; a server sends only such
// relative names that lie under one of its mod paths and are no script,
// preference or log file. Everything else is refused.
#pragma once
#include "sim/netEvent.h"

namespace FileDownload
{
   /// Script and compiled-script extensions, which no download may bring.
   bool isScriptFileName(const char *name);
   /// Client: whether the name may be requested and written.
   bool mayFetch(const char *name);
   /// Server: whether the file may be sent to a client.
   bool maySend(const char *name);
}

class FileDownloadRequestEvent : public NetEvent
{
   DeclareConsoleClass(FileDownloadRequestEvent, NetEvent);

public:
   enum
   {
      MaxNames = 31,
      NameBytes = 256,
   };
   /// The first count (at most 31) of the names.
   FileDownloadRequestEvent(U32 count = 0, const char *const *names = nullptr);
   static void declareFields() {}

   void pack(NetConnection *connection, BitStream *stream) override;
   void unpack(NetConnection *connection, BitStream *stream) override;
   void process(NetConnection *connection) override;

   U32 getCount() const { return mCount; }
   const char *getName(U32 index) const { return index < mCount ? mNames[index] : ""; }

private:
   U32 mCount;
   char mNames[MaxNames][NameBytes];
};

class FileChunkEvent : public NetEvent
{
   DeclareConsoleClass(FileChunkEvent, NetEvent);

public:
   enum
   {
      MaxChunkBytes = 63,
   };
   FileChunkEvent(const U8 *data = nullptr, U32 length = 0);
   static void declareFields() {}

   void pack(NetConnection *connection, BitStream *stream) override;
   void unpack(NetConnection *connection, BitStream *stream) override;
   void process(NetConnection *connection) override;
   /// The server sends the next chunk when one is delivered.
   void onDelivered(NetConnection *connection, bool delivered) override;

   U32 getLength() const { return mLength; }
   const U8 *getData() const { return mData; }

private:
   U32 mLength;
   U8 mData[MaxChunkBytes + 1];
};
