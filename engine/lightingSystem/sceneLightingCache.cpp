// The scene-lighting run's cache: the file name, saving and loading the
// lighting through PersistInfo, and trimming the cache directory.
//
// The name is "<mission>_<crc>.ml" ("<mission>_<crc>-raw.ml" at a non-zero
// profile quality) where <crc> is the CRC-32 of the sorted validation CRCs
// of the lit objects and the mission chunk's CRC. The purge only ever
// touches plain files of that form below the mod paths: other ".ml" files
// are the user's.
#include "lightingSystem/sceneLighting.h"

#include "console/console.h"
#include "core/crc.h"
#include "core/fileReplacement.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "platform/fileSystem.h"
#include "platform/platformString.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
   /// "<anything>_<1 to 8 hex digits>.ml" or the same ending "-raw.ml", in
   /// the file-name part of the path.
   bool isCacheFileName(const char *path)
   {
      const char *slash = strFindLastChar(path, '/');
      std::string name = slash ? slash + 1 : path;
      if (name.size() < 3 || strCompareNoCase(name.c_str() + name.size() - 3, ".ml") != 0)
         return false;
      name.resize(name.size() - 3);
      if (name.size() >= 4 && strCompareNoCase(name.c_str() + name.size() - 4, "-raw") == 0)
         name.resize(name.size() - 4);
      const size_t underscore = name.rfind('_');
      if (underscore == std::string::npos || underscore == 0)
         return false;
      const size_t digits = name.size() - underscore - 1;
      if (digits < 1 || digits > 8)
         return false;
      for (size_t i = underscore + 1; i < name.size(); i++)
         if (!isxdigit(U8(name[i])))
            return false;
      return true;
   }

   struct CacheFile
   {
      ResourceObject *object;
      std::string name;
      U32 size;
      bool hasTimes;
      FileTime created;
      FileTime modified;
   };

   /// Forgets the resource and deletes the file (unless its name climbs out
   /// of its folder), with the warning.
   void removeCacheFile(const CacheFile &file, const char *warning)
   {
      ResourceManager->forgetResource(file.object);
      if (strFind(file.name.c_str(), ".."))
         return;
      Con::printWarning(warning, file.name.c_str());
      Platform::deleteFile(file.name.c_str());
   }

   /// Sorts so that the file to remove first stands last.
   void sortForPurge(std::vector<CacheFile> &files, const char *method)
   {
      auto byTime = [](bool created) {
         return [created](const CacheFile &a, const CacheFile &b) {
            if (a.hasTimes != b.hasTimes)
               return a.hasTimes;   // files without times go last
            if (!a.hasTimes)
               return false;
            return created ? a.created > b.created : a.modified > b.modified;
         };
      };
      if (strCompareNoCase(method, "minSize") == 0)
         std::stable_sort(files.begin(), files.end(), [](const CacheFile &a, const CacheFile &b) { return a.size > b.size; });
      else if (strCompareNoCase(method, "maxSize") == 0)
         std::stable_sort(files.begin(), files.end(), [](const CacheFile &a, const CacheFile &b) { return a.size < b.size; });
      else if (strCompareNoCase(method, "lastCreated") == 0)
         std::stable_sort(files.begin(), files.end(), byTime(true));
      else
         std::stable_sort(files.begin(), files.end(), byTime(false));
   }

   U32 fileSizeOf(const char *name)
   {
      const S32 size = Platform::getFileSize(name);
      return size > 0 ? U32(size) : 0;
   }
}

U32 SceneLighting::missionChunkCRC()
{
   return U32(PersistInfo::Version) ^ smMissionCRC;
}

U32 SceneLighting::calcMissionCRC() const
{
   std::vector<S32> values;
   for (ObjectProxy *proxy : mProxies)
      values.push_back(S32(proxy->getValidationCRC()));
   values.push_back(S32(missionChunkCRC()));
   std::sort(values.begin(), values.end());
   std::vector<U8> bytes;
   for (S32 value : values)
      for (U32 shift = 0; shift < 32; shift += 8)
         bytes.push_back(U8(U32(value) >> shift));
   return crc32OfBuffer(bytes.data(), U32(bytes.size()));
}

bool SceneLighting::makeFileName()
{
   char mission[MissionNameSize + 1];
   const char *file = Con::getVariableString("$Client::MissionFile");
   strCopyN(mission, file ? file : "", MissionNameSize);
   mission[MissionNameSize] = 0;
   if (char *suffix = strFind(mission, ".mis"))
      *suffix = 0;
   const bool raw = Con::getVariableInt("$pref::LightManager::qnLightingProfileQuality") != 0;
   strFormat(mLightingFileName, sizeof(mLightingFileName), raw ? "%s_%x-raw.ml" : "%s_%x.ml", mission,
             calcMissionCRC());
   // The mission name comes from the server or a demo: the cache may only
   // be written below the mod paths.
   if (!ResourceManager::isBelowModPaths(mLightingFileName))
   {
      Con::printWarning("Invalid filename '%s'.  Failed to light mission.", mLightingFileName);
      return false;
   }
   return true;
}

bool SceneLighting::isCacheWritable(const char *fileName)
{
   FileStream stream;
   if (!ResourceManager || !ResourceManager->openWritableFile(stream, fileName, File::WriteAppend))
      return false;
   stream.close();
   return true;
}

bool SceneLighting::persist(const char *fileName)
{
   PersistInfo info;
   info.options = getPersistOptions();
   auto *mission = new PersistInfo::MissionChunk;
   mission->chunkCRC = missionChunkCRC();
   info.chunks.push_back(mission);
   for (ObjectProxy *proxy : mProxies)
   {
      PersistInfo::PersistChunk *chunk = proxy->isTerrain() ? static_cast<PersistInfo::PersistChunk *>(
                                                                 new PersistInfo::TerrainChunk)
                                                           : new PersistInfo::InteriorChunk;
      info.chunks.push_back(chunk);
      if (!proxy->getObject() || !proxy->getPersistInfo(chunk))
         return false;
   }

   // A file that exists and cannot be written stays as it is, and so does
   // the old cache when the new one cannot be written whole.
   if (!isCacheWritable(fileName))
      return false;
   FileReplacement file;
   if (!file.open(fileName) || !info.write(file.stream()))
      return false;
   return file.commit();
}

bool SceneLighting::loadPersistInfo(const char *fileName)
{
   if (!ResourceManager)
      return false;
   Stream *stream = ResourceManager->openStream(fileName);
   if (!stream)
      return false;
   PersistInfo info;
   info.options = getPersistOptions();
   const bool read = info.read(*stream);
   ResourceManager->closeStream(stream);

   if (!read || info.chunks.empty() || info.chunks[0]->chunkType != PersistInfo::PersistChunk::MissionChunkType ||
       info.chunks[0]->chunkCRC != missionChunkCRC() || info.chunks.size() != mProxies.size() + 1)
      return false;
   // Every chunk must match its object, and be of its object's kind, before
   // any object takes anything.
   for (U32 i = 0; i < mProxies.size(); i++)
   {
      const PersistInfo::PersistChunk *chunk = info.chunks[i + 1];
      const U32 kind = mProxies[i]->isTerrain() ? PersistInfo::PersistChunk::TerrainChunkType
                                                : PersistInfo::PersistChunk::InteriorChunkType;
      if (chunk->chunkType != kind || !mProxies[i]->isValidChunk(chunk))
         return false;
   }
   for (U32 i = 0; i < mProxies.size(); i++)
      if (!mProxies[i]->setPersistInfo(info.chunks[i + 1]))
         return false;
   return true;
}

void SceneLighting::purgeCache()
{
   if (!ResourceManager)
      return;
   const S32 cacheSize = Con::getVariableInt("$pref::sceneLighting::cacheSize", -1);
   U64 total = 0;

   std::vector<CacheFile> candidates;
   const char *fullName = nullptr;
   for (ResourceObject *object = ResourceManager->findNextMatch("*.ml", &fullName, nullptr); object;
        object = ResourceManager->findNextMatch("*.ml", &fullName, object))
   {
      if (!object->isPlainFile() || object->isZipEntry())
         continue;
      if (strFind(fullName, mLightingFileName))
      {
         total += fileSizeOf(fullName);
         continue;
      }
      if (!isCacheFileName(fullName))
         continue;
      CacheFile file;
      file.object = object;
      file.name = fullName;
      file.size = fileSizeOf(fullName);
      file.hasTimes = Platform::getFileTimes(fullName, &file.created, &file.modified);
      candidates.push_back(file);
   }

   // Files of another version go whatever the cache size.
   for (size_t i = candidates.size(); i-- > 0;)
   {
      Stream *stream = ResourceManager->openStream(candidates[i].name.c_str());
      if (!stream)
         continue;
      U32 version = 0;
      const bool read = stream->read(&version);
      ResourceManager->closeStream(stream);
      if (read && version == PersistInfo::Version)
         continue;
      removeCacheFile(candidates[i], "Removing old lighting file '%s'.");
      candidates.erase(candidates.begin() + i);
   }

   if (cacheSize == -1 || candidates.empty())
      return;
   for (const CacheFile &file : candidates)
      total += file.size;
   if (S64(total / 1024) < S64(cacheSize))
      return;
   const char *method = Con::getVariableString("$pref::sceneLighting::purgeMethod");
   sortForPurge(candidates, method ? method : "");
   while (S64(total / 1024) > S64(cacheSize) && !candidates.empty())
   {
      const CacheFile &file = candidates.back();
      total -= file.size;
      removeCacheFile(file, "Removing lighting file '%s'.");
      candidates.pop_back();
   }
}
