/*
 * Moves rectangles, groups of four floats and whole matrices between memory and a stream, one
 * element at a time. A reader takes elements in the order its matching writer puts them, so the
 * two must change together.
 */
#include "math/mathIO.h"

#include "core/stream.h"

bool readRectI(Stream &stream, RectI *rect)
{
   bool ok = stream.read(&rect->point.x);
   // The stream call stands left of && so that an earlier failure cannot short-circuit it and
   // shift the elements that follow.
   ok = stream.read(&rect->point.y) && ok;
   ok = stream.read(&rect->extent.x) && ok;
   return stream.read(&rect->extent.y) && ok;
}

bool writeRectI(Stream &stream, const RectI &rect)
{
   bool ok = stream.write(rect.point.x);
   ok = stream.write(rect.point.y) && ok;
   ok = stream.write(rect.extent.x) && ok;
   return stream.write(rect.extent.y) && ok;
}

bool mathReadFloat4(Stream &stream, F32 values[4])
{
   bool ok = true;
   for (U32 i = 0; i < 4; i++)
      ok = stream.read(&values[i]) && ok;
   return ok;
}

bool mathWriteFloat4(Stream &stream, const F32 values[4])
{
   bool ok = true;
   for (U32 i = 0; i < 4; i++)
      ok = stream.write(values[i]) && ok;
   return ok;
}

bool mathReadMatrix(Stream &stream, MatrixF *matrix)
{
   bool ok = true;
   for (F32 &value : matrix->m)
      ok = stream.read(&value) && ok;
   return ok;
}

bool mathWriteMatrix(Stream &stream, const MatrixF &matrix)
{
   bool ok = true;
   for (F32 value : matrix.m)
      ok = stream.write(value) && ok;
   return ok;
}
