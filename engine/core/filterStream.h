// FilterStream: a stream that reads through another (its source).
//
// The owner attaches a source, uses the filter, and detaches it before
// deleting either. The defaults read from the source (copying its status),
// refuse writes, and forward capabilities, position and size to the source.
#pragma once
#include "core/stream.h"

class FilterStream : public Stream
{
public:
   ~FilterStream() override;

   virtual bool attach(Stream *source) = 0;
   virtual void detach() = 0;
   virtual Stream *getSource() = 0;

   bool readBytes(U32 size, void *buffer) override;
   bool writeBytes(U32 size, const void *buffer) override;
   bool supports(U32 capabilities) const override;
   U32  getPosition() const override;
   bool setPosition(U32 position) override;
   U32  getSize() const override;

protected:
   // The source as the const operations see it.
   virtual Stream *source() const = 0;
};
