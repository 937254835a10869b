// ShowTSShape: one shape loaded into the shape viewer, a client-only scene
// object (no class of its own to script, which sees a SceneObject) with its
// own shape instance and any number of animation threads, each playing or
// stopped and with a speed scale of its own. Only showShapeLoad makes them.
//
// Invariants a caller must know:
// - threads, playing and threadScale are parallel lists.
// - centre is the object's position plus the shape's centre (the shape's
//   bounds' middle), kept per object: the shared shape is not written.
// - A shape that did not load has no instance and cannot be registered.
// - While registered it is in the client container and scene graph and in
//   the set "showSet", and it is the viewer's current shape until another
//   is added or it goes.
// - Main thread only.
#pragma once
#include "math/mathMatrix.h"
#include "sim/sceneObject.h"

#include <vector>

class TSShapeInstance;
class TSThread;

class ShowTSShape : public SceneObject
{
   typedef SceneObject Parent;

public:
   explicit ShowTSShape(const char *shapeName);
   ~ShowTSShape() override;

   bool onAdd() override;
   void onRemove() override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;

   bool shapeLoaded() const { return mShapeInstance != nullptr; }
   TSShapeInstance *getShapeInstance() const { return mShapeInstance; }
   const char *getShapeName() const { return mShapeName; }

   /// The position p (on the terrain when sticking to the ground).
   void setPosition(Point3F p);
   /// The orientation turned by rotation first; the position moves with it.
   void rotate(const MatrixF &rotation);
   const Point3F &getCentre() const { return mCentre; }
   Point3F getShapePosition() const { return mShapeRotation.getPosition(); }

   // Threads, by index into the lists.
   U32 getThreadCount() const { return U32(mThreads.size()); }
   TSThread *getThread(U32 index) const { return mThreads[index]; }
   bool isPlaying(U32 index) const { return mPlaying[index]; }
   void setPlaying(U32 index, bool playing) { mPlaying[index] = playing; }
   F32 getThreadScale(U32 index) const { return mThreadScale[index]; }
   void setThreadScale(U32 index, F32 scale) { mThreadScale[index] = scale; }
   /// A thread playing sequence 0 at scale 1; nothing for a shape without
   /// sequences.
   void newThread();
   void deleteThread(U32 index);

   /// Each playing thread advances by its share of dt milliseconds; with
   /// root motion the shape moves by the ground transform; then it animates.
   void advance(U32 dt);

   bool rootMotion = false;
   bool stickToGround = true;

private:
   const char *mShapeName;
   TSShapeInstance *mShapeInstance = nullptr;
   std::vector<TSThread *> mThreads;
   std::vector<bool> mPlaying;
   std::vector<F32> mThreadScale;
   MatrixF mShapeRotation;
   Point3F mCentre = Point3F(0, 0, 0);
   Point3F mShapeCentre = Point3F(0, 0, 0);
   SceneState *mLastRenderState = nullptr;
   U32 mLastStateKey = ~0u;
};
