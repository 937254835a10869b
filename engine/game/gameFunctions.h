// The game's script functions that are not a class's: screenshots, player-
// name cleanup, control-object altitude and speed, box searches of the
// server container and the version of the build.
//
// Invariants a caller must know:
// - A screenshot draws the canvas's frame again into the back buffer and
//   reads it there; it needs a canvas with a current GL context.
// - The container search keeps references, not pointers: an object deleted
//   between containerFindFirst and containerFindNext is skipped.
// - A panoramic screenshot turns the client's control object: it keeps the
//   last shot's transform.
#pragma once
#include "platform/types.h"

class GBitmap;

/// The cleaned player name of text into out (at least 17 bytes).
void strToPlayerName(const char *text, char *out);
/// The front or the back buffer as a top-down RGB bitmap of width x height.
void readWindowBuffer(GBitmap *bitmap, U32 width, U32 height, bool front);
/// Draws the canvas's frame again into the back buffer (without showing
/// it) and writes it as JPEG (format exactly "JPEG") or PNG; false
/// and "Failed to open file '%s'." when the file cannot be opened.
bool writeScreenShot(const char *fileName, const char *format);

/// The shots of "panoramaScreenShot".
const U32 PanoramaShots = 3;
/// A row of shots turned about the control camera's up axis, 0.75 of the
/// field of view apart and centred on the view: the control object is
/// turned for each (and keeps the last turn), the canvas drawn and the
/// frame written to "<fileName>-<i>.png" (".jpg" for "JPEG"). The shots
/// written; none without a control camera or a canvas.
U32 writePanoramaScreenShot(const char *fileName, const char *format, U32 shots);
