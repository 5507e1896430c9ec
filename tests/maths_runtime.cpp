// SPDX-License-Identifier: GPL-3.0-or-later
// Run-time library: reading and writing numbers by locale, the patterns,
// half-even rounding and the checked arithmetic with its error numbers.
#include "common.h"
#include "separator.h"
#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <tuple>

namespace {

// A NaN compares unequal to everything, itself included, so in the tables below it serves as an
// input but can't be an expected result checked with EXPECT_EQ.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// The text with every '.' written as the given separator.
std::string localised(const std::string &text, char separator)
{
    // The tables hold one spelling for both separators. With ',' the expected "1.234568E+07"
    // becomes "1,234568E+07"; with '.' the copy comes back unchanged.
    std::string s = text;
    for (char &c : s)
        if (c == '.')
            c = separator;
    return s;
}

// The error number a call raises, or 0 when it returns.
int errorOf(const std::function<void()> &call)
{
    // Only rt::RuntimeError is turned into a number. An exception of another type passes through
    // and fails the test under Google Test. Callers assign their result inside the lambda, so
    // after a raised error the variable still holds its starting value.
    try {
        call();
    } catch (const rt::RuntimeError &e) {
        return e.code();
    }
    return 0;
}

// ---------------------------------------------------------------- text to number

// An expected result: a value, or an error number.
struct Read {
    // Zero means that value counts. For any other number value is just a filler, and the tests
    // look at it only after seeing an error of 0.
    int error;
    double value;
};
constexpr Read value(double v) { return {0, v}; }
constexpr Read error(int number) { return {number, 0}; }

// Float and double have separate expectations because the same text can pass for one and fail for
// the other: "3.5e38" is error 6 as a float and a plain value as a double.
struct ReadCase {
    const char *text; // UTF-8
    Read asFloat;     // the value is the float nearest to it
    Read asDouble;
};

// Google Test prints a failing parameter through this operator. The quotes make rows of blanks or
// of no characters visible in the report.
std::ostream &operator<<(std::ostream &os, const ReadCase &c) { return os << '"' << c.text << '"'; }

const ReadCase ReadCases[] = {
    // No number at all.
    {"", error(13), error(13)},
    {"   ", error(13), error(13)},
    {"+", error(13), error(13)},
    {"-", error(13), error(13)},
    {".", error(13), error(13)},
    {",", error(13), error(13)},
    {"-.", error(13), error(13)},
    {"+,", error(13), error(13)},
    {"e5", error(13), error(13)},
    {"abc", error(13), error(13)},
    {"1.5x", error(13), error(13)},
    {"0x10", error(13), error(13)},
    {"inf", error(13), error(13)},
    {"nan", error(13), error(13)},
    {"١", error(13), error(13)}, // a digit, but not one of ours
    // Two separators, whichever they are: never a thousands separator.
    {"1.2.3", error(13), error(13)},
    {"1,2,3", error(13), error(13)},
    {"1,000.5", error(13), error(13)},
    {"1.000,5", error(13), error(13)},
    {"1..2", error(13), error(13)},
    {"1,,2", error(13), error(13)},
    // Signs: one, in front.
    {"+2.5", value(2.5), value(2.5)},
    {"-2.5", value(-2.5), value(-2.5)},
    {"+-1", error(13), error(13)},
    {"--1", error(13), error(13)},
    {"1-", error(13), error(13)},
    // Blanks around the number are accepted, inside it they are not.
    {"  1.5", value(1.5), value(1.5)},
    {"1.5  ", value(1.5), value(1.5)},
    {"\t-0.25\t ", value(-0.25), value(-0.25)},
    {"1 5", error(13), error(13)},
    {"- 1", error(13), error(13)},
    {"1. 5", error(13), error(13)},
    {"1 .5", error(13), error(13)},
    {"1e 5", error(13), error(13)},
    // Either separator when it is the only one; digits may be missing on one side.
    {"0.25", value(0.25), value(0.25)},
    {"0,25", value(0.25), value(0.25)},
    {".5", value(0.5), value(0.5)},
    {",5", value(0.5), value(0.5)},
    {"5.", value(5), value(5)},
    {"5,", value(5), value(5)},
    {"0.873", value(0.873), value(0.873)},
    {"0,005", value(0.005), value(0.005)},
    {"16", value(16), value(16)},
    {"0", value(0), value(0)},
    {"-0", value(0), value(0)},
    {"007", value(7), value(7)},
    // Exponents.
    {"1.5e3", value(1500), value(1500)},
    {"1,5E-3", value(0.0015), value(0.0015)},
    {"2e+2", value(200), value(200)},
    {"-4E2", value(-400), value(-400)},
    {".5e1", value(5), value(5)},
    {"1e", error(13), error(13)},
    {"1e+", error(13), error(13)},
    {"1e2.5", error(13), error(13)},
    {"1e2e3", error(13), error(13)},
    // Range: 3.5e38 is past the largest float, 1e400 past the largest double.
    {"3.4e38", value(3.4e38), value(3.4e38)},
    {"3.5e38", error(6), value(3.5e38)},
    {"-3.5e38", error(6), value(-3.5e38)},
    {"1e39", error(6), value(1e39)},
    {"1.7e308", error(6), value(1.7e308)},
    {"1e400", error(6), error(6)},
    {"-1e400", error(6), error(6)},
    {"1e99999999999999999999", error(6), error(6)},
    // Tiny magnitudes read as the nearest value the type has, down to zero.
    {"1e-40", value(double(1e-40f)), value(1e-40)},
    {"1e-50", value(0), value(1e-50)},
    {"-1e-50", value(0), value(-1e-50)},
    {"1e-400", value(0), value(0)},
    {"0e99999", value(0), value(0)},
};

// The parameter pairs a separator with a row, in the order that Combine lists them and the
// structured binding unpacks them.
class TextToNumber : public ::testing::TestWithParam<std::tuple<char, ReadCase>> {};

TEST_P(TextToNumber, ReadsByGrammar)
{
    // The lambdas below capture only text and the results: before C++20 a structured binding such
    // as c can't be captured.
    const auto [separator, c] = GetParam();
    // Declared ahead of the conversions and kept to the end of the body, so both reads happen
    // under the same separator.
    DecimalSeparator guard(QChar::fromLatin1(separator));
    const QString text = QString::fromUtf8(c.text);
    // The grammar the random sessions predict by agrees with this table.
    EXPECT_EQ(matchesNumberGrammar(text), c.asDouble.error != 13);

    float asFloat = 0;
    // The error number is compared first. If the call raises unexpectedly, asFloat stays 0 and the
    // value check may fail as well.
    EXPECT_EQ(errorOf([&] { asFloat = rt::toFloat(text); }), c.asFloat.error) << "as float";
    if (c.asFloat.error == 0) {
        // The table stores doubles, so the expected value is narrowed to the nearest float before
        // comparing. Without the cast a row like 0.873 would fail, because its float and double
        // differ.
        EXPECT_EQ(asFloat, static_cast<float>(c.asFloat.value)) << "as float";
    }

    double asDouble = 0;
    EXPECT_EQ(errorOf([&] { asDouble = rt::toDouble(text); }), c.asDouble.error) << "as double";
    if (c.asDouble.error == 0) {
        // Exact equality, with no tolerance: the reader must reach the same double as the compiler
        // does for the literal in the table.
        EXPECT_EQ(asDouble, c.asDouble.value) << "as double";
    }
}

INSTANTIATE_TEST_SUITE_P(BothSeparators, TextToNumber,
                         ::testing::Combine(::testing::Values('.', ','), ::testing::ValuesIn(ReadCases)));

// See docs/design-rules.md, "Numbered run-time errors and their texts".
TEST(TextToNumber, FailuresCarryTheirDescriptions)
{
    // A try block is used instead of errorOf because the description is needed too, not only the
    // number. FAIL is fatal and returns from the test, so if nothing is raised here the overflow
    // half below doesn't run.
    try {
        rt::toFloat(QStringLiteral("x"));
        FAIL() << "no error";
    } catch (const rt::RuntimeError &e) {
        EXPECT_EQ(e.code(), 13);
        EXPECT_EQ(e.description(), QStringLiteral("Несоответствие типа"));
    }
    // The text is well formed but past the largest float, about 3.4028e38, so it must give the
    // overflow text and not the type mismatch one.
    try {
        rt::toFloat(QStringLiteral("3.5e38"));
        FAIL() << "no error";
    } catch (const rt::RuntimeError &e) {
        EXPECT_EQ(e.code(), 6);
        EXPECT_EQ(e.description(), QStringLiteral("Переполнение"));
    }
}

// ---------------------------------------------------------------- number to text

struct WriteCase {
    // The expected text has at most seven significant digits, which is too few to identify every
    // float. The exact flag marks the rows where reading the text back must return the same value.
    float value;
    const char *text; // with '.' for the separator
    bool exact;       // the text reads back as the same float
};

std::ostream &operator<<(std::ostream &os, const WriteCase &c) { return os << c.text; }

// These rows fix where the notation switches. 1234567 has seven digits and stays plain, while 1e7
// is written as "1E+07"; at the small end 0.0001 stays plain and 1e-5 becomes "1E-05". 12345678 is
// rounded to seven digits, 1.234568E+07, so it doesn't read back exactly. Negative zero loses its
// sign.
const WriteCase WriteCases[] = {
    {0.9f, "0.9", true},
    {0.005f, "0.005", true},
    {50.014137f, "50.01414", false},
    {16.0f, "16", true},
    {0.5f, "0.5", true},
    {0.3f, "0.3", true},
    {0.0f, "0", true},
    {-0.0f, "0", true},
    {-0.25f, "-0.25", true},
    {1.0f / 3.0f, "0.3333333", false},
    {2.0f / 3.0f, "0.6666667", false},
    {1234567.0f, "1234567", true},
    {123.456f, "123.456", true},
    {0.0001f, "0.0001", true},
    {1e7f, "1E+07", true},
    {12345678.0f, "1.234568E+07", false},
    {1e-5f, "1E-05", true},
};

class FloatToText : public ::testing::TestWithParam<std::tuple<char, WriteCase>> {};

TEST_P(FloatToText, ShortestWithSevenDigits)
{
    // The guard covers both the writing and the reading back, so the round trip is tested with ','
    // as well as with '.'.
    const auto [separator, c] = GetParam();
    DecimalSeparator guard(QChar::fromLatin1(separator));
    const QString text = rt::floatToText(c.value);
    EXPECT_EQ(str(text), localised(c.text, separator));
    // What is written reads back under the same separator.
    if (c.exact) {
        EXPECT_EQ(rt::toFloat(text), c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(BothSeparators, FloatToText,
                         ::testing::Combine(::testing::Values('.', ','), ::testing::ValuesIn(WriteCases)));

// A plain TEST can share the name FloatToText with the fixture, because the parameterised tests
// are registered under the prefix BothSeparators.
TEST(FloatToText, NoTextForANonFiniteValue)
{
    // Infinity counts as overflow, 6, and NaN as an invalid argument, 5. The patterns and the
    // checked arithmetic keep the same split.
    EXPECT_EQ(errorOf([] { rt::floatToText(std::numeric_limits<float>::infinity()); }), 6);
    EXPECT_EQ(errorOf([] { rt::floatToText(std::numeric_limits<float>::quiet_NaN()); }), 5);
}

// ---------------------------------------------------------------- patterns

struct PatternCase {
    // The same value appears with several counts of decimals, since the count decides both the
    // rounding and whether a sign survives.
    double value;
    int decimals; // "0.##" 2, "0.###" 3, "0.####" 4
    const char *text;
};

std::ostream &operator<<(std::ostream &os, const PatternCase &c)
{
    return os << c.value << " to " << c.decimals << " places";
}

// Rounding comes before trimming: 9.9996 to 3 places is 10.000, then the zeros after the separator
// go and the separator with them, leaving "10". The sign also depends on the rounded value:
// -0.0001 gives "0" at 3 places but "-0.0001" at 4. The halves are chosen to be exact in binary,
// as 0.0625 is, so they test the tie rule and not a representation error.
const PatternCase PatternCases[] = {
    // The scale of the start-up: 50 * tan(1 degree).
    {0.8727532454134108, 3, "0.873"},
    {0.8727532454134108, 2, "0.87"},
    {0.8727532454134108, 4, "0.8728"},
    // Whole numbers: no separator.
    {16, 2, "16"},
    {16, 3, "16"},
    {16, 4, "16"},
    {0, 3, "0"},
    {-3, 3, "-3"},
    // Trailing zeros are dropped, a leading zero is kept.
    {0.5, 4, "0.5"},
    {0.25, 2, "0.25"},
    {-0.5, 3, "-0.5"},
    {0.10004, 3, "0.1"},
    {12.30001, 2, "12.3"},
    // Rounded at the last place.
    {2.71828, 2, "2.72"},
    {2.71828, 3, "2.718"},
    {2.71828, 4, "2.7183"},
    {0.12346, 4, "0.1235"},
    {0.12344, 4, "0.1234"},
    {0.9996, 3, "1"},
    {9.9996, 3, "10"},
    {-9.9996, 3, "-10"},
    {123456.789, 2, "123456.79"},
    // Exact halves go away from zero (the nearest-even rule would give 0.12, 0.62, 1.0312).
    {0.0625, 3, "0.063"},
    {-0.0625, 3, "-0.063"},
    {0.125, 2, "0.13"},
    {-0.125, 2, "-0.13"},
    {0.625, 2, "0.63"},
    {1.03125, 4, "1.0313"},
    // A negative value that rounds to zero shows no sign.
    {-0.0001, 3, "0"},
    {-0.0001, 4, "-0.0001"},
    {-0.00004, 4, "0"},
    {-0.004, 2, "0"},
    {-0.0, 3, "0"},
};

class Pattern : public ::testing::TestWithParam<std::tuple<char, PatternCase>> {};

TEST_P(Pattern, FormatsByPattern)
{
    const auto [separator, c] = GetParam();
    DecimalSeparator guard(QChar::fromLatin1(separator));
    EXPECT_EQ(str(rt::formatPattern(c.value, c.decimals)), localised(c.text, separator));
}

INSTANTIATE_TEST_SUITE_P(BothSeparators, Pattern,
                         ::testing::Combine(::testing::Values('.', ','), ::testing::ValuesIn(PatternCases)));

// The error must come from the value itself; the count of 3 decimals is a valid one, used
// throughout the table above.
TEST(Pattern, NoTextForANonFiniteValue)
{
    EXPECT_EQ(errorOf([] { rt::formatPattern(Inf, 3); }), 6);
    EXPECT_EQ(errorOf([] { rt::formatPattern(NaN, 3); }), 5);
}

// Decimals and significant digits as printf counts them, with the separator
// in force; nothing is dropped, unlike a pattern.
TEST(FormatNumber, DecimalsAndSignificantDigitsWithTheSeparator)
{
    // With 'f' the precision counts decimals, so 12.5 at 4 is "12.5000". With 'g' it counts
    // significant digits, so 1234.5678 at 4 is "1235". The exponent is a small 'e' here, unlike
    // the capital one of floatToText.
    struct Case {
        double value;
        char format;
        int precision;
        const char *text;
    };
    const Case cases[] = {
        {12.5, 'f', 4, "12.5000"},   {-0.00005, 'f', 4, "-0.0001"}, {3.0, 'f', 0, "3"},
        {1234.5678, 'g', 4, "1235"}, {0.000123456, 'g', 3, "0.000123"}, {1.5e-7, 'g', 3, "1.5e-07"},
        {2.0 / 3.0, 'g', 3, "0.667"},
    };
    for (char separator : {'.', ','}) {
        // Made inside the loop, so the guard for '.' is gone before the one for ',' is created.
        DecimalSeparator guard(QChar::fromLatin1(separator));
        for (const Case &c : cases)
            EXPECT_EQ(str(rt::formatNumber(c.value, c.format, c.precision)), localised(c.text, separator))
                << c.value << " " << c.format << c.precision;
    }
}

// ---------------------------------------------------------------- real to integer

struct RoundCase {
    // An empty optional stands for error 6. The two widths are separate because 40000, for one,
    // overflows 16 bits and fits in 32.
    double value;
    std::optional<int16_t> asInt16; // empty: error 6
    std::optional<int32_t> asInt32;
};

std::ostream &operator<<(std::ostream &os, const RoundCase &c) { return os << c.value; }

// Range is judged after rounding. 32767.5 is a tie that goes to the even 32768 and overflows 16
// bits, while -32768.5 goes to the even -32768 and fits. 0.49999999999999994 catches rounding done
// as floor(x + 0.5), where the sum itself rounds up to 1. NaN gives 6 here, not the 5 of the
// checked arithmetic. The lowest 32-bit value is written as -2147483647 - 1 because 2147483648
// doesn't fit an int.
const RoundCase RoundCases[] = {
    {127.5, 128, 128},
    {52.5, 52, 52},
    {126.5, 126, 126},
    {-2.5, -2, -2},
    {-3.5, -4, -4},
    {0.5, 0, 0},
    {1.5, 2, 2},
    {-0.5, 0, 0},
    {2.4, 2, 2},
    {2.6, 3, 3},
    {-2.6, -3, -3},
    {0.49999999999999994, 0, 0},
    {32767.4, 32767, 32767},
    {32767.5, std::nullopt, 32768},
    {-32768.5, -32768, -32768},
    {-32768.6, std::nullopt, -32769},
    {40000, std::nullopt, 40000},
    {2147483647.4, std::nullopt, 2147483647},
    {2147483647.5, std::nullopt, std::nullopt},
    {-2147483648.5, std::nullopt, -2147483647 - 1},
    {-2147483649.0, std::nullopt, std::nullopt},
    {1e300, std::nullopt, std::nullopt},
    {Inf, std::nullopt, std::nullopt},
    {-Inf, std::nullopt, std::nullopt},
    {NaN, std::nullopt, std::nullopt},
};

// No separator in the parameter, as these conversions neither read nor write text.
class RealToInteger : public ::testing::TestWithParam<RoundCase> {};

// See docs/design-rules.md, "Components rounded half to even".
TEST_P(RealToInteger, NearestHalvesToEven)
{
    const RoundCase &c = GetParam();
    int16_t small = 0;
    // Both widths are tried for each row, and a 16-bit overflow doesn't stop the 32-bit check.
    EXPECT_EQ(errorOf([&] { small = rt::toInt16(c.value); }), c.asInt16 ? 0 : 6) << "16-bit";
    if (c.asInt16) {
        EXPECT_EQ(small, *c.asInt16);
    }
    int32_t large = 0;
    EXPECT_EQ(errorOf([&] { large = rt::toInt32(c.value); }), c.asInt32 ? 0 : 6) << "32-bit";
    if (c.asInt32) {
        EXPECT_EQ(large, *c.asInt32);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RealToInteger, ::testing::ValuesIn(RoundCases));

// ---------------------------------------------------------------- checked maths

struct CheckedCase {
    // The label is what a failure prints, since a std::function has no readable form.
    const char *what;
    std::function<double()> call;
    int error;     // 0: returns result
    double result;
};

std::ostream &operator<<(std::ostream &os, const CheckedCase &c) { return os << c.what; }

// The order of the checks shows in the special cases. 0 / 0 must be a division by zero, 11,
// although its IEEE result is NaN, which would otherwise give 5; 0 ^ -1 is likewise 11 and not an
// overflow. Results too small for the type aren't errors: 10 ^ -400 and float(1e-50) give 0. The
// storeFloat calls are widened to double to fit the common call type, which loses nothing.
const CheckedCase CheckedCases[] = {
    {"sqrt(-1)", [] { return rt::checkedSqrt(-1); }, 5, 0},
    {"sqrt(NaN)", [] { return rt::checkedSqrt(NaN); }, 5, 0},
    {"sqrt(4)", [] { return rt::checkedSqrt(4); }, 0, 2},
    {"sqrt(0)", [] { return rt::checkedSqrt(0); }, 0, 0},
    {"0 ^ -1", [] { return rt::checkedPow(0, -1); }, 11, 0},
    {"-8 ^ 0.5", [] { return rt::checkedPow(-8, 0.5); }, 5, 0},
    {"10 ^ 400", [] { return rt::checkedPow(10, 400); }, 6, 0},
    {"-10 ^ 401", [] { return rt::checkedPow(-10, 401); }, 6, 0},
    {"-8 ^ 3", [] { return rt::checkedPow(-8, 3); }, 0, -512},
    {"2 ^ 10", [] { return rt::checkedPow(2, 10); }, 0, 1024},
    {"0 ^ 0", [] { return rt::checkedPow(0, 0); }, 0, 1},
    {"10 ^ -400", [] { return rt::checkedPow(10, -400); }, 0, 0},
    {"NaN ^ 2", [] { return rt::checkedPow(NaN, 2); }, 5, 0},
    {"2 ^ NaN", [] { return rt::checkedPow(2, NaN); }, 5, 0},
    {"-2 ^ NaN", [] { return rt::checkedPow(-2, NaN); }, 5, 0},
    {"1 / 0", [] { return rt::checkedDivide(1, 0); }, 11, 0},
    {"0 / 0", [] { return rt::checkedDivide(0, 0); }, 11, 0},
    {"1e308 / 1e-10", [] { return rt::checkedDivide(1e308, 1e-10); }, 6, 0},
    {"1 / 4", [] { return rt::checkedDivide(1, 4); }, 0, 0.25},
    {"float(1e39)", [] { return double(rt::storeFloat(1e39)); }, 6, 0},
    {"float(-1e39)", [] { return double(rt::storeFloat(-1e39)); }, 6, 0},
    {"float(NaN)", [] { return double(rt::storeFloat(NaN)); }, 5, 0},
    {"float(3.4e38)", [] { return double(rt::storeFloat(3.4e38)); }, 0, double(3.4e38f)},
    {"float(1e-50)", [] { return double(rt::storeFloat(1e-50)); }, 0, 0},
    {"checked(inf)", [] { return rt::checked(Inf); }, 6, 0},
    {"checked(NaN)", [] { return rt::checked(NaN); }, 5, 0},
};

class CheckedMaths : public ::testing::TestWithParam<CheckedCase> {};

TEST_P(CheckedMaths, RaisesInsteadOfInfOrNaN)
{
    const CheckedCase &c = GetParam();
    // Starting from NaN means that a call which raises when it shouldn't also fails the value
    // check, even in rows whose expected result is 0.
    double result = NaN;
    EXPECT_EQ(errorOf([&] { result = c.call(); }), c.error);
    if (c.error == 0) {
        EXPECT_EQ(result, c.result);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CheckedMaths, ::testing::ValuesIn(CheckedCases));

// See docs/design-rules.md, "Numbered run-time errors and their texts".
TEST(RuntimeError, NumbersAndRussianDescriptions)
{
    // Ties each enumerator to its number and its text, so renumbering or rewording one is caught
    // here without going through a failing operation.
    const struct {
        rt::ErrorNumber number;
        int code;
        const char *description;
    } cases[] = {
        {rt::ErrorNumber::InvalidArgument, 5, "Недопустимый вызов процедуры или аргумент"},
        {rt::ErrorNumber::Overflow, 6, "Переполнение"},
        {rt::ErrorNumber::DivisionByZero, 11, "Деление на ноль"},
        {rt::ErrorNumber::TypeMismatch, 13, "Несоответствие типа"},
    };
    for (const auto &c : cases) {
        const rt::RuntimeError e(c.number);
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(str(e.description()), c.description);
        // EXPECT_STREQ compares the characters; EXPECT_EQ on two char pointers would compare
        // addresses. what() must therefore hold the same bytes as the literal, Cyrillic included.
        EXPECT_STREQ(e.what(), c.description);
    }
}

} // namespace
