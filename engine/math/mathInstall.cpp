// The math installer: re-installs the portable routines and then the
// processor variants that the detected processor and the caller allow.
#include "console/console.h"
#include "math/mathRoutineTable.h"
#include "platform/platformCPU.h"
#include "platform/platformString.h"

void mathInstall(U8 flags)
{
   // Zero asks for whatever the processor offers. Any other value is masked with the detected
   // properties, so asking for SSE on a processor without it installs no SSE routines.
   U32 allowed = flags == 0 ? processorInfo.properties : (flags & processorInfo.properties);

   Con::printNormal("Math Init:");
   Con::printNormal("   Installing Standard C extensions");
   // The portable routines go in first on each call; the variants installed afterwards then take
   // precedence over them.
   mathInstall_C();
   Con::printNormal("   Installing Assembly extensions");
   mathInstallAsm();
   if (allowed & MathExtensionFPU)
      Con::printNormal("   Installing FPU extensions");
   if (allowed & MathExtensionMMX)
   {
      Con::printNormal("   Installing MMX extensions");
      // 3DNow is considered only inside the MMX branch, so mathInit("3DNOW") alone does not
      // install it; "MMX" has to be named as well.
      if (allowed & MathExtension3DNow)
      {
         Con::printNormal("   Installing 3DNow extensions");
         mathInstall3DNow();
      }
   }
   // After 3DNow, so that SSE wins when both are present.
   if (allowed & MathExtensionSSE)
   {
      Con::printNormal("   Installing SSE extensions");
      mathInstallSSE();
   }
   Con::printNormal(" ");
}

ConsoleFunction(mathInit, void, 1, 10,
                "( ... )Install the math library with specified extensions.\n\nPossible parameters are:\n    - 'DETECT' Autodetect math lib settings.\n    - 'C' Enable the C math routines. C routines are always enabled.\n    - 'FPU' Enable floating point unit routines.\n    - 'MMX' Enable MMX math routines.\n    - '3DNOW' Enable 3dNow! math routines.\n    - 'SSE' Enable SSE math routines.\n")
{
   if (argc == 1)
   {
      mathInstall(0);
      return;
   }
   struct Extension
   {
      const char *name;
      U8 flag;
   };
   const Extension extensions[] = {
      {"C", MathExtensionC},
      {"FPU", MathExtensionFPU},
      {"MMX", MathExtensionMMX},
      {"3DNOW", MathExtension3DNow},
      {"SSE", MathExtensionSSE},
   };
   // Starting from the C flag matters because mathInstall reads 0 as a request for detection; a
   // call with only unknown names should not turn into that.
   U8 flags = MathExtensionC;
   for (S32 i = 1; i < argc; i++)
   {
      // DETECT wins wherever it stands: flags gathered so far are dropped and later arguments are
      // not looked at.
      if (strCompareNoCase(argv[i], "DETECT") == 0)
      {
         mathInstall(0);
         return;
      }
      bool known = false;
      for (const Extension &extension : extensions)
      {
         if (strCompareNoCase(argv[i], extension.name) == 0)
         {
            flags |= extension.flag;
            known = true;
            break;
         }
      }
      if (!known)
         Con::printError("Error: MathInit(): ignoring unknown math extension '%s'", argv[i]);
   }
   mathInstall(flags);
}
