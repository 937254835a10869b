// fxShapeReplicator: many copies of one shape (rocks, trees) scattered over
// the ground in an elliptical ring around the object, none of them stored in
// the mission. From the seed, the count, the radii and the restraints every
// machine computes the same copies by downward ray casts; each copy is an
// fxShapeReplicatedStatic, a static shape that lives only in memory. Clients
// make their copies when script calls "StartClientReplication"; the server
// makes its own only with Interactions set, so that they collide there too.
// While the world editor is awake the replicator stands in the scene and
// draws its placement rings.
//
// Invariants a caller must know:
// - The copies follow only from the fields: the same fields give the same
//   copies in the same order on every machine.
// - ShapeCount is held within 0 to MaxShapes, ShapeRetries to at least one
//   try, the radii within 0 to 100,000; a value held back warns once per
//   creation.
//
// Object update (packUpdate / unpackUpdate, after NetObject's part):
//   1 bit   LightingMask was dirty; then SceneObject::packLightingOptions
//   1 bit   ReplicationMask was dirty; then
//     transform       BitStream::writeTransform
//     U32 x 3         Seed, ShapeCount, ShapeRetries
//     text            ShapeFile (at most 255 characters)
//     U32 x 4         InnerRadiusX, InnerRadiusY, OuterRadiusX, OuterRadiusY
//     1 bit           FixShapeAspect
//     F32 x 12        ShapeScaleMin, ShapeScaleMax, ShapeRotateMin, ShapeRotateMax
//     32-bit sign-magnitude OffsetZ
//     5 bits          AllowOnTerrain, AllowOnInteriors, AllowOnStatics,
//                     AllowOnWater, AllowWaterSurface
//     32-bit sign-magnitude AllowedTerrainSlope
//     1 bit           AlignToTerrain
//     F32 x 3         TerrainAlignment
//     3 bits          HideReplications, Interactions, ShowPlacementArea
//     U32             PlacementAreaHeight
//     4 bytes         PlacementColour (0 to 255 a channel)
// A number that is not finite, or a shape file naming an absolute path or
// climbing out of a folder, is an invalid packet
// ("Invalid packet fxShapeReplicator::unpackUpdate()").
#pragma once
#include "game/fx/fxPlacement.h"
#include "game/tsStatic.h"
#include "math/mathRandom.h"
#include "sim/sceneObject.h"

/// One copy: a static shape of a class of its own, so that copies can be
/// told apart from the mission's statics.
class fxShapeReplicatedStatic : public TSStatic
{
   DeclareConsoleClass(fxShapeReplicatedStatic, TSStatic);

public:
   /// A copy for a client ghost is a client object; a server copy is never
   /// ghosted.
   void makeClientCopy() { mNetFlags |= IsGhost; }
   void makeServerCopy() { mNetFlags &= ~U32(Ghostable); }
   /// The replicator's lighting options.
   void copyLighting(const SceneObject &from);
};

class fxShapeReplicator : public SceneObject
{
   DeclareConsoleClass(fxShapeReplicator, SceneObject);

public:
   enum
   {
      ReplicationMask = 0x1,
      LightingMask = 0x2,
      MaxShapes = 10000,
   };

   struct Fields
   {
      bool hideReplications = false;
      bool showPlacementArea = true;
      S32 placementAreaHeight = 25;
      ColorF placementColour = ColorF(0.4f, 0, 0.8f, 1);
      InternedString shapeFile = nullptr;
      S32 seed = 0;
      S32 shapeCount = 10;
      S32 shapeRetries = 100;
      S32 innerRadiusX = 0;
      S32 innerRadiusY = 0;
      S32 outerRadiusX = 100;
      S32 outerRadiusY = 100;
      bool allowOnTerrain = true;
      bool allowOnInteriors = true;
      bool allowOnStatics = true;
      bool allowOnWater = false;
      bool allowWaterSurface = false;
      bool alignToTerrain = false;
      bool interactions = true;
      S32 allowedTerrainSlope = 90;
      Point3F terrainAlignment = Point3F(1, 1, 1);
      bool fixShapeAspect = false;
      Point3F shapeScaleMin = Point3F(1, 1, 1);
      Point3F shapeScaleMax = Point3F(1, 1, 1);
      Point3F shapeRotateMin = Point3F(0, 0, 0);
      Point3F shapeRotateMax = Point3F(0, 0, 0);
      S32 offsetZ = 0;
   };

   fxShapeReplicator();
   ~fxShapeReplicator() override;
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   void onEditorEnable() override;
   void onEditorDisable() override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;

   /// Removes the copies, then makes them anew on a client ghost or with
   /// Interactions.
   void createShapes();
   void destroyShapes();
   void startClientReplication();

   Fields &fields() { return mFields; }
   const Vector<fxShapeReplicatedStatic *> &getCopies() const { return mCopies; }
   bool isClientReplicationStarted() const { return mClientReplicationStarted; }
   bool isInEditorScene() const { return mInEditorScene; }
   U32 getPlacementStartAngle() const { return mPlacementStartAngle; }

private:
   fxPlacementRules placementRules() const;
   /// Where copy number index stands; false when every try failed.
   bool placeCopy(fxShapeReplicatedStatic *copy, Container &container, U32 tries, const S32 *radii);

   Fields mFields;
   Vector<fxShapeReplicatedStatic *> mCopies;
   MRandomLCG mRandom;
   bool mInEditorScene;
   bool mClientReplicationStarted;
   U32 mPlacementStartAngle;
};
