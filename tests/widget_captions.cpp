// SPDX-License-Identifier: GPL-3.0-or-later
// No caption is cut, in either language: every caption of every window,
// measured with its control's font, fits its control's rectangle, at start
// and with the texts that maps, the read-out and the sphere put there. A new
// window is one more row of Windows.
#include "support.h"

#include "runtime/language.h"
#include "app/heightswindow.h"
#include "app/recoverywindow.h"
#include "app/mapdrawing.h"
#include "app/spherewindow.h"
#include "app/surfacewindow.h"

#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextEdit>
#include <QTextLayout>
#include <QtMath>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Cut {
    std::string control;
    QString text;
    QSize needed, room;
};

std::ostream &operator<<(std::ostream &os, const Cut &c)
{
    return os << c.control << " \"" << str(c.text) << "\" needs " << c.needed.width() << " x " << c.needed.height()
              << ", has " << c.room.width() << " x " << c.room.height();
}

// The size a text takes laid out in lines of the room's width, as the control
// draws it: as high as the ink of its last line reaches, so that a descender
// that ends within the box counts as shown.
QSize neededFor(const QFont &font, const QSize &room, bool wrapped, const QString &text)
{
    QString lines = text;
    lines.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(lines, font);
    QTextOption option;
    option.setWrapMode(wrapped ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal top = 0, widest = 0, bottom = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        line.setPosition(QPointF(0, top));
        widest = std::max(widest, line.naturalTextWidth());
        const QString shown = lines.mid(line.textStart(), line.textLength()).trimmed();
        const int ink = shown.isEmpty() ? 0 : QFontMetrics(font).tightBoundingRect(shown).bottom() + 1;
        bottom = top + line.ascent() + std::max(0, ink);
        top += line.height();
    }
    layout.endLayout();
    return {qCeil(widest), qCeil(bottom)};
}

void measure(std::vector<Cut> &cuts, const std::string &control, const QString &text, const QFont &font,
             const QSize &room, bool wrapped)
{
    if (text.trimmed().isEmpty())
        return;
    const QSize needed = neededFor(font, room, wrapped, text);
    if (needed.width() > room.width() || needed.height() > room.height())
        cuts.push_back({control, text, needed, room});
}

std::string nameOf(const QWidget *w, const QWidget *window)
{
    return (window->objectName().isEmpty() ? std::string(window->metaObject()->className())
                                           : str(window->objectName()))
        + "/" + (w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : str(w->objectName()));
}

// Every caption on the window, shown or hidden, against the rectangle it is drawn in.
std::vector<Cut> cutCaptions(const QWidget *window)
{
    std::vector<Cut> cuts;
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        const std::string name = nameOf(w, window);
        if (const auto *button = qobject_cast<const CommandButton *>(w)) {
            // As CommandButton::paintEvent draws it.
            measure(cuts, name, button->text(), button->font(), button->rect().adjusted(3, 1, -3, -1).size(), true);
        } else if (const auto *option = qobject_cast<const QRadioButton *>(w)) {
            QStyleOptionButton style;
            style.initFrom(option);
            style.text = option->text();
            const QRect room = option->style()->subElementRect(QStyle::SE_RadioButtonContents, &style, option);
            measure(cuts, name, option->text(), option->font(), room.size(), false);
        } else if (const auto *label = qobject_cast<const QLabel *>(w)) {
            if (label->pixmap().isNull())
                measure(cuts, name, label->text(), label->font(), label->contentsRect().size(), label->wordWrap());
        } else if (const auto *text = qobject_cast<const QTextEdit *>(w)) {
            // Its last line break ends the last line and opens none.
            QString shown = text->toPlainText();
            while (shown.endsWith(u'\n'))
                shown.chop(1);
            measure(cuts, name, shown, text->font(), text->viewport()->size(), true);
        }
    }
    return cuts;
}

// The caption written upwards beside the map, in a pixmap of 95 pixels.
std::vector<Cut> cutScaleCaption()
{
    QFont bold = fonts::regular();
    bold.setBold(true);
    const QString word = Form1::tr("масштаб ");
    const int width = QFontMetrics(fonts::regular()).horizontalAdvance(word)
                      + QFontMetrics(bold).horizontalAdvance(QStringLiteral("100°"));
    if (width <= 95)
        return {};
    return {{"Form1/Image1", word + QStringLiteral("100°"), {width, 0}, {95, 0}}};
}

// The windows, all open.
struct WindowRow {
    const char *name;
    std::function<QWidget *(Form1 &)> open;
};
const std::vector<WindowRow> Windows{
    {"Form1", [](Form1 &form) -> QWidget * { return &form; }},
    {"SphereWindow", [](Form1 &form) -> QWidget * { return form.sphereWindow(); }},
    {"SurfaceWindow",
     [](Form1 &form) -> QWidget * {
         form.surfaceWindow()->open();
         settle();
         return form.surfaceWindow();
     }},
    {"RecoveryWindow",
     [](Form1 &form) -> QWidget * {
         form.mapDrawing()->draw(reflectance::ModelMatte);
         settle();
         form.surfaceWindow()->open();
         settle();
         form.surfaceWindow()->findChild<QPushButton *>(QStringLiteral("Recover"))->click();
         settle();
         return form.recoveryWindow();
     }},
    {"HeightsWindow",
     [](Form1 &form) -> QWidget * {
         form.mapDrawing()->draw(reflectance::ModelMatte);
         settle();
         form.surfaceWindow()->open();
         settle();
         form.surfaceWindow()->findChild<QPushButton *>(QStringLiteral("Recover"))->click();
         settle();
         form.recoveryWindow()->findChild<QPushButton *>(QStringLiteral("Heights"))->click();
         settle();
         return form.heightsWindow();
     }},
};

struct LanguageRow {
    const char *name;
    Language language;
};

class CaptionsFit : public ::testing::TestWithParam<LanguageRow> {};

void expectNoCut(const std::vector<Cut> &cuts, const char *when)
{
    for (const Cut &cut : cuts)
        ADD_FAILURE() << when << ": " << cut;
}

// See docs/design-rules.md, "The fixed layout and its fonts".
TEST_P(CaptionsFit, InEveryWindowAtStartAndAfterMaps)
{
    const Translation translation(GetParam().language);
    LoadedForm f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    f->sphereWindow()->open();
    settle();
    expectNoCut(cutScaleCaption(), "at start");
    for (const WindowRow &row : Windows) {
        SCOPED_TRACE(row.name);
        QWidget *window = row.open(*f);
        expectNoCut(cutCaptions(window), "at start");
        // The longest texts the window's own state puts there: each model's
        // map with a source far from the centre, and the read-outs of a
        // steep orientation.
        for (CommandButton *button : {f.matteButton, f.glossyButton, f.rockyButton}) {
            f.sourceAngleA->setText(QStringLiteral("-45.5"));
            f.sourceAngleB->setText(QStringLiteral("-45.5"));
            QTest::mouseClick(button, Qt::LeftButton);
            settle();
            QTest::mouseMove(f.map->client(), QPoint(5, 290));
            QTest::mouseMove(SphereParts(*f).Sphere->client(), QPoint(60, 250));
            QCoreApplication::processEvents();
            EXPECT_FALSE(f.brightnessReadOut->text().isEmpty() || SphereParts(*f).readOut->text().isEmpty())
                << "the read-outs are measured";
            expectNoCut(cutCaptions(window), button->text().toUtf8().constData());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, CaptionsFit,
                         ::testing::Values(LanguageRow{"Russian", Language::Russian},
                                           LanguageRow{"English", Language::English}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
