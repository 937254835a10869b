// The process-wide table of swappable math routines.
//
// Callers never test the processor: they call the inline entries below, which
// go through the table, so an installer run changes every caller at once. The
// table holds the portable routines from static initialisation on (before any
// installer runs); mathInstall re-installs them and replaces single slots
// with processor-specific routines. The table is written only by the
// installers on the main thread; other threads only read it.
#pragma once
#include "math/mathPoint.h"

class MatrixF;
class Plane3F;

struct MathRoutineTable
{
   S32 (*mathMulDivS)(S32 a, S32 b, S32 c);
   U32 (*mathMulDivU)(U32 a, U32 b, U32 c);
   F32 (*mathCatmullRom)(F32 t, F32 p0, F32 p1, F32 p2, F32 p3);
   void (*mathNormalize2F)(Point2F &p);
   void (*mathNormalize2FTo)(Point2F &p, F32 length);
   void (*mathNormalize2D)(Point2D &p);
   void (*mathNormalize2DTo)(Point2D &p, F64 length);
   void (*mathNormalize3DTo)(Point3D &p, F64 length);
   void (*mathNormalize3F)(Point3F &p);
   void (*mathNormalize3FTo)(Point3F &p, F32 length);
   void (*mathLerp3F)(const Point3F &a, const Point3F &b, F32 t, Point3F &out);
   void (*mathNormalize3D)(Point3D &p);
   void (*mathLerp3D)(const Point3D &a, const Point3D &b, F64 t, Point3D &out);
   void (*mathDotBatch)(const Point3F &normal, const Point3F *first, U32 count, S32 strideBytes, F32 *out);
   void (*mathDotBatchIndexed)(const Point3F &normal, const Point3F *base, U32 count, S32 strideBytes,
                               const S32 *index, F32 *out);
   void (*mathQuatToMatrix)(F32 x, F32 y, F32 z, F32 w, MatrixF &out);
   void (*mathEulerToMatrix)(const Point3F &euler, MatrixF &out);
   void (*mathEulerPointToMatrix)(const Point3F &euler, const Point3F &position, MatrixF &out);
   void (*mathMatrixIdentity)(MatrixF &out);
   void (*mathMatrixInverse)(MatrixF &m);
   void (*mathMatrixAffineInverse)(MatrixF &m);
   void (*mathMatrixTranspose)(MatrixF &m);
   void (*mathMatrixScale)(MatrixF &m, const Point3F &scale);
   void (*mathMatrixNormalize)(MatrixF &m);
   F32 (*mathMatrixDeterminant)(const MatrixF &m);
   void (*mathMatrixMultiply)(const MatrixF &a, const MatrixF &b, MatrixF &out);
   void (*mathMatrixMulPoint4)(const MatrixF &m, const Point4F &in, Point4F &out);
   void (*mathTransformPlane)(const MatrixF &m, const Point3F &scale, const Plane3F &in, Plane3F &out);
   void (*mathMatrixTransformBox)(const MatrixF &m, Point3F &min, Point3F &max);
};

extern MathRoutineTable mathRoutines;

// Extension flags of the installer; the processor properties use the same bits.
enum MathExtension
{
   MathExtensionC = 1,
   MathExtensionFPU = 2,
   MathExtensionMMX = 4,
   MathExtension3DNow = 8,
   MathExtensionSSE = 16,
};

// flags 0: the detected processor properties; otherwise flags AND those.
void mathInstall(U8 flags);
void mathInstall_C();
void mathInstallAsm();
void mathInstall3DNow();
void mathInstallSSE();

// The portable matrix product and the processor variant (exposed so that
// benchmarks and tests can compare them directly).
void mathMatrixMultiply_C(const MatrixF &a, const MatrixF &b, MatrixF &out);
void mathMatrixMultiplySSE(const MatrixF &a, const MatrixF &b, MatrixF &out);

// Out-of-line entry to slot 27 for other subsystems.
void mathTransformPlaneEntry(const MatrixF &m, const Point3F &scale, const Plane3F &in, Plane3F &out);

// Entries through the table. mulDiv with c = 0 returns 0.
inline S32 mathMulDivS(S32 a, S32 b, S32 c) { return mathRoutines.mathMulDivS(a, b, c); }
inline U32 mathMulDivU(U32 a, U32 b, U32 c) { return mathRoutines.mathMulDivU(a, b, c); }
inline F32 mathCatmullRom(F32 t, F32 p0, F32 p1, F32 p2, F32 p3) { return mathRoutines.mathCatmullRom(t, p0, p1, p2, p3); }
inline void mathNormalize2F(Point2F &p) { mathRoutines.mathNormalize2F(p); }
inline void mathNormalize2FTo(Point2F &p, F32 length) { mathRoutines.mathNormalize2FTo(p, length); }
inline void mathNormalize2D(Point2D &p) { mathRoutines.mathNormalize2D(p); }
inline void mathNormalize2DTo(Point2D &p, F64 length) { mathRoutines.mathNormalize2DTo(p, length); }
inline void mathNormalize3DTo(Point3D &p, F64 length) { mathRoutines.mathNormalize3DTo(p, length); }
// A vector of exactly zero length becomes (0, 0, 1).
inline void mathNormalize3F(Point3F &p) { mathRoutines.mathNormalize3F(p); }
inline void mathNormalize3FTo(Point3F &p, F32 length) { mathRoutines.mathNormalize3FTo(p, length); }
inline void mathLerp3F(const Point3F &a, const Point3F &b, F32 t, Point3F &out) { mathRoutines.mathLerp3F(a, b, t, out); }
inline void mathNormalize3D(Point3D &p) { mathRoutines.mathNormalize3D(p); }
inline void mathLerp3D(const Point3D &a, const Point3D &b, F64 t, Point3D &out) { mathRoutines.mathLerp3D(a, b, t, out); }
inline void mathDotBatch(const Point3F &normal, const Point3F *first, U32 count, S32 strideBytes, F32 *out)
{
   mathRoutines.mathDotBatch(normal, first, count, strideBytes, out);
}
inline void mathDotBatchIndexed(const Point3F &normal, const Point3F *base, U32 count, S32 strideBytes,
                                const S32 *index, F32 *out)
{
   mathRoutines.mathDotBatchIndexed(normal, base, count, strideBytes, index, out);
}
inline void mathQuatToMatrix(F32 x, F32 y, F32 z, F32 w, MatrixF &out) { mathRoutines.mathQuatToMatrix(x, y, z, w, out); }
inline void mathEulerToMatrix(const Point3F &euler, MatrixF &out) { mathRoutines.mathEulerToMatrix(euler, out); }
inline void mathEulerPointToMatrix(const Point3F &euler, const Point3F &position, MatrixF &out)
{
   mathRoutines.mathEulerPointToMatrix(euler, position, out);
}
inline void mathMatrixIdentity(MatrixF &out) { mathRoutines.mathMatrixIdentity(out); }
// Affine inverse with a general 3x3 part; a matrix whose 3x3 determinant is
// exactly 0 is left unchanged.
inline void mathMatrixInverse(MatrixF &m) { mathRoutines.mathMatrixInverse(m); }
inline void mathMatrixAffineInverse(MatrixF &m) { mathRoutines.mathMatrixAffineInverse(m); }
inline void mathMatrixTranspose(MatrixF &m) { mathRoutines.mathMatrixTranspose(m); }
inline void mathMatrixScale(MatrixF &m, const Point3F &scale) { mathRoutines.mathMatrixScale(m, scale); }
inline void mathMatrixNormalize(MatrixF &m) { mathRoutines.mathMatrixNormalize(m); }
inline F32 mathMatrixDeterminant(const MatrixF &m) { return mathRoutines.mathMatrixDeterminant(m); }
// out must be neither a nor b.
inline void mathMatrixMultiply(const MatrixF &a, const MatrixF &b, MatrixF &out) { mathRoutines.mathMatrixMultiply(a, b, out); }
inline void mathMatrixMulPoint4(const MatrixF &m, const Point4F &in, Point4F &out) { mathRoutines.mathMatrixMulPoint4(m, in, out); }
inline void mathTransformPlane(const MatrixF &m, const Point3F &scale, const Plane3F &in, Plane3F &out)
{
   mathRoutines.mathTransformPlane(m, scale, in, out);
}
inline void mathMatrixTransformBox(const MatrixF &m, Point3F &min, Point3F &max) { mathRoutines.mathMatrixTransformBox(m, min, max); }
