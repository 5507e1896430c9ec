// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the run-time library's conversions: text to float and
// double, float to text and the number patterns, under both decimal
// separators.
//
// Input: the first byte chooses the separator (bit 0) and what the rest is
// (bits 1..3, modulo 5):
//   0  text as UTF-8          read as float and double
//   1  text as UTF-16         read as float and double
//   2  4 bytes, a float       written as text and read back
//   3  8 bytes, a double      written with each pattern and read back
//   4  text as UTF-8          read, then written and read back
//
// Properties: nothing but rt::RuntimeError is ever thrown, and only with the
// numbers the conversions own; no finite result comes from non-finite input
// and no non-finite result is returned at all; what is written reads back to
// the written value at the writer's precision.
#include "runtime/runtime.h"

#include <QLocale>
#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace {

[[noreturn]] void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "PROPERTY FAILED: %s\n  %s\n  separator '%s'\n", what, detail.toUtf8().constData(),
                 QString(rt::decimalSeparator()).toUtf8().constData());
    std::abort();
}

void expect(bool condition, const char *what, const QString &detail)
{
    if (!condition)
        fail(what, detail);
}

QString show(double v) { return QString::number(v, 'g', 17); }
QString show(long double v) { return QString::number(double(v), 'g', 17); }

// The documented grammar, written a second time with another engine.
const QRegularExpression &numberGrammar()
{
    static const QRegularExpression grammar(
        QStringLiteral(R"(\A[ \t]*[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)([eE][+-]?[0-9]+)?[ \t]*\z)"));
    return grammar;
}

struct Reading {
    std::optional<double> value;
    int error = 0;
};

template <typename Convert>
Reading readWith(Convert convert, const QString &text)
{
    Reading r;
    try {
        r.value = double(convert(text));
    } catch (const rt::RuntimeError &e) {
        r.error = e.code();
    }
    return r;
}

Reading readFloat(const QString &text) { return readWith(rt::toFloat, text); }
Reading readDouble(const QString &text) { return readWith(rt::toDouble, text); }

bool sameReading(const Reading &a, const Reading &b)
{
    if (a.error != b.error || a.value.has_value() != b.value.has_value())
        return false;
    return !a.value || std::memcmp(&*a.value, &*b.value, sizeof(double)) == 0;
}

QChar otherSeparator() { return rt::decimalSeparator() == u'.' ? QChar(u',') : QChar(u'.'); }

// Text to number: the grammar decides 13, the range decides 6, and the
// separator setting plays no part.
void checkReading(const QString &text)
{
    const Reading f = readFloat(text);
    const Reading d = readDouble(text);
    const bool grammatical = numberGrammar().match(text).hasMatch();

    expect(f.error == 0 || f.error == 13 || f.error == 6, "toFloat raised a foreign error number", text);
    expect(d.error == 0 || d.error == 13 || d.error == 6, "toDouble raised a foreign error number", text);
    expect((f.error == 13) == !grammatical, "toFloat disagrees with the grammar", text);
    expect((d.error == 13) == !grammatical, "toDouble disagrees with the grammar", text);
    if (f.value)
        expect(std::isfinite(*f.value), "toFloat returned a non-finite value", text);
    if (d.value)
        expect(std::isfinite(*d.value), "toDouble returned a non-finite value", text);
    if (d.error == 6)
        expect(f.error == 6, "a double overflow read as a float", text);
    if (f.error == 6 && d.value)
        expect(std::fabs(*d.value) >= double(std::numeric_limits<float>::max()),
               "a float overflow below the float range", text + QStringLiteral(" -> ") + show(*d.value));
    if (f.value && d.value) {
        const float nearest = static_cast<float>(*d.value);
        const double gap = std::fabs(*f.value - double(nearest));
        const double spacing = double(std::nextafter(std::fabs(nearest), std::numeric_limits<float>::infinity()))
                               - double(std::fabs(nearest));
        expect(gap <= spacing, "toFloat is more than one float from toDouble",
               text + QStringLiteral(": ") + show(*f.value) + QStringLiteral(" vs ") + show(*d.value));
    }

    // Qt's own C-locale reading, another implementation, agrees exactly where
    // it reads the number and the number is not too long for it.
    if (d.value && text.size() < 600) {
        QString plain = text.trimmed();
        plain.replace(u',', u'.');
        if (plain.startsWith(u'+'))
            plain.remove(0, 1);
        bool ok = false;
        const double other = QLocale::c().toDouble(plain, &ok);
        if (ok && std::isfinite(other))
            expect(other == *d.value, "toDouble differs from a second reading",
                   text + QStringLiteral(": ") + show(*d.value) + QStringLiteral(" vs ") + show(other));
    }

    const QChar separator = rt::decimalSeparator();
    rt::setDecimalSeparator(otherSeparator());
    const bool sameF = sameReading(f, readFloat(text));
    const bool sameD = sameReading(d, readDouble(text));
    rt::setDecimalSeparator(separator);
    expect(sameF && sameD, "the separator setting changed a reading", text);
}

// What a writer gives: only digits, a leading minus, the separator in force
// and, for floats, an exponent; never the other separator.
bool onlyWriterCharacters(const QString &s, bool exponentAllowed)
{
    for (QChar c : s) {
        if ((c >= u'0' && c <= u'9') || c == u'-' || c == rt::decimalSeparator())
            continue;
        if (exponentAllowed && (c == u'E' || c == u'+'))
            continue;
        return false;
    }
    return true;
}

int significantDigits(const QString &mantissa)
{
    int count = 0;
    bool leading = true;
    for (QChar c : mantissa) {
        if (c < u'0' || c > u'9')
            continue;
        if (leading && c == u'0')
            continue;
        leading = false;
        ++count;
    }
    return count;
}

void checkFloatText(float f)
{
    QString text;
    try {
        text = rt::floatToText(f);
    } catch (const rt::RuntimeError &e) {
        expect(!std::isfinite(f), "floatToText raised for a finite value", show(double(f)));
        expect(e.code() == 5 || e.code() == 6, "floatToText raised a foreign error number", show(double(f)));
        return;
    }
    const QString detail = show(double(f)) + QStringLiteral(" -> ") + text;
    expect(std::isfinite(f), "floatToText wrote a non-finite value", detail);
    expect(onlyWriterCharacters(text, true), "floatToText wrote a stray character", detail);
    const qsizetype e = text.indexOf(u'E');
    const QString mantissa = e < 0 ? text : text.left(e);
    expect(significantDigits(mantissa) <= 7, "floatToText wrote more than seven significant digits", detail);
    if (mantissa.contains(rt::decimalSeparator()))
        expect(!mantissa.endsWith(u'0') && !mantissa.endsWith(rt::decimalSeparator()),
               "floatToText left trailing zeros", detail);
    expect(text != QStringLiteral("-0"), "floatToText wrote -0", detail);

    const Reading back = readFloat(text);
    expect(back.value.has_value(), "floatToText's text does not read back", detail);
    const float b = float(*back.value);
    if (f == 0.0f) {
        expect(b == 0.0f, "zero does not read back as zero", detail);
        return;
    }
    // Seven significant digits put the text within half a unit of the
    // seventh digit of f; reading picks the float nearest that text.
    const long double magnitude = std::fabs(double(f));
    const long double unit = std::pow(10.0L, std::floor(std::log10(magnitude)) - 6.0L);
    const auto spacing = [](float x) {
        const float a = std::fabs(x);
        return double(std::nextafter(a, std::numeric_limits<float>::infinity())) - double(a);
    };
    const long double allowed = 0.5L * unit * (1.0L + 1e-12L) + 0.5L * std::max(spacing(f), spacing(b));
    const long double gap = std::fabs(static_cast<long double>(b) - static_cast<long double>(f));
    expect(gap <= allowed, "floatToText's text reads back too far away",
           detail + QStringLiteral(" -> ") + show(double(b)) + QStringLiteral(", off by ") + show(gap)
               + QStringLiteral(", allowed ") + show(allowed));
}

void checkPattern(double v, int decimals)
{
    QString text;
    try {
        text = rt::formatPattern(v, decimals);
    } catch (const rt::RuntimeError &e) {
        expect(!std::isfinite(v), "formatPattern raised for a finite value", show(v));
        expect(e.code() == 5 || e.code() == 6, "formatPattern raised a foreign error number", show(v));
        return;
    }
    const QString detail = show(v) + QStringLiteral(" with ") + QString::number(decimals)
                           + QStringLiteral(" decimals -> ") + text;
    expect(std::isfinite(v), "formatPattern wrote a non-finite value", detail);
    expect(onlyWriterCharacters(text, false), "formatPattern wrote a stray character", detail);
    expect(text != QStringLiteral("-0"), "formatPattern wrote -0", detail);
    const qsizetype point = text.indexOf(rt::decimalSeparator());
    const qsizetype digitsStart = text.startsWith(u'-') ? 1 : 0;
    expect(text.size() > digitsStart && text[digitsStart] != rt::decimalSeparator(),
           "formatPattern wrote no digit before the separator", detail);
    if (point >= 0) {
        const qsizetype after = text.size() - point - 1;
        expect(after >= 1 && after <= decimals, "formatPattern wrote the wrong number of decimals", detail);
        expect(!text.endsWith(u'0'), "formatPattern left a trailing zero", detail);
    }
    if (text.startsWith(u'-'))
        expect(v < 0, "formatPattern turned the sign", detail);
    else if (text != QStringLiteral("0"))
        expect(v > 0, "formatPattern lost the sign", detail);

    const Reading back = readDouble(text);
    expect(back.value.has_value(), "formatPattern's text does not read back", detail);
    const double b = *back.value;
    // The text is v rounded at the last place; reading it back rounds once more
    // to the nearest double.
    const auto spacing = [](double x) {
        const double a = std::fabs(x);
        return static_cast<long double>(std::nextafter(a, std::numeric_limits<double>::infinity())) - a;
    };
    const long double allowed =
        0.5L * std::pow(10.0L, -decimals) * (1.0L + 1e-12L) + spacing(v) + spacing(b);
    const long double gap = std::fabs(static_cast<long double>(b) - static_cast<long double>(v));
    expect(gap <= allowed, "formatPattern's text reads back too far away",
           detail + QStringLiteral(" -> ") + show(b) + QStringLiteral(", off by ") + show(gap));
}

void checkPatterns(double v)
{
    for (int decimals : {2, 3, 4})
        checkPattern(v, decimals);
}

template <typename T>
T valueFrom(const uint8_t *data, size_t size)
{
    unsigned char bytes[sizeof(T)] = {};
    std::memcpy(bytes, data, std::min(size, sizeof(T)));
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    rt::setDecimalSeparator((data[0] & 1) ? QChar(u',') : QChar(u'.'));
    const int mode = ((data[0] >> 1) & 7) % 5;
    const uint8_t *rest = data + 1;
    const size_t restSize = size - 1;

    switch (mode) {
    case 0:
        checkReading(QString::fromUtf8(reinterpret_cast<const char *>(rest), qsizetype(restSize)));
        break;
    case 1: {
        QString text(qsizetype(restSize / 2), Qt::Uninitialized);
        std::memcpy(text.data(), rest, size_t(text.size()) * sizeof(QChar));
        checkReading(text);
        break;
    }
    case 2:
        checkFloatText(valueFrom<float>(rest, restSize));
        break;
    case 3:
        checkPatterns(valueFrom<double>(rest, restSize));
        break;
    case 4: {
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(rest), qsizetype(restSize));
        checkReading(text);
        if (const Reading d = readDouble(text); d.value)
            checkPatterns(*d.value);
        if (const Reading f = readFloat(text); f.value)
            checkFloatText(float(*f.value));
        break;
    }
    }
    return 0;
}
