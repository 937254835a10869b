// InteriorMap: a level-editor ".map" file placed in the world as it is,
// without compiling: its brushes drawn face by face, collided with through
// their convex geometry and ray casts, and its file name and transform
// replicated to clients. It has no zones, lightmaps or detail levels.
//
// Portal and trigger brushes, and brushes marked ignored, are never drawn
// nor collided with. A file name from a server opens only below the game's
// own tree. Textures are looked up in the map file's directory (the
// working directory for a name without one).
//
// Ghost update, after SceneObject's:
//   1 bit      transform, scale and file follow (dirty bit 0x1); then the
//              transform (BitStream::writeTransform), the scale (3 F32) and
//              the file name (text, at most 255)
//   1 bit      render mode follows (dirty bit 0x2); then U32 render mode
#pragma once
#include "collision/convex.h"
#include "core/resManager.h"
#include "dgl/textureManager.h"
#include "sim/sceneObject.h"

class InteriorMap;
class InteriorMapResource;

// One brush of a map as a collision piece: its box and its polygons.
class InteriorMapConvex : public Convex
{
public:
   InteriorMapConvex();

   Box3F getBoxInTransform(const MatrixF &matrix, const Point3F &scale) override;
   void getPolyList(AbstractPolyList *list) override;

   InteriorMap *map;
   S32 brushIndex;
   Box3F box;
};

class InteriorMap : public SceneObject
{
   DeclareConsoleClass(InteriorMap, SceneObject);

public:
   enum
   {
      StaticObjectType = 0x1,
      InteriorMapObjectType = 0x100,
      StaticRenderedObjectType = 0x4000000,
      TransformMask = 0x1,
      RenderModeMask = 0x2,
   };

   InteriorMap();
   ~InteriorMap() override;
   static void declareFields();

   // "File" := name; the directory (with its separator) from it, and the
   // texture path from that the first time.
   void setFile(const char *name);

   bool onAdd() override;
   void onRemove() override;
   void setTransform(const MatrixF &transform) override;
   void setScale(const Point3F &scale) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   void collectConvexes(const Box3F &box, Convex *querying) override;
   bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;

   InteriorMapResource *getResource() const;
   const char *getFile() const { return mFileName; }
   const char *getTexturePath() const { return mTexturePath; }
   U32 getRenderMode() const { return mRenderMode; }
   void setRenderMode(U32 mode);
   // Whether a brush takes part in drawing and collision.
   bool isSolidBrush(U32 brush) const;

private:
   bool scaleTexturePlanes();
   void renderBrushes();

   InternedString mFileName;
   InternedString mDirectory;
   InternedString mTexturePath;
   ResourceHandle<InteriorMapResource> mResource;
   bool mLoaded;
   Vector<TextureRef *> mMaterials;
   TextureRef mWhiteTexture;
   U32 mRenderMode;
   bool mLightingEnabledForMap;
};
