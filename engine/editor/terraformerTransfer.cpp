// The terraformer's transfers: registers to and from the mission terrain and
// terrain files, image and raw height files, the terrain preview control,
// and the distribution of terrain materials from mask registers.
//
// Raw height file (no header, no version): N x N little-endian U16, rows
// y = 0..N-1, each x = 0..N-1, N the block size; value = (cell - min) x N /
// (max - min) x 32, truncated and clamped to 0..65535, the register read
// shifted by the terraformer's shift.
#include "editor/terraformer.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "core/fileReplacement.h"
#include "core/resManager.h"
#include "dgl/gBitmap.h"
#include "dgl/materialList.h"
#include "dgl/textureManager.h"
#include "editor/editManager.h"
#include "editor/guiTerrPreviewCtrl.h"
#include "editor/worldEditor.h"
#include "game/gameBase.h"
#include "math/mathBits.h"
#include "platform/platformString.h"
#include "terrain/terrData.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Saturates instead of wrapping: 70000 becomes 65535 and -5 becomes 0, where a bare cast would
// keep only the low 16 bits.
U16 clampToU16(S32 value)
{
   return U16(value < 0 ? 0 : (value > 65535 ? 65535 : value));
}

// Linear mix of a at t = 0 and b at t = 1. The added 0.5 turns the truncation into rounding, so 0
// and 255 at t = 0.5 give 128. t itself is not limited; a t outside 0..1 runs past the two ends
// and only the result is clamped to a byte.
U8 blendChannel(F32 a, F32 b, F32 t)
{
   const S32 value = truncateToS32(F64(a) * (1.0 - F64(t)) + F64(b) * F64(t) + 0.5);
   return U8(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// Blank-separated words of a list of any length.
std::vector<std::string> splitWords(const char *text)
{
   std::vector<std::string> words;
   for (const char *p = text; *p;)
   {
      while (*p && charIsSpace(*p))
         p++;
      const char *start = p;
      while (*p && !charIsSpace(*p))
         p++;
      // Trailing blanks bring the scan to the terminator with nothing collected; the test keeps
      // that from adding an empty word.
      if (p > start)
         words.emplace_back(start, p - start);
   }
   return words;
}

// A script file name expanded as script names are; empty when it does not
// fit or cannot be expanded.
std::string expandName(const char *fileName)
{
   // An expanded name can be longer than the one given, so the buffer has 1024 bytes of room
   // beyond its length.
   std::vector<char> buffer(strLength(fileName) + 1024);
   if (!Con::expandScriptFilename(buffer.data(), U32(buffer.size()), fileName))
      return std::string();
   return std::string(buffer.data());
}

TerrainBlock *clientTerrainOf(TerrainBlock *server)
{
   // The cast yields null for a null pointer and for an object of another class alike, so callers
   // have to test the result.
   return dynamic_cast<TerrainBlock *>(WorldEditor::getClientObject(server));
}
} // namespace

// Copies the mission terrain's heights into register r, cell for cell. A false return still
// changes the register: both failure paths fill it with zeros, so a later step reads flat ground
// and not stale data.
bool Terraformer::terrainData(S32 r)
{
   TerraformRegister *reg = getRegister(r);
   // The copy below is one cell per terrain square with no resampling, so the register's side has
   // to equal the terrain's.
   if (mBlockSize != TerrainSide)
   {
      Con::printError("Terraformer::terrainData - invalid blocksize.");
      reg->fill(0.0f);
      return false;
   }
   TerrainBlock *terrain = findTerrain();
   if (!terrain)
   {
      Con::printWarning("Terraformer::terrainData - TerrainBlock 'terrain' not found.");
      reg->fill(0.0f);
      return false;
   }
   const TerrainFile *file = terrain->getFile();
   // Stored heights are fixed point in steps of 1/32, so a stored 3200 becomes 100.0 in the
   // register. setTerrain multiplies by 32 on the way back.
   for (S32 y = 0; y < TerrainSide; y++)
      for (S32 x = 0; x < TerrainSide; x++)
         reg->at(x, y) = F32(file->getHeight(x, y)) / 32.0f;
   return true;
}

// Does the same as terrainData for a terrain file that need not belong to the mission, with the
// same zero fill on failure. The name goes to the resource manager as given, without the expansion
// expandName does for images and height files.
bool Terraformer::terrainFile(S32 r, const char *fileName)
{
   TerraformRegister *reg = getRegister(r);
   if (mBlockSize != TerrainSide)
   {
      Con::printError("Terraformer::terrainFile - invalid blocksize.");
      reg->fill(0.0f);
      return false;
   }
   ResourceHandle<TerrainFile> file;
   file.assign(ResourceManager->load(fileName));
   if (!file.isLoaded())
   {
      Con::printError("Terraformer::terrainFile - invalid terrain file '%s'.", fileName);
      reg->fill(0.0f);
      return false;
   }
   for (S32 y = 0; y < TerrainSide; y++)
      for (S32 x = 0; x < TerrainSide; x++)
         reg->at(x, y) = F32(file->getHeight(x, y)) / 32.0f;
   return true;
}

// Stretches the register linearly onto the terrain: its lowest cell lands on mMinHeight and its
// highest on mMinHeight + mHeightRange. With cells from 0 to 1, a minimum of 50 and a range of
// 200, a cell of 0.5 becomes height 150, stored as 4800.
bool Terraformer::setTerrain(S32 r)
{
   TerrainBlock *terrain = findTerrain();
   if (!terrain)
      return false;
   // The heights are written straight into the terrain's file object further down, so a terrain
   // without its own file is refused before anything is touched.
   if (!terrain->hasFile())
   {
      Con::printError("Terraformer::setTerrain - the terrain has no file of its own.");
      return false;
   }
   TerraformRegister *reg = getRegister(r);
   F32 min, max;
   reg->getMinMax(&min, &max);
   const F32 toHeight = mHeightRange * inverseRange(min, max);
   // The shift is divided by the square size to turn it into cells: with squares of 8, a shift of
   // 16 reads two cells further on. A size of zero or less counts as 1, which avoids dividing by
   // zero.
   const F64 step = 1.0 / F64(terrain->getSquareSize() > 0 ? terrain->getSquareSize() : 1);
   TerrainFile *file = terrain->getFile();
   // Rows from the far edge down, so that column 0 keeps the sample of
   // x = 256 and row 0 the sample of y = 0.
   for (S32 y = TerrainSide; y >= 0; y--)
      for (S32 x = 0; x <= TerrainSide; x++)
      {
         const S32 sx = truncateToS32(F64(x) + F64(mShift.x) * step);
         const S32 sy = truncateToS32(F64(y) + F64(mShift.y) * step);
         const F32 v = reg->at(sx, sy);
         const F64 height = (F64(v - min) * F64(toHeight) + F64(mMinHeight)) * 32.0;
         // The limit is applied while the value is still floating point, because converting a
         // double too large for an integer is not defined.
         file->heightMap[TerrainFile::indexOf(x, y)] = clampToU16(truncateToS32(height < 0.0 ? 0.0 : (height > 65535.0 ? 65535.0 : height)));
      }
   // The local client's block draws the ground: its grid and light map are
   // brought up to date as well as the server's.
   const ColorF light(0.8f, 0.8f, 0.8f, 1.0f), ambient(0.35f, 0.35f, 0.35f, 1.0f);
   const Point3F direction(0.5f, 0.5f, -0.5f);
   // Grid levels and lighting are derived from the heights, so both calls wait until the whole map
   // has been written.
   terrain->rebuildGridLevels();
   terrain->relight(light, ambient, direction);
   TerrainBlock *client = clientTerrainOf(terrain);
   if (client && client != terrain)
   {
      // A client block that shares the server's file had its levels rebuilt by the call above. Its
      // lighting is still redone in either case.
      if (client->getFile() != file)
         client->rebuildGridLevels();
      client->relight(light, ambient, direction);
   }
   // Passes the control object's x and y on with a height of 0, or the origin when nothing is
   // being controlled.
   if (GameBase *camera = EditManager::getControlObject())
   {
      const Point3F position = camera->getPosition();
      setCameraPosition(position.x, position.y, 0.0f);
   }
   else
      setCameraPosition(0.0f, 0.0f, 0.0f);
   return true;
}

// Draws the register scaled to 0..1 between its own minimum and maximum, shading from black to
// green above the water level and from black to blue up to it. The bitmap is newly allocated and
// belongs to the caller.
GBitmap *Terraformer::makeColorPreview(S32 r)
{
   TerraformRegister *reg = getRegister(r);
   F32 min, max;
   reg->getMinMax(&min, &max);
   const F32 inverse = inverseRange(min, max);
   const S32 side = S32(mBlockSize);
   GBitmap *bitmap = new GBitmap(side, side, false, GBitmap::RGB);
   for (S32 k = 0; k < side; k++)
   {
      U8 *pixel = bitmap->getPixelAddress(0, k);
      for (S32 x = 0; x < side; x++, pixel += 3)
      {
         // Picture rows run from the top while register rows run from the bottom, hence side - 1 -
         // k. The greyscale loader flips the same way, so a picture keeps its orientation.
         const F32 v = (reg->at(x, side - 1 - k) - min) * inverse;
         // Water level and v share the 0..1 scale. With a level of 0 the cells at the register's
         // minimum fail this test and also the next one, which guards a division, and are drawn
         // white.
         if (v > mWaterLevel)
         {
            pixel[0] = blendChannel(0.0f, 20.0f, v);
            pixel[1] = blendChannel(0.0f, 255.0f, v);
            pixel[2] = blendChannel(0.0f, 20.0f, v);
         }
         else if (mWaterLevel > 0.0f)
         {
            // Restretches the part under water to 0..1, so blue is strongest at the waterline:
            // with a level of 0.5, a v of 0.25 gives t = 0.5 and a blue of 128.
            const F32 t = v / mWaterLevel;
            pixel[0] = blendChannel(0.0f, 20.0f, t);
            pixel[1] = blendChannel(0.0f, 20.0f, t);
            pixel[2] = blendChannel(0.0f, 255.0f, t);
         }
         else
            pixel[0] = pixel[1] = pixel[2] = 255;
      }
   }
   return bitmap;
}

GBitmap *Terraformer::makeGreyPreview(S32 r)
{
   TerraformRegister *reg = getRegister(r);
   const S32 side = S32(mBlockSize);
   GBitmap *bitmap = new GBitmap(side, side, false, GBitmap::RGB);
   for (S32 k = 0; k < side; k++)
   {
      U8 *pixel = bitmap->getPixelAddress(0, k);
      for (S32 x = 0; x < side; x++, pixel += 3)
      {
         const S32 grey = truncateToS32(F64(reg->at(x, side - 1 - k)) * 255.0);
         pixel[0] = pixel[1] = pixel[2] = U8(grey < 0 ? 0 : (grey > 255 ? 255 : grey));
      }
   }
   return bitmap;
}

// Common path of the save methods: expand the name, open a replacement, let the writer fill its
// stream, then commit. The writer is a plain function pointer, so the lambdas passed in cannot
// capture anything; the terraformer and the register number reach them as arguments.
bool Terraformer::writeFile(const char *fileName, bool (*writer)(Terraformer &, S32, Stream &), S32 r)
{
   const std::string path = expandName(fileName);
   FileReplacement replacement;
   if (path.empty() || !replacement.open(path.c_str()))
   {
      Con::printError("Terraformer: could not open '%s' for writing.", fileName);
      return false;
   }
   // The short circuit matters: commit is reached only after the writer has reported success, so a
   // half-written stream is not committed.
   if (!writer(*this, r, replacement.stream()) || !replacement.commit())
   {
      Con::printError("Terraformer: could not write '%s'.", fileName);
      return false;
   }
   return true;
}

// The PNG holds the tinted picture of makeColorPreview, water colours included, not plain grey
// levels.
bool Terraformer::saveGreyscale(S32 r, const char *fileName)
{
   return writeFile(
      fileName,
      [](Terraformer &terraformer, S32 number, Stream &stream) {
         std::unique_ptr<GBitmap> bitmap(terraformer.makeColorPreview(number));
         return bitmap->writePNG(stream);
      },
      r);
}

// Writes the raw format described at the top, one row per call, and stops at the first row the
// stream refuses. For N = 256 and cells from 0 to 1, a cell of 0.5 gives 0.5 x 256 x 32 = 4096,
// stored as the bytes 00 10.
bool Terraformer::writeHeightField(S32 r, Stream &stream)
{
   TerraformRegister *reg = getRegister(r);
   F32 min, max;
   reg->getMinMax(&min, &max);
   const F64 factor = F64(mBlockSize) * F64(inverseRange(min, max)) * 32.0;
   const S32 side = S32(mBlockSize);
   std::vector<U8> row(size_t(side) * 2);
   for (S32 y = 0; y < side; y++)
   {
      // The shift is added here directly as a number of cells, whereas setTerrain first divides it
      // by the square size.
      const S32 sy = truncateToS32(F64(y) + F64(mShift.y));
      for (S32 x = 0; x < side; x++)
      {
         const S32 sx = truncateToS32(F64(x) + F64(mShift.x));
         const F64 value = F64(reg->at(sx, sy) - min) * factor;
         // Only the upper end needs limiting before the conversion, as a cell is not below the
         // register's own minimum.
         const U16 raw = clampToU16(truncateToS32(value > 65535.0 ? 65535.0 : value));
         // Splitting the value by hand fixes the byte order in the file whatever the order of the
         // machine.
         row[size_t(x) * 2] = U8(raw & 0xff);
         row[size_t(x) * 2 + 1] = U8(raw >> 8);
      }
      if (!stream.writeBytes(U32(row.size()), row.data()))
         return false;
   }
   return true;
}

bool Terraformer::saveHeightField(S32 r, const char *fileName)
{
   return writeFile(
      fileName, [](Terraformer &terraformer, S32 number, Stream &stream) { return terraformer.writeHeightField(number, stream); },
      r);
}

// Converts colour to brightness with the usual luma weights. A larger image is accepted, but only
// its first side columns and rows are used. Dividing by 256 keeps results below 1: pure white
// gives 255 / 256, about 0.996.
bool Terraformer::loadGreyscale(S32 r, const GBitmap &bitmap)
{
   const U32 side = mBlockSize;
   if (bitmap.getWidth() < side || bitmap.getHeight() < side || bitmap.getBytesPerPixel() < 3)
   {
      Con::printError("Terraformer::loadGreyscale - the image must be at least %u x %u pixels of three or four bytes.",
                      side, side);
      return false;
   }
   TerraformRegister *reg = getRegister(r);
   for (U32 y = 0; y < side; y++)
   {
      // The last used image row goes to register row 0, the same flip the previews make.
      const U8 *pixel = bitmap.getPixelAddress(0, side - 1 - y);
      for (U32 x = 0; x < side; x++, pixel += bitmap.getBytesPerPixel())
         reg->at(S32(x), S32(y)) = (0.299f * pixel[0] + 0.587f * pixel[1] + 0.114f * pixel[2]) / 256.0f;
   }
   return true;
}

bool Terraformer::loadGreyscale(S32 r, const char *fileName)
{
   const std::string path = expandName(fileName);
   // An unmanaged instance is owned here and freed on return. An empty path skips the load, and
   // the cast below turns that case, a failed load and a resource of another kind into one null
   // test.
   std::unique_ptr<ResourceInstance> instance(path.empty() ? nullptr : ResourceManager->loadUnmanaged(path.c_str()));
   const GBitmap *bitmap = dynamic_cast<const GBitmap *>(instance.get());
   if (!bitmap)
   {
      Con::printError("Terraformer::loadGreyscale - could not load '%s'.", fileName);
      return false;
   }
   return loadGreyscale(r, *bitmap);
}

// Takes ownership of the bitmap from the moment of the call, so the failure returns free it and
// callers can pass a freshly made picture without keeping a pointer. On success ownership moves on
// to the texture.
bool Terraformer::preview(const char *control, GBitmap *bitmap)
{
   std::unique_ptr<GBitmap> owned(bitmap);
   GuiTerrPreviewCtrl *target = dynamic_cast<GuiTerrPreviewCtrl *>(Sim::findObject(control));
   if (!target)
   {
      Con::printError("Terraformer::preview - '%s' is not a GuiTerrPreviewCtrl.", control);
      return false;
   }
   if (!TextureManager::isActive())
      return false;
   // The texture keeps its bitmap, so the picture can be read back.
   target->setBitmap(TextureRef("tfImage", owned.release(), TextureKind::OneLevelKeep));
   return true;
}

// Spreads materials over the client's terrain from mask registers: the k-th word of masks is a
// register number and the k-th word of materials the material it places. The checks that can
// return false all come before the first write to the terrain file, so a refused call leaves the
// terrain as it was.
bool Terraformer::setMaterials(const char *masks, const char *materials)
{
   TerrainBlock *server = findTerrain();
   TerrainBlock *client = server ? clientTerrainOf(server) : nullptr;
   if (!client || !client->hasFile())
   {
      Con::printError("Terraformer::setMaterials - no terrain on the local client.");
      return false;
   }
   const std::vector<std::string> maskWords = splitWords(masks);
   const std::vector<std::string> materialWords = splitWords(materials);
   // Mask cells and terrain squares are walked with one common index below, which only works when
   // both grids have the same side.
   if (mBlockSize != TerrainSide)
   {
      Con::printError("Terraformer::setMaterials - invalid blocksize.");
      return false;
   }
   // Surplus material words are allowed and ignored; a mask without a material is not.
   if (materialWords.size() < maskWords.size())
   {
      Con::printError("Terraformer::setMaterials - %u masks but only %u materials.", U32(maskWords.size()),
                      U32(materialWords.size()));
      return false;
   }

   // Each mask's material: the index of its name among the names made
   // unique without regard to case (the first spelling kept).
   std::vector<std::string> unique;
   Vector<S32> maskNumbers;
   Vector<S32> materialOf;
   // These pointers refer to the strings in materialWords, which must therefore stay alive and
   // unchanged until writeTestTexture has returned.
   Vector<const char *> maskMaterialNames;
   for (size_t k = 0; k < maskWords.size(); k++)
   {
      const std::string &name = materialWords[k];
      // Several masks may feed one material. Materials "grass rock GRASS" give the unique names
      // grass and rock, and materialOf becomes 0, 1, 0.
      size_t index = 0;
      while (index < unique.size() && strCompareNoCase(unique[index].c_str(), name.c_str()) != 0)
         index++;
      if (index == unique.size())
         unique.push_back(name);
      maskNumbers.pushBack(strToInt(maskWords[k].c_str()));
      materialOf.pushBack(S32(index));
      maskMaterialNames.pushBack(materialWords[k].c_str());
   }
   if (unique.size() > MaxMaterials)
   {
      Con::printNormal("maximum number of DML Material Exceeded");
      return false;
   }

   TerrainFile *file = client->getFile();
   // Slots past the last name are cleared so that no earlier material lingers. The names are
   // interned in the string table because the local strings end with this method.
   for (U32 i = 0; i < TerrainFile::MaterialSlots; i++)
      file->materialFileName[i] = i < unique.size() ? StringTable->insert(unique[i].c_str()) : nullptr;
   U8 *alphaMaps[MaxMaterials];
   for (U32 i = 0; i < MaxMaterials; i++)
      alphaMaps[i] = file->getMaterialAlphaMap(i);

   Vector<const F32 *> maskCells;
   for (U32 k = 0; k < maskNumbers.size(); k++)
      maskCells.pushBack(getRegister(maskNumbers[k])->cells());
   // For each square: sum the masks per material, drop faint materials, scale the rest to 255.
   // Masks of 0.5, 0.25 and 0.0625 for three materials total 0.8125; the third is under the
   // cut-off of about 0.122, 0.75 is kept, and the alphas become 170, 85 and 0.
   for (U32 index = 0; index < TerrainFile::SquareCount; index++)
   {
      F32 weights[MaxMaterials] = {};
      F32 total = 0.0f;
      S32 base = 0;
      F32 largest = 0.0f;
      for (U32 k = 0; k < maskCells.size(); k++)
      {
         const F32 value = maskCells[k][index];
         weights[materialOf[k]] += value;
         total += value;
         // The base material comes from the strongest single mask, not the largest sum per
         // material. The strict comparison lets the earlier mask win a tie.
         if (value > largest)
         {
            largest = value;
            base = materialOf[k];
         }
      }
      // A square no mask covers gets the first material in full, which also keeps the later shares
      // from being taken of nothing.
      if (maskCells.empty() || total == 0.0f)
      {
         weights[0] = 1.0f;
         total = 1.0f;
      }
      F32 kept = 0.0f;
      for (F32 &weight : weights)
      {
         if (weight < 0.15f * total)
            weight = 0.0f;
         kept += weight;
      }
      for (U32 i = 0; i < MaxMaterials; i++)
      {
         // kept is 0 when each weight fell under the cut-off, as can happen with many equal ones;
         // the test avoids the division and leaves the alphas at 0.
         const S32 alpha = kept > 0.0f ? truncateToS32(F64(weights[i]) * 255.0 / F64(kept)) : 0;
         alphaMaps[i][index] = U8(alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha));
      }
      // The material number occupies the low three bits and the other bits are preserved: 0x4D
      // with base 2 becomes 0x4A.
      file->baseMaterialMap[index] = U8((file->baseMaterialMap[index] & ~7) | (base & 7));
   }
   client->rebuildGridLevels();
   client->reloadMaterials();

   // An optional extra controlled by a console variable. Its failure is printed but does not
   // change the result of setMaterials.
   if (Con::getVariableBool("$terrainTestBmp"))
      writeTestTexture(maskNumbers, maskMaterialNames, client->getTerrainFileName());
   return true;
}

// Paints a square picture of the terrain by blending one image per mask, weighted by the masks,
// and saves it as a PNG beside the terrain file.
void Terraformer::writeTestTexture(const Vector<S32> &maskNumbers, const Vector<const char *> &materialNames,
                                   const char *terrainFileName)
{
   // Squares without any weight fall back to images[0] below, so at least one mask is needed.
   if (maskNumbers.empty())
      return;
   // Beside the terrain file: a plain name in the working directory is not
   // a writable file name.
   std::string directory(terrainFileName ? terrainFileName : "");
   // Keeps the slash: "maps/a/b.ter" gives "maps/a/". A name without a slash gives an empty
   // directory.
   const size_t end = directory.rfind('/');
   directory = end == std::string::npos ? std::string() : directory.substr(0, end + 1);
   // Each mask's picture: the first texture of its material list, else the
   // material's own texture (by name, then beside the terrain file), else
   // plain grey.
   std::vector<std::unique_ptr<GBitmap>> images;
   for (U32 k = 0; k < maskNumbers.size(); k++)
   {
      GBitmap *image = nullptr;
      ResourceHandle<MaterialList> list;
      list.assign(ResourceManager->load(materialNames[k]));
      if (list.isLoaded() && !list->empty() && list->getMaterialName(0))
      {
         std::string path(materialNames[k]);
         const size_t slash = path.rfind('/');
         path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
         image = TextureManager::loadBitmap((path + list->getMaterialName(0)).c_str(), true);
      }
      if (!image)
         image = TextureManager::loadBitmap(materialNames[k], false);
      // With an empty directory this would only repeat the name just tried.
      if (!image && !directory.empty())
         image = TextureManager::loadBitmap((directory + materialNames[k]).c_str(), false);
      // The blend reads three channels per pixel, so narrower images are replaced too. Each mask
      // thus ends with one usable image, and images[k] stays in step with maskNumbers[k].
      if (!image || image->getBytesPerPixel() < 3)
      {
         delete image;
         image = new GBitmap(1, 1, false, GBitmap::RGB);
         image->setColor(0, 0, ColorI(128, 128, 128));
      }
      images.emplace_back(image);
   }

   GBitmap texture(TestTextureSide, TestTextureSide, false, GBitmap::RGB);
   const U32 masks = maskNumbers.size();
   std::vector<F32> weights(masks);
   std::vector<const TerraformRegister *> registers;
   for (U32 k = 0; k < masks; k++)
      registers.push_back(getRegister(maskNumbers[k]));
   for (S32 y = 0; y < TestTextureSide; y++)
      for (S32 x = 0; x < TestTextureSide; x++)
      {
         // A register cell covers 8 x 8 pixels, and fx and fy are the position inside it for
         // bilinear mixing: pixel x = 20 lies in cell 2 at fx = 0.5, halfway to cell 3.
         const S32 X = x / 8, Y = y / 8;
         const F32 fx = F32(x % 8) / 8.0f, fy = F32(y % 8) / 8.0f;
         F32 total = 0.0f;
         for (U32 k = 0; k < masks; k++)
         {
            // The cells beyond the last row and column wrap, as the
            // terrain does.
            const TerraformRegister &m = *registers[k];
            const F32 top = m.at(X, Y) * (1.0f - fx) + m.at(X + 1, Y) * fx;
            const F32 bottom = m.at(X, Y + 1) * (1.0f - fx) + m.at(X + 1, Y + 1) * fx;
            const F32 value = top * (1.0f - fy) + bottom * fy;
            // Squaring favours the stronger mask and sharpens the transitions: values of 0.75 and
            // 0.25 end up sharing the pixel 90 to 10.
            weights[k] = value * value;
            total += weights[k];
         }
         U8 *pixel = texture.getPixelAddress(x, y);
         if (total > 0.0f)
         {
            F32 channels[3] = {};
            for (U32 k = 0; k < masks; k++)
            {
               const GBitmap &image = *images[k];
               // The remainder tiles an image smaller than the texture.
               const U8 *source = image.getPixelAddress(x % image.getWidth(), y % image.getHeight());
               for (S32 c = 0; c < 3; c++)
                  channels[c] += std::round(F32(source[c]) * weights[k] / total);
            }
            // Each term was rounded on its own, so a sum can exceed a byte: two equal masks over
            // white give 128 + 128 = 256, limited here to 255.
            for (S32 c = 0; c < 3; c++)
               pixel[c] = U8(channels[c] > 255.0f ? 255.0f : channels[c]);
         }
         else
         {
            // Matches setMaterials, where an uncovered square takes slot 0, the material of the
            // first mask.
            const GBitmap &image = *images[0];
            const U8 *source = image.getPixelAddress(x % image.getWidth(), y % image.getHeight());
            for (S32 c = 0; c < 3; c++)
               pixel[c] = source[c];
         }
      }
   const std::string target = directory + "terrain.png";
   FileReplacement replacement;
   if (!replacement.open(target.c_str()) || !texture.writePNG(replacement.stream()) || !replacement.commit())
      Con::printError("Terraformer::setMaterials - could not write %s.", target.c_str());
}

// The console puts the method name and the object in the first two arguments, so script arguments
// start at argv[2] and the counts of 3 and 4 include those two.
ConsoleMethod(Terraformer, terrainData, bool, 3, 3, "(int register)")
{
   return object->terrainData(strToInt(argv[2]));
}

ConsoleMethod(Terraformer, terrainFile, bool, 4, 4, "(int register, string filename)")
{
   return object->terrainFile(strToInt(argv[2]), argv[3]);
}

ConsoleMethod(Terraformer, setTerrain, bool, 3, 3, "(int register)")
{
   return object->setTerrain(strToInt(argv[2]));
}

ConsoleMethod(Terraformer, saveGreyscale, bool, 4, 4, "(int register, string filename)")
{
   return object->saveGreyscale(strToInt(argv[2]), argv[3]);
}

ConsoleMethod(Terraformer, loadGreyscale, bool, 4, 4, "(int register, string filename)")
{
   return object->loadGreyscale(strToInt(argv[2]), argv[3]);
}

ConsoleMethod(Terraformer, saveHeightField, bool, 4, 4, "(int register, string filename)")
{
   return object->saveHeightField(strToInt(argv[2]), argv[3]);
}

ConsoleMethod(Terraformer, previewScaled, void, 4, 4, "(GuiTerrPreviewCtrl destination, int source)")
{
   // The new bitmap goes straight into preview, which frees it if the control cannot take it.
   object->preview(argv[2], object->makeColorPreview(strToInt(argv[3])));
}

ConsoleMethod(Terraformer, preview, void, 4, 4, "(GuiTerrPreviewCtrl destination, int register)")
{
   object->preview(argv[2], object->makeGreyPreview(strToInt(argv[3])));
}

ConsoleMethod(Terraformer, setMaterials, bool, 4, 4, "( src_array, material_array )")
{
   // Both arguments are blank-separated lists matched by position.
   return object->setMaterials(argv[2], argv[3]);
}
