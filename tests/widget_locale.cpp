// SPDX-License-Identifier: GPL-3.0-or-later
// The window under locales whose decimal separator is a comma, or one that
// the number grammar cannot read: whatever it writes, it reads back.
#include "support.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Checks under four locales that numbers are written with a separator the program can read back. A
// comma or a full stop is kept as the locale has it, while the Arabic separator U+066B gives way
// to a full stop. The first test tries the conversion functions alone, the second a whole window.
// There the DecimalSeparator must be set before the form is made, since the form writes its number
// fields while loading.
struct LocaleCase {
    const char *name;
    QChar localePoint; // what the locale itself uses
    QChar shown;       // what the program writes numbers with
};

const LocaleCase LocaleCases[] = {
    {"ar_EG", QChar(0x066B), u'.'},
    {"fa_IR", QChar(0x066B), u'.'},
    {"de_DE", u',', u','},
    {"en_US", u'.', u'.'},
};

bool asciiOnly(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

TEST(Locale, NumbersAreWrittenWithASeparatorTheGrammarReads)
{
    for (const LocaleCase &c : LocaleCases) {
        SCOPED_TRACE(c.name);
        const QLocale locale{QString::fromLatin1(c.name)};
        ASSERT_EQ(locale.decimalPoint(), QString(c.localePoint)) << "Qt's locale data";
        EXPECT_EQ(rt::separatorFor(locale), c.shown);
        // Given the locale's own character, U+066B included, and still expected to settle on the
        // readable one. The value -12.875 is exact in binary and in three decimals, so the round
        // trip can be compared for equality.
        DecimalSeparator separator(c.localePoint);
        EXPECT_EQ(rt::decimalSeparator(), c.shown);
        EXPECT_EQ(rt::toDouble(rt::formatPattern(-12.875, 3)), -12.875);
        EXPECT_EQ(rt::toFloat(rt::floatToText(0.005f)), 0.005f);
    }
}

TEST(Locale, TheWindowStartsAndDrawsEveryMapWithoutAMessage)
{
    for (const LocaleCase &c : LocaleCases) {
        SCOPED_TRACE(c.name);
        DecimalSeparator separator(rt::separatorFor(QLocale{QString::fromLatin1(c.name)}));
        LoadedForm f;
        const std::array<TextField *, 3> written{f.scale, f.specularShare, f.bandTolerance[0]};
        for (TextField *field : written) {
            EXPECT_TRUE(asciiOnly(field->text())) << field->text().toStdString();
            EXPECT_NE(field->foreColor(), colours::Red) << field->text().toStdString();
        }
        EXPECT_TRUE(f.scale->text().contains(c.shown)) << f.scale->text().toStdString();
        // A plain background of the plot's size; an image equal to it would mean that no profile
        // was drawn.
        const QImage blank = [] {
            QImage image(258, 143, QImage::Format_RGB32);
            image.fill(colours::WindowBackground.resolved());
            return image;
        }();
        EXPECT_NE(f.profilePlot->image(), blank) << "the profile is drawn at start-up";
        for (CommandButton *button : {f.matteButton, f.glossyButton, f.rockyButton}) {
            button->click();
            EXPECT_TRUE(f.recorder.messages().empty()) << f.recorder.messages().front().text.toStdString();
        }
        EXPECT_EQ(f->state().shownModel, reflectance::ModelRocky);
    }
}

} // namespace
