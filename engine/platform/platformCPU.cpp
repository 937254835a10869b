// Processor identification from the identification instruction's results,
// and the clock-speed report.
#include "platform/platformCPU.h"
#include "core/stringTable.h"
#include "console/console.h"
#include "platform/platformMipFilters.h"
#include "platform/platformString.h"

namespace
{

const char *const UnknownName = "Unknown x86 Compatible";

// Before the string table exists the static name is just as stable.
const char *internedName(const char *name)
{
   return StringTable ? StringTable->insert(name, true) : name;
}

bool vendorIs(const char *vendor, const char *expected)
{
   return strCompareNoCase(vendor, expected) == 0;
}

struct ModelName
{
   S32 type;
   const char *name;
};

// Family picks the generation and model the name within it. Models without a case of their own
// still get a type from their family, so only a family other than 4, 5, 6 or 15 ends as
// ProcessorIntelUnknown.
ModelName intelModel(U32 family, U32 model)
{
   switch (family)
   {
   case 4:
      return {ProcessorIntel486, "Intel 486 class"};
   case 5:
      if (model >= 1 && model <= 3)
         return {ProcessorIntelPentium, "Intel Pentium"};
      if (model == 4)
         return {ProcessorIntelPentiumMMX, "Intel Pentium MMX"};
      return {ProcessorIntelPentium, "Intel (unknown, Pentium family)"};
   case 6:
      switch (model)
      {
      case 1:
         return {ProcessorIntelPentiumPro, "Intel Pentium Pro"};
      case 3:
      case 5:
         return {ProcessorIntelPentiumII, "Intel Pentium II"};
      case 6:
         return {ProcessorIntelCeleron, "Intel Pentium Celeron"};
      case 7:
      case 8:
      case 10:
      case 11:
         return {ProcessorIntelPentiumIII, "Intel Pentium III"};
      default:
         return {ProcessorIntelPentiumPro, "Intel (unknown, Pentium Pro/II/III family)"};
      }
   case 15:
      return {ProcessorIntelPentium4, "Intel Pentium 4"};
   default:
      return {ProcessorIntelUnknown, "Intel (unknown)"};
   }
}

ModelName amdModel(U32 family, U32 model)
{
   if (family == 5)
   {
      // The tests rely on their order: models 0 to 3 are K5, 4 to 7 K6, 8 K6-2, and 9 to 15 fall
      // through to K6-3.
      if (model <= 3)
         return {ProcessorAMDK5, "AMD K5"};
      if (model <= 7)
         return {ProcessorAMDK6, "AMD K6"};
      if (model == 8)
         return {ProcessorAMDK6_2, "AMD K6-2"};
      return {ProcessorAMDK6_3, "AMD K6-3"};
   }
   if (family == 6)
      return {ProcessorAMDAthlon, "AMD Athlon"};
   return {ProcessorAMDUnknown, "AMD (unknown)"};
}

// Compares the whole signature rather than family and model, so the lowest digit counts too: 0x520
// is named, 0x521 is unknown.
ModelName cyrixModel(U32 signature)
{
   switch (signature)
   {
   case 0x520:
      return {ProcessorCyrix6x86, "Cyrix 6x86"};
   case 0x440:
      return {ProcessorCyrixMediaGX, "Cyrix Media GX"};
   case 0x600:
      return {ProcessorCyrix6x86MX, "Cyrix 6x86mx/MII"};
   case 0x540:
      return {ProcessorCyrixGXm, "Cyrix GXm"};
   default:
      return {ProcessorCyrixUnknown, "Cyrix (unknown)"};
   }
}

// Subtracts the smaller from the larger because an unsigned difference would wrap below zero.
U32 distance(U32 a, U32 b)
{
   return a > b ? a - b : b - a;
}

} // namespace

ProcessorInfo processorInfo = {ProcessorUnknown, UnknownName, 0, ProcessorPropertyC};

// Only adds property bits, so the caller must set properties, type and name beforehand. The FPU,
// cycle counter and MMX bits are taken for any vendor, SSE only for Intel and AMD.
void processorIdentify(ProcessorInfo &info, const char *vendor, U32 signature, U32 features)
{
   if (features & (1u << 0))
      info.properties |= ProcessorPropertyFPU;
   if (features & (1u << 4))
      info.properties |= ProcessorPropertyCycleCounter;
   if (features & (1u << 23))
      info.properties |= ProcessorPropertyMMX;

   // Four bits each: 0x673 gives family 6, model 7, a Pentium III. Higher bits are ignored, so
   // 0x306C3 reads as family 6, model 12 and gets the family's general name.
   const U32 family = (signature >> 8) & 15;
   const U32 model = (signature >> 4) & 15;
   ModelName identified;
   if (vendorIs(vendor, "GenuineIntel"))
   {
      if (features & (1u << 25))
         info.properties |= ProcessorPropertySSE;
      identified = intelModel(family, model);
   }
   else if (vendorIs(vendor, "AuthenticAMD"))
   {
      if (features & (1u << 31))
         info.properties |= ProcessorProperty3DNow;
      if (features & (1u << 25))
         info.properties |= ProcessorPropertySSE;
      identified = amdModel(family, model);
   }
   else if (vendorIs(vendor, "CyrixInstead"))
   {
      identified = cyrixModel(signature);
   }
   else
   {
      // An unrecognised vendor keeps the caller's type and name, though the common property bits
      // above have been added.
      return;
   }
   info.type = identified.type;
   info.name = internedName(identified.name);
}

U32 processorRoundSpeed(U32 timed)
{
   // Rounds to the nearest multiple of 200/3 in whole numbers, by scaling by 3 first. For 664 this
   // is 2092 / 200 = 10, then 2000 / 3 = 666; the 50 grid gives 650, so 666 is nearer and is
   // returned as 667. A tie goes to this grid.
   const U32 r33 = ((timed * 3 + 100) / 200) * 200 / 3;
   const U32 r50 = ((timed + 25) / 50) * 50;
   if (distance(r33, timed) <= distance(r50, timed))
      return r33 == 666 ? 667 : r33;
   return r50;
}

void processorReportSpeed(ProcessorInfo &info, U32 timed)
{
   if (timed == 0)
   {
      Con::printNormal("   %s, (Unknown) Mhz", info.name);
      // A nominal speed, so that readers of mhz do not find 0 after an unmeasured start.
      info.mhz = 200;
      return;
   }
   const U32 rounded = processorRoundSpeed(timed);
   info.mhz = rounded;
   if (rounded < 1000)
      Con::printNormal("   %s, ~%d Mhz", info.name, S32(rounded));
   else
      Con::printNormal("   %s, ~%.2f Ghz", info.name, rounded / 1000.0);
   // The raw figure is printed only when rounding changed it, and picks its own unit: 990 is
   // reported as ~1.00 Ghz, timed at roughly 990 Mhz.
   if (rounded != timed)
   {
      if (timed < 1000)
         Con::printNormal("     (timed at roughly %d Mhz)", S32(timed));
      else
         Con::printNormal("     (timed at roughly %.2f Ghz)", timed / 1000.0);
   }
}

void processorInit()
{
   Con::printNormal("Processor Init:");
   // Reset first, because processorIdentify only adds property bits and may return without
   // touching type or name.
   processorInfo.type = ProcessorUnknown;
   processorInfo.name = internedName(UnknownName);
   processorInfo.mhz = 0;
   processorInfo.properties = ProcessorPropertyC;

   // Twelve vendor characters and a terminator, zeroed because the query may leave all three
   // values untouched.
   char vendor[13] = {0};
   U32 signature = 0;
   U32 features = 0;
   processorQueryCpuid(vendor, signature, features);
   processorIdentify(processorInfo, vendor, signature, features);

   // Both bits must be present before the clock is timed; with either one missing the speed is
   // reported as unknown.
   const U32 timingFlags = ProcessorPropertyCycleCounter | ProcessorPropertyFPU;
   if ((processorInfo.properties & timingFlags) == timingFlags)
      processorReportSpeed(processorInfo, processorMeasureSpeed());
   else
      processorReportSpeed(processorInfo, 0);

   if (processorInfo.properties & ProcessorPropertyFPU)
      Con::printNormal("   FPU detected");
   if (processorInfo.properties & ProcessorPropertyMMX)
      Con::printNormal("   MMX detected");
   if (processorInfo.properties & ProcessorProperty3DNow)
      Con::printNormal("   3DNow detected");
   if (processorInfo.properties & ProcessorPropertySSE)
      Con::printNormal("   SSE detected");
   Con::printNormal(" ");

   // Kept last, when the processor's properties are complete.
   installMipFilters();
}
