// Raw little-endian stream forms of rectangles, four-float values and
// matrices:
//   readRectI / writeRectI            S32 point x, point y, extent x, extent y
//   mathReadFloat4 / mathWriteFloat4  F32 x, y, z, w (a quaternion or a plane)
//   mathReadMatrix / mathWriteMatrix  16 x F32, the elements in row order
// Each tries every element, even after one failed, and answers true only
// when all succeeded.
#pragma once
#include "math/mathMatrix.h"
#include "math/mathRect.h"

class Stream;

bool readRectI(Stream &stream, RectI *rect);
bool writeRectI(Stream &stream, const RectI &rect);
bool mathReadFloat4(Stream &stream, F32 values[4]);
bool mathWriteFloat4(Stream &stream, const F32 values[4]);
bool mathReadMatrix(Stream &stream, MatrixF *matrix);
bool mathWriteMatrix(Stream &stream, const MatrixF &matrix);
