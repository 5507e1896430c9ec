// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers into CSV text: the shortest form that reads back to the same
// value, '.' whatever the locale.
#pragma once

#include <QByteArray>

#include <array>
#include <charconv>

namespace figures {

class CsvWriter {
public:
    explicit CsvWriter(QByteArray &out) : out_(out) {}
    template <typename T> CsvWriter &number(T value)
    {
        std::array<char, 32> text;
        const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
        out_.append(text.data(), end - text.data());
        return *this;
    }
    CsvWriter &text(const char *s)
    {
        out_.append(s);
        return *this;
    }

private:
    QByteArray &out_;
};

} // namespace figures
