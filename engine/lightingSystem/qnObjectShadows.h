// qnObjectShadows: the dynamic shadows one shape-based object casts, one per
// light that shadows it. When the object draws its shadow the set picks the
// lights from the light manager's selection for the object, works out a
// direction and a strength for each, and has a Shadow draw the object (with
// its mounted images, its mounted object and a wheeled vehicle's wheels)
// into a mask and onto the terrain and interiors below.
//
// Invariants a caller must know:
// - Shadows are keyed by the light record itself (its full address); when
//   a record is destroyed every set forgets its shadows for it.
// - A set that holds any shadow entry is in the global list; a sweep
//   (cleanupAll, at most every 2000 ms of real time) frees the shadows not
//   used for 6000 ms and drops sets idle that long from the list.
// - Light directions change at most every 20 ms and a fifth of the way at a
//   time, so shadows swing smoothly.
// - Real time comes from the platform clock (setClock replaces it for
//   tests); a stored time later than now is taken as 0.
// - Main thread only.
#pragma once
#include "core/tVector.h"
#include "game/shapeShadowCaster.h"
#include "math/mathPoint.h"

#include <map>

class Shadow;
struct qnLightRecord;

class qnObjectShadows : public ShapeShadowCaster
{
public:
   static const U32 CleanupIntervalMs = 2000;
   static const U32 IdleLifetimeMs = 6000;
   /// Directions are recomputed only when more than this passed.
   static const U32 DirectionIntervalMs = 19;
   /// Shadow strength before the light's colour: 3, then 3 / (k + 1).
   static constexpr F32 StartStrength = 3.0f;

   /// One light's shadow and its smoothed direction.
   struct ShadowEntry
   {
      Shadow *shadow = nullptr;
      U32 lastUsed = 0;
      U32 lastDirectionUpdate = 0;
      Point3F direction = Point3F(0, 0, -1);
   };

   /// One shadow a frame draws: its light, its entry, the direction toward
   /// the ground and the strength (0 to 1).
   struct Cast
   {
      qnLightRecord *light;
      ShadowEntry *entry;
      Point3F direction;
      F32 strength;
   };

   /// What the choice of shadows reads of the object.
   struct Subject
   {
      Point3F position;
      U32 typeMask;
      /// The first zone the object lies in (0 outside).
      S32 firstZone;
   };

   qnObjectShadows() = default;
   ~qnObjectShadows() override;
   qnObjectShadows(const qnObjectShadows &) = delete;
   qnObjectShadows &operator=(const qnObjectShadows &) = delete;

   void render(ShapeBase *object, TSShapeInstance *instance, F32 distance, F32 fogAmount, F32 farLevel,
               F32 minLevel, S32 nodeIndex, bool canMove, bool canAnimate) override;

   /// The shadows a frame draws from the object's best lights, in order
   /// (a shadow per light that passes; with multiple shadows off the first
   /// that prepares is drawn): makes the entries, smooths their directions.
   void chooseCasts(const Vector<qnLightRecord *> &bestLights, const Subject &subject, bool multipleShadows,
                    qnLightRecord *sun, U32 now, Vector<Cast> &out);

   /// The set is drawn now: it joins the global list.
   void markUsed(U32 now);
   /// Frees every shadow (in key order) and leaves the global list.
   void clear();
   /// The sweep of one set at the given time.
   void cleanup(U32 now);

   bool isRegistered() const { return mRegistered; }
   U32 getLastUsed() const { return mLastUsed; }
   /// Entries made (a freed shadow leaves its entry) and live shadows.
   U32 getEntryCount() const { return U32(mShadows.size()); }
   U32 getShadowCount() const;
   ShadowEntry *findEntry(const qnLightRecord *light);

   /// Once per time event: a sweep when 2000 ms passed since the last.
   static void cleanupAll();
   static void cleanupAll(U32 now);
   /// A light record is going: every set frees its shadows for it.
   static void forgetLight(const qnLightRecord *light);
   static U32 getRegisteredCount();
   /// Shadow masks drawn since start (a texture rebuilt each).
   static U32 getMaskRenderCount();

   /// The strength a light's shadow takes from its colour: s x 0.5 for a
   /// colour from an attached object, else s x its largest channel; then x
   /// 1.5, held to 0..1.
   static F32 colourStrength(F32 strength, const qnLightRecord &light);
   /// The target of the smoothed direction with multiple shadows off: the
   /// two best-scored lights' directions weighted by their scores.
   static Point3F blendedTarget(const Vector<qnLightRecord *> &bestLights, const Subject &subject);

   static void setClock(U32 (*clock)());
   static U32 now();

private:
   ShadowEntry &entryFor(qnLightRecord *light);
   void join();
   void leave();
   /// The entry's direction a fifth of the way to the target, at most every
   /// 20 ms.
   static void smoothDirection(ShadowEntry &entry, const Point3F &target, U32 now);
   static Point3F lightDirection(const qnLightRecord &light, const Subject &subject);
   static void drawObject(Shadow &shadow, ShapeBase *object, TSShapeInstance *instance, F32 distance,
                          const Point3F &reference);

   bool mRegistered = false;
   U32 mLastUsed = 0;
   std::map<const qnLightRecord *, ShadowEntry> mShadows;
};
