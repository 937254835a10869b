// TSShapeInstance: one object's use of a loaded shape. The shape is shared
// and read-only; the instance holds what differs per object: the state of
// every shape object and decal (visibility, mesh frame, material frame),
// the node transforms, the chosen detail level and the blend within it, an
// optional private copy of the material list (for skins) and the drawing
// switches (environment map, fade, override texture).
//
// Invariants a caller must know:
// - Drawing goes through the one shared ShapeRenderState: one instance draws
//   at a time, main thread only.
// - currentDetailLevel -1 draws nothing; currentIntraDetail stays in [0, 1]
//   (1 at the near end of the level's range).
// - An instance made without a shape (the default constructor) draws
//   nothing and answers the level last set from chooseDetail; the scene's
//   detail manager tests use it.
// - Node transforms and object states follow the threads (TSThread) playing
//   on the instance; without threads they are the shape's defaults. Work is
//   lazy: thread changes set dirty bits per sub-shape, and animate /
//   animateDetailLevel bring one level's sub-shape up to date. The working
//   buffers of the animation are shared by all instances (main thread only).
//   Whoever draws an instance whose threads play animates it first.
#pragma once
#include "core/resManager.h"
#include "core/tVector.h"
#include "dgl/textureManager.h"
#include "math/mathColor.h"
#include "math/mathMatrix.h"
#include "math/mathPoint.h"
#include "platform/types.h"
#include "ts/tsNodeBitSet.h"
#include "ts/tsShape.h"
#include "ts/tsTransform.h"

class AbstractPolyList;
class ConvexFeatureSet;
struct DetailRecord;
class GBitmap;
struct RayHit;
class TSMaterialList;
class TSMesh;
class TSThread;

class TSShapeInstance
{
public:
   // One shape object or decal as this instance draws it.
   struct ObjectInstance
   {
      virtual ~ObjectInstance() = default;
      virtual void render(S32 objectDetail, TSMaterialList *materials);
      virtual void renderEnvironmentMap(S32 objectDetail, TSMaterialList *materials);
      virtual void renderDetailMap(S32 objectDetail, TSMaterialList *materials);
      virtual void renderFog(S32 objectDetail, TSMaterialList *materials);
      virtual void renderSecondMap(S32 objectDetail, TSMaterialList *materials);

      // The mesh at the object detail, or null.
      virtual TSMesh *getMesh(S32 objectDetail) const;

      // Collision through the mesh at the object detail, in the mesh's own
      // space; false (support: nothing) without a mesh that can answer.
      virtual bool buildPolyList(S32 objectDetail, AbstractPolyList *polyList, U32 *surfaceKey);
      virtual bool buildConvexHull(S32 objectDetail, const MatrixF &transform, const Point3F &scale,
                                   ConvexFeatureSet *features);
      virtual void support(S32 objectDetail, const Point3F *direction, F32 *currentMaxDot, Point3F *currentSupport);
      virtual bool castRay(S32 objectDetail, const Point3F *start, const Point3F *end, RayHit *hit);

      S32 nodeIndex = -1;
      TSMesh **meshList = nullptr;
   };

   struct MeshObjectInstance : ObjectInstance
   {
      void render(S32 objectDetail, TSMaterialList *materials) override;
      void renderEnvironmentMap(S32 objectDetail, TSMaterialList *materials) override;
      void renderDetailMap(S32 objectDetail, TSMaterialList *materials) override;
      void renderFog(S32 objectDetail, TSMaterialList *materials) override;
      void renderSecondMap(S32 objectDetail, TSMaterialList *materials) override;
      TSMesh *getMesh(S32 objectDetail) const override;
      bool buildPolyList(S32 objectDetail, AbstractPolyList *polyList, U32 *surfaceKey) override;
      bool buildConvexHull(S32 objectDetail, const MatrixF &transform, const Point3F &scale,
                           ConvexFeatureSet *features) override;
      void support(S32 objectDetail, const Point3F *direction, F32 *currentMaxDot, Point3F *currentSupport) override;
      bool castRay(S32 objectDetail, const Point3F *start, const Point3F *end, RayHit *hit) override;
      // The mesh a collision query asks: visible, at the detail, its frame
      // inside it.
      TSMesh *getCollisionMesh(S32 objectDetail) const;

      const TSShape::Object *object = nullptr;
      S32 frame = 0;
      S32 materialFrame = 0;
      F32 visibility = 1.0f;
   };

   struct DecalObjectInstance : ObjectInstance
   {
      void render(S32 objectDetail, TSMaterialList *materials) override;
      TSMesh *getMesh(S32 objectDetail) const override;

      MeshObjectInstance *targetObject = nullptr;
      const TSShape::Decal *decal = nullptr;
      S32 frame = -1;
   };

   struct IflMaterialInstance
   {
      const TSShape::IflMaterial *iflMaterial;
      S32 frame;
   };

   enum
   {
      // Mesh flags set at construction: the mesh has materials with a detail
      // map, with a second map.
      HasDetailTexture = 0x40000000,
      HasSecondMap = 0x8000000,
   };

   TSShapeInstance();
   TSShapeInstance(const ResourceHandle<TSShape> &shape, bool loadMaterials);
   // An instance of a shape held outside the resource manager (tools,
   // fuzzing): its textures load by their bare names.
   TSShapeInstance(TSShape *shape, bool loadMaterials);
   virtual ~TSShapeInstance();
   TSShapeInstance(const TSShapeInstance &) = delete;
   TSShapeInstance &operator=(const TSShapeInstance &) = delete;

   // The seven "$pref::TS::" variables; clears the fog texture state.
   static void initPrefs();

   TSShape *getShape() const { return mShape; }
   TSMaterialList *getMaterialList() const { return mMaterialList; }
   void setMaterialList(TSMaterialList *list);
   void copyMaterialList();
   // The skin of the tagged string (tag 0: "base"); nothing without a
   // registered string.
   void applySkin(U32 skinTag);
   // The skin by name; a name of anything but letters, digits, '_' and '-'
   // is refused with a warning and the base textures stay.
   void reSkin(const char *skinName);
   // The directory, "/" and the name with its first "base." replaced by the
   // skin and "." (false: no "base." in the name, directory "/" name).
   static bool substituteSkinName(const char *directory, const char *name, const char *skin, char *out, U32 size);

   // Detail selection; all but getIntraDetail make the result current.
   S32 setDetailLevel(S32 detail, F32 intraDetail);
   S32 getCurrentDetail() const { return mCurrentDetailLevel; }
   F32 getIntraDetail() const { return mCurrentIntraDetail; }
   S32 selectDetailBySize(F32 pixelSize);
   S32 selectDetailByError(F32 tolerance);
   S32 pickDetailLevel(bool ignoreScale = false);
   S32 chooseDetail(F32 distance);

   // Drawing.
   virtual void renderDetail(S32 detail, F32 intraDetail, const Point3F *objectScale = nullptr);
   virtual void render(const Point3F *objectScale = nullptr);
   // The 1-bit shadow mask of a level: every visible object's mesh through
   // the projection times its node transform (dimension x dimension bits,
   // one U32 a row).
   void renderShadow(S32 detail, const MatrixF &projection, S32 dimension, U32 *bits);
   void setStatics(S32 detail, F32 intraDetail, const Point3F *objectScale);
   void clearStatics();
   // Pieces of renderDetail for drawers of a subset of the objects (part
   // instances): the node transform an object draw left loaded goes; the
   // decal pass's GL state on, and off again with what it saved.
   static void popLoadedTransform();
   struct DecalPassState
   {
      S32 fogMode;
      F32 alphaAlwaysValue;
   };
   static DecalPassState beginDecalPass();
   static void endDecalPass(const DecalPassState &saved);

   // Collision on one detail level, in shape space with the current node
   // transforms (animate the level first). addToPolyList feeds the level's
   // polygons to the list through its transform and scale, which it gets
   // back afterwards; true when some mesh added polygons. castRay finds the
   // nearest hit of the segment (ties: the later object), its normal and
   // point in shape space; with no hit record it answers at the first hit.
   // Detail -1 (or one outside the shape) answers false.
   bool addToPolyList(AbstractPolyList *polyList, S32 detail);
   bool castRay(const Point3F *start, const Point3F *end, RayHit *hit, S32 detail);
   void setupTexturing(S32 detail, F32 intraDetail);
   bool hasTranslucentParts() const;
   bool hasOpaqueParts() const;

   // Fog: enabled above an amount of 1/64; the 8 x 8 "fog_texture".
   static void prepareFogTexture(F32 fogAmount, const ColorF *fogColor);
   static void releaseFogTexture();
   static bool isFogOn() { return smFogOn; }
   // The amount (0 with no fog) and colour last prepared.
   static F32 getFogAmount() { return smFogAmount < 0.0f ? 0.0f : smFogAmount; }
   static const ColorF &getFogColor() { return smFogColor; }

   // A picture of the instance at a detail level for billboards: the shape
   // seen along the orientation's y column, orthographic over its radius,
   // rendered over black and over white into the frame buffer (never
   // shown) and turned into an RGBA bitmap of width x height whose alpha is
   // the coverage; supersampled 2 x 2 when the window is at least twice the
   // size. Null when the window has no size. Leaves the GL viewport,
   // projection and modelview as it set them.
   GBitmap *snapshot(S32 width, S32 height, bool mipmap, const MatrixF &cameraOrientation, S32 detail,
                     F32 intraDetail, bool hiQuality);

   // Instance switches.
   void setAlphaAlways(F32 alpha);
   void setEnvironmentMap(const TextureRef &map) { mEnvironmentMap = map; }
   void setEnvironmentMapOn(bool on, F32 alpha)
   {
      mEnvironmentMapOn = on;
      mEnvironmentMapAlpha = alpha;
   }
   void setOverrideTexture(const TextureRef &texture)
   {
      mOverrideTexture = texture;
      mOverrideTextureOn = !texture.isNull();
   }
   void clearOverrideTexture()
   {
      mOverrideTexture = TextureRef();
      mOverrideTextureOn = false;
   }
   void setRenderScale(bool on, F32 scale)
   {
      mRenderScaleOn = on;
      mRenderScale = scale;
   }
   void setAllowDetailMaps(bool allow) { mAllowDetailMaps = allow; }
   void setAllowEnvironmentMapPass(bool allow) { mAllowEnvironmentMapPass = allow; }
   S32 getMaxDetailMapDetail() const { return mMaxDetailMapDetail; }
   S32 getMaxSecondMapDetail() const { return mMaxSecondMapDetail; }

   void addDebrisRef() { mDebrisRefCount++; }
   void releaseDebrisRef()
   {
      if (mDebrisRefCount > 0)
         mDebrisRefCount--;
   }
   S32 getDebrisRefCount() const { return mDebrisRefCount; }

   // Threads. createThread: null for a shape without sequences, else a new
   // thread playing sequence 0 from 0, last in threadList. deleteThread
   // ignores null and threads of other instances.
   TSThread *createThread();
   void deleteThread(TSThread *thread);
   // An immediate change of sequence (the index's low 24 bits; out of range:
   // console error, nothing changes); positions clamp to [0, 1].
   void setThreadSequence(TSThread *thread, S32 sequence, F32 pos);
   // A timed change of the thread to another sequence: for duration seconds
   // its nodes move from the pose they show now to the new sequence, which
   // plays meanwhile when continuePlay, else holds at pos. A 0 s change ends
   // at the next advance.
   void blendToSequence(TSThread *thread, S32 sequence, F32 pos, F32 duration, bool continuePlay);
   // Ends the thread's transition (nothing when it has none): it keeps its
   // new sequence.
   void endTransition(TSThread *thread);
   // Stores the working pose of the transition nodes as the pose every
   // transition moves from; each restarts with the rest of its time.
   void captureTransitionStart();
   // Moves the thread to pos as an advance, so triggers and the path follow
   // (the transition's place while in transition).
   void setPos(TSThread *thread, F32 pos);
   // Advances every thread by seconds x its time scale over its sequence's
   // duration, or its transition's while in one (a 0 s sequence does not
   // move; a 0 s transition ends at once).
   void advanceTime(F32 seconds);
   const Vector<TSThread *> &getThreads() const { return threadList; }
   // Whether some thread plays a sequence that scales nodes.
   void updateScaleAnimated();

   // Per-node animation rules: the OR of these bits.
   enum NodeAnimationState
   {
      MaskNodeRotation = 0x01, // default rotation, threads do not rotate it
      MaskNodePosX = 0x02,     // default x translation; threads move y and z
      MaskNodePosY = 0x04,
      MaskNodePosZ = 0x08,
      MaskNodeBlend = 0x10,    // blend threads leave it alone
      MaskNodeHandsOff = 0x20, // only the parent's transform is applied
      MaskNodeCallback = 0x40, // the node callback builds its local transform
      MaskNodeAllPos = MaskNodePosX | MaskNodePosY | MaskNodePosZ,
   };
   // Hands-off and callback nodes are blend-disabled too. Nodes outside the
   // shape are ignored (state 0).
   void setNodeAnimationState(S32 node, U32 state);
   U32 getNodeAnimationState(S32 node) const;
   // Called for each callback node of an animated sub-shape with its local
   // transform built, before its parent's transform is applied.
   typedef void (*NodeCallback)(TSShapeInstance *instance, MatrixF *transform, S32 node, void *data);
   NodeCallback nodeCallback = nullptr;
   void *nodeCallbackData = nullptr;

   // groundTransform = how far the ground thread (or the first thread not in
   // transition whose sequence has ground frames) moved along its last
   // advance, loops included; identity without one.
   void updateGroundTransform();
   // The ground movement of the thread from position start to end (identity
   // while it is in transition).
   void getGroundTransform(TSThread *thread, F32 start, F32 end, MatrixF *out) const;
   MatrixF groundTransform;
   TSThread *groundThread = nullptr;

   // Trigger states: bit n - 1 for trigger n.
   bool getTriggerState(U32 n, bool clear = true);
   void setTriggerState(U32 mask, bool on);

   // Dirty bits, one word per sub-shape (the DirtyFlags of a sequence, plus
   // ThreadOrderDirty); AllDirty sets them all.
   enum
   {
      ThreadOrderDirty = 0x40,
      AllDirty = 0x7F,
   };
   void setDirty(U32 mask);
   void clearDirty(U32 mask);
   U32 getDirty(S32 subShape) const { return dirtyFlags[U32(subShape)]; }

   // Brings the current level's sub-shape (or the given level's; nothing for
   // -1 or a billboard level) up to date from the threads.
   void animate() { animateDetailLevel(mCurrentDetailLevel); }
   void animateDetailLevel(S32 detail);
   // force: every dirty bit set first; then every sub-shape with dirty node
   // transforms is animated.
   void animateSubtrees(bool forceFull);
   void updateNodeTransforms(bool force);
   // Node transforms of one sub-shape from the threads and the defaults.
   void animateNodes(S32 subShape);

   // The detail manager's record of this instance.
   DetailRecord *getDetailRecord() const { return mDetailRecord; }
   void setDetailRecord(DetailRecord *record) { mDetailRecord = record; }

   Vector<MeshObjectInstance> meshObjects;
   Vector<DecalObjectInstance> decalObjects;
   Vector<IflMaterialInstance> iflMaterialInstances;
   Vector<MatrixF> nodeTransforms;
   Vector<TSThread *> threadList;
   Vector<U32> dirtyFlags;
   U32 triggerStates = 0;
   bool scaleCurrentlyAnimated = false;

   // Threads in transition, the nodes their transitions move, and the pose
   // captured for those nodes (scales in the shape's scale kind; aligned and
   // arbitrary factors share one vector).
   Vector<TSThread *> transitionThreads;
   TSNodeBitSet transitionRotationNodes;
   TSNodeBitSet transitionTranslationNodes;
   TSNodeBitSet transitionScaleNodes;
   Vector<Quat16> nodeReferenceRotations;
   Vector<Point3F> nodeReferenceTranslations;
   Vector<F32> nodeReferenceUniformScales;
   Vector<Point3F> nodeReferenceScaleFactors;
   Vector<Quat16> nodeReferenceArbitraryScaleRotations;

   // The seven node rules, by bit: 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40.
   TSNodeBitSet maskRotationNodes;
   TSNodeBitSet maskPosXNodes;
   TSNodeBitSet maskPosYNodes;
   TSNodeBitSet maskPosZNodes;
   TSNodeBitSet disableBlendNodes;
   TSNodeBitSet handsOffNodes;
   TSNodeBitSet callbackNodes;

   /// Set by the scene renderer for exactly the first rendered frame when
   /// "$pref::TS::skipFirstFog" is true: shapes draw without fog then.
   static bool smSkipFirstFog;
   static bool renderOpaqueOnly;
   static bool renderTranslucentOnly;
   static bool renderDecals;

   // Preferences.
   static bool smFogTexturePref;
   static F32 smDetailAdjust;
   static S32 smSkipLoadDLs;
   static S32 smSkipRenderDLs;
   static bool smSkipFirstFogPref;
   static F32 smScreenError;
   static bool smUseTriangles;

private:
   void initShapeInstance(bool loadMaterials);
   void flagMapMeshes();
   void checkCollisionNames() const;
   void sortThreads();
   // Which set of node rules a state bit names (null for others).
   TSNodeBitSet *nodeStateSet(U32 bit);
   // Steps of animateNodes.
   void animateNodeScales(S32 first, S32 end, U32 nonBlendThreads);
   void animateTransitions(S32 first, S32 end);
   void applyNodeScales(S32 first, S32 end);
   void blendThread(const TSThread &thread, S32 first, S32 end);
   // Multiplies groundTransform from the left by the thread's ground
   // movement from a to b.
   void accumulateGround(const TSThread &thread, F32 a, F32 b);
   void animateVisibility(S32 subShape);
   // Mesh frames (material false) or material frames (true).
   void animateFrame(S32 subShape, bool material);
   void animateDecals(S32 subShape);
   void animateIfls();
   void renderObjects(S32 subShape, S32 objectDetail, S32 start, S32 end);
   bool renderWithVertexBuffer(S32 subShape, S32 objectDetail);
   void renderFogPass(S32 start, S32 end, S32 objectDetail);
   void renderDecalObjects(S32 subShape, S32 objectDetail);
   const char *shapeDirectory() const;

   ResourceHandle<TSShape> mShapeResource;
   TSShape *mShape = nullptr;
   TSMaterialList *mMaterialList = nullptr;
   bool mOwnMaterialList = false;
   S32 mCurrentDetailLevel = 0;
   F32 mCurrentIntraDetail = 1.0f;

   TextureRef mEnvironmentMap;
   bool mEnvironmentMapOn = false;
   F32 mEnvironmentMapAlpha = 0.0f;
   bool mAllowEnvironmentMapPass = false;
   bool mEnvironmentMapOneUnit = true;
   bool mAllowDetailMaps = true;
   S32 mMaxEnvironmentMapDetail = 1;
   S32 mMaxDetailMapDetail = -1;
   S32 mMaxSecondMapDetail = -1;
   bool mAlphaAlways = false;
   F32 mAlphaAlwaysValue = 1.0f;
   bool mRenderScaleOn = false;
   F32 mRenderScale = 1.0f;
   bool mOverrideTextureOn = false;
   TextureRef mOverrideTexture;
   S32 mDebrisRefCount = 0;
   DetailRecord *mDetailRecord = nullptr;

   static bool smFogOn;
   static GBitmap *smFogBitmap;
   static TextureRef *smFogTextureHandle;
   static ColorF smFogColor;
   static F32 smFogAmount;
   static F32 smFogAlphaAmount;   // the amount last written into the alpha
};
