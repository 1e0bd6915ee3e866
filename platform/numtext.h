// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions between numbers and the text the user reads and types.
//
// Input follows the user's locale (decimal and group separators). Output uses
// the locale's decimal separator but never groups digits, so that whatever the
// program writes can be read back unchanged.
#pragma once

#include <QString>

#include <cstdint>

// Reads a finite double. Surrounding spaces are ignored and exponent notation
// (1E22) is accepted. Throws EConvertError for text that is not a number and
// for magnitudes beyond the range of a double; values too small to represent
// quietly become zero or a denormal.
double TextToReal(const QString &text);

// Reads a signed 32-bit integer; throws EConvertError for anything else.
int32_t TextToInt32(const QString &text);

// Writes a value with at most 15 significant digits, rounded half up, in fixed
// notation for decimal exponents -4..14 and as "6.67E-11" otherwise.
QString RealToText(double value);

// The number RealToText writes for a finite value, as reading its text back
// gives it in any locale: value rounded half up to 15 significant digits, and
// zero without its sign. Throws EConvertError where that rounding passes the
// largest double, as reading the text does. Non-finite values come back as
// they are.
double ShownReal(double value);

// Writes plain decimal digits with a leading minus when negative.
QString IntToText(int64_t value);
