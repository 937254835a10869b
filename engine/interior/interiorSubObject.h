// InteriorSubObject: the base of scene objects that belong to one interior
// (mirrors), and the keyed stream they are stored in.
//
// The sub-objects read with an Interior are templates without an owner that
// never enter a scene; each instance clones them for itself
// (cloneForInstance) and owns the clones.
#pragma once
#include "math/mathMatrix.h"
#include "math/mathPoint.h"
#include "sim/sceneObject.h"

class InteriorInstance;
class SceneRenderImage;
class SceneState;
class Stream;

class InteriorSubObject : public SceneObject
{
public:
   InteriorSubObject();

   // The class key written before the body in the stream.
   virtual U32 getStreamKey() const = 0;
   // The class-specific body; the base reads and writes nothing and answers
   // whether the stream is Ok.
   virtual bool readSubObject(Stream &stream);
   virtual bool writeSubObject(Stream &stream) const;
   // A render image for the camera (in interior space), or null.
   virtual SceneRenderImage *prepSubObjectRenderImage(SceneState *state, const Point3F &camera) = 0;
   // Taken from the current detail level (true) or from level 0 (false).
   virtual bool dependsOnDetailLevel() const = 0;
   // The interior zone it lies in, 0 for the outside.
   virtual U32 getZone() const = 0;
   virtual void ownerTransformChanged() {}
   // A copy of the stored values, owned by the instance.
   virtual InteriorSubObject *cloneForInstance(InteriorInstance *instance) const = 0;

   InteriorInstance *getOwner() const { return owner; }
   // The owner's scale, (1, 1, 1) without an owner.
   Point3F getOwnerScale() const;
   // The owner's object-to-world transform, identity without an owner.
   const MatrixF &getOwnerTransform() const;

protected:
   InteriorInstance *owner;
};

// One keyed sub-object: U32 key, then the body of the key's class (1: a
// mirror). Null after a body that fails and, with the error "Bad key in
// subObject stream!", for an unknown key (nothing more is read).
InteriorSubObject *readSubObjectFromStream(Stream &stream);
