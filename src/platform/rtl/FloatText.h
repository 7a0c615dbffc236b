#pragma once
// The text FloatToStr gives a double, written as bytes without a string: the quick way of
// writers that put millions of numbers into a file.

namespace rtl {

constexpr int kFloatChars = 32;

// FloatToStr's text of value into out (at least kFloatChars bytes) with the given decimal
// separator: its length, or -1 for a value the quick way leaves to FloatToStr (one whose
// shortest text needs more than 15 digits, which FloatToStr rounds; a subnormal one; a negative
// zero; not a number; an infinity).
int FloatChars(double value, char decimalSeparator, char* out);

} // namespace rtl
