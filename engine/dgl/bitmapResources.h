// Bitmaps through the resource manager: the create functions of the bitmap
// file extensions (".jpg", ".png", ".gif", ".dbm", ".bmp", ".bm8", entered in
// the start-up loader slots) and the searches that find a bitmap by a name
// without its extension.
#pragma once
#include "core/resManager.h"

class GBitmap;

ResourceInstance *constructBitmapJPEG(Stream &stream);
ResourceInstance *constructBitmapPNG(Stream &stream);
ResourceInstance *constructBitmapGIF(Stream &stream);
ResourceInstance *constructBitmapDBM(Stream &stream);
ResourceInstance *constructBitmapBMP(Stream &stream);
ResourceInstance *constructBitmapBM8(Stream &stream);

// The object of the base name with "", ".jpg", ".png", ".gif" or ".bmp"
// appended, the first that exists; null when none does.
ResourceObject *findBitmapResource(const char *baseName);
// Drops the last directory from a '/'-separated name in place (a/b/d/x
// becomes a/b/x); false, and the name unchanged, when it has fewer than two
// '/' to work with.
bool removeLastDirectory(char *name);

// findBitmapResource, loaded (locked); when nothing is found, the last
// directory is dropped from the name (a/b/d/x becomes a/b/x) and the search
// repeats while the name has two '/'. Null when nothing loads.
ResourceObject *loadBitmapResourceUpward(const char *baseName);
