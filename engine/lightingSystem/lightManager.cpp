/*
 * Collects the lights registered for a frame, picks the strongest for one scene object or box, and
 * sets them up as fixed-function GL lights. Registration fills a list; for an object, a reset then
 * clears the previous object's state, an ambient record and the linked group lights are added, a
 * zone restriction is set, and the candidates are scored, sorted and installed. That order
 * matters, since the reset empties what the later steps fill and the scoring reads the zone
 * restriction. The object state, the zone restriction and the preferences are static, so all
 * managers share them and they describe the last object set up. The rest covers the relight
 * filter, the coarsening of lighting texels, and the texture-combine state.
 */
#include "lightingSystem/lightManager.h"
#include "collision/collision.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "lightingSystem/qnDynamicLightingCache.h"
#include "lightingSystem/qnLightingModel.h"
#include "lightingSystem/qnRelightFilterEditor.h"
#include "math/mathTypes.h"
#include "platform/platformGL.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"
#include "sim/netConnection.h"
#include "sim/sceneObject.h"

#include <cmath>

namespace
{
   // Bit tested against an object's type mask. It exempts interiors from the zone restriction and
   // picks them out for the relight filter display.
   const U32 InteriorObjectType = 0x8;

   /// Scene objects resolve their "lightGroupName" to the light-group
   /// members among the objects it names.
   bool isLightGroupMember(SimObject *object)
   {
      return dynamic_cast<qnLightGroupMember *>(object) != nullptr;
   }
   // The comma expression makes the registration happen during static initialisation; the constant
   // itself carries no information.
   const bool sLightTestRegistered = (SceneObject::setLightObjectTest(isLightGroupMember), true);
}

LightManager::ObjectLighting LightManager::smObjectLighting;
// One record reused for each object's ambient light. A pointer to it goes into the object's light
// list, so its contents hold only until the next object is set up.
qnLightRecord LightManager::objectAmbientLight;
// Stands in when there is no special light, so getSpecialLight never returns null. It is also the
// starting value of the object ambient record.
qnLightRecord LightManager::defaultLight;
// Zones of the object being lit, at most two. -2 marks an unused slot.
LightManager::ZoneRestriction LightManager::smZoneRestriction;
// Raised once per candidate collection. A record already carrying the current mark is in the list,
// which removes duplicates without a search.
U32 LightManager::smSelectionMark;
// Source of the stamps that tell whether a scoring memo is current. It is shared by the managers
// so that one does not accept a memo computed under another's list.
U32 LightManager::smLightsStamp;
Point3F LightManager::smRelightFilterCentre(0, 0, 0);

namespace
{
   // The preferences, bound as script variables by every manager.
   struct Preferences
   {
      bool dynamicParticleSystemLighting;
      bool blendedTerrainDynamicLighting;
      // Upper limit for qnSetupLights. A negative value is treated as 0 there, because a plain
      // conversion to unsigned would lift the limit instead.
      S32 maxBestLights;
      // 1 shares one texel over 2x2 blocks, 2 over 4x4 blocks; other values leave the texels
      // alone.
      S32 lightingProfileQuality;
      bool lightingProfileAllowShadows;
      bool useDynamicShadows;
      // Lower is finer: 0 casts to seven points, 1 skips the points on faces turned from the
      // light, 2 casts to the centre only, and 3 or more turns the occlusion test off.
      S32 dynamicLightingOcclusionQuality;
      S32 dynamicShadowQuality;
      bool multipleDynamicShadows;
      bool inGUIEditor;
      bool interiorDetailMaps;
      bool filterRelight;
      bool filterRelightVisible;
      bool filterRelightByDistance;
      // Used as half the edge of an axis-aligned cube, not as a sphere's radius: 60 gives a cube
      // 120 on a side.
      F32 filterRelightByDistanceRadius;
      Point3F filterRelightByDistancePosition;
   };
   // Filled by position, so the values must stay in the order of the fields above: 10 is
   // maxBestLights and 60 is the relight distance. A field inserted in the middle of the struct
   // needs its value at the same place here.
   const Preferences DefaultPreferences = {true, true, 10, 0, true, true, 1, 0, true, false, true,
                                           false, true, true, 60.0f, Point3F(0, 0, 0)};
   Preferences prefs = DefaultPreferences;

   void bindPreferences()
   {
      // The variables are bound to the fields of this one static object, so their addresses stay
      // valid when a manager goes away. Making another manager puts the fields back to the
      // defaults first.
      prefs = DefaultPreferences;
      // A scene made without a console (a benchmark's) runs on the defaults.
      if (!Con::isActive())
         return;
      Con::bindVariable("$pref::LightManager::qnDynamicParticleSystemLighting", TypeBool,
                        &prefs.dynamicParticleSystemLighting);
      Con::bindVariable("$pref::LightManager::qnBlendedTerrainDynamicLighting", TypeBool,
                        &prefs.blendedTerrainDynamicLighting);
      Con::bindVariable("$pref::LightManager::qnMaxBestLights", TypeS32, &prefs.maxBestLights);
      Con::bindVariable("$pref::LightManager::qnLightingProfileQuality", TypeS32, &prefs.lightingProfileQuality);
      Con::bindVariable("$pref::LightManager::qnLightingProfileAllowShadows", TypeBool,
                        &prefs.lightingProfileAllowShadows);
      Con::bindVariable("$pref::LightManager::qnUseDynamicShadows", TypeBool, &prefs.useDynamicShadows);
      Con::bindVariable("$pref::LightManager::qnDynamicLightingOcclusionQuality", TypeS32,
                        &prefs.dynamicLightingOcclusionQuality);
      Con::bindVariable("$pref::LightManager::qnDynamicShadowQuality", TypeS32, &prefs.dynamicShadowQuality);
      Con::bindVariable("$pref::LightManager::qnMultipleDynamicShadows", TypeBool, &prefs.multipleDynamicShadows);
      Con::bindVariable("$LightManager::qnInGUIEditor", TypeBool, &prefs.inGUIEditor);
      Con::bindVariable("$pref::Interior::qnDetailMaps", TypeBool, &prefs.interiorDetailMaps);
      Con::bindVariable("SceneLighting::qnFilterRelight", TypeBool, &prefs.filterRelight);
      Con::bindVariable("SceneLighting::qnFilterRelightVisible", TypeBool, &prefs.filterRelightVisible);
      Con::bindVariable("SceneLighting::qnFilterRelightByDistance", TypeBool, &prefs.filterRelightByDistance);
      Con::bindVariable("SceneLighting::qnFilterRelightByDistanceRadius", TypeF32,
                        &prefs.filterRelightByDistanceRadius);
      Con::bindVariable("SceneLighting::qnFilterRelightByDistancePosition", TypePoint3F,
                        &prefs.filterRelightByDistancePosition);
   }

   ColorF scaled(const ColorF &c, F32 s)
   {
      return ColorF(c.red * s, c.green * s, c.blue * s, c.alpha * s);
   }

   // Clamping after the sum keeps two bright inputs from leaving the colour range: 0.7 + 0.6
   // becomes 1, not 1.3.
   ColorF clampedSum(const ColorF &a, const ColorF &b)
   {
      ColorF sum(a.red + b.red, a.green + b.green, a.blue + b.blue, a.alpha + b.alpha);
      sum.clamp();
      return sum;
   }

   // Zone 0 is the outdoors. An object that straddles a doorway and has zone 0 among its
   // references counts as outside; one with no zone references counts as inside.
   bool isOutside(const SceneObject *object)
   {
      for (const ZoneRef *ref = object->getZoneRefs(); ref; ref = ref->nextInObject)
         if (ref->zone == 0)
            return true;
      return false;
   }
}

LightManager::LightManager() : mSpecialLight(nullptr), mRegistrations(0), mLightsChanged(true), mLightsStamp(0)
{
   bindPreferences();
}

// The frame's lights ---------------------------------------------------------

void LightManager::registerLights(bool relight)
{
   // Starting from an empty list keeps the previous frame's lights from being registered twice. It
   // happens even when there is no light set, which leaves the manager with no lights.
   clearLights();
   mRegistrations++;
   SimSet *set = Sim::gLightSet;
   if (!set)
      return;
   // A member may leave the set while registering (an effect ending): walk
   // by index over the set as it is then.
   for (U32 i = 0; i < set->size(); i++)
      set->at(i)->registerLights(this, relight);
}

void LightManager::clearLights()
{
   mSpecialLight = nullptr;
   mLights.clear();
   mObjectLights.clear();
   // Makes the next collection take a new stamp, so brightness and model memos from the earlier
   // list are computed afresh.
   mLightsChanged = true;
}

// Keeps the pointer only, so the record must stay alive until the list is cleared. Null is dropped
// here, which is why the later loops do not test for it.
void LightManager::addLight(qnLightRecord *light)
{
   if (!light)
      return;
   mLights.pushBack(light);
   mLightsChanged = true;
}

qnLightRecord *LightManager::getSpecialLight(U32 index)
{
   return index == 0 && mSpecialLight ? mSpecialLight : &defaultLight;
}

// Per object -----------------------------------------------------------------

void LightManager::buildObjectAmbientLight(SceneObject *object, const ColorF &sampled, bool outside,
                                           ColorF &selfIllumination)
{
   const qnLightRecord *sun = getSpecialLight(0);
   qnLightRecord &light = objectAmbientLight;
   // Every field zero (occlusionFactor too: installed, the record lights by
   // its ambient colour only), then the object's case.
   light = defaultLight;
   // Type, direction and colours are overwritten below as the object's flags demand. The order of
   // the tests is the priority: dynamic lighting, then custom ambient, then sunlight, then
   // light-map lighting. If none applies, the light stays black.
   light.type = qnLightRecord::Ambient;
   light.position.set(0, 0, 0);
   light.direction.set(0, 0, -1);
   light.colour = light.ambient = ColorF(0, 0, 0, 0);
   light.radius = 0.0f;
   light.spotAngle = 0.0f;
   light.castsShadows = sun->castsShadows;
   light.useNormals = false;
   light.occlusionFactor = 0.0f;
   if (object->getLightAsDynamic())
   {
      if (outside)
      {
         light.type = qnLightRecord::Directional;
         light.direction = sun->direction;
      }
      // Half goes to the colour and half to the ambient part, so the two add up to the sampled
      // value: a sample of 0.8 gives 0.4 and 0.4.
      light.colour = light.ambient = scaled(sampled, 0.5f);
   }
   else if (object->getUseCustomAmbientLighting() && !object->getCustomAmbientSelfIllumination())
      light.colour = light.ambient = scaled(object->getCustomAmbientLighting(), 0.5f);
   else if (object->getReceiveSunLight())
   {
      light.type = qnLightRecord::Directional;
      if (outside)
         light.direction = sun->direction;
      // With light-map lighting the sample replaces the sun's colour, so the object follows the
      // brightness where it stands; the sun's ambient part is added in either case.
      light.colour = object->getReceiveLMLighting() ? scaled(sampled, 0.8f) : sun->colour;
      light.ambient = sun->ambient;
   }
   else if (object->getReceiveLMLighting())
      light.colour = light.ambient = scaled(sampled, 0.5f);
   // With custom ambient lighting the caller's value, half the custom colour, is left untouched.
   if (!object->getUseCustomAmbientLighting())
      selfIllumination = clampedSum(light.colour, light.ambient);
   // Puts the light far back along its own rays, so code that reads a position still sees it come
   // from the right side. For direction (0, 0, -1) the position is (0, 0, 10000).
   light.position = light.direction.times(-10000.0f);
   mObjectLights.pushBack(&light);
}

// The object stores ghost indices rather than pointers, so each is resolved through the server
// connection at every setup. An index that yields no group member, or a member without a record,
// is skipped.
void LightManager::addLightGroupLights(SceneObject *object)
{
   const Vector<S32> &ghosts = object->getLightGroupGhosts();
   if (ghosts.empty())
      return;
   NetConnection *connection = NetConnection::getServerConnection();
   if (!connection)
      return;
   for (S32 index : ghosts)
   {
      qnLightGroupMember *member = dynamic_cast<qnLightGroupMember *>(connection->ghostForIndex(index));
      qnLightRecord *light = member ? member->getLinkedLightRecord() : nullptr;
      if (!light)
         continue;
      // Set before scoring, where it raises the weight to 6. This also works for a light that had
      // registered itself, since both lists point at the same record.
      light->linked = true;
      mObjectLights.pushBack(light);
   }
}

void LightManager::qnSetupLights(SceneObject *object)
{
   PROFILE_SCOPE(LightManager_qnSetupLights);
   // Must come first: it empties the object's light list, which the two steps below fill.
   resetGLLights();
   const bool outside = isOutside(object);
   ObjectLighting &state = smObjectLighting;
   state.receiveSunLight = object->getReceiveSunLight();
   state.handlesSelfIllumination = object->getUseAdaptiveSelfIllumination();
   state.useCustomAmbientLighting = object->getUseCustomAmbientLighting();
   state.customAmbientSelfIllumination = object->getCustomAmbientSelfIllumination();
   // The value used when the object gives no sampled ambient colour, or when it uses custom
   // ambient lighting.
   ColorF selfIllumination = scaled(object->getCustomAmbientLighting(), 0.5f);

   ColorF sampled;
   if (object->getLightingAmbientColor(&sampled))
      buildObjectAmbientLight(object, sampled, outside, selfIllumination);
   addLightGroupLights(object);

   state.useObjectColor = state.handlesSelfIllumination;
   // Without self-illumination objectColor keeps the value of an earlier object, so it means
   // something only while useObjectColor is true.
   if (state.useObjectColor)
      state.objectColor = selfIllumination;
   setupZoneRestriction(true, object);
   const S32 maxLights = prefs.maxBestLights;
   selectBestLights(object, object->getRenderWorldBox(), maxLights < 0 ? 0u : U32(maxLights), false);
   installGLLights();
}

// The sphere is handed on as its enclosing cube, and selection measures its radius to a corner of
// that cube. A sphere of radius 10 is therefore scored with about 17.3.
void LightManager::setupLightsInSphere(SceneObject *object, const Point3F &centre, F32 radius, U32 maxLights)
{
   const Point3F extent(radius, radius, radius);
   setupLightsInBox(object, Box3F(centre.minus(extent), centre.plus(extent)), maxLights);
}

// Only selects. GL lighting stays disabled, and the result is read with getBestLights. As the
// reset empties the object's own lights, the candidates are the registered ones alone.
void LightManager::setupLightsInBox(SceneObject *object, const Box3F &box, U32 maxLights)
{
   resetGLLights();
   setupZoneRestriction(true, object);
   selectBestLights(object, box, maxLights, true);
}

void LightManager::resetGLLights()
{
   smZoneRestriction.active = false;
   smZoneRestriction.zones[0] = smZoneRestriction.zones[1] = -2;
   mObjectLights.clear();
   mBestLights.clear();
   const GLfloat black[4] = {0, 0, 0, 0};
   const GLfloat white[4] = {1, 1, 1, 1};
   // Black ambient and white diffuse let a light's diffuse colour through unchanged and ignore its
   // GL ambient part.
   glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
   glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
   // GL light state persists between objects. Without this, an object with two lights drawn after
   // one with five would keep the other three.
   for (S32 i = MaxGLLights - 1; i >= 0; i--)
      glDisable(GLenum(GL_LIGHT0 + i));
   glDisable(GL_LIGHTING);
}

void LightManager::getBestLights(Vector<qnLightRecord *> &out) const
{
   out = mBestLights;
}

void LightManager::setupZoneRestriction(bool active, SceneObject *object)
{
   smZoneRestriction.active = false;
   smZoneRestriction.zones[0] = smZoneRestriction.zones[1] = -2;
   // Interiors light their own zones through their light maps.
   if (!active || !object || (object->getTypeMask() & InteriorObjectType))
      return;
   smZoneRestriction.active = true;
   U32 taken = 0;
   // Only the first two zones are kept; an object spanning more is tested against those two alone.
   // With no zone references both slots stay at -2, which passesZoneTest treats as reaching no
   // restricted light.
   for (const ZoneRef *ref = object->getZoneRefs(); ref && taken < 2; ref = ref->nextInObject)
      smZoneRestriction.zones[taken++] = ref->zone;
}

void LightManager::collectCandidates()
{
   // Registration order, each record once: a light that registered itself
   // and came again through the object's light group counts at its first
   // place.
   const U32 mark = ++smSelectionMark;
   mBestLights.clear();
   if (mLightsChanged)
   {
      mLightsChanged = false;
      // 0 is kept free as the stamp of a memo that is not current, so the counter steps over it
      // when it wraps.
      if (++smLightsStamp == 0)
         smLightsStamp = 1;
      mLightsStamp = smLightsStamp;
   }
   for (qnLightRecord *light : mLights)
      if (light->selectionMark != mark)
      {
         light->selectionMark = mark;
         mBestLights.pushBack(light);
      }
   // The object's own lights change from object to object: never taken
   // from a memo.
   for (qnLightRecord *light : mObjectLights)
      if (light->selectionMark != mark)
      {
         light->selectionMark = mark;
         // Clears the stamp so that the memo is recomputed. The shared ambient record especially
         // has new colours for each object while its address stays the same.
         light->scoringMemo.stamp = 0;
         mBestLights.pushBack(light);
      }
}

void LightManager::selectBestLights(SceneObject *object, const Box3F &box, U32 maxLights, bool sphereMode)
{
   collectCandidates();
   const Point3F centre = box.getCenter();
   // Half the box's diagonal, the radius of the sphere around the box.
   const F32 radius = box.max.minus(centre).length();
   for (qnLightRecord *light : mBestLights)
   {
      qnLightRecord::ScoringMemo &memo = light->scoringMemo;
      // Brightness, model and the finite check do not depend on the object, so a registered light
      // computes them once per stamp and not once per object.
      if (memo.stamp != mLightsStamp)
      {
         computeScoringMemo(light, memo);
         memo.stamp = mLightsStamp;
      }
      scoreCandidate(light, memo, object, box, centre, radius, sphereMode);
   }
   // The first maxLights of the candidates sorted by score, highest first,
   // with the registration order among equal scores: each light goes in
   // after every kept light that scores as much, and what falls past the
   // end is dropped. No memory is needed; a light below the last kept one
   // costs one comparison.
   // The kept lights' scores sit beside them, so that the walk reads no
   // record.
   const U32 count = mBestLights.size();
   // Sorting happens inside mBestLights itself. The write position never passes the read position
   // i, so no unread candidate is overwritten.
   const U32 room = maxLights < count ? maxLights : count;
   mBestScores.resize(room);
   qnLightRecord **lights = mBestLights.address();
   S32 *scores = mBestScores.address();
   U32 kept = 0;
   for (U32 i = 0; i < count; i++)
   {
      qnLightRecord *light = lights[i];
      const S32 score = light->score;
      // A score of 0 means the light does not reach the object, so the result may hold fewer than
      // maxLights. With room for 2 and scores 5, 9, 5, the second light moves ahead of the first
      // and the third is dropped, because the kept 5 came earlier.
      if (score <= 0 || (kept == room && (room == 0 || scores[kept - 1] >= score)))
         continue;
      // While there is room the list grows by one; once full, the last kept light's slot is reused
      // and that light falls out.
      U32 j = kept < room ? kept++ : kept - 1;
      for (; j > 0 && scores[j - 1] < score; j--)
      {
         lights[j] = lights[j - 1];
         scores[j] = scores[j - 1];
      }
      lights[j] = light;
      scores[j] = score;
   }
   mBestLights.resize(kept);
}

bool LightManager::passesZoneTest(const qnLightRecord *light) const
{
   // Lights that do not ask for zone restriction pass everywhere, and so does every light while
   // the restriction is inactive, as it is for interiors.
   if (!smZoneRestriction.active || !light->diffuseRestrictZone)
      return true;
   const S32 first = smZoneRestriction.zones[0], second = smZoneRestriction.zones[1];
   if (first <= -1)
      return false;
   return light->passesZoneRestriction(first) || (second >= 0 && light->passesZoneRestriction(second));
}

S32 LightManager::computeScore(F32 brightness, F32 attenuation, F32 weight)
{
   F32 value = brightness * attenuation;
   // Written as a negated comparison so that a NaN product also becomes 0; the plain "less than"
   // would let it through.
   if (!(value >= ScoreThreshold))
      value = 0.0f;
   // The factor 1024 keeps fractions apart in an integer score: brightness 0.5, attenuation 0.5
   // and weight 4 give 1024, if 0.25 passes the threshold.
   const F32 score = value * weight * 1024.0f;
   // Far beyond any real light: held at the largest score.
   return score < 2147483520.0f ? S32(score) : 2147483520;
}

void LightManager::computeScoringMemo(const qnLightRecord *light, qnLightRecord::ScoringMemo &memo)
{
   memo.finite = light->isFinite();
   memo.model = qnLightingModel::find(light->lightingModelName);
   if (light->isDirectional())
      memo.brightness = 0.346f * (light->colour.red + light->ambient.red) +
                        0.588f * (light->colour.green + light->ambient.green) +
                        0.07f * (light->colour.blue + light->ambient.blue);
   else
      memo.brightness = light->attachedColour
                           ? 0.5f
                           : (light->colour.red + light->colour.green + light->colour.blue) * 0.3333f;
}

// Scores one light outside a selection. It works on a local memo, so the record's own memo and
// stamp are untouched, but the score, and where it applies the occlusion factor, are written to
// the record. The zone test uses whatever restriction was set last.
void LightManager::scoreLight(qnLightRecord *light, SceneObject *object, const Box3F &box, const Point3F &centre,
                              F32 radius, bool sphereMode)
{
   qnLightRecord::ScoringMemo memo;
   computeScoringMemo(light, memo);
   scoreCandidate(light, memo, object, box, centre, radius, sphereMode);
}

void LightManager::scoreCandidate(qnLightRecord *light, const qnLightRecord::ScoringMemo &memo, SceneObject *object,
                                  const Box3F &box, const Point3F &centre, F32 radius, bool sphereMode)
{
   // Written first so that each early return below leaves the light unselected and not with the
   // previous object's score.
   light->score = 0;
   if (!memo.finite || !passesZoneTest(light))
      return;
   F32 weight = 1.0f, brightness = 1.0f, attenuation = 1.0f;
   qnLightingModel *model = memo.model;
   if (sphereMode)
   {
      // The model answers for the light bound to it, so the range query must sit between setLight
      // and resetLight.
      model->setLight(light);
      const F32 reach = radius + model->getMaxRange(true, false);
      model->resetLight();
      if (reach <= 0.0f)
         attenuation = 0.0f;
      else
      {
         // Falls linearly from 1 at the centre to 0 where the two spheres just touch. With radius
         // 10 and range 20 the reach is 30, so a light 15 away gets 0.5. Brightness and weight
         // stay at 1 in this mode, so only distance ranks the lights.
         const F32 a = 1.0f - centre.minus(light->position).length() / reach;
         attenuation = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
      }
      light->score = computeScore(brightness, attenuation, weight);
      return;
   }
   if (light->isSpot())
   {
      bool lit = false;
      // The bits of i choose min or max on each axis, which visits all eight corners. One corner
      // not behind the spot plane is enough to keep the light.
      for (U32 i = 0; i < 8 && !lit; i++)
      {
         const Point3F corner((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                              (i & 4) ? box.max.z : box.min.z);
         lit = light->spotPlane.sideOfPoint(corner) != -1;
      }
      if (!lit)
         return;
   }
   if (light->isDirectional())
   {
      // Distance plays no part for a directional light. The weight of 6 places it ahead of equally
      // bright local lights unless they are linked.
      weight = 6.0f;
      brightness = memo.brightness;
      light->score = computeScore(brightness, attenuation, weight);
      return;
   }
   brightness = memo.brightness;
   attenuation = model->getScoreAttenuation(light, centre);
   // A static light at attenuation 0.25 ranks level with an equally bright moving one at 1.
   weight = light->linked ? 6.0f : (light->isStatic() ? 4.0f : 1.0f);
   // The record is shared between objects, so the factor is reset here before this object's
   // occlusion may lower it.
   light->occlusionFactor = 1.0f;
   // Rays are the costly part, so they are cast only for static shadow-casting lights that would
   // otherwise contribute.
   if (light->isStatic() && light->castsShadows && attenuation > 0.0f && prefs.dynamicLightingOcclusionQuality < 3 &&
       object && object->getUseLightingOcclusion())
   {
      const F32 visibility = occlusionVisibility(light, object, box, centre);
      // Visibility lowers the rank as well as the factor stored in the record: attenuation 0.8 at
      // visibility 0.5 counts as 0.4.
      attenuation *= visibility;
      light->occlusionFactor = visibility;
   }
   light->score = computeScore(brightness, attenuation, weight);
}

F32 LightManager::occlusionVisibility(qnLightRecord *light, SceneObject *object, const Box3F &box,
                                      const Point3F &centre)
{
   qnDTSDynamicLightingCache::Entry &entry = qnDTSDynamicLightingCache::getEntry(object, light);
   // The result is reused until the object's or the light's change count moves, so anything that
   // alters occlusion must raise one of them to be noticed.
   if (entry.valid && entry.objectChangeCount == object->getLightingChangeCount() &&
       entry.lightChangeCount == light->changeCount)
      return entry.visibility;
   entry.valid = true;
   entry.objectChangeCount = object->getLightingChangeCount();
   entry.lightChangeCount = light->changeCount;

   const S32 quality = prefs.dynamicLightingOcclusionQuality;
   // The centre, then the centre moved onto each face of the box.
   Point3F samples[7] = {centre, centre, centre, centre, centre, centre, centre};
   samples[1].x = box.max.x;
   samples[2].x = box.min.x;
   samples[3].y = box.max.y;
   samples[4].y = box.min.y;
   samples[5].z = box.max.z;
   samples[6].z = box.min.z;
   const U32 sampleCount = quality < 2 ? 7 : 1;
   const Point3F towardObject = centre.minus(light->position);
   U32 tested = 0, occluded = 0;
   // The rays end within the object's own box, so its collision is switched off to keep it from
   // blocking its own light. The matching resume below must be reached on every path.
   object->suspendCollision();
   for (U32 i = 0; i < sampleCount; i++)
   {
      // Faces turned away from the light cannot be seen from it.
      if (quality > 0 && mathDot(samples[i].minus(centre), towardObject) > 0.0f)
         continue;
      tested++;
      RayHit hit;
      if (gClientContainer.castRay(light->position, samples[i], StaticOccluderMask, &hit))
         occluded++;
   }
   object->resumeCollision();
   entry.visibility = tested ? 1.0f - F32(occluded) / F32(tested) : 1.0f;
   return entry.visibility;
}

void LightManager::installGLLights()
{
   // The list is sorted by score, so the lights beyond GL's slots that go without one are the
   // weakest.
   const U32 count = mBestLights.size() < MaxGLLights ? mBestLights.size() : U32(MaxGLLights);
   glEnable(GL_LIGHTING);
   const GLfloat black[4] = {0, 0, 0, 0};
   // GL starts with a global ambient of 0.2, which would brighten each lit object; black leaves
   // the ambient part to the chosen lights.
   glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
   for (U32 i = 0; i < count; i++)
   {
      qnLightRecord *light = mBestLights[i];
      qnLightingModel *model = qnLightingModel::find(light->lightingModelName);
      model->setLight(light);
      glEnable(GLenum(GL_LIGHT0 + i));
      model->setupGLLight(GL_LIGHT0 + i);
      // Undoes setLight before the next light binds a model, which may be the same one.
      model->resetLight();
   }
}

// Filters --------------------------------------------------------------------

bool LightManager::passesRelightFilter(const Box3F &box, bool force)
{
   // Force ignores the two switches that turn the filter on, but not filterRelightVisible, which
   // when off rejects each box that gets this far.
   if (!force && (!prefs.filterRelight || !prefs.filterRelightByDistance))
      return true;
   if (!prefs.filterRelightVisible)
      return false;
   const F32 half = prefs.filterRelightByDistanceRadius;
   const Point3F extent(half, half, half);
   return box.overlaps(Box3F(smRelightFilterCentre.minus(extent), smRelightFilterCentre.plus(extent)));
}

namespace
{
   void collectInterior(SceneObject *object, void *key)
   {
      // The container passes the key back untyped; it must be the vector of scene objects given to
      // forEachObject.
      if (object->getTypeMask() & InteriorObjectType)
         static_cast<Vector<SceneObject *> *>(key)->pushBack(object);
   }
}

void LightManager::renderRelightFilter(qnRelightFilterEditor *editor)
{
   if (!editor)
      return;
   // Gathered first: drawing may not run inside the container's walk.
   Vector<SceneObject *> interiors;
   gServerContainer.forEachObject(collectInterior, &interiors);
   const ColorI colour(255, 0, 255, 255);
   for (SceneObject *interior : interiors)
      if (!editor->objClassIgnored(interior) && passesRelightFilter(interior->getWorldBox(), true))
         editor->renderObjectBox(interior, colour);
}

void LightManager::applyLightingProfile(ColorF *texels, U32 width, U32 height)
{
   const S32 quality = prefs.lightingProfileQuality;
   // The mask holds the low coordinate bits to drop, so blocks are 2 or 4 texels wide; it must be
   // a power of two less one.
   const U32 mask = quality == 1 ? 1 : (quality == 2 ? 3 : 0);
   if (!mask || !texels)
      return;
   for (U32 y = 0; y < height; y++)
      for (U32 x = 0; x < width; x++)
         if ((x & mask) || (y & mask))
            texels[y * width + x] = texels[(y & ~mask) * width + (x & ~mask)];
}

// GL helpers -----------------------------------------------------------------

namespace
{
   bool multitextureUsable()
   {
      return gGLState.ARBMultitexture && !Con::getVariableBool("$pref::OpenGL::disableARBMultitexture", false);
   }
}

bool LightManager::useDynamicShadows()
{
   return prefs.useDynamicShadows;
}

bool LightManager::multipleDynamicShadows()
{
   return prefs.multipleDynamicShadows;
}

bool LightManager::canBlendTerrainDynamicLighting()
{
   // Without usable multitexture only one unit counts, whatever the driver reports. The blend
   // needs at least three.
   const S32 units = multitextureUsable() ? gGLState.maxTextureUnits : 1;
   return prefs.blendedTerrainDynamicLighting && units > 2;
}

bool LightManager::canUseDetailMaps()
{
   return prefs.interiorDetailMaps && multitextureUsable() && gGLState.maxTextureUnits >= 4;
}

// Sets the active texture unit to output twice the texture times the previous colour, so a texel
// of 0.5 leaves the colour unchanged and brighter ones lighten it. Alpha is multiplied without the
// doubling. Without the extension the unit keeps its current mode.
void LightManager::setCombineModulate2x()
{
   if (!gGLState.EXTTextureEnvCombine)
      return;
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT);
   glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_EXT, GL_MODULATE);
   glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_EXT, GL_TEXTURE);
   glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_EXT, GL_SRC_COLOR);
   glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_EXT, GL_PREVIOUS_EXT);
   glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_EXT, GL_SRC_COLOR);
   glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE_EXT, 2);
   glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_EXT, GL_MODULATE);
   glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_EXT, GL_TEXTURE);
   glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_EXT, GL_SRC_ALPHA);
   glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_EXT, GL_PREVIOUS_EXT);
   glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA_EXT, GL_SRC_ALPHA);
}

void LightManager::resetCombine()
{
   if (gGLState.EXTTextureEnvCombine)
      glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE_EXT, 1);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}
