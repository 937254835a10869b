// Animated interior lights: the arithmetic that adds one light's key-frame
// colour into a lightmap region through the light's intensity map.
#pragma once
#include "math/mathColor.h"
#include "platform/types.h"

// Adds colour x intensity into width x height RGB pixels (3 bytes each,
// rows of width x 3 bytes), one intensity byte per pixel (rows of width
// bytes): per channel old + ((colour x intensity + 128) >> 8), at most 255.
void addIntensityMap(U8 *pixels, U32 width, U32 height, const U8 *intensityMap, const ColorI &colour);

// The per-instance light state of InteriorInstance (its light records are
// declared there): initial states, installing a light's colour into its
// entries, and activation by index or name, in interiorLightAnim.cpp.
