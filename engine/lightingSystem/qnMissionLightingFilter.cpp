/*
 * Carries colour settings from a datablock to the lights of a zone. The datablock and the placed
 * object each write their state to a bit stream and read it back in the same order. On the client,
 * onAdd puts the object into a global set and onRemove takes it out.
 * LightManager::applyMissionLightingFilter searches that set for the filter that fits a zone and
 * passes its datablock to applyFilter, which changes the two colours in place.
 */
#include "lightingSystem/qnMissionLightingFilter.h"
#include "console/console.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "lightingSystem/lightManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/netConnection.h"

#include <cmath>

ImplementDataBlockClass(qnMissionLightingFilterData);
ImplementNetObjectClass(qnMissionLightingFilter);

namespace
{
   const U32 StaticObjectType = 0x1;
   const U32 StaticTSObjectType = 0x1000000;
   const U32 StaticRenderedObjectType = 0x4000000;
}

//------------------------------------------------------------------------------
// qnMissionLightingFilterData

qnMissionLightingFilterData::qnMissionLightingFilterData()
   : cinematicFilter(false), lightingIntensity(1.0f), lightingFilter(1, 1, 1, 1), cinematicFilterAmount(1.0f),
     cinematicFilterReferenceIntensity(1.0f), cinematicFilterReferenceColor(1, 1, 1, 1)
{
}

void qnMissionLightingFilterData::declareFields()
{
   Parent::declareFields();
   addField("CinematicFilter", TypeBool, FieldOffset(cinematicFilter, qnMissionLightingFilterData));
   addField("LightingIntensity", TypeF32, FieldOffset(lightingIntensity, qnMissionLightingFilterData));
   addField("LightingFilter", TypeColorF, FieldOffset(lightingFilter, qnMissionLightingFilterData));
   addField("CinematicFilterAmount", TypeF32, FieldOffset(cinematicFilterAmount, qnMissionLightingFilterData));
   addField("CinematicFilterReferenceIntensity", TypeF32,
            FieldOffset(cinematicFilterReferenceIntensity, qnMissionLightingFilterData));
   addField("CinematicFilterReferenceColor", TypeColorF,
            FieldOffset(cinematicFilterReferenceColor, qnMissionLightingFilterData));
}

// The stream holds no field names or lengths, so the order and width of these writes must match
// unpackData exactly; a field added here must be added there at the same place.
void qnMissionLightingFilterData::packData(BitStream *stream)
{
   Parent::packData(stream);
   stream->write(U8(cinematicFilter ? 1 : 0));
   stream->write(lightingIntensity);
   stream->writeColorF(lightingFilter);
   stream->write(cinematicFilterAmount);
   stream->write(cinematicFilterReferenceIntensity);
   stream->writeColorF(cinematicFilterReferenceColor);
}

void qnMissionLightingFilterData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   U8 cinematic = 0;
   stream->read(&cinematic);
   cinematicFilter = cinematic != 0;
   stream->read(&lightingIntensity);
   stream->readColorF(&lightingFilter);
   stream->read(&cinematicFilterAmount);
   stream->read(&cinematicFilterReferenceIntensity);
   stream->readColorF(&cinematicFilterReferenceColor);
   // A NaN would pass through clamp01, whose two comparisons are both false for it, and end up in
   // the light colours. The colours need no such test because they travel as bytes.
   if (!std::isfinite(lightingIntensity) || !std::isfinite(cinematicFilterAmount) ||
       !std::isfinite(cinematicFilterReferenceIntensity))
      stream->setError();
}

//------------------------------------------------------------------------------
// qnMissionLightingFilter

qnMissionLightingFilter::qnMissionLightingFilter() : mFilterData(nullptr)
{
   mTypeMask |= StaticObjectType | StaticTSObjectType | StaticRenderedObjectType;
   // ScopeAlways keeps the object in scope for clients wherever they look from, so their copies
   // exist to join the set in onAdd.
   mNetFlags |= Ghostable | ScopeAlways;
}

qnMissionLightingFilter::~qnMissionLightingFilter()
{
}

bool qnMissionLightingFilter::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A cube one unit wide around the object's origin. The world box is computed from it, so it is
   // set first, and both are ready before enterScene.
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   recomputeWorldBox();
   setRenderMatrix(mObjToWorld);
   // When server and client share a process, the server's copy stays out, so one placed filter is
   // not found twice.
   if (isClientObject() && Sim::gQnMissionLightingFilterSet)
      Sim::gQnMissionLightingFilterSet->addObject(this);
   enterScene();
   return true;
}

void qnMissionLightingFilter::onRemove()
{
   // The same condition as in onAdd. The set must let go of the object before it is torn down, or
   // a later search would meet it.
   if (isClientObject() && Sim::gQnMissionLightingFilterSet)
      Sim::gQnMissionLightingFilterSet->removeObject(this);
   leaveScene();
   Parent::onRemove();
}

void qnMissionLightingFilter::inspectPostApply()
{
   Parent::inspectPostApply();
   markDirty(0xFFFFFFFF);
}

bool qnMissionLightingFilter::onNewDataBlock(GameBaseData *db)
{
   // A null or foreign datablock is refused before the parent sees it, and mFilterData keeps its
   // former value.
   qnMissionLightingFilterData *data = dynamic_cast<qnMissionLightingFilterData *>(db);
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   // Stored before the script callback, so that a script asking for the filter's data gets the new
   // block.
   mFilterData = data;
   scriptOnNewDataBlock();
   return true;
}

U32 qnMissionLightingFilter::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 result = Parent::packUpdate(connection, mask, stream);
   // Written whatever the mask says, since unpackUpdate reads a transform every time; a condition
   // here would shift the rest of the stream.
   stream->writeTransform(mObjToWorld);
   return result;
}

void qnMissionLightingFilter::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   // Read into a local first, so a refused position never reaches setTransform. The parent's part
   // of the update has been applied by then.
   MatrixF transform;
   stream->readTransform(&transform);
   const Point3F position = transform.getPosition();
   if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
   {
      connection->setPacketError("Invalid packet qnMissionLightingFilter::unpackUpdate()");
      return;
   }
   setTransform(transform);
}

S32 qnMissionLightingFilter::getFirstZone() const
{
   const ZoneRef *ref = getZoneRefs();
   return ref ? ref->zone : -1;
}

namespace
{
   F32 clamp01(F32 v)
   {
      return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
   }

   // Clamping follows the product, so an intensity above 1 can saturate a channel: 0.8 x 2 becomes
   // 1, and the ratio between channels may change.
   void multiply(ColorF &c, F32 r, F32 g, F32 b, F32 a)
   {
      c.set(clamp01(c.red * r), clamp01(c.green * g), clamp01(c.blue * b), clamp01(c.alpha * a));
   }
}

void qnMissionLightingFilter::applyFilter(const qnMissionLightingFilterData &data, ColorF &colour, ColorF &ambient)
{
   const F32 intensity = data.lightingIntensity;
   const ColorF &filter = data.lightingFilter;
   const F32 r = intensity * filter.red, g = intensity * filter.green, b = intensity * filter.blue,
             a = intensity * filter.alpha;
   multiply(colour, r, g, b, a);
   multiply(ambient, r, g, b, a);
   if (!data.cinematicFilter)
      return;
   // Brighter than the reference shifts toward blue, darker toward red.
   const F32 referenceScale = intensity * data.cinematicFilterReferenceIntensity;
   const ColorF &ref = data.cinematicFilterReferenceColor;
   // Six channels are weighed against three of the reference. With intensity 1, a white reference,
   // colour at 0.8 and ambient at 0.4 per channel, d is 3.6 - 3 = 0.6.
   F32 d = (colour.red + colour.green + colour.blue + ambient.red + ambient.green + ambient.blue) -
           referenceScale * (ref.red + ref.green + ref.blue);
   // A surplus counts a quarter as much as a shortfall: 0.6 becomes 0.15, while -2 stays -2.
   if (d > 0.0f)
      d *= 0.25f;
   // With an amount of 1, d = 0.15 gives t = 0.015, so red is scaled by 0.985 and blue by 1.015.
   // For d = -2, t is -0.2 and the factors are 1.2 and 0.8.
   const F32 t = d * 0.1f * data.cinematicFilterAmount;
   const F32 low = 1.0f - t, high = 1.0f + t;
   // Green loses half of what the weaker end loses, whichever end that is: t = -0.2 gives 0.9.
   const F32 mid = 1.0f - (1.0f - (low < high ? low : high)) * 0.5f;
   multiply(colour, low, mid, high, 1.0f);
   multiply(ambient, low, mid, high, 1.0f);
}

void LightManager::applyMissionLightingFilter(ColorF &colour, ColorF &ambient, S32 zone)
{
   SimSet *set = Sim::gQnMissionLightingFilterSet;
   if (!set)
      return;
   qnMissionLightingFilter *chosen = nullptr;
   for (SimObject *member : *set)
   {
      qnMissionLightingFilter *filter = dynamic_cast<qnMissionLightingFilter *>(member);
      if (!filter)
         continue;
      const S32 filterZone = filter->getFirstZone();
      // An exact match ends the search. Failing that, the last filter in zone 0 serves as the
      // fallback: for zone 3 and filters in zones 0, 0 and 3 the third wins, and without it the
      // second.
      if (filterZone == zone)
      {
         chosen = filter;
         break;
      }
      if (filterZone == 0)
         chosen = filter;
   }
   // A chosen filter without a datablock leaves the colours unchanged; no other filter is tried in
   // its place.
   if (chosen && chosen->getFilterData())
      qnMissionLightingFilter::applyFilter(*chosen->getFilterData(), colour, ambient);
}
