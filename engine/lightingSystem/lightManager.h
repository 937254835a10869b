// LightManager: the register of one scene graph's dynamic lights, and the
// place where every lit object gets its lights.
//
// Once a frame, before the scene is traversed, registerLights asks every
// member of "LightSet" to add its light records. For each object drawn with
// GL lighting, qnSetupLights builds an ambient/sun light that suits the
// object, scores every registered light against the object's box, keeps the
// best (at most "$pref::LightManager::qnMaxBestLights") and installs the
// first eight as GL lights; resetGLLights turns GL lighting off after the
// draw. Terrain and interiors select lights for a sphere or a box
// (setupLightsInSphere, setupLightsInBox) and read bestLights themselves.
//
// Invariants a caller must know:
// - The manager holds pointers only; a registered record must outlive the
//   frame's drawing.
// - Among lights of equal score the order of registration holds (the
//   frame's lights first, then the object's own), so the same scene lights
//   the same way every run. A record registered twice is scored once.
// - A record whose colour, radius or position is not a finite number
//   scores 0 and is never installed.
// - What scoring needs of a registered record alone (its model, its
//   brightness, whether it is finite) is worked out once between two
//   changes of the registered lights: records stay unchanged from their
//   registration to the end of the frame's drawing.
// - Main thread only; one object is set up at a time.
#pragma once
#include "core/tVector.h"
#include "lightingSystem/qnLightRecord.h"
#include "math/mathBox.h"
#include "math/mathColor.h"

class SceneObject;
class GBitmap;
class qnRelightFilterEditor;

/// What a light object offers an object that names it in its light group:
/// its record while it is a static light that is switched on and enabled,
/// else null.
class qnLightGroupMember
{
public:
   virtual ~qnLightGroupMember() = default;
   virtual qnLightRecord *getLinkedLightRecord() = 0;
};

class LightManager
{
public:
   /// The light-selection limits of the three kinds of caller.
   enum
   {
      MaxGLLights = 8,
      TerrainMaxLights = 31,
      InteriorMaxLights = 32,
   };
   /// The static-occluder kind bit that occlusion rays test against.
   static const U32 StaticOccluderMask = 0x10000000;
   /// A score value below this becomes 0.
   static constexpr F32 ScoreThreshold = 0.0039215f;

   LightManager();

   // The frame's lights -----------------------------------------------------
   /// clearLights, then every member of "LightSet" registers its lights
   /// (relight: scene lighting is collecting them for its light maps).
   void registerLights(bool relight);
   void clearLights();
   /// Appends a record; null is ignored.
   void addLight(qnLightRecord *light);
   /// The sun's slot (index 0 is the only one), or defaultLight when empty.
   qnLightRecord *getSpecialLight(U32 index);
   void setSpecialLight(qnLightRecord *light) { mSpecialLight = light; }
   const Vector<qnLightRecord *> &getLights() const { return mLights; }
   /// How many times registerLights ran.
   U32 getRegistrationCount() const { return mRegistrations; }

   // Per object -------------------------------------------------------------
   /// Selects and installs the lights for one object.
   void qnSetupLights(SceneObject *object);
   /// Selection only (no GL lights), for terrain and interiors.
   void setupLightsInSphere(SceneObject *object, const Point3F &centre, F32 radius, U32 maxLights);
   void setupLightsInBox(SceneObject *object, const Box3F &box, U32 maxLights);
   /// Ends object lighting: no GL lights, empty selection.
   void resetGLLights();
   const Vector<qnLightRecord *> &getBestLights() const { return mBestLights; }
   void getBestLights(Vector<qnLightRecord *> &out) const;
   const Vector<qnLightRecord *> &getObjectLights() const { return mObjectLights; }

   // The steps of a selection, open to the light maps and tests.
   void setupZoneRestriction(bool active, SceneObject *object);
   /// bestLights := lights then objectLights, each record once, in order.
   void collectCandidates();
   void selectBestLights(SceneObject *object, const Box3F &box, U32 maxLights, bool sphereMode);
   void scoreLight(qnLightRecord *light, SceneObject *object, const Box3F &box, const Point3F &centre, F32 radius,
                   bool sphereMode);
   void installGLLights();
   /// trunc(brightness x attenuation x weight x 1024), 0 when brightness x
   /// attenuation is below ScoreThreshold.
   static S32 computeScore(F32 brightness, F32 attenuation, F32 weight);

   // Filters ----------------------------------------------------------------
   /// The mission lighting filter of the zone (or zone 0) applied to a
   /// light's colours.
   static void applyMissionLightingFilter(ColorF &colour, ColorF &ambient, S32 zone);
   /// Whether scene lighting relights an object of this box.
   static bool passesRelightFilter(const Box3F &box, bool force);
   /// The position the relight filter measures from: the 3D edit control
   /// sets it to its camera's each time it stores its camera.
   static void setRelightFilterCentre(const Point3F &centre) { smRelightFilterCentre = centre; }
   static const Point3F &getRelightFilterCentre() { return smRelightFilterCentre; }
   /// The world editor shows, in magenta, the box of every server interior
   /// that it does not ignore and that the filter would relight (forced).
   static void renderRelightFilter(qnRelightFilterEditor *editor);

   /// Copies each block's first texel over the block (2 x 2 at profile
   /// quality 1, 4 x 4 at 2) in a light map of ColorF texels.
   static void applyLightingProfile(ColorF *texels, U32 width, U32 height);

   // GL helpers -------------------------------------------------------------
   static bool canBlendTerrainDynamicLighting();
   /// "$pref::LightManager::qnUseDynamicShadows" and
   /// "$pref::LightManager::qnMultipleDynamicShadows".
   static bool useDynamicShadows();
   static bool multipleDynamicShadows();
   static bool canUseDetailMaps();
   /// The current texture unit combines RGB = texture x previous at scale 2
   /// and alpha = texture x previous; nothing without texture combining.
   static void setCombineModulate2x();
   /// The current texture unit back to RGB scale 1 and replace mode.
   static void resetCombine();

   /// What the manager set up for the object about to be drawn, which shape
   /// drawing reads: the object's flags, whether adaptive self-illumination
   /// is active (useObjectColor) with its colour (objectColor), and whether
   /// the object uses it at all (handlesSelfIllumination).
   struct ObjectLighting
   {
      bool useObjectColor = false;
      ColorF objectColor = ColorF(0, 0, 0, 1);
      bool handlesSelfIllumination = false;
      bool receiveSunLight = true;
      bool useCustomAmbientLighting = false;
      bool customAmbientSelfIllumination = false;
   };
   static ObjectLighting smObjectLighting;

   /// The record qnSetupLights fills for the object being set up.
   static qnLightRecord objectAmbientLight;
   /// The constructor defaults, for an empty special slot.
   static qnLightRecord defaultLight;

private:
   /// Zone ids of the object being set up; -2 when cleared.
   struct ZoneRestriction
   {
      bool active = false;
      S32 zones[2] = {-1, -1};
   };
   bool passesZoneTest(const qnLightRecord *light) const;
   /// The record's frame-long scoring terms, worked out afresh unless it
   /// is a registered light already worked out since the lights changed.
   static void computeScoringMemo(const qnLightRecord *light, qnLightRecord::ScoringMemo &memo);
   void scoreCandidate(qnLightRecord *light, const qnLightRecord::ScoringMemo &memo, SceneObject *object,
                       const Box3F &box, const Point3F &centre, F32 radius, bool sphereMode);
   F32 occlusionVisibility(qnLightRecord *light, SceneObject *object, const Box3F &box, const Point3F &centre);
   void addLightGroupLights(SceneObject *object);
   void buildObjectAmbientLight(SceneObject *object, const ColorF &ambient, bool outside, ColorF &selfIllumination);

   qnLightRecord *mSpecialLight;
   Vector<qnLightRecord *> mLights;
   Vector<qnLightRecord *> mObjectLights;
   Vector<qnLightRecord *> mBestLights;
   Vector<S32> mBestScores;
   U32 mRegistrations;
   /// The registered lights changed since their memos were stamped.
   bool mLightsChanged;
   U32 mLightsStamp;

   static ZoneRestriction smZoneRestriction;
   static U32 smSelectionMark;
   static U32 smLightsStamp;
   static Point3F smRelightFilterCentre;
};
