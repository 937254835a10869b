// Test helpers for threads on a shape instance: the quaternion keys most
// sequences use, a fixture holding a shape read from writer bytes with one
// instance on it, and the matrix comparison the animation tests make.
#pragma once
#include "shapeTestSupport.h"
#include "math/mathMatrix.h"
#include "math/mathQuaternion.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"
#include "ts/writer/shapeWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace threadTest
{
   constexpr float kPi = 3.14159265f;
   const shapeWriter::Quat16 kIdentity{0, 0, 0, 32767};
   const shapeWriter::Quat16 kQuarterTurn{0, 0, 23170, 23170}; // 90 degrees about z

   inline void expectMatrixNear(const MatrixF &expected, const MatrixF &actual, const std::string &what,
                                F32 tolerance = 2e-4f)
   {
      for (U32 r = 0; r < 4; r++)
         for (U32 c = 0; c < 4; c++)
            EXPECT_NEAR(expected(r, c), actual(r, c), tolerance) << what << " row " << r << " column " << c;
   }

   // A turn of the angle about z, placed at the point.
   inline MatrixF turnAt(F32 angle, Point3F at)
   {
      MatrixF m;
      AngAxisF(Point3F(0, 0, 1), angle).toMatrix(m);
      m.setPosition(at);
      return m;
   }

   // A shape and one instance on it. Call loadShape from SetUp under
   // ASSERT_NO_FATAL_FAILURE: it fails when the shape does not read or does
   // not hold the sequences the test counts on.
   class ShapeInstanceTest : public ::testing::Test
   {
   protected:
      void loadShape(const shapeWriter::Shape &source, U32 sequenceCount)
      {
         shape = shapeTest::load(shapeWriter::write(source));
         ASSERT_TRUE(shape);
         ASSERT_EQ(shape->sequences.size(), sequenceCount);
         instance.reset(new TSShapeInstance(shape.get(), false));
      }

      // A new thread on the sequence at the position.
      TSThread *play(S32 sequence, F32 pos)
      {
         TSThread *thread = instance->createThread();
         instance->setThreadSequence(thread, sequence, pos);
         return thread;
      }

      std::unique_ptr<TSShape> shape;
      std::unique_ptr<TSShapeInstance> instance;
   };
}
