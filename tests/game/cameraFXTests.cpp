// Camera effects: a shake's damping and wave, how long it stays in the
// list, and how the list combines several effects.
#include "game/fx/cameraFX.h"
#include "math/mathRoutineTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
   /// An effect with a fixed transform, to see the order of the product.
   class FixedFX : public CameraFX
   {
   public:
      FixedFX(const MatrixF &transform, F32 duration)
      {
         mTransform = transform;
         mDuration = duration;
      }
   };

   // The setters come before init, so the effect is complete when it is returned. The callers hand
   // the pointer to a CameraFXList and do not delete it themselves.
   CameraShake *shake(F32 duration, const Point3F &amplitude, F32 falloff)
   {
      CameraShake *made = new CameraShake;
      made->setDuration(duration);
      made->setFrequency(Point3F(10, 10, 10));
      made->setAmplitude(amplitude);
      made->setFalloff(falloff);
      made->init();
      return made;
   }

   void expectMatrix(const MatrixF &actual, const MatrixF &expected)
   {
      for (U32 i = 0; i < 16; i++)
         EXPECT_NEAR(actual.m[i], expected.m[i], 1e-5f) << "element " << i;
   }
}

TEST(CameraFXList, AnEmptyListGivesTheIdentity)
{
   CameraFXList list;
   list.update(0.1f);
   expectMatrix(list.getTransform(), MatrixF());
}

TEST(CameraShake, FalloffTenDampsTheAmplitudeToOneHundredTwentyFirstAtItsEnd)
{
   CameraShake effect;
   effect.setDuration(1.0f);
   effect.setAmplitude(Point3F(121, 242, 363));
   effect.setFalloff(10.0f);
   effect.update(0.5f);
   // The damping is 1 / (falloff * t + 1)^2, with t the elapsed part of the duration. At t = 1 it
   // is 1 / 121, which brings 121, 242 and 363 down to 1, 2 and 3.
   EXPECT_NEAR(effect.getCurrentAmplitude().x, 121.0f / 36.0f, 1e-4f) << "half way: 1 / (5 + 1)^2";
   effect.update(0.5f);
   EXPECT_NEAR(effect.getCurrentAmplitude().x, 1.0f, 1e-4f);
   EXPECT_NEAR(effect.getCurrentAmplitude().y, 2.0f, 1e-4f);
   EXPECT_NEAR(effect.getCurrentAmplitude().z, 3.0f, 1e-4f);
   effect.update(1.0f);
   // t is held at 1. At t = 2 the divisor would be 21^2 = 441 and x would fall to about 0.27.
   EXPECT_NEAR(effect.getCurrentAmplitude().x, 1.0f, 1e-4f) << "past its end the damping stays";
}

TEST(CameraShake, ItsTransformMovesAndTurnsByTheSineOfEachAxis)
{
   CameraShake effect;
   effect.setDuration(100.0f);
   effect.setFrequency(Point3F(1, 0.5f, 0.25f));
   effect.setAmplitude(Point3F(0.2f, 0.1f, 0.3f));
   effect.setFalloff(0.0f);
   // Offsets stay 0 without init: a quarter second is a quarter wave of x.
   effect.update(0.25f);
   // Each axis is amplitude * sin(2 * pi * frequency * time). For x that is sin(pi / 2) = 1, for y
   // and z a quarter and an eighth of pi. Falloff 0 leaves the amplitudes undamped.
   const Point3F offset(0.2f, 0.1f * std::sin(0.25f * 3.1415927f), 0.3f * std::sin(0.125f * 3.1415927f));
   EXPECT_NEAR(effect.getTransform().getPosition().x, offset.x, 1e-5f);
   EXPECT_NEAR(effect.getTransform().getPosition().y, offset.y, 1e-5f);
   EXPECT_NEAR(effect.getTransform().getPosition().z, offset.z, 1e-5f);
   MatrixF turn;
   // Each unit of offset also turns the camera by 10 degrees about the same axis, so 0.2 along x
   // gives 2 degrees.
   mathEulerToMatrix(offset.times(10.0f * 3.1415927f / 180.0f), turn);
   turn.setPosition(offset);
   expectMatrix(effect.getTransform(), turn);
}

TEST(CameraFXList, AShakeOfOneAndAHalfSecondsCountsInThreeHalfSecondFramesThenIsGone)
{
   CameraFXList list;
   CameraShake *effect = shake(1.5f, Point3F(1, 1, 1), 10.0f);
   // Copied after init and before the list gets the effect, so the twin has the same offsets and
   // runs through the same wave.
   CameraShake twin = *effect;
   list.add(effect);
   for (U32 frame = 0; frame < 3; frame++)
   {
      list.update(0.5f);
      twin.update(0.5f);
      // Without this the comparison below could pass with two identities and prove nothing.
      ASSERT_GT(twin.getTransform().getPosition().length(), 1e-4f) << "frame " << frame;
      expectMatrix(list.getTransform(), twin.getTransform());
      // The third frame reaches 1.5 seconds: the effect still counts in that frame's transform,
      // but has already left the list. The next update then gives the identity.
      EXPECT_EQ(list.getCount(), frame < 2 ? 1u : 0u) << "frame " << frame;
   }
   list.update(0.5f);
   expectMatrix(list.getTransform(), MatrixF());
}

TEST(CameraFXList, TwoEffectsMultiplyInTheOrderTheyWereAdded)
{
   MatrixF first;
   mathEulerToMatrix(Point3F(0, 0, 1.0f), first);
   MatrixF second;
   second.setPosition(Point3F(3, 0, 0));
   CameraFXList list;
   list.add(new FixedFX(first, 10.0f));
   list.add(new FixedFX(second, 10.0f));
   list.update(0.1f);
   MatrixF expected = first;
   expected.postMultiply(second);
   expectMatrix(list.getTransform(), expected);
   // The other order differs: the turn moves the translation.
   MatrixF other = second;
   other.postMultiply(first);
   // m[3] is the x of the translation. Turned by 1 radian, the 3 becomes 3 * cos(1), about 1.62;
   // in the other order it stays 3.
   EXPECT_GT(std::fabs(other.m[3] - expected.m[3]), 0.1f);
}

TEST(CameraShake, AShakeOfNoLengthOrNegativeFalloffStaysFinite)
{
   const struct
   {
      // Length 0 would make the elapsed part 0 / 0, and falloff -1 would make the damping's
      // divisor (-1 + 1)^2 = 0 at the end.
      F32 duration, falloff;
   } cases[] = {{0.0f, 10.0f}, {1.0f, -1.0f}, {1.0f, -5.0f}};
   for (const auto &c : cases)
   {
      CameraFXList list;
      list.add(shake(c.duration, Point3F(1, 1, 1), c.falloff));
      list.update(c.duration == 0.0f ? 0.0f : 1.0f);
      for (F32 value : list.getTransform().m)
         EXPECT_TRUE(std::isfinite(value)) << c.duration << " " << c.falloff;
      EXPECT_EQ(list.getCount(), 0u);
   }
}
