// The fuzz targets' own assertion: a broken invariant aborts, and the fuzzer
// reports the input that broke it (assert is compiled out of the fuzz
// build).
#pragma once
#include <cstdlib>

inline void check(bool condition)
{
   if (!condition)
      abort();
}
