// InteriorLMManager: the one owner of every interior lightmap texture.
//
// Each detail level prepared for rendering registers as an interior (its
// bitmaps become textures of its instance 0, the base); each placed
// instance on a client registers as a further instance of every level it
// draws. An instance holds no textures of its own until scene lighting
// shares the base's with it or gives it writable copies; every lookup of an
// empty slot falls back to the base.
//
// Invariants a caller must know:
// - Handles are indices (-1 for none). Removal moves the last record into
//   the hole, and the manager rewrites the moved record's handle variable
//   through the pointer it keeps, so a handle variable must live as long as
//   its registration.
// - Textures are named "%p_%d_lm_%d.png" (interior address, instance,
//   lightmap) and registered bitmap-only: the manager uploads them itself
//   (downloadGLTextures) and deletes their GL names at a zombify.
// - Main thread only.
#pragma once
#include "core/tVector.h"
#include "dgl/textureManager.h"
#include "platform/types.h"

class GBitmap;
class Interior;
class InteriorInstance;

class InteriorLMManager
{
public:
   typedef Vector<TextureRef *> LightmapList;

   enum
   {
      VertexFormatCount = 3,
   };

   InteriorLMManager();
   ~InteriorLMManager();

   // Registers the interior (handle := the old count) and hands its
   // lightmap bitmaps to textures of instance 0; the interior's own list
   // is emptied.
   void addInterior(S32 &interiorHandle, U32 lightmapCount, Interior *interior);
   void removeInterior(S32 interiorHandle);
   void addInstance(S32 interiorHandle, S32 &instanceHandle, InteriorInstance *instance);
   void removeInstance(S32 interiorHandle, S32 instanceHandle);

   // Null for handles that name nothing.
   LightmapList *getLightmapList(S32 interiorHandle, S32 instanceHandle);
   TextureRef *getHandle(S32 interiorHandle, S32 instanceHandle, U32 index);
   GBitmap *getBitmap(S32 interiorHandle, S32 instanceHandle, U32 index);
   // The instance's own writable copy of the base lightmap (made on first
   // call), or null when there is nothing to copy.
   TextureRef *duplicateBaseLightmap(S32 interiorHandle, S32 instanceHandle, U32 index);
   void clearInstanceLightmaps(S32 interiorHandle, S32 instanceHandle);
   void useBaseTextures(S32 interiorHandle, S32 instanceHandle);
   // Reads purged base bitmaps again through the instance's file.
   bool loadBaseLightmaps(S32 interiorHandle, S32 instanceHandle);

   void downloadGLTextures(S32 interiorHandle);
   void downloadGLTextures();
   void deleteGLTextures();
   void purgeBitmaps();
   void clearAllLightmaps();
   // What the end of a successful lighting run does: with vertex lighting
   // all lightmaps go; without, textures are uploaded and the bitmaps the
   // interiors do not keep are freed.
   void lightingComplete(bool vertexLighting);

   // The cached vertex buffer of format 0x8702, 0x8704 or 0x8705; -1 for
   // another format or without the vertex-buffer extension.
   S32 getVertexBuffer(U32 format);

   void init();
   void destroy();

   U32 getInteriorCount() const { return mInteriors.size(); }
   U32 getInstanceCount(S32 interiorHandle) const;
   Interior *getInterior(S32 interiorHandle) const;
   S32 getListenerId() const { return mListenerId; }
   S32 getVertexBufferId(U32 slot) const { return slot < VertexFormatCount ? mVertexBuffers[slot] : -1; }

   // The texture manager's events: 0 before the GL context goes, 1 after
   // it is back.
   static void handleTextureEvent(U32 eventCode, void *userData);

private:
   struct InstanceRecord
   {
      InteriorInstance *instance; // null for instance 0
      S32 *handle;
      LightmapList slots;
   };

   struct InteriorRecord
   {
      Interior *interior;
      S32 *handle;
      U32 lightmapCount;
      S32 baseHandle;
      Vector<InstanceRecord *> instances;
   };

   InteriorRecord *record(S32 interiorHandle) const;
   InstanceRecord *instanceRecord(S32 interiorHandle, S32 instanceHandle) const;
   static void releaseSlots(InstanceRecord *instance);
   static CachedTexture *registerLightmap(const Interior *interior, S32 instance, U32 index, GBitmap *bitmap);
   void freeVertexBuffers();

   Vector<InteriorRecord *> mInteriors;
   S32 mVertexBuffers[VertexFormatCount];
   S32 mListenerId;

   InteriorLMManager(const InteriorLMManager &) = delete;
   InteriorLMManager &operator=(const InteriorLMManager &) = delete;
};

extern InteriorLMManager gInteriorLMManager;
