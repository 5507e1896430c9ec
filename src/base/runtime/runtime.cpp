// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/runtime.h"

#include <QCoreApplication>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace rt {

// Converts between text and numbers independently of the process locale, and raises numbered
// errors with translated descriptions. Input is first reduced to plain ASCII by normalise and then
// converted in the "C" locale; output is formatted with '.' and gets the separator in force last.
// That separator is a single global used by the writing functions, while reading accepts '.' and
// ',' alike.
QString describe(ErrorNumber number)
{
    switch (number) {
    case ErrorNumber::InvalidArgument:
        return QCoreApplication::translate("Errors", "Недопустимый вызов процедуры или аргумент");
    case ErrorNumber::Overflow:
        return QCoreApplication::translate("Errors", "Переполнение");
    case ErrorNumber::DivisionByZero:
        return QCoreApplication::translate("Errors", "Деление на ноль");
    case ErrorNumber::TypeMismatch:
        return QCoreApplication::translate("Errors", "Несоответствие типа");
    case ErrorNumber::PathFileAccess:
        return QCoreApplication::translate("Errors", "Ошибка доступа к пути/файлу");
    }
    return QString();
}

QString ErrorText(ErrorForm form, int number, const QString &description)
{
    // Both values go into one arg() call, which substitutes in a single pass, so a "%1" inside the
    // description is left alone.
    if (form == ErrorForm::Message)
        return QCoreApplication::translate("Errors", " Ошибка  № %1\r\n%2").arg(QString::number(number), description);
    return QCoreApplication::translate("Errors", "error %1: %2").arg(QString::number(number), description);
}

QString translated(const char *context, const char16_t *source)
{
    return QCoreApplication::translate(context, QString::fromUtf16(source).toUtf8().constData());
}

// The description is fixed in the language installed when the error is made and does not follow a
// later switch; what() carries it as UTF-8.
RuntimeError::RuntimeError(ErrorNumber number)
    : std::runtime_error(describe(number).toStdString()), number_(number), description_(describe(number))
{
}

void raise(ErrorNumber number) { throw RuntimeError(number); }
void raiseOverflow() { raise(ErrorNumber::Overflow); }

void raiseNonFinite(double value)
{
    // Expects a value already known not to be finite: NaN gives error 5, an infinity error 6.
    raise(std::isnan(value) ? ErrorNumber::InvalidArgument : ErrorNumber::Overflow);
}

void raisePower(double base, double exponent)
{
    // Tested first because 0 ^ -1 also comes out infinite and would otherwise be reported as
    // overflow.
    if (base == 0.0 && exponent < 0.0)
        raise(ErrorNumber::DivisionByZero);
    if (std::isnan(base) || std::isnan(exponent) || (base < 0.0 && std::trunc(exponent) != exponent))
        raise(ErrorNumber::InvalidArgument);
    raise(ErrorNumber::Overflow);
}

namespace {

QChar gDecimalSeparator = u'.';

// The C library's own conversions, pinned to the "C" locale so that the
// process locale (which the toolkit sets from the environment) plays no part.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Checks the grammar and gives the number as plain ASCII with '.' as separator.
bool normalise(const QString &text, std::string &out)
{
    // i and end close in on the text between the blanks. Later steps test i < end before reading,
    // so a blank text simply arrives at the digit check with no digits.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    qsizetype end = n;
    while (end > i && isBlank(text[end - 1]))
        --end;

    out.clear();
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            out += '-';
        ++i;
    }
    // Copies the run of digits at i; returns how many there were.
    const auto copyDigits = [&] {
        int digits = 0;
        for (; i < end && isDigit(text[i]); ++i, ++digits)
            out += char(text[i].unicode());
        return digits;
    };
    int mantissaDigits = copyDigits();
    if (i < end && (text[i] == u'.' || text[i] == u',')) {
        out += '.';
        ++i;
        mantissaDigits += copyDigits();
    }
    // Digits on both sides of the separator count together, so "5," and ",5" pass but "," alone
    // does not.
    if (mantissaDigits == 0)
        return false;
    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        out += 'e';
        ++i;
        if (i < end && (text[i] == u'+' || text[i] == u'-')) {
            out += char(text[i].unicode());
            ++i;
        }
        // "1e" is refused here; the C library would quietly read it as 1.
        if (copyDigits() == 0)
            return false;
    }
    // Anything left over, such as a second separator in "1,234,5", makes the text no number.
    return i == end;
}

QString withSeparator(std::string s)
{
    QString text = QString::fromLatin1(s.data(), qsizetype(s.size()));
    if (gDecimalSeparator != u'.')
        text.replace(u'.', gDecimalSeparator);
    return text;
}

} // namespace

QChar decimalSeparator() { return gDecimalSeparator; }
void setDecimalSeparator(QChar separator)
{
    gDecimalSeparator = separator == u',' ? separator : QChar(u'.');
}

QChar separatorFor(const QLocale &locale)
{
    const QString point = locale.decimalPoint();
    return point == QStringLiteral(",") ? QChar(u',') : QChar(u'.');
}

namespace {

// The grammar's check, then the C library's conversion to T.
template <typename T>
T readNumber(const QString &text, T (*convert)(const char *, char **, locale_t))
{
    std::string ascii;
    if (!normalise(text, ascii))
        raise(ErrorNumber::TypeMismatch);
    // The C library sets errno on failure but does not clear it on success.
    errno = 0;
    // No end pointer is needed, since the grammar has already accepted the whole string.
    const T value = convert(ascii.c_str(), nullptr, cLocale());
    // ERANGE can also report underflow, so only an infinite result counts as overflow: as a
    // double, "1e400" raises while "1e-400" returns.
    if (errno == ERANGE && std::isinf(value))
        raise(ErrorNumber::Overflow);
    return value;
}

} // namespace

// Converts straight to float, as going through double could round twice.
float toFloat(const QString &text) { return readNumber<float>(text, strtof_l); }
double toDouble(const QString &text) { return readNumber<double>(text, strtod_l); }

QString floatToText(float value)
{
    if (!std::isfinite(value))
        raiseNonFinite(value);
    // Also catches negative zero, which would be written "-0".
    if (value == 0.0f)
        return QStringLiteral("0");
    char buffer[64];
    // General form drops trailing zeros and turns to an exponent for large values: 12345678 gives
    // "1.234568e+07", shown with a capital E.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
    std::string s(buffer, result.ptr);
    for (char &c : s)
        if (c == 'e')
            c = 'E';
    return withSeparator(std::move(s));
}

namespace {

std::string fixed(double value, int decimals)
{
    // The largest double has 309 integer digits, which leaves room for a sign, a point and 89
    // decimals.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// True when the decimal digits of s (sign and point ignored), read as an
// integer N, make N / 10^decimals a dyadic rational, i.e. 5^decimals divides N.
bool isDyadic(const std::string &s, int decimals)
{
    // For "0.125" and 3 decimals, N = 125 is divisible by 125, so it is dyadic; "0.015" leaves 15
    // and is not. The remainder times ten must fit an int, which holds for up to 11 decimals.
    int modulus = 1;
    for (int i = 0; i < decimals; ++i)
        modulus *= 5;
    int remainder = 0;
    for (char c : s)
        if (c >= '0' && c <= '9')
            remainder = (remainder * 10 + (c - '0')) % modulus;
    return remainder == 0;
}

// Adds one unit in the last place to a non-negative digit string with a point.
void incrementMagnitude(std::string &digits)
{
    // Carries from the right: "0.19" becomes "0.20".
    for (auto i = digits.size(); i-- > 0;) {
        char &c = digits[i];
        if (c == '.' || c == '-')
            continue;
        if (c < '9') {
            ++c;
            return;
        }
        c = '0';
    }
    // The carry ran off the front, so a new leading digit goes in after the sign, if there is one:
    // "9.99" has become "0.00" and ends as "10.00".
    const auto at = (!digits.empty() && digits[0] == '-') ? 1u : 0u;
    digits.insert(digits.begin() + at, '1');
}

} // namespace

QString formatNumber(double value, char format, int precision)
{
    QString text = QString::number(value, format, precision);
    if (gDecimalSeparator != u'.')
        text.replace(u'.', gDecimalSeparator);
    return text;
}

QString formatPattern(double value, int maxDecimals)
{
    if (!std::isfinite(value))
        raiseNonFinite(value);

    std::string s = fixed(value, maxDecimals);
    // The conversion rounds exact halves to even; the pattern rounds them away
    // from zero. An exact half shows as a final 5 one place further on.
    const std::string longer = fixed(value, maxDecimals + 1);
    // Both tests are needed to prove an exact half. 0.015 reads back equal but no double holds it
    // exactly, so it is not dyadic; 0.12500000000000003 prints as the dyadic "0.125" but reads
    // back as a different value.
    if (!longer.empty() && longer.back() == '5' && isDyadic(longer, maxDecimals + 1)
        && strtod_l(longer.c_str(), nullptr, cLocale()) == value) {
        // Cutting the 5 truncates towards zero, so one unit more in magnitude rounds away from it:
        // 0.125 to two decimals goes from "0.12" to "0.13". With no decimals, 2.5 becomes "3." and
        // loses its point below.
        s = longer.substr(0, longer.size() - 1);
        incrementMagnitude(s);
    }
    // Without a point the zeros belong to the whole number, as in "100", and must stay.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    // A small negative such as -0.001 at two decimals has shrunk from "-0.00" to this.
    if (s == "-0")
        s = "0";
    return withSeparator(std::move(s));
}

int32_t toInt32(double value)
{
    const double rounded = roundHalfEven(value);
    // Tested after rounding, since 2147483647.5 rounds up out of range, and before the cast, which
    // is undefined there. The negated form makes NaN fail too.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        raise(ErrorNumber::Overflow);
    return static_cast<int32_t>(rounded);
}

} // namespace rt
