// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the core and the widget tests; Qt Core only.
#pragma once

#include <QRegularExpression>
#include <QString>

#include <ostream>
#include <string>

// A pixel as red, green, blue.
struct Rgb {
    int r, g, b;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

inline std::ostream &operator<<(std::ostream &os, const Rgb &c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// For failure messages and comparisons of texts.
inline std::string str(const QString &s) { return s.toStdString(); }

// Whether a text is a number as the text-to-number conversion must read it:
// blank* [+|-] (digits [sep digits?] | sep digits) [(e|E) [+|-] digits] blank*,
// either separator, blanks being spaces and tabs.
inline bool matchesNumberGrammar(const QString &text)
{
    static const QRegularExpression grammar(
        QStringLiteral(R"(\A[ \t]*[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)([eE][+-]?[0-9]+)?[ \t]*\z)"));
    return grammar.match(text).hasMatch();
}
