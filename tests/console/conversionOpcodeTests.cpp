/*
 * Checks the compiler's table of conversions between value forms, the numbers of some instructions
 * and the code word that carries identifiers. The tests are independent and need no started
 * console, since they only call plain functions and compare constants.
 */
#include <gtest/gtest.h>
#include "console/compiler.h"
#include "console/codeBlock.h"

using namespace Compiler;

TEST(ConversionOpcode, EveryPairOfValueForms)
{
   struct Case { TypeReq to, from; U32 opcode; };
   // The wanted form comes first, the present one second. Equal forms, and a conversion from
   // nothing, give InvalidOpcode.
   const Case cases[] = {
      { ReqNone,   ReqString, StringToNothing },
      { ReqInt,    ReqString, StringToInt },
      { ReqFloat,  ReqString, StringToFloat },
      { ReqNone,   ReqFloat,  FloatToNothing },
      { ReqInt,    ReqFloat,  FloatToInt },
      { ReqString, ReqFloat,  FloatToString },
      { ReqNone,   ReqInt,    IntToNothing },
      { ReqFloat,  ReqInt,    IntToFloat },
      { ReqString, ReqInt,    IntToString },
      { ReqString, ReqString, InvalidOpcode },
      { ReqInt,    ReqInt,    InvalidOpcode },
      { ReqInt,    ReqNone,   InvalidOpcode },
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.opcode, conversionOpcode(c.to, c.from)) << "to " << c.to << " from " << c.from;
}

TEST(ConversionOpcode, InstructionNumbersAreFixed)
{
   EXPECT_EQ(0, DefineFunction);
   EXPECT_EQ(11, Return);
   EXPECT_EQ(34, SelectVar);
   EXPECT_EQ(63, PushIntConst);
   EXPECT_EQ(69, Call);
   EXPECT_EQ(79, Breakpoint);
   EXPECT_EQ(80, InvalidOpcode);
}

TEST(CodeWord, HoldsAnIdentifierOfFullPointerWidth)
{
   // The pointer itself must come back, not just an equal text.
   static const char text[] = "ident";
   EXPECT_EQ(text, identFromWord(wordFromIdent(text)));
   EXPECT_EQ(nullptr, identFromWord(wordFromIdent(nullptr)));
   EXPECT_EQ(8u, sizeof(CodeWord));
}
