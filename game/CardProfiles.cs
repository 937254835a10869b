// Card profiles of the demonstration game: what it knows about graphics
// cards, read by the engine the first time it meets a card.
//
// addCardProfile(vendor, renderer, safeMode, lockArray, subImage, fogTexture,
//    noEnvColor, clipHigh, deleteContext, texCompress, interiorLock,
//    skipFirstFog, only16, noArraysAlpha, qualityScript)
// addOSCardProfile(vendor, renderer, allowOpenGL, allowD3D, preferOpenGL)

// Mesa's software rasteriser: everything works, slowly; medium detail.
addCardProfile("Mesa", "llvmpipe", false, true, true, true, false, false, true, true, true, false, false, false,
   "MediumProfile");
addOSCardProfile("Mesa", "*", true, false, true);
