// The console types of the math value types: the text forms through which
// persistent fields and bound variables of these types are read and written.
//
// Texts are numbers separated by single blanks; a single text is scanned, so
// components it does not supply keep their values. The two matrix types are
// always single elements declared in pairs on one MatrixF: TypeMatrixPosition
// touches elements 3, 7, 11 and 15, TypeMatrixRotation the upper-left 3x3
// (as an axis and an angle in degrees).
#pragma once
#include "console/consoleTypes.h"

DeclareConsoleType(TypePoint2I)
DeclareConsoleType(TypePoint2F)
DeclareConsoleType(TypePoint3F)
DeclareConsoleType(TypePoint4F)
DeclareConsoleType(TypeRectI)
DeclareConsoleType(TypeRectF)
DeclareConsoleType(TypeMatrixPosition)
DeclareConsoleType(TypeMatrixRotation)
DeclareConsoleType(TypeBox3F)
