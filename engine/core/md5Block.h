// One block of the MD5 compression function, without MD5's padding or
// length block: the connect handshake's cookies are the four state words
// after a single 16-word block mixed into the standard initial state.
//
// Words are taken as they stand (the caller has already made them numbers);
// a full MD5 digest of a message is its padded blocks run through
// md5Transform one after another, the state read out little-endian.
#pragma once
#include "platform/types.h"

namespace MD5
{
   /// The standard initial state.
   void initState(U32 state[4]);
   /// Mixes one 16-word block into the state.
   void transform(U32 state[4], const U32 block[16]);
}
