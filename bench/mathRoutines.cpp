// Matrix product, full inverse, point transform and box transform per second,
// the portable routines against the SSE variant where one exists.
#include "math/mathMatrix.h"
#include "math/mathQuaternion.h"
#include "math/mathRandom.h"
#include "math/mathRoutineTable.h"
#include <benchmark/benchmark.h>

namespace
{

// Must stay a power of two, because the benchmarks wrap their index with & (MatrixCount - 1):
// after 255 comes 256 & 255 = 0. With another size the mask would skip entries.
const S32 MatrixCount = 256;

struct Fixture
{
   MatrixF matrices[MatrixCount];
   Point3F points[MatrixCount];

   Fixture()
   {
      // The fixed seed gives every routine and every run the same inputs, so their figures can be
      // compared.
      MRandomLCG random(1);
      for (S32 i = 0; i < MatrixCount; i++)
      {
         // The 0.1 keeps the axis from having zero length, which could not be normalized, as long
         // as nextFloat is not negative.
         Point3F axis(random.nextFloat() + 0.1f, random.nextFloat(), random.nextFloat());
         mathNormalize3F(axis);
         AngAxisF(axis, random.nextFloatInRange(-3.0f, 3.0f)).toMatrix(matrices[i]);
         matrices[i].setPosition(Point3F(random.nextFloat(), random.nextFloat(), random.nextFloat()));
         points[i].set(random.nextFloat(), random.nextFloat(), random.nextFloat());
      }
   }
};

// Built on the first call and shared by the benchmarks after that. It is const, so a routine that
// works in place needs its own copy.
const Fixture &fixture()
{
   static Fixture instance;
   return instance;
}

// Times one product per iteration, each matrix with its successor and 255 with 0. Taking the
// routine as a pointer makes the variants pay the same call cost.
void multiplyWith(benchmark::State &state, void (*multiply)(const MatrixF &, const MatrixF &, MatrixF &))
{
   const Fixture &f = fixture();
   MatrixF out;
   S32 i = 0;
   for (auto _ : state)
   {
      multiply(f.matrices[i], f.matrices[(i + 1) & (MatrixCount - 1)], out);
      benchmark::DoNotOptimize(out);
      i = (i + 1) & (MatrixCount - 1);
   }
   state.SetItemsProcessed(state.iterations());
}

void MatrixMultiplyPortable(benchmark::State &state)
{
   multiplyWith(state, mathMatrixMultiply_C);
}

void MatrixMultiplySSE(benchmark::State &state)
{
   multiplyWith(state, mathMatrixMultiplySSE);
}

void MatrixMultiplyThroughTable(benchmark::State &state)
{
   // Both installs come before multiplyWith, which is handed the value mathMatrixMultiply has at
   // that moment.
   mathInstall_C();
   mathInstallSSE();
   multiplyWith(state, mathMatrixMultiply);
}

void MatrixFullInverse(benchmark::State &state)
{
   const Fixture &f = fixture();
   S32 i = 0;
   for (auto _ : state)
   {
      // The inverse gets a fresh copy, so the copying is part of the measured time.
      MatrixF m = f.matrices[i];
      benchmark::DoNotOptimize(m.fullInverse());
      benchmark::DoNotOptimize(m);
      i = (i + 1) & (MatrixCount - 1);
   }
   state.SetItemsProcessed(state.iterations());
}

void MatrixAffineInverse(benchmark::State &state)
{
   const Fixture &f = fixture();
   S32 i = 0;
   for (auto _ : state)
   {
      MatrixF m = f.matrices[i];
      mathMatrixInverse(m);
      benchmark::DoNotOptimize(m);
      i = (i + 1) & (MatrixCount - 1);
   }
   state.SetItemsProcessed(state.iterations());
}

void PointTransform(benchmark::State &state)
{
   const Fixture &f = fixture();
   S32 i = 0;
   for (auto _ : state)
   {
      Point3F out;
      f.matrices[i].transformPointTo(f.points[i], out);
      benchmark::DoNotOptimize(out);
      i = (i + 1) & (MatrixCount - 1);
   }
   state.SetItemsProcessed(state.iterations());
}

void BoxTransform(benchmark::State &state)
{
   const Fixture &f = fixture();
   S32 i = 0;
   for (auto _ : state)
   {
      // The corners are set anew each time, so one iteration's result never feeds the next.
      Point3F min(-1.0f, -2.0f, -0.5f), max(1.0f, 2.0f, 0.5f);
      mathMatrixTransformBox(f.matrices[i], min, max);
      benchmark::DoNotOptimize(min);
      benchmark::DoNotOptimize(max);
      i = (i + 1) & (MatrixCount - 1);
   }
   state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(MatrixMultiplyPortable);
BENCHMARK(MatrixMultiplySSE);
BENCHMARK(MatrixMultiplyThroughTable);
BENCHMARK(MatrixFullInverse);
BENCHMARK(MatrixAffineInverse);
BENCHMARK(PointTransform);
BENCHMARK(BoxTransform);

BENCHMARK_MAIN();
