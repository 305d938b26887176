// Numbers to text and back, always with "." as the decimal separator and
// independent of the locale (std::to_chars / std::from_chars).
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace numtext {

struct ParsedNumber {
    double value = 0.0; // 0 whenever errorPos is not 0
    int errorPos = 0;   // 0: the whole text is a number; else 1-based position of the
                        // first character that cannot be taken (1 for empty text)
    bool ok() const { return errorPos == 0; }
};

// Accepted: leading blanks, optional sign, digits with an optional "." (digits
// may be missing on one side of it), optional exponent "E"/"e" with an optional
// sign and at least one digit; nothing after. A number too large for a double
// is an error at its first character; one too small becomes 0.
ParsedNumber parseNumber(std::string_view text);
ParsedNumber parseNumber(const QString& text);

// The parsed value with the error position ignored (0 for text that is not a number).
inline double numberValue(const QString& text) { return parseNumber(text).value; }

// Fixed notation with `decimals` decimals: rounded, no exponent, no padding,
// a leading "-" only when the rounded text is not zero. Writes into
// [first, last) and returns the end; the buffer needs 330 + decimals chars.
char* formatFixed(char* first, char* last, double x, int decimals);
std::string fixedString(double x, int decimals);
QString fixedText(double x, int decimals);

// Decimal integer with a leading "-" for negative values.
QString intText(long long value);

// X in fixed notation with `digits` significant digits; the count of decimals
// is chosen from the unrounded value and is never negative.
QString formatStr(double x, int digits);
// formatStr without the trailing zeros of its decimals: 100 for 100.0,
// 12.5 for 12.50, 1234.5 stays 1235.
QString significantText(double x, int digits);

// Nearest integer, halves to the even neighbour.
double nearest(double x);
// nearest() as an int, limited to the int range (NaN gives 0).
int nearestInt(double x);

} // namespace numtext
