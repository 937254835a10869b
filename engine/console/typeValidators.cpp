/*
 * Checks a field's value in place after it was set: a value outside the range is reported through
 * consoleError and then replaced by the nearer bound. Details of the object come from a describer
 * that is registered at run time.
 */
#include "console/typeValidators.h"
#include "platform/platformString.h"

namespace
{
   Con::ValidatorObjectDescriber gDescriber = 0;
}

void Con::setValidatorObjectDescriber(ValidatorObjectDescriber describer)
{
   gDescriber = describer;
}

void TypeValidator::consoleError(SimObject *object, const char *format, ...)
{
   char message[1024];
   va_list args;
   va_start(args, format);
   strFormatV(message, sizeof(message), format, args);
   va_end(args);

   // These defaults stand when there is no describer or no object; null names are replaced below
   // as well.
   ValidatorObjectInfo info = {"", 0, 0, ""};
   if (gDescriber && object)
      gDescriber(object, fieldIndex, info);
   Con::printWarning("%s - %s(%d) - invalid value for %s: %s", info.className ? info.className : "",
                     info.objectName ? info.objectName : "unnamed", info.objectId,
                     info.fieldName ? info.fieldName : "", message);
}

void FRangeValidator::validateType(SimObject *object, void *typePtr)
{
   F32 *value = static_cast<F32 *>(typePtr);
   if (*value < mMinimum || *value > mMaximum)
   {
      consoleError(object, "Must be between %g and %g", F64(mMinimum), F64(mMaximum));
      *value = *value < mMinimum ? mMinimum : mMaximum;
   }
}

void IRangeValidatorScaled::validateType(SimObject *object, void *typePtr)
{
   S32 *value = static_cast<S32 *>(typePtr);
   // Division by zero is skipped, and so is S32_MIN by -1, whose result does not fit. With factor
   // 10 and range 0 to 5, 57 becomes 5 and passes.
   if (mFactor && !(mFactor == -1 && *value == S32_MIN))
      *value /= mFactor;
   if (*value < mMinimum || *value > mMaximum)
   {
      consoleError(object, "Scaled value must be between %d and %d", mMinimum, mMaximum);
      *value = *value < mMinimum ? mMinimum : mMaximum;
   }
}
