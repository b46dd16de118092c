#pragma once
// Number <-> text conversion of the foundation library, in the C locale whatever the process locale.
//
// NumberToString(value, minFractionDigits, significantDigits, flags, flagMask)
//   Writes a decimal form with at most `significantDigits` (1..17) significant digits, choosing the
//   fewest digits up to that bound that read back to exactly the same double; when no form within the
//   bound reads back exactly (a double needing 16 or 17 digits), the 17-digit form is written, so a
//   value always round-trips. Trailing zeros are dropped, but at least `minFractionDigits` fraction
//   digits are kept when the form is fixed ("1.0" for 1 with minFractionDigits 1). Very large or very
//   small magnitudes (exponent < -5 or >= significantDigits) use the exponent form "1.5e-07".
//   Non-finite values are "nan", "inf" and "-inf". The flag words are accepted for the callers that
//   pass them (5 and 31 everywhere) and select nothing else.
//
// StringToNumber(text, value, flags)
//   Skips leading blanks and tabs, then reads the longest prefix that forms a number of the target
//   type and stops at the first character that does not belong to it. Integers: optional sign and
//   decimal digits; a value out of the type's range saturates. Floating point: optional sign, digits
//   with an optional "." fraction and an optional exponent, or "nan", "inf", "infinity" (any case).
//   Returns true and stores the value when at least one digit (or a non-finite word) was read;
//   otherwise returns false and leaves `value` unchanged. A minus sign on an unsigned type gives 0.
//   The flag words (2 and 6 by the callers) select nothing else.

#include <string>
#include <string_view>

#include "zvcore/UTF16String.h"

namespace zvcore::utility {

UTF16String NumberToString(double value, int minFractionDigits = 1, int significantDigits = 15,
                           unsigned flags = 5, unsigned flagMask = 31);
std::string NumberToStdString(double value, int minFractionDigits = 1, int significantDigits = 15);

bool StringToNumber(std::u16string_view text, short& value, unsigned flags = 6);
bool StringToNumber(std::u16string_view text, unsigned short& value, unsigned flags = 6);
bool StringToNumber(std::u16string_view text, int& value, unsigned flags = 6);
bool StringToNumber(std::u16string_view text, unsigned& value, unsigned flags = 6);
bool StringToNumber(std::u16string_view text, long& value, unsigned flags = 6);
bool StringToNumber(std::u16string_view text, unsigned long& value, unsigned flags = 6);
bool StringToNumber(std::u16string_view text, long long& value, unsigned flags = 6);
bool StringToNumber(std::u16string_view text, unsigned long long& value, unsigned flags = 6);
bool StringToNumber(std::u16string_view text, float& value, unsigned flags = 6);
bool StringToNumber(std::u16string_view text, double& value, unsigned flags = 6);

bool StringToNumber(std::string_view text, int& value, unsigned flags = 6);
bool StringToNumber(std::string_view text, unsigned& value, unsigned flags = 6);
bool StringToNumber(std::string_view text, long long& value, unsigned flags = 6);
bool StringToNumber(std::string_view text, unsigned long long& value, unsigned flags = 6);
bool StringToNumber(std::string_view text, double& value, unsigned flags = 6);

} // namespace zvcore::utility
