// ResizeFilterStream: a read-only window onto part of a source stream.
//
// attach takes the whole source as the window (status EndOfStream until a
// window is chosen with setWindow). Each read positions the source, reads,
// and puts the source's position back, so several windows may share one
// source. Reads are cut at the window's end.
#pragma once
#include "core/filterStream.h"

class ResizeFilterStream : public FilterStream
{
public:
   ResizeFilterStream();
   ~ResizeFilterStream() override;

   bool attach(Stream *source) override;
   void detach() override;
   Stream *getSource() override { return mSource; }

   // False without a source, or when the window does not lie inside it.
   bool setWindow(U32 start, U32 size);

   bool readBytes(U32 size, void *buffer) override;
   bool supports(U32 capabilities) const override;
   U32  getPosition() const override;
   bool setPosition(U32 position) override;
   U32  getSize() const override { return mWindowSize; }

protected:
   Stream *source() const override { return mSource; }

private:
   Stream *mSource;
   U32 mStart;
   U32 mWindowSize;
   U32 mPosition;
};
