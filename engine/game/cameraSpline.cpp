/*
 * Links knots into a circular list and turns a spline time into a place, rotation and speed on the
 * path. Pushes and removals mark the time map stale, and the next query that needs it samples the
 * whole path again. Moving at a speed goes through that map: time becomes distance, the travelled
 * metres are added, and the sum becomes a time again. Positions come from the knots alone, which
 * lets the map be built from them.
 */
#include "game/cameraSpline.h"

#include "console/console.h"
#include "math/mathRoutineTable.h"

#include <cmath>
#include <cstdlib>

CameraSpline::~CameraSpline()
{
   removeAll();
}

//-----------------------------------------------------------------------------
// The ring

void CameraSpline::push_back(Knot *knot)
{
   if (!mFront)
   {
      knot->prev = knot->next = knot;
      mFront = knot;
   }
   else
   {
      Knot *back = mFront->prev;
      knot->prev = back;
      knot->next = mFront;
      back->next = knot;
      mFront->prev = knot;
   }
   mCount++;
   mMapDirty = true;
}

void CameraSpline::push_front(Knot *knot)
{
   // In a ring the place before the front is also the place after the back, so only mFront has to
   // move.
   push_back(knot);
   mFront = knot;
}

CameraSpline::Knot *CameraSpline::getKnot(S32 i) const
{
   if (!mFront)
      return nullptr;
   // Indices wrap round the ring, negative ones too.
   S32 steps = i % S32(mCount);
   // The remainder takes the sign of i: with 4 knots, -1 stays -1 and then becomes 3, the back
   // knot.
   if (steps < 0)
      steps += S32(mCount);
   Knot *knot = mFront;
   while (steps-- > 0)
      knot = knot->next;
   return knot;
}

// The knot must belong to this ring, since its neighbours and mCount change without a search.
CameraSpline::Knot *CameraSpline::remove(Knot *knot)
{
   if (knot->next == knot)
      mFront = nullptr;
   else
   {
      if (knot == mFront)
         mFront = knot->next;
      knot->prev->next = knot->next;
      knot->next->prev = knot->prev;
   }
   knot->prev = knot->next = nullptr;
   mCount--;
   mMapDirty = true;
   return knot;
}

void CameraSpline::removeAll()
{
   while (mFront)
      delete remove(mFront);
}

//-----------------------------------------------------------------------------
// Evaluation

void CameraSpline::position(F32 t, Point3F *out) const
{
   // Callers keep t within [0, mCount - 1]. Time 2.25 gives knot 2 and f = 0.25; at the back knot
   // k2 is k1 itself, so the path does not run on to the front.
   const S32 i = S32(std::floor(t));
   const Knot *k1 = getKnot(i);
   const Knot *k2 = k1->next == mFront ? k1 : k1->next;
   const F32 f = t - F32(i);
   if (k1->path == Knot::Spline)
   {
      // A kink or an end of the path stands in for its own outer neighbour, so knots beyond it do
      // not shape the segment.
      const Knot *k0 = (k1->type == Knot::Kink || k1 == mFront) ? k1 : k1->prev;
      const Knot *k3 = k2->type == Knot::Kink ? k2 : (k2->next == mFront ? k2 : k2->next);
      out->x = mathCatmullRom(f, k0->position.x, k1->position.x, k2->position.x, k3->position.x);
      out->y = mathCatmullRom(f, k0->position.y, k1->position.y, k2->position.y, k3->position.y);
      out->z = mathCatmullRom(f, k0->position.z, k1->position.z, k2->position.z, k3->position.z);
   }
   else
      *out = k1->position.plus(k2->position.minus(k1->position).times(f));
}

void CameraSpline::value(F32 t, Knot *result, bool skipRotation)
{
   if (!mFront)
      return;
   // Times off the path (or not numbers) hold at its ends.
   const F32 last = F32(mCount - 1);
   t = t >= 0 ? (t <= last ? t : last) : 0;
   position(t, &result->position);
   if (skipRotation)
      return;
   if (mMapDirty)
      buildTimeMap();

   // The rotation and speed blend between the nearest knots either side
   // that carry them.
   const S32 i = S32(std::floor(t));
   Knot *k1 = getKnot(i);
   Knot *k2 = k1->next == mFront ? k1 : k1->next;
   S32 start = i;
   S32 end = k2 == k1 ? i : i + 1;
   // Both walks stop at the ends of the path even on a PositionOnly knot, which then lends its own
   // rotation and speed.
   while (k1->type == Knot::PositionOnly && k1 != mFront)
   {
      k1 = k1->prev;
      start--;
   }
   while (k2->type == Knot::PositionOnly && k2 != getBack())
   {
      k2 = k2->next;
      end++;
   }
   if (start == end)
   {
      result->rotation = k1->rotation;
      result->speed = k1->speed;
      return;
   }
   const F32 d = getDistance(t);
   const F32 d1 = getDistance(F32(start));
   const F32 d2 = getDistance(F32(end));
   // Knots with no distance between them would divide by zero below; the later one wins.
   if (d1 == d2)
   {
      result->rotation = k2->rotation;
      result->speed = k2->speed;
      return;
   }
   // With the knots at 0 and 10 metres and t at 4 metres, w is 0.4, and speeds 2 and 7 blend to 4.
   const F32 w = (d - d1) / (d2 - d1);
   result->rotation.slerp(k1->rotation, k2->rotation, w);
   result->speed = k1->speed * (1 - w) + k2->speed * w;
}

//-----------------------------------------------------------------------------
// The time map

const Vector<CameraSpline::TimeMapEntry> &CameraSpline::getTimeMap()
{
   if (mMapDirty)
      buildTimeMap();
   return mTimeMap;
}

void CameraSpline::buildTimeMap()
{
   mTimeMap.clear();
   mTimeMap.reserve(mCount * 3 + 1);
   mTimeMap.pushBack({0, 0});
   // Cleared ahead of the early return: one entry is a complete map for a short spline, and the
   // queries answer 0 for it.
   mMapDirty = false;
   if (mCount < 2)
      return;

   // Read only on a rebuild, so a new value of the variable waits for the next change of the ring.
   const char *epsilonText = Con::getVariableString("CameraSpline::epsilon");
   const F32 epsilon = epsilonText[0] ? F32(atof(epsilonText)) : DefaultEpsilon;
   const F32 last = F32(mCount - 1);
   Point3F previous, recorded;
   position(0, &previous);
   recorded = previous;
   F32 length = 0;
   F32 t = 0;
   while (t < last)
   {
      const F32 before = t;
      t = t + SampleStep < last ? t + SampleStep : last;
      Point3F sample;
      position(t, &sample);
      length += sample.minus(previous).length();
      previous = sample;
      // Samples are kept where the path bends, at its end and at each knot.
      if (sample.minus(recorded).length() / length < epsilon || t == last || std::floor(t) != std::floor(before))
      {
         mTimeMap.pushBack({t, length});
         recorded = sample;
      }
   }
}

F32 CameraSpline::getDistance(F32 t)
{
   if (mMapDirty)
      buildTimeMap();
   if (mTimeMap.size() < 2)
      return 0;
   U32 i = 1;
   // Entries (1, 4) and (2, 10) give 7 metres for t = 1.5. The scan stops at the final entry, so a
   // later t extends the last stretch: 3 gives 16.
   while (i < mTimeMap.size() - 1 && mTimeMap[i].time < t)
      i++;
   const TimeMapEntry &a = mTimeMap[i - 1], &b = mTimeMap[i];
   if (b.time == a.time)
      return b.distance;
   return a.distance + (b.distance - a.distance) * (t - a.time) / (b.time - a.time);
}

F32 CameraSpline::getTime(F32 distance)
{
   if (mMapDirty)
      buildTimeMap();
   if (mTimeMap.size() < 2)
      return 0;
   U32 i = 1;
   while (i < mTimeMap.size() - 1 && mTimeMap[i].distance < distance)
      i++;
   const TimeMapEntry &a = mTimeMap[i - 1], &b = mTimeMap[i];
   if (b.distance == a.distance)
      return b.time;
   return a.time + (b.time - a.time) * (distance - a.distance) / (b.distance - a.distance);
}

F32 CameraSpline::advanceTime(F32 t, S32 deltaMs)
{
   if (mMapDirty)
      buildTimeMap();
   // The speed at t holds for the whole step: 5 metres a second over 200 ms adds 1 metre. Without
   // knots the speed stays 0.
   Knot knot;
   value(t, &knot);
   return getTime(getDistance(t) + F32(deltaMs) / 1000.0f * knot.speed);
}

F32 CameraSpline::advanceDist(F32 t, F32 metres)
{
   if (mMapDirty)
      buildTimeMap();
   return getTime(getDistance(t) + metres);
}
