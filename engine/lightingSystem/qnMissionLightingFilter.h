// qnMissionLightingFilter: a placed mission object that tints and scales
// the colours of the sun and the light objects of its zone, optionally with
// a cinematic colour shift; qnMissionLightingFilterData holds the settings.
// The filter has no logic of its own: its client copies join
// "qnMissionLightingFilterSet", where the light manager finds them
// (LightManager::applyMissionLightingFilter). A server without a client of
// its own therefore filters nothing.
//
// Datablock network form (after GameBaseData's):
//   U8         CinematicFilter (0 or 1)
//   F32        LightingIntensity
//   4 x U8     LightingFilter (each channel x 255)
//   F32        CinematicFilterAmount
//   F32        CinematicFilterReferenceIntensity
//   4 x U8     CinematicFilterReferenceColor (each channel x 255)
// A float that is not a finite number is a packet error.
//
// Object update (after GameBase's), in every update:
//   transform  BitStream::writeTransform (3 x F32 position, 3 x F32
//              quaternion, 1 bit sign of w); a position that is not finite
//              is refused ("Invalid packet qnMissionLightingFilter::unpackUpdate()").
#pragma once
#include "game/gameBase.h"

class qnMissionLightingFilterData : public GameBaseData
{
   DeclareConsoleClass(qnMissionLightingFilterData, GameBaseData);

public:
   qnMissionLightingFilterData();
   static void declareFields();
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   bool cinematicFilter;
   F32 lightingIntensity;
   ColorF lightingFilter;
   F32 cinematicFilterAmount;
   F32 cinematicFilterReferenceIntensity;
   ColorF cinematicFilterReferenceColor;
};

class qnMissionLightingFilter : public GameBase
{
   DeclareConsoleClass(qnMissionLightingFilter, GameBase);

public:
   qnMissionLightingFilter();
   ~qnMissionLightingFilter() override;

   bool onAdd() override;
   void onRemove() override;
   /// After an editor changed fields: the whole state goes out again.
   void inspectPostApply() override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   bool onNewDataBlock(GameBaseData *db) override;

   qnMissionLightingFilterData *getFilterData() const { return mFilterData; }
   /// The zone of the filter's first zone reference, -1 when in none.
   S32 getFirstZone() const;

   /// The filter applied to a light's colour and ambient colour.
   static void applyFilter(const qnMissionLightingFilterData &data, ColorF &colour, ColorF &ambient);

private:
   qnMissionLightingFilterData *mFilterData;
};
