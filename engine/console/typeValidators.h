// Validators of persistent fields: run after script sets a field, they report
// a value out of range and correct it to the nearer bound.
//
// The report is the warning "%s - %s(%d) - invalid value for %s: %s" (class
// name, object name or "unnamed", object id, field name, message).
#pragma once
#include "console/console.h"

class TypeValidator
{
public:
   TypeValidator() : fieldIndex(-1) {}
   virtual ~TypeValidator() {}

   // Position of the validated field in its class's field list, set when
   // the field is declared.
   S32 fieldIndex;

   virtual void validateType(SimObject *object, void *typePtr) = 0;

   // Formats the message (at most 1023 characters) and prints the warning.
   void consoleError(SimObject *object, const char *format, ...) CRELIX_PRINTF_FORMAT(3, 4);
};

class FRangeValidator : public TypeValidator
{
public:
   FRangeValidator(F32 minimum, F32 maximum) : mMinimum(minimum), mMaximum(maximum) {}
   void validateType(SimObject *object, void *typePtr) override;

private:
   F32 mMinimum, mMaximum;
};

class IRangeValidatorScaled : public TypeValidator
{
public:
   IRangeValidatorScaled(S32 factor, S32 minimum, S32 maximum)
      : mMinimum(minimum), mMaximum(maximum), mFactor(factor)
   {
   }
   void validateType(SimObject *object, void *typePtr) override;

private:
   S32 mMinimum, mMaximum, mFactor;
};

// What a validator's report needs to know of the object and its field; the
// object system fills it in. Until then the report names an unknown object.
struct ValidatorObjectInfo
{
   const char *className;
   const char *objectName;
   S32 objectId;
   const char *fieldName;
};
namespace Con
{
   typedef void (*ValidatorObjectDescriber)(SimObject *object, S32 fieldIndex, ValidatorObjectInfo &info);
   void setValidatorObjectDescriber(ValidatorObjectDescriber describer);
}
