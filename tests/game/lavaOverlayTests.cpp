// The lava overlay's grid: its size for a viewport, the wobble of its
// texture coordinates and the viewports it refuses.
#include "game/lavaOverlay.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(LavaOverlay, TheGridHasFiftyColumnsPerUnitOfAspectAndFiftyRows)
{
   // The column count is the aspect times 50, cut to a whole number: 1024 / 768 * 50 = 66.7 gives
   // 66 and 1920 / 1080 * 50 = 88.9 gives 88. The last four are too small to draw: 3 x 100 gives
   // 1.5, so one column, which spans no width. A height of 0 must give 0 columns instead of a
   // division by zero.
   const struct
   {
      S32 width, height, columns;
      bool drawable;
   } cases[] = {{1024, 768, 66, true}, {800, 600, 66, true}, {600, 600, 50, true}, {1920, 1080, 88, true},
                {1, 100, 0, false},   {3, 100, 1, false},   {800, 0, 0, false},   {0, 0, 0, false}};
   for (const auto &c : cases)
   {
      LavaOverlayState state;
      state.setup(c.width, c.height, 0);
      EXPECT_EQ(state.columns, c.columns) << c.width << " x " << c.height;
      EXPECT_EQ(state.rows, 50);
      EXPECT_EQ(state.drawable(), c.drawable) << c.width << " x " << c.height;
   }
   LavaOverlayState state;
   state.setup(1024, 768, 0);
   EXPECT_NEAR(state.aspect, 1.3333f, 1e-4f);
}

TEST(LavaOverlay, TheGridSpansTheScreenAndItsCoordinatesWobbleAndDriftWithTime)
{
   LavaOverlayState state;
   state.setup(1024, 768, 0);
   const LavaOverlayState::Vertex first = state.vertex(0, 0, false);
   // The flag selects the row above the given one, so row 48 with true is row 49, the last of 50,
   // and column 65 is the last of 66. That is the corner opposite to first.
   const LavaOverlayState::Vertex last = state.vertex(48, 65, true);
   EXPECT_FLOAT_EQ(first.x, -1.0f);
   EXPECT_FLOAT_EQ(first.y, -1.0f);
   EXPECT_FLOAT_EQ(last.x, 1.0f);
   EXPECT_FLOAT_EQ(last.y, 1.0f);
   // At time 0 the phase and drift are 0: s = s0 + 0.02 sin(4 pi s0).
   EXPECT_FLOAT_EQ(first.s, 0.0f);
   const LavaOverlayState::Vertex mid = state.vertex(0, 8, false);
   const F32 s0 = state.aspect * 8.0f / 65.0f;
   EXPECT_NEAR(mid.s, s0 + 0.02f * std::sin(4.0f * 3.14159265f * s0), 1e-5f);

   // Four seconds on: phase 8 and drift 0.1.
   LavaOverlayState later;
   later.setup(1024, 768, 4000);
   EXPECT_FLOAT_EQ(later.phase, 8.0f);
   EXPECT_FLOAT_EQ(later.drift, 0.1f);
   const LavaOverlayState::Vertex moved = later.vertex(0, 8, false);
   EXPECT_NEAR(moved.s, s0 + 0.02f * std::sin(8.0f + 4.0f * 3.14159265f * s0) + 0.1f, 1e-5f);
   EXPECT_EQ(moved.x, mid.x) << "the grid stays; only its coordinates move";
}

TEST(LavaOverlay, TheSecondLayerRunsAPhaseOfTenAhead)
{
   LavaOverlayState first;
   first.setup(800, 600, 1500);
   LavaOverlayState second = first;
   // Only the phase differs between the two states, so grid and drift cancel out in b.t - a.t and
   // just the two sine terms are left.
   second.phase += 10.0f;
   const LavaOverlayState::Vertex a = first.vertex(10, 20, true), b = second.vertex(10, 20, true);
   // Row 10 with the flag set is row 11, and 50 rows have 49 gaps. Unlike s, t is not stretched by
   // the aspect.
   const F32 t0 = 11.0f / 49.0f;
   EXPECT_NEAR(b.t - a.t,
               0.02f * (std::sin(first.phase + 10.0f + 4.0f * 3.14159265f * t0) -
                        std::sin(first.phase + 4.0f * 3.14159265f * t0)),
               1e-5f);
   EXPECT_GT(std::fabs(b.s - a.s), 1e-3f);
}
