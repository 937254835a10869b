// FilterStream's forwarding defaults.
#include "core/filterStream.h"

FilterStream::~FilterStream()
{
}

bool FilterStream::readBytes(U32 size, void *buffer)
{
   Stream *from = source();
   if (!from)
   {
      // Without a source the filter reads as a closed stream.
      mStatus = Closed;
      return false;
   }
   bool result = from->readBytes(size, buffer);
   // Copied after success too, since a read that meets the end of the data can return true and
   // show it only in the status.
   mStatus = from->getStatus();
   return result;
}

// A derived filter that writes must override this; mStatus is left as it was.
bool FilterStream::writeBytes(U32 size, const void *buffer)
{
   (void)size;
   (void)buffer;
   return false;
}

bool FilterStream::supports(U32 capabilities) const
{
   Stream *from = source();
   return from && from->supports(capabilities);
}

U32 FilterStream::getPosition() const
{
   Stream *from = source();
   return from ? from->getPosition() : 0;
}

bool FilterStream::setPosition(U32 position)
{
   Stream *from = source();
   return from && from->setPosition(position);
}

U32 FilterStream::getSize() const
{
   Stream *from = source();
   return from ? from->getSize() : 0;
}
