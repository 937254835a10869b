// CameraSpline: a path of knots (position, rotation, speed) for cameras that
// glide along it, interpolated through Catmull-Rom or straight segments and
// measured by a time map that turns spline time into travelled distance, so
// that a camera moves at its knots' speeds in metres a second.
//
// Invariants a caller must know:
// - The knots form a ring reached through its front knot; spline time t
//   names knot floor(t) and the way to the next. The end of the path is
//   held: past the back knot the position stays on it.
// - A pushed knot belongs to the spline; remove hands it back to the caller
//   to free, removeAll and the destructor free every knot.
// - The time map is rebuilt lazily after any change of the ring; a spline of
//   fewer than two knots has distance 0 everywhere.
// - Knot type PositionOnly takes its rotation and speed from the nearest
//   normal knots either side, blended by distance; Kink stops the curve
//   bending through the knot.
#pragma once
#include "core/tVector.h"
#include "math/mathPoint.h"
#include "math/mathQuaternion.h"

class CameraSpline
{
public:
   struct Knot
   {
      enum Type
      {
         Normal = 0,
         PositionOnly = 1,
         Kink = 2,
      };
      enum Path
      {
         Linear = 0,
         Spline = 1,
      };

      Knot() = default;
      Knot(const Point3F &position, const QuaternionF &rotation, F32 speed, S32 type = Normal, S32 path = Spline)
         : position(position), rotation(rotation), speed(speed), type(type), path(path)
      {
      }

      Point3F position;
      QuaternionF rotation;
      F32 speed = 0;   ///< metres a second
      S32 type = Normal;
      S32 path = Spline;   ///< of the segment that starts here
      F32 distance = 0;
      Knot *prev = nullptr;
      Knot *next = nullptr;
   };

   /// Time a sample of the time map steps on.
   static constexpr F32 SampleStep = 0.05f;
   /// "CameraSpline::epsilon" when the variable is empty.
   static constexpr F32 DefaultEpsilon = 0.9f;

   CameraSpline() = default;
   ~CameraSpline();
   CameraSpline(const CameraSpline &) = delete;
   CameraSpline &operator=(const CameraSpline &) = delete;

   void push_back(Knot *knot);
   void push_front(Knot *knot);
   /// The knot i steps after the front (wrapping round the ring); null when
   /// the spline is empty.
   Knot *getKnot(S32 i) const;
   Knot *front() const { return mFront; }
   Knot *getBack() const { return mFront ? mFront->prev : nullptr; }
   U32 size() const { return mCount; }
   /// Unlinks the knot and hands it back to be freed.
   Knot *remove(Knot *knot);
   void removeAll();

   /// The knot at spline time t, held within [0, size - 1]: its position,
   /// and unless skipRotation its rotation and speed. Nothing without knots.
   void value(F32 t, Knot *result, bool skipRotation = false);
   /// Metres travelled from time 0 to time t, and the time at which that
   /// many metres are travelled.
   F32 getDistance(F32 t);
   F32 getTime(F32 distance);
   /// The time after deltaMs at the speed of the knot at t.
   F32 advanceTime(F32 t, S32 deltaMs);
   F32 advanceDist(F32 t, F32 metres);

   struct TimeMapEntry
   {
      F32 time;
      F32 distance;
   };
   const Vector<TimeMapEntry> &getTimeMap();

private:
   void buildTimeMap();
   void position(F32 t, Point3F *out) const;

   Knot *mFront = nullptr;
   U32 mCount = 0;
   Vector<TimeMapEntry> mTimeMap;
   bool mMapDirty = true;
};
