// The frames and borders that most controls draw: the profile's "border"
// style (outlines, three bevels, a filled frame, bitmap frames cut from the
// profile's bitmap array), filled and raised boxes, and the nine- and
// three-piece bitmap skins. One line of justified text is
// GuiControl::renderJustifiedText.
//
// Invariants a caller must know:
// - Everything draws through the 2D drawing operations into the current clip
//   rectangle and keeps no state; lines include both end points.
// - Bounds or pieces of zero or negative width or height draw nothing, so a
//   control smaller than its skin's corners draws only what fits.
// - Bitmap pieces come from the profile's texture, which exists only while
//   the profile is referenced (its controls are awake); the bitmap tint is
//   cleared before they draw.
#pragma once
#include "math/mathColor.h"
#include "math/mathPoint.h"
#include "math/mathRect.h"

class GuiControlProfile;

/// The border the profile's "border" selects (0 and unknown values: none).
void DrawProfileBorder(const RectI &bounds, const GuiControlProfile *profile);
/// An outline of the bounds, then the inside (inset one pixel) filled.
void DrawFilledBorder(const RectI &bounds, const ColorI &outline, const ColorI &fill);
/// DrawFilledBorder with the profile's "borderColor" and "fillColor".
void DrawProfileFilledBorder(const RectI &bounds, const GuiControlProfile *profile);
/// A filled box lit from the top-left.
void DrawRaisedBox(const RectI &bounds, const GuiControlProfile *profile);
/// The nine-piece set "state" (1 for the first) of the profile's bitmap array.
void DrawBitmapNinePiece(const RectI &bounds, S32 state, const GuiControlProfile *profile);
/// Nine pieces from the given first rectangle of the bitmap array; nothing
/// when the array holds fewer than first + 9 rectangles.
void DrawBitmapNinePieceAt(const RectI &bounds, S32 firstRect, const GuiControlProfile *profile);
/// The three-piece bar "state" (1 for the first) at its own height.
void DrawBitmapThreePiece(const RectI &bounds, S32 state, const GuiControlProfile *profile);

/// Where one line of text starts inside an extent, relative to the
/// extent's corner: x by justification (left when the text is wider than the
/// extent), y centred on the font height (negative for a font taller than
/// the extent).
Point2I JustifiedTextStart(S32 justify, S32 textWidth, S32 fontHeight, const Point2I &extent);
