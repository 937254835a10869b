/*
 * Keeps the lightmap textures of interiors and lets instances share or replace them. Each interior
 * has a list of instance records, where record 0 is the base that addInterior creates and the
 * others fall back to it for lightmaps they lack. Handles are list positions, stored in the
 * caller's own variables and rewritten when a removal moves a record. Bitmaps belong to their
 * cached textures: once lighting is done they go to GL and are mostly dropped, and
 * loadBaseLightmaps reads the base ones back when they are needed again. A few vertex buffers, one
 * per format, and the reaction to texture manager events are handled here too.
 */
#include "interior/interiorLMManager.h"

#include "console/console.h"
#include "dgl/gBitmap.h"
#include "interior/interior.h"
#include "interior/interiorInstance.h"
#include "interior/interiorRes.h"
#include "lightingSystem/sceneLighting.h"
#include "platform/platformGL.h"

#include <cstdio>
#include <vector>

InteriorLMManager gInteriorLMManager;

namespace
{
   // The position of a format here is also its position in mVertexBuffers, so the two must stay in
   // step.
   const U32 VertexFormats[InteriorLMManager::VertexFormatCount] = {0x8702, 0x8704, 0x8705};
   const U32 VertexBufferSize = 512;
}

// -1 stands for "none" in the listener id and in each buffer id, and the later checks rely on it.
InteriorLMManager::InteriorLMManager() : mListenerId(-1)
{
   for (S32 &id : mVertexBuffers)
      id = -1;
}

InteriorLMManager::~InteriorLMManager()
{
   // Removing from the end means no record has to move. Each removal writes -1 through the stored
   // handle pointers, so the callers' variables must still exist at this point. The listener and
   // the vertex buffers are released by destroy(), not here.
   while (!mInteriors.empty())
      removeInterior(S32(mInteriors.size()) - 1);
}

//-----------------------------------------------------------------------------
// Records.

InteriorLMManager::InteriorRecord *InteriorLMManager::record(S32 interiorHandle) const
{
   // The sign is tested before the cast, since -1 would turn into a huge unsigned number. Callers
   // get null for a handle that is not in the list.
   return interiorHandle >= 0 && U32(interiorHandle) < mInteriors.size() ? mInteriors[interiorHandle] : nullptr;
}

InteriorLMManager::InstanceRecord *InteriorLMManager::instanceRecord(S32 interiorHandle, S32 instanceHandle) const
{
   InteriorRecord *interior = record(interiorHandle);
   if (!interior || instanceHandle < 0 || U32(instanceHandle) >= interior->instances.size())
      return nullptr;
   return interior->instances[instanceHandle];
}

U32 InteriorLMManager::getInstanceCount(S32 interiorHandle) const
{
   // The base record is counted, so an interior that has just been added reports 1.
   const InteriorRecord *interior = record(interiorHandle);
   return interior ? interior->instances.size() : 0;
}

Interior *InteriorLMManager::getInterior(S32 interiorHandle) const
{
   const InteriorRecord *interior = record(interiorHandle);
   return interior ? interior->interior : nullptr;
}

void InteriorLMManager::releaseSlots(InstanceRecord *instance)
{
   // The reference lets the null be written into the list itself. The list keeps its length, so
   // the slots can be filled again afterwards.
   for (TextureRef *&slot : instance->slots)
   {
      delete slot;
      slot = nullptr;
   }
}

CachedTexture *InteriorLMManager::registerLightmap(const Interior *interior, S32 instance, U32 index, GBitmap *bitmap)
{
   // The name is the texture's key: one static buffer, as every caller
   // registers at once.
   static char name[256];
   // The interior's address, the instance and the index together form the key, so lightmap 5 of
   // instance 2 ends in "_2_lm_5.png".
   std::snprintf(name, sizeof(name), "%p_%d_lm_%u.png", static_cast<const void *>(interior), instance, index);
   CachedTexture *entry = TextureManager::registerTexture(name, bitmap, TextureKind::BitmapOnly, false);
   // The bitmap is given away in either case: the texture takes it or it is deleted here. Callers
   // must not use or free it after a null return.
   if (!entry)
      delete bitmap; // no texture manager: nothing may own it
   return entry;
}

void InteriorLMManager::addInterior(S32 &interiorHandle, U32 lightmapCount, Interior *interior)
{
   InteriorRecord *entry = new InteriorRecord;
   entry->interior = interior;
   // The address of the caller's variable is kept so that removeInterior can correct it when this
   // record moves. The variable must stay at that address for as long as the record lives.
   entry->handle = &interiorHandle;
   entry->lightmapCount = lightmapCount;
   entry->baseHandle = -1;
   interiorHandle = S32(mInteriors.size());
   mInteriors.pushBack(entry);

   // The record has to be in mInteriors already, as addInstance looks it up by handle. The base
   // instance's handle is a field of the interior record itself, and it has no InteriorInstance.
   addInstance(interiorHandle, entry->baseHandle, nullptr);
   InstanceRecord *base = entry->instances[0];
   for (U32 i = 0; i < lightmapCount && i < base->slots.size(); i++)
   {
      // The interior may hold fewer bitmaps than lightmapCount; the remaining slots stay null.
      GBitmap *bitmap = i < interior->lightmaps.size() ? interior->lightmaps[i] : nullptr;
      if (!bitmap)
         continue;
      if (CachedTexture *texture = registerLightmap(interior, 0, i, bitmap))
         base->slots[i] = new TextureRef(texture);
   }
   // The textures own the bitmaps now.
   interior->lightmaps.clear();
}

void InteriorLMManager::removeInterior(S32 interiorHandle)
{
   InteriorRecord *entry = record(interiorHandle);
   if (!entry)
      return;
   // The instances have to go before the interior record, because the base instance's handle
   // pointer leads into that record and is written here.
   while (!entry->instances.empty())
   {
      InstanceRecord *instance = entry->instances.last();
      releaseSlots(instance);
      *instance->handle = -1;
      delete instance;
      entry->instances.popBack();
   }
   *entry->handle = -1;
   delete entry;
   const U32 last = mInteriors.size() - 1;
   // The last record fills the gap, which avoids shifting the list. With four interiors, removing
   // handle 1 moves record 3 to position 1 and sets its owner's variable to 1. Code should
   // therefore read the variable again after a removal and not keep a copy of the number.
   if (U32(interiorHandle) != last)
   {
      mInteriors[interiorHandle] = mInteriors[last];
      *mInteriors[interiorHandle]->handle = interiorHandle;
   }
   mInteriors.popBack();
}

void InteriorLMManager::addInstance(S32 interiorHandle, S32 &instanceHandle, InteriorInstance *instance)
{
   // An unknown interior leaves the caller with handle -1, which the lookups turn into null.
   InteriorRecord *interior = record(interiorHandle);
   if (!interior)
   {
      instanceHandle = -1;
      return;
   }
   InstanceRecord *entry = new InstanceRecord;
   entry->instance = instance;
   entry->handle = &instanceHandle;
   // One slot per lightmap of the interior. They are nulled explicitly because null is what tells
   // getHandle to use the base.
   entry->slots.resize(interior->lightmapCount);
   for (TextureRef *&slot : entry->slots)
      slot = nullptr;
   instanceHandle = S32(interior->instances.size());
   interior->instances.pushBack(entry);
}

void InteriorLMManager::removeInstance(S32 interiorHandle, S32 instanceHandle)
{
   InteriorRecord *interior = record(interiorHandle);
   InstanceRecord *entry = instanceRecord(interiorHandle, instanceHandle);
   if (!entry)
      return;
   releaseSlots(entry);
   if (interior->instances.size() == 1)
      *entry->handle = -1;
   delete entry;
   const U32 last = interior->instances.size() - 1;
   // The same move as in removeInterior: the last instance takes the free position and its
   // variable is updated.
   if (U32(instanceHandle) != last)
   {
      interior->instances[instanceHandle] = interior->instances[last];
      *interior->instances[instanceHandle]->handle = instanceHandle;
   }
   interior->instances.popBack();
}

//-----------------------------------------------------------------------------
// Lookups.

InteriorLMManager::LightmapList *InteriorLMManager::getLightmapList(S32 interiorHandle, S32 instanceHandle)
{
   InstanceRecord *entry = instanceRecord(interiorHandle, instanceHandle);
   // This is the live list, not a copy. A null slot in it means that the instance has no texture
   // of its own there, and unlike getHandle this does not fall back to the base.
   return entry ? &entry->slots : nullptr;
}

TextureRef *InteriorLMManager::getHandle(S32 interiorHandle, S32 instanceHandle, U32 index)
{
   InstanceRecord *entry = instanceRecord(interiorHandle, instanceHandle);
   // An instance's own texture wins. Otherwise the base slot with the same index is returned, and
   // that may be null as well.
   if (entry && index < entry->slots.size() && entry->slots[index])
      return entry->slots[index];
   InstanceRecord *base = instanceRecord(interiorHandle, 0);
   return base && index < base->slots.size() ? base->slots[index] : nullptr;
}

GBitmap *InteriorLMManager::getBitmap(S32 interiorHandle, S32 instanceHandle, U32 index)
{
   TextureRef *texture = getHandle(interiorHandle, instanceHandle, index);
   // Null can also mean that the texture exists but its bitmap has been purged.
   return texture ? texture->getBitmap() : nullptr;
}

TextureRef *InteriorLMManager::duplicateBaseLightmap(S32 interiorHandle, S32 instanceHandle, U32 index)
{
   InteriorRecord *interior = record(interiorHandle);
   InstanceRecord *entry = instanceRecord(interiorHandle, instanceHandle);
   InstanceRecord *base = instanceRecord(interiorHandle, 0);
   if (!entry || !base || index >= entry->slots.size() || index >= base->slots.size())
      return nullptr;
   // An instance that already has a texture with a bitmap keeps it, so repeated calls do not
   // discard what was written into it.
   if (entry->slots[index] && entry->slots[index]->getBitmap())
      return entry->slots[index];

   // A purged base bitmap comes back from the file first; when it cannot,
   // the instance shares the base texture rather than copying nothing.
   TextureRef *baseTexture = base->slots[index];
   // Loading puts the bitmap into the existing cached texture and leaves the slot's TextureRef
   // alone, so baseTexture remains valid across the call and can be tested again below.
   if (baseTexture && !baseTexture->getBitmap())
      loadBaseLightmaps(interiorHandle, instanceHandle);
   if (!baseTexture || !baseTexture->getBitmap())
   {
      Con::printWarning("InteriorLMManager::duplicateBaseLightmap: no base lightmap %u to copy; sharing the base "
                        "texture",
                        index);
      if (!baseTexture)
         return nullptr;
      delete entry->slots[index];
      entry->slots[index] = new TextureRef(*baseTexture);
      return entry->slots[index];
   }
   // The copy is registered under the instance's number, which gives it a key different from the
   // base texture's.
   GBitmap *copy = new GBitmap(*baseTexture->getBitmap());
   CachedTexture *texture = registerLightmap(interior->interior, instanceHandle, index, copy);
   // registerLightmap has already deleted the copy when it returns null, and the instance's old
   // slot has not been touched yet.
   if (!texture)
      return nullptr;
   delete entry->slots[index];
   entry->slots[index] = new TextureRef(texture);
   return entry->slots[index];
}

void InteriorLMManager::clearInstanceLightmaps(S32 interiorHandle, S32 instanceHandle)
{
   // With its slots null, the instance shows the base lightmaps again through getHandle.
   if (InstanceRecord *entry = instanceRecord(interiorHandle, instanceHandle))
      releaseSlots(entry);
}

void InteriorLMManager::useBaseTextures(S32 interiorHandle, S32 instanceHandle)
{
   // The result is not needed: if nothing could be loaded, the instance still shares whatever
   // textures the base has.
   loadBaseLightmaps(interiorHandle, instanceHandle);
   InstanceRecord *entry = instanceRecord(interiorHandle, instanceHandle);
   InstanceRecord *base = instanceRecord(interiorHandle, 0);
   // The base itself must be kept out, as the loop would delete each slot and then copy from it.
   if (!entry || !base || entry == base)
      return;
   for (U32 i = 0; i < base->slots.size() && i < entry->slots.size(); i++)
   {
      delete entry->slots[i];
      entry->slots[i] = base->slots[i] ? new TextureRef(*base->slots[i]) : nullptr;
   }
}

bool InteriorLMManager::loadBaseLightmaps(S32 interiorHandle, S32 instanceHandle)
{
   InteriorRecord *interior = record(interiorHandle);
   InstanceRecord *entry = instanceRecord(interiorHandle, instanceHandle);
   // The base record has no InteriorInstance to read the file through, so the request has to come
   // from another instance.
   if (instanceHandle == 0 || !interior || !entry || interior->lightmapCount == 0)
      return false;
   InstanceRecord *base = interior->instances[0];
   // The first bitmap stands for the whole set: if it is present, the file is not read.
   if (!base->slots.empty() && base->slots[0] && base->slots[0]->getBitmap())
      return true;

   InteriorInstance *owner = entry->instance;
   if (!owner || !owner->getResource())
      return false;
   std::vector<std::vector<GBitmap *>> bitmaps;
   if (!owner->loadLightmapBitmaps(bitmaps))
      return false;

   // One read covers the owner's detail levels together, and each level is an interior with its
   // own record here. Bitmaps for the other levels are therefore stored as well, not only those of
   // interiorHandle.
   for (U32 level = 0; level < owner->getNumDetailLevels(); level++)
   {
      Interior *detail = owner->getDetailLevel(level);
      InteriorRecord *levelRecord = detail ? record(detail->lightmapHandle) : nullptr;
      std::vector<GBitmap *> *read = level < bitmaps.size() ? &bitmaps[level] : nullptr;
      if (!levelRecord || !read)
         continue;
      InstanceRecord *levelBase = levelRecord->instances[0];
      for (U32 j = 0; j < levelRecord->lightmapCount && j < levelBase->slots.size(); j++)
      {
         // A bitmap that finds a slot is cleared from the read list before it is stored, so that
         // the clean-up loop at the end does not delete it.
         GBitmap *bitmap = j < read->size() ? (*read)[j] : nullptr;
         if (!bitmap)
            continue;
         (*read)[j] = nullptr;
         // An existing texture gets the new bitmap in place, which keeps its GL name and every
         // reference to it valid. The old bitmap is deleted first, or null if it had been purged.
         if (TextureRef *slot = levelBase->slots[j])
         {
            CachedTexture *texture = slot->getEntry();
            delete texture->bitmap;
            texture->bitmap = bitmap;
         }
         else if (CachedTexture *texture = registerLightmap(detail, 0, j, bitmap))
            levelBase->slots[j] = new TextureRef(texture);
      }
   }
   // Frees what found no slot, such as bitmaps of a level without a record or those beyond its
   // lightmapCount.
   for (std::vector<GBitmap *> &level : bitmaps)
      for (GBitmap *left : level)
         delete left;
   return true;
}

//-----------------------------------------------------------------------------
// GL textures and bitmaps.

void InteriorLMManager::downloadGLTextures(S32 interiorHandle)
{
   InteriorRecord *interior = record(interiorHandle);
   if (!interior)
      return;
   Vector<bool> needsBase;
   needsBase.resize(interior->lightmapCount);
   for (U32 i = 0; i < needsBase.size(); i++)
      needsBase[i] = false;

   // Counts down so that the base, at 0, comes last, when the other instances have marked what
   // they lack. If instance 1 has its own lightmap 0 but none at 1, only lightmap 1 of the base is
   // uploaded. An interior with just its base record uploads nothing.
   for (S32 instance = S32(interior->instances.size()) - 1; instance >= 0; instance--)
   {
      InstanceRecord *entry = interior->instances[instance];
      for (S32 i = S32(interior->lightmapCount) - 1; i >= 0; i--)
      {
         if (instance == 0 && !needsBase[i])
            continue;
         TextureRef *slot = U32(i) < entry->slots.size() ? entry->slots[i] : nullptr;
         CachedTexture *texture = slot ? slot->getEntry() : nullptr;
         if (!texture || !texture->bitmap)
         {
            needsBase[i] = true;
            continue;
         }
         // A texture that already has a GL name is not uploaded again, which also covers textures
         // shared by several slots.
         if (texture->texGLName == 0)
            TextureManager::createGLName(texture->bitmap, texture->clamp, 0, texture->kind, texture);
      }
   }
}

void InteriorLMManager::downloadGLTextures()
{
   for (S32 i = S32(mInteriors.size()) - 1; i >= 0; i--)
      downloadGLTextures(i);
}

void InteriorLMManager::deleteGLTextures()
{
   Vector<GLuint> names;
   names.reserve(4096);
   for (InteriorRecord *interior : mInteriors)
      for (InstanceRecord *instance : interior->instances)
         for (TextureRef *slot : instance->slots)
         {
            CachedTexture *texture = slot ? slot->getEntry() : nullptr;
            if (!texture || texture->texGLName == 0)
               continue;
            // Zeroing the name at once keeps a texture that several slots share from being listed
            // twice.
            names.pushBack(texture->texGLName);
            texture->texGLName = 0;
         }
   // Without usable GL the names are still forgotten; just the GL call is left out.
   if (!names.empty() && TextureManager::isGLUsable())
      glDeleteTextures(GLsizei(names.size()), names.address());
}

void InteriorLMManager::purgeBitmaps()
{
   for (InteriorRecord *interior : mInteriors)
      for (S32 instance = S32(interior->instances.size()) - 1; instance >= 0; instance--)
      {
         InstanceRecord *entry = interior->instances[instance];
         for (S32 i = S32(entry->slots.size()) - 1; i >= 0; i--)
         {
            CachedTexture *texture = entry->slots[i] ? entry->slots[i]->getEntry() : nullptr;
            const Vector<bool> &keep = interior->interior->keepLightmapBitmap;
            // A keep list shorter than the lightmap count means that the remaining bitmaps are not
            // kept.
            const bool kept = U32(i) < keep.size() && keep[i];
            if (!texture || !texture->bitmap || kept)
               continue;
            // Only the pixels go; the texture and its GL name stay. The null matters for shared
            // textures, as the next slot that refers to this one must see that the bitmap is gone.
            delete texture->bitmap;
            texture->bitmap = nullptr;
         }
      }
}

void InteriorLMManager::clearAllLightmaps()
{
   // Base records are cleared along with the rest, so getHandle returns null for these lightmaps
   // afterwards.
   for (InteriorRecord *interior : mInteriors)
      for (InstanceRecord *instance : interior->instances)
         for (U32 i = 0; i < interior->lightmapCount && i < instance->slots.size(); i++)
         {
            delete instance->slots[i];
            instance->slots[i] = nullptr;
         }
}

void InteriorLMManager::lightingComplete(bool vertexLighting)
{
   if (vertexLighting)
      clearAllLightmaps();
   else
   {
      // The upload reads the bitmaps, so it has to come before the purge.
      downloadGLTextures();
      purgeBitmaps();
   }
}

//-----------------------------------------------------------------------------
// Vertex buffers, start-up and the texture manager's events.

S32 InteriorLMManager::getVertexBuffer(U32 format)
{
   for (U32 i = 0; i < VertexFormatCount; i++)
   {
      if (VertexFormats[i] != format)
         continue;
      // Buffers are allocated on first use. Without the vertex buffer extension the id stays -1,
      // the same answer as for an unknown format, and callers have to cope with it.
      if (mVertexBuffers[i] == -1 && gGLState.vertexBuffer)
         mVertexBuffers[i] = glAllocateVertexBufferEXT(VertexBufferSize, GLint(format), GLboolean(0));
      return mVertexBuffers[i];
   }
   return -1;
}

void InteriorLMManager::freeVertexBuffers()
{
   for (S32 &id : mVertexBuffers)
   {
      if (id != -1 && gGLState.vertexBuffer)
         glFreeVertexBufferEXT(id);
      // The id is reset even when GL could not be called, so the next getVertexBuffer allocates a
      // new buffer.
      id = -1;
   }
}

void InteriorLMManager::init()
{
   // The check keeps a second init() from registering the callback twice. The manager passes
   // itself as user data because the handler gets no object otherwise.
   if (mListenerId == -1)
      mListenerId = S32(TextureManager::registerEventCallback(handleTextureEvent, this));
}

void InteriorLMManager::destroy()
{
   // The callback is removed before the buffers go. A repeated call finds -1 throughout and does
   // nothing.
   if (mListenerId != -1)
      TextureManager::unregisterEventCallback(U32(mListenerId));
   mListenerId = -1;
   freeVertexBuffers();
}

void InteriorLMManager::handleTextureEvent(U32 eventCode, void *userData)
{
   InteriorLMManager *manager = static_cast<InteriorLMManager *>(userData);
   // Zombified gives up the GL names and buffers. On Resurrected the bitmaps may have been purged,
   // so uploading again is not enough and lighting is started in load-only mode, provided that
   // there are interiors.
   if (eventCode == TextureManager::Zombified)
   {
      manager->deleteGLTextures();
      manager->freeVertexBuffers();
   }
   else if (eventCode == TextureManager::Resurrected && !manager->mInteriors.empty())
      SceneLighting::startLighting(nullptr, SceneLighting::LoadOnly);
}
