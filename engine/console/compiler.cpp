// Conversions between the value forms of the script compiler.
#include "console/compiler.h"

namespace Compiler
{

// Picks the opcode that converts a value, switching first on the form it has and then on the form
// wanted. ReqFloat to ReqInt gives FloatToInt, for example. Equal types and a source of ReqNone
// fall through to InvalidOpcode, which ends a run, so callers must skip the conversion when the
// types already match.
U32 conversionOpcode(TypeReq to, TypeReq from)
{
   switch (from)
   {
      case ReqString:
         switch (to)
         {
            case ReqNone:  return StringToNothing;
            case ReqInt:   return StringToInt;
            case ReqFloat: return StringToFloat;
            default:       break;
         }
         break;
      case ReqFloat:
         switch (to)
         {
            case ReqNone:   return FloatToNothing;
            case ReqInt:    return FloatToInt;
            case ReqString: return FloatToString;
            default:        break;
         }
         break;
      case ReqInt:
         switch (to)
         {
            case ReqNone:   return IntToNothing;
            case ReqFloat:  return IntToFloat;
            case ReqString: return IntToString;
            default:        break;
         }
         break;
      default:
         break;
   }
   return InvalidOpcode;
}

}
