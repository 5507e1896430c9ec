// SPDX-License-Identifier: GPL-3.0-or-later
// Run-time library: numbered errors, text <-> number by the user's locale,
// number patterns, half-even rounding and checked arithmetic.
#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace rt {

// Every error number the program can raise, with its description, in one place.
enum class ErrorNumber : int {
    InvalidArgument = 5,   // square root of a negative, a power without a real value
    Overflow = 6,          // a result beyond the range of its type
    DivisionByZero = 11,   // a zero divisor, a zero base to a negative power
    TypeMismatch = 13,     // a text that is no number
    PathFileAccess = 75,   // a file that cannot be written
};

QString describe(ErrorNumber number);

class RuntimeError : public std::runtime_error {
public:
    explicit RuntimeError(ErrorNumber number);
    ErrorNumber number() const { return number_; }
    int code() const { return static_cast<int>(number_); }
    const QString &description() const { return description_; }

private:
    ErrorNumber number_;
    QString description_;
};

// The text of an error, in the window's general message (" Ошибка  № 6",
// a line break "\r\n" and the description) or on the command line's standard
// error ("error 6: " and the description).
enum class ErrorForm { Message, CommandLine };
QString ErrorText(ErrorForm form, int number, const QString &description);
inline QString ErrorText(ErrorForm form, const RuntimeError &error)
{
    return ErrorText(form, error.code(), error.description());
}

// A text held in a table as UTF-16, in the language installed; the table's
// text is the source it is looked up by.
QString translated(const char *context, const char16_t *source);

[[noreturn]] void raise(ErrorNumber number);
[[noreturn]] void raiseOverflow();

// The decimal separator that numbers are written with. The program takes it
// from the user's locale at start; tests set it directly. Only a separator
// that the text-to-number grammar reads back ('.' or ',') is taken; any
// other stands as '.', so that every number shown reads back.
QChar decimalSeparator();
void setDecimalSeparator(QChar separator);
QChar separatorFor(const QLocale &locale);

// Text to number. Grammar (blanks are spaces or tabs):
//   blank* [+|-] (digits [sep digits?] | sep digits) [(e|E) [+|-] digits] blank*
// where sep is '.' or ',' whatever the locale, at most one of them; there is no
// thousands separator. No number: error 13. Beyond the target's range: error 6.
// A magnitude too small for the target reads as zero (or the nearest subnormal).
float toFloat(const QString &text);
double toDouble(const QString &text);

// Shortest form with at most seven significant digits, locale separator.
QString floatToText(float value);

// Patterns "0.##", "0.###", "0.####": at least one digit before the separator,
// at most maxDecimals after, rounded at the last place (exact ties away from
// zero), trailing zeros and a bare separator dropped, never "-0".
QString formatPattern(double value, int maxDecimals);

// A read-out that need not read back: as QString::number(value, format,
// precision) gives it ('f' for decimals, 'g' for significant digits), with the
// decimal separator in force.
QString formatNumber(double value, char format, int precision);

// The nearest whole number, halves to the even neighbour, in the default
// rounding mode and without a library call (adding and taking away 2^52 leaves
// exactly the rounded value).
inline double roundHalfEven(double value)
{
    constexpr double TwoTo52 = 4503599627370496.0;
    if (!(std::fabs(value) < TwoTo52))
        return value;
    const double shift = std::copysign(TwoTo52, value);
    return (value + shift) - shift;
}

// Nearest integer, halves to the even neighbour; out of range: error 6.
int32_t toInt32(double value);
inline int16_t toInt16(double value)
{
    const double rounded = roundHalfEven(value);
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) [[unlikely]]
        raiseOverflow();
    return static_cast<int16_t>(rounded);
}

// Checked arithmetic: a result that is no finite number raises instead of
// flowing on into later steps.
[[noreturn]] void raiseNonFinite(double value);

inline double checked(double value)
{
    if (!std::isfinite(value)) [[unlikely]]
        raiseNonFinite(value);
    return value;
}

// A 64-bit value stored into a 32-bit float: beyond the float range is error 6.
inline float storeFloat(double value)
{
    const float stored = static_cast<float>(value);
    if (!std::isfinite(stored)) [[unlikely]] {
        if (std::isnan(value))
            raiseNonFinite(value);
        raiseOverflow();
    }
    return stored;
}

inline double checkedSqrt(double value)
{
    // Written so that a NaN fails too rather than passing through.
    if (!(value >= 0.0)) [[unlikely]]
        raise(ErrorNumber::InvalidArgument);
    return std::sqrt(value);
}

inline double checkedDivide(double numerator, double denominator)
{
    if (denominator == 0.0) [[unlikely]]
        raise(ErrorNumber::DivisionByZero);
    return checked(numerator / denominator);
}

// base ^ exponent. A zero base to a negative power divides by zero; a negative
// base to a non-integral power has no real value; a result too big overflows.
[[noreturn]] void raisePower(double base, double exponent);
inline double checkedPow(double base, double exponent)
{
    const double result = std::pow(base, exponent);
    if (!std::isfinite(result)) [[unlikely]]
        raisePower(base, exponent);
    return result;
}

} // namespace rt
