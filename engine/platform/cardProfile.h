// Card profiles: what the game's scripts know about graphics cards.
//
// When the OpenGL device meets a card (its GL vendor and renderer) for the
// first time, processCard runs the profile scripts ("CardProfiles.cs", and
// "<maker><system>CardProfiles.cs" on a system that has such a file), which
// register profiles with "addCardProfile" and "addOSCardProfile"; the first
// matching profile sets the rendering preferences, a quality script sets the
// detail levels, and the device permissions follow. The registered profiles
// last only while processCard runs.
#pragma once
#include "platform/types.h"

namespace CardProfileManager
{
   /// Evaluates a script file of the working directory (skipped silently
   /// when it does not open).
   void execScript(const char *fileName);
   void processCard(const char *vendor, const char *renderer);

   /// The system word of the per-system profile file ("W2K" and so on);
   /// null on a system the profiles do not know (then there is no file).
   const char *getSystemWord();
   /// The card's score from the extension flags (25 to 100).
   U32 getCardScore();
   /// The quality script for a score on a processor of the given speed.
   const char *chooseQualityScript(U32 score, U32 megahertz);
}
