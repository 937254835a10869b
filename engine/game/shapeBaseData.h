// ShapeBaseData: the datablock of every shape-based object. It names the
// shape the object draws, its destruction effects, its physical constants,
// its damage and energy limits, its camera limits and shadow switches.
// preload loads the shape (on both sides) and resolves what objects later
// look up by index: the eye, camera and mount nodes, the collision and line
// of sight detail levels and the "Damage" and "Visibility" sequences.
//
// Invariants a caller must know:
// - After a successful preload with a "shapeFile", shapeResource holds the
//   shape; collisionDetails and collisionBounds have one entry per collision
//   level, each box inside the shape's bounds; losDetails holds every
//   collision level's line-of-sight level (or the level itself) and every
//   other "LOS-" level once.
// - Node, detail and sequence indices are -1 when the shape lacks them;
//   mountPointNode[31] is the "AIRepairNode" node.
// - Detail names are matched without regard to case and never changed: the
//   shape is shared by every datablock that loads it.
//
// Network form (packData; unpackData reads the same, after GameBaseData's,
// which writes nothing):
//   1 bit  computeCRC; when set U32 computedCRC (32 bits)
//   3 bits shadowEnable, shadowCanMove, shadowCanAnimate
//   text   shapeFile, text cloakTexture (at most 255 characters each)
//   for mass, drag, density, maxEnergy, cameraMaxDist, cameraMinDist,
//       cameraDefaultFov, cameraMinFov, cameraMaxFov: 1 bit set when the
//       value differs from the class default, then the F32 when set
//   text   debrisShapeName
//   1 bit  observeThroughObject
//   1 bit  debris; when set its datablock id - 3 in 10 bits
//   3 bits emap, isInvincible, renderWhenDestroyed
//   explosion, underwaterExplosion: each 1 bit and, when set, id - 3 in 10 bits
//   3 bits inheritEnergyFromMount, firstPersonOnly, useEyePoint
// cameraDefaultFov is clamped into [cameraMinFov, cameraMaxFov] (and kept)
// before it is written. Damage, repair, AI and HUD fields are not sent.
#pragma once
#include "core/resManager.h"
#include "core/tVector.h"
#include "dgl/textureManager.h"
#include "game/gameBase.h"
#include "math/mathBox.h"

class DebrisData;
class ExplosionData;
class TSShape;

class ShapeBaseData : public GameBaseData
{
   DeclareConsoleClass(ShapeBaseData, GameBaseData);

public:
   enum
   {
      MaxMountNodes = 32,
      AIRepairNode = 31,
      HudImages = 8,
   };

   ShapeBaseData();
   ~ShapeBaseData() override;
   static void declareFields();
   bool onAdd() override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;
   /// Loads the shapes and finds nodes, details and sequences; false with
   /// the reason in errorText when the shape or the debris shape does not
   /// load, or (client) the shape's CRC differs from the server's.
   bool preload(bool server, char *errorText, U32 errorSize) override;

   /// Whether the shape placed at transform meets no interior and no static
   /// shape of the server (false without a loaded shape).
   bool checkDeployPos(const MatrixF &transform) const;
   /// A transform standing the shape at pos on a surface of that normal.
   static MatrixF getDeployTransform(const Point3F &pos, const Point3F &normal);

   // Script fields.
   bool shadowEnable;
   bool shadowCanMove;
   bool shadowCanAnimate;
   InternedString shapeName;
   InternedString cloakTexName;
   bool emap;
   ExplosionData *explosion;
   ExplosionData *underwaterExplosion;
   DebrisData *debris;
   bool renderWhenDestroyed;
   InternedString debrisShapeName;
   F32 mass;
   F32 drag;
   F32 density;
   F32 maxEnergy;
   F32 maxDamage;
   F32 disabledLevel;
   F32 destroyedLevel;
   F32 repairRate;
   bool inheritEnergyFromMount;
   bool isInvincible;
   F32 cameraMaxDist;
   F32 cameraMinDist;
   F32 cameraDefaultFov;
   F32 cameraMinFov;
   F32 cameraMaxFov;
   bool firstPersonOnly;
   bool useEyePoint;
   bool observeThroughObject;
   InternedString hudImageNameFriendly[HudImages];
   InternedString hudImageNameEnemy[HudImages];
   bool hudRenderCenter[HudImages];
   bool hudRenderModulated[HudImages];
   bool hudRenderAlways[HudImages];
   bool hudRenderDistance[HudImages];
   bool hudRenderName[HudImages];
   bool aiAvoidThis;
   bool computeCRC;

   // Found by preload or received.
   ResourceHandle<TSShape> shapeResource;
   ResourceHandle<TSShape> debrisShapeResource;
   /// Datablock ids received from the server (0: none).
   S32 debrisId;
   S32 explosionId;
   S32 underwaterExplosionId;
   U32 computedCRC;
   S32 eyeNode;
   S32 cameraNode;
   S32 shadowNode;
   S32 mountPointNode[MaxMountNodes];
   S32 debrisDetail;
   S32 damageSequence;
   S32 hulkSequence;
   Vector<S32> collisionDetails;
   Vector<Box3F> collisionBounds;
   Vector<S32> losDetails;
   F32 fullShadowLevel;
   F32 noShadowLevel;
   TextureRef hudImageFriendly[HudImages];
   TextureRef hudImageEnemy[HudImages];

   /// The collision details of a shape (names holding "collision-", without
   /// regard to case) and its line-of-sight details: for each collision
   /// detail i the detail "LOS-<i + 9>" or, without one, i itself, then every
   /// other detail whose name holds "los-".
   static void findDetailLists(const TSShape &shape, Vector<S32> *collision, Vector<S32> *lineOfSight);

   /// Loads a shape; on a client a shape whose textures are missing while
   /// files are being downloaded sets *missingFiles. Effect datablocks load
   /// their shapes through it too.
   static bool loadShape(ResourceHandle<TSShape> &handle, const char *name, bool crc, bool server,
                         bool *missingFiles);

private:
   void findCollisionDetails(TSShape *shape);
   void resolveEffects();
};
