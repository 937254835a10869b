// Turning engine paths into host paths on Linux.
//
// Engine names are case-insensitive and may carry backslashes from content
// made on Windows; Linux names are neither. resolve() turns backslashes into
// slashes and, where the exact path does not exist, matches each component
// against the entries of its parent without regard to case. Components that
// match nothing are kept as given (so a file about to be created keeps its
// name while its directories are found). A result that does not fit the
// limit is refused.
#pragma once
#include "platform/types.h"

namespace LinuxPath
{
   // Writes the host path of enginePath into out (outSize bytes). False when
   // enginePath is null, longer than maxLength characters, or the result does
   // not fit.
   bool resolve(const char *enginePath, char *out, U32 outSize, U32 maxLength);
}
