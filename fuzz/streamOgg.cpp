// Arbitrary bytes as a streamed Ogg Vorbis ".ogg" file (see fuzzStream.h).
#include "fuzzStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   return fuzzStream::run("fuzzStream.ogg", data, size);
}
