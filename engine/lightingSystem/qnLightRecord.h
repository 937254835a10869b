// qnLightRecord: one light, as every part of the engine sees it.
//
// Records are owned by the objects that embed them (the sun, effects, light
// objects); the light manager only holds pointers for the frame and never
// frees one. A record registered for a frame must stay alive and unchanged
// until that frame's drawing ends. Destroying a record forgets its cached
// occlusion results, so a later record at the same address starts afresh.
//
// Light kinds (S32 codes, kept in stored lighting data):
//   0 Point        dynamic omni light, falls off with distance
//   1 Spot         dynamic spot light, falls off with distance
//   2 Directional  the sun; the ambient/sun light of an object outside
//   3 Ambient      the ambient light of an object
//   4 StaticPoint  static light object: scoring weight 4, occlusion test
//   5 StaticSpot   static spot light object
#pragma once
#include "core/stringTable.h"
#include "math/mathColor.h"
#include "math/mathMatrix.h"
#include "math/mathPlane.h"
#include "math/mathPoint.h"
#include "platform/types.h"

struct qnLightRecord
{
   enum Type : S32
   {
      Point = 0,
      Spot = 1,
      Directional = 2,
      Ambient = 3,
      StaticPoint = 4,
      StaticSpot = 5,
   };

   qnLightRecord();
   qnLightRecord(const qnLightRecord &other);
   qnLightRecord &operator=(const qnLightRecord &other);
   ~qnLightRecord();

   /// Spot kinds (1, 5), static kinds (4, 5), directional kinds (2, 3).
   bool isSpot() const { return type == Spot || type == StaticSpot; }
   bool isStatic() const { return type == StaticPoint || type == StaticSpot; }
   bool isDirectional() const { return type == Directional || type == Ambient; }
   /// The zone is one of the light's two zones.
   bool isInZone(S32 zone) const { return zone == this->zone || zone == secondZone; }
   /// True for a light not restricted to its zones, else isInZone.
   bool passesZoneRestriction(S32 zone) const { return !diffuseRestrictZone || isInZone(zone); }
   /// Colour, radius and position (and direction) are finite numbers: a
   /// record that fails scores 0 and is never installed.
   bool isFinite() const;

   S32 type;
   Point3F position;
   /// Directional kinds: the way the light travels. Spot kinds: from the
   /// lit area back to the light (GL's spot direction is its negation).
   Point3F direction;
   ColorF colour;
   ColorF ambient;
   F32 radius;
   S32 score;
   /// Full cone angle in degrees.
   F32 spotAngle;
   /// Reached the object through its light group: scoring weight 6.
   bool linked;
   bool castsShadows;
   bool diffuseRestrictZone;
   bool ambientRestrictZone;
   S32 zone;
   S32 secondZone;
   F32 localAmbientAmount;
   bool smoothSpotLight;
   bool doubleSidedAmbient;
   /// The colour comes from an attached object: scored with brightness 0.5.
   bool attachedColour;
   /// Interned; null or empty selects the default model.
   InternedString lightingModelName;
   bool useNormals;
   MatrixF transform;
   /// Through a spot light, facing along the spot.
   Plane3F spotPlane;
   /// Visibility from the object being set up (0 to 1), written by scoring.
   F32 occlusionFactor;
   /// Grows whenever a light object moves and is re-zoned.
   U32 changeCount;
   bool isLightObject;
   /// Lights surfaces that face away from it too (the interiors' light pass).
   bool lightsBackFaces;
   /// Moves every frame (lit projectiles): caches of what it lights are
   /// never reused.
   bool dynamic;

   /// Caches keyed on records in other subsystems hear of every record being
   /// destroyed; at most MaxDestroyListeners.
   typedef void (*DestroyListener)(const qnLightRecord *light);
   enum
   {
      MaxDestroyListeners = 4,
   };
   static void addDestroyListener(DestroyListener listener);

   /// The light manager's mark against scoring one record twice in one
   /// selection (not part of the light).
   U32 selectionMark;

   /// What the light manager works out of a registered record once for all
   /// of a frame's selections (not part of the light): good while stamp is
   /// the manager's stamp of its registered lights. A copy starts without.
   struct ScoringMemo
   {
      ScoringMemo() = default;
      ScoringMemo(const ScoringMemo &) {}
      ScoringMemo &operator=(const ScoringMemo &)
      {
         stamp = 0;
         return *this;
      }
      U32 stamp = 0;
      bool finite = false;
      F32 brightness = 0.0f;
      class qnLightingModel *model = nullptr;
   };
   ScoringMemo scoringMemo;
};

typedef qnLightRecord::Type qnLightType;
