/*
 * Converts between numbers and locale-free text. parseNumber checks the whole text by hand, hands
 * the unsigned digits to std::from_chars and applies the sign itself; magnitudeOf serves only to
 * tell overflow from underflow when from_chars reports a value out of range. Every fixed-notation
 * writer goes through formatFixed; formatStr picks the decimals for a number of significant digits
 * and significantText trims them.
 */
#include "numbertext.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace numtext {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal exponent of the leading significant digit of a validated number,
// roughly: > 0 means the value is at least 10, used only to tell an overflow
// from an underflow when from_chars reports a value out of range.
long long magnitudeOf(std::string_view mantissa, std::string_view exponent)
{
    // Each integer-part digit from the first non-zero one on adds 1: "0123.4" gives 3.
    long long mag = 0;
    std::size_t i = 0;
    bool seenNonZero = false;
    for (; i < mantissa.size() && mantissa[i] != '.'; ++i) {
        if (mantissa[i] != '0')
            seenNonZero = true;
        if (seenNonZero)
            ++mag;
    }
    // With no non-zero integer digit, each zero right after the point subtracts 1: "0.001" gives
    // -2, and with exponent "-400" the sum lands far below 0.
    if (!seenNonZero && i < mantissa.size()) {
        for (++i; i < mantissa.size() && mantissa[i] == '0'; ++i)
            --mag;
    }
    long long e = 0;
    bool negative = false;
    std::size_t j = 0;
    if (j < exponent.size() && (exponent[j] == '+' || exponent[j] == '-'))
        negative = exponent[j++] == '-';
    for (; j < exponent.size(); ++j)
        e = std::min<long long>(e * 10 + (exponent[j] - '0'), 1'000'000'000LL);
    return mag + (negative ? -e : e);
}

} // namespace

ParsedNumber parseNumber(std::string_view s)
{
    const int n = static_cast<int>(s.size());
    // Every failure carries value 0 and a 1-based position, so empty text reports 1 and "12x"
    // reports 3.
    auto fail = [](int pos) { return ParsedNumber{0.0, pos}; };
    if (n == 0)
        return fail(1);
    int i = 0;
    while (i < n && s[i] == ' ')
        ++i;
    const int numberStart = i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    const int mantissaStart = i;
    int digits = 0;
    while (i < n && isDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && isDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    // A lone sign, a lone "." or only blanks fails here, at the character after what was scanned.
    if (digits == 0)
        return fail(i + 1);
    const int mantissaEnd = i;
    int exponentStart = i;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        exponentStart = i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (i >= n || !isDigit(s[i]))
            return fail(i + 1);
        while (i < n && isDigit(s[i]))
            ++i;
    }
    if (i < n)
        return fail(i + 1);

    // from_chars takes no "+" and no blanks: hand it the unsigned rest.
    double value = 0.0;
    const char* first = s.data() + mantissaStart;
    const char* last = s.data() + n;
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Without an exponent mantissaEnd equals n, so the view is empty; with one it starts at
        // the exponent's own sign.
        const std::string_view exponent =
            exponentStart < n && mantissaEnd < n ? s.substr(exponentStart) : std::string_view{};
        // A positive magnitude means overflow and fails at the number's first character, its sign
        // if any; otherwise the value underflowed and is taken as 0.
        if (magnitudeOf(s.substr(mantissaStart, mantissaEnd - mantissaStart), exponent) > 0)
            return fail(numberStart + 1);
        value = 0.0;
    } else if (ec != std::errc() || ptr != last) {
        return fail(static_cast<int>(ptr - s.data()) + 1);
    }
    return ParsedNumber{negative ? -value : value, 0};
}

ParsedNumber parseNumber(const QString& text)
{
    // One byte per UTF-16 unit keeps error positions in characters of the
    // text; anything outside Latin-1 becomes "?" and is an error anyway.
    const QByteArray bytes = text.toLatin1();
    return parseNumber(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

char* formatFixed(char* first, char* last, double x, int decimals)
{
    // The clamp keeps the text within the 800-char buffers below: at most 309 integer digits, a
    // sign, a point and 400 decimals.
    decimals = std::clamp(decimals, 0, 400);
    auto [end, ec] = std::to_chars(first, last, x, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return first;
    // A negative value that rounds to all zeros loses its sign: -0.004 with 2 decimals gives
    // "0.00", not "-0.00".
    if (*first == '-' && std::all_of(first + 1, end, [](char c) { return c == '0' || c == '.'; })) {
        std::move(first + 1, end, first);
        --end;
    }
    return end;
}

std::string fixedString(double x, int decimals)
{
    char buffer[800];
    char* end = formatFixed(buffer, buffer + sizeof buffer, x, decimals);
    return std::string(buffer, end);
}

QString fixedText(double x, int decimals)
{
    char buffer[800];
    char* end = formatFixed(buffer, buffer + sizeof buffer, x, decimals);
    return QString::fromLatin1(buffer, end - buffer);
}

QString intText(long long value) { return QString::number(value); }

QString significantText(double x, int digits)
{
    QString text = formatStr(x, digits);
    // Only text with a point is trimmed, so the zeros of "100" stay.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QString formatStr(double x, int digits)
{
    if (x == 0)
        return QStringLiteral("0");
    if (!std::isfinite(x))
        return fixedText(x, 0);
    const double a = std::fabs(x);
    int n = digits - 1;
    double f = 1.0;
    // Each turn moves f by a power of ten until a*f is in [1, 10), adding or removing one decimal:
    // 0.0123 with 3 digits gives 4 decimals, "0.0123"; 98765.4 gives -2, clamped to 0, "98765".
    if (a < 1) {
        do {
            f *= 10;
            ++n;
        } while (a * f < 1);
    }
    if (a >= 10) {
        do {
            f /= 10;
            --n;
        } while (a * f >= 10);
    }
    if (n < 0)
        n = 0;
    return fixedText(x, n);
}

double nearest(double x) { return std::nearbyint(x); }

int nearestInt(double x)
{
    const double r = std::nearbyint(x);
    // NaN is the only value unequal to itself.
    if (!(r == r))
        return 0;
    // Clamping before the cast keeps values outside the int range from reaching an undefined
    // conversion.
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

} // namespace numtext
