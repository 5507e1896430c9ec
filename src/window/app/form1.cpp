// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"

#include "app/aboutwindow.h"
#include "app/fields.h"
#include "app/figuremenus.h"
#include "app/helpwindow.h"
#include "app/labwindows.h"
#include "app/languagemenu.h"
#include "runtime/language.h"
#include "app/probepanel.h"
#include "app/profilepanel.h"
#include "app/mapdrawing.h"
#include "app/photoswindow.h"
#include "app/sourcedrag.h"
#include "app/spherewindow.h"
#include "app/heightswindow.h"
#include "app/recoverywindow.h"
#include "app/sfswindow.h"
#include "app/session.h"
#include "app/surfacewindow.h"
#include "probe/marker.h"
#include "probe/probe.h"
#include "reflectance/fieldvalues.h"
#include "reflectance/icon.h"
#include "reflectance/models.h"
#include "runtime/runtime.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QtMath>

#include <cmath>

namespace {

// Lays out the main window at fixed coordinates and ties its controls to the objects that act on
// them. The constructor first runs the build functions, then hands groups of finished controls,
// together with the shared state_, to the controllers, and only then sets captions and connects
// signals. A click on a model button goes to mapDrawing_->draw(), and the mapCompleted signal
// carries the result on to the figure menus and the laboratory session. Translated captions start
// empty and are filled by retranslate(), which runs again at each change of language. Starting
// values come separately, from load().
const char *const BandCaption = QT_TRANSLATE_NOOP("Form1", "ф (i,e,g) =");

// Swatch k: border and fill as built; load() changes two fills
// (docs/design-rules.md).
struct Swatch {
    Colour border, fill;
};
// Entry k colours bandSwatch[k], so the order here is the order of the legend's rows from the top.
// Entries 4 and 6 hold only until load() gives those two swatches other fills.
const std::array<Swatch, 7> Swatches{{
    {Colour::rgb(128, 128, 128), Colour::rgb(255, 128, 128)},
    {Colour::rgb(128, 128, 128), Colour::rgb(255, 192, 128)},
    {Colour::rgb(128, 128, 128), Colour::rgb(255, 255, 0)},
    {Colour::rgb(64, 64, 64), Colour::rgb(0, 192, 0)},
    {Colour::rgb(64, 64, 64), Colour::rgb(0, 176, 240)},
    {Colour::rgb(64, 64, 64), Colour::rgb(0, 0, 255)},
    {Colour::rgb(64, 64, 64), Colour::rgb(96, 0, 128)},
}};

Label *makeLabel(QWidget *parent, const QRect &geometry, const QString &caption, const QFont &font,
                 Qt::Alignment alignment = Qt::AlignLeft, bool opaque = false)
{
    auto *label = new Label(parent, geometry, caption, alignment, opaque);
    label->setFont(font);
    // Wrapping is on for every label made here; callers whose text must stay on one line, such as
    // the σ subscripts and the angle captions, switch it off afterwards.
    label->setWordWrap(true);
    return label;
}

TextField *makeField(QWidget *parent, const QRect &geometry, const QString &text, const QFont &font,
                     Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *field = new TextField(parent, geometry, text, alignment);
    field->setFont(font);
    return field;
}

// "масштаб 100°" written upwards, the number in bold, drawn at the screen's
// own resolution so that it stays sharp when the desktop scales the window.
QPixmap scaleLegendPixmap(qreal pixelRatio)
{
    // The size in device pixels is rounded up so that no fraction of a pixel is cut off: at a
    // ratio of 1.25 the 18 by 95 box becomes 23 by 119. Once the ratio is set on the pixmap, the
    // painter below works in the unscaled 18 by 95 coordinates.
    QPixmap pixmap(qCeil(18 * pixelRatio), qCeil(95 * pixelRatio));
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The origin moves to the bottom left corner and the axes turn, so that x runs up the legend
    // and y runs to the right. A point (10, 13) in the text's coordinates lands at (13, 85) in the
    // pixmap. The two calls cannot be swapped, because the shift has to happen along the unturned
    // axes.
    painter.translate(0, 95);
    painter.rotate(-90);
    QFont regular = fonts::regular();
    QFont bold = regular;
    bold.setBold(true);
    const QString word = Form1::tr("масштаб ");
    const QString number = QStringLiteral("100°");
    // The word and the number are measured each in its own font, since the bold number has other
    // widths than the regular text.
    const int total = QFontMetrics(regular).horizontalAdvance(word) + QFontMetrics(bold).horizontalAdvance(number);
    // Centres the text along the 95 units: a total of 75 starts at 10. A translation longer than
    // 95 starts at 0, so that its beginning stays visible and only its end is cut.
    int x = std::max(0, (95 - total) / 2);
    const int baseline = 13;
    painter.setPen(Qt::black);
    painter.setFont(regular);
    painter.drawText(x, baseline, word);
    x += QFontMetrics(regular).horizontalAdvance(word);
    painter.setFont(bold);
    painter.drawText(x, baseline, number);
    return pixmap;
}

// Model captions are looked up in the translation context "Models", not in "Form1", so tr() would
// not find them. The lookup is made at each call, which is why retranslate() can use it after a
// change of language.
QString buttonCaption(reflectance::Model model)
{
    return rt::translated("Models", reflectance::EntryOf(model).buttonCaption);
}

} // namespace

Form1::Form1(QWidget *parent) : QWidget(parent)
{
    setFont(fonts::regular());
    resize(802, 485);
    setWindowIcon(reflectanceIcon());

    // All the build functions and the blink timer come before the first controller: controllers
    // receive the control pointers as they stand at that moment, and the members have no value
    // until they are built.
    buildMapArea();
    buildLegend();
    buildReadouts();
    buildSourceLine();
    buildModelButtons();
    buildScaleLine();
    buildProfilePanel();
    blinkTimer = new Timer(this);
    parameterFields_ = new ParameterFields(
        state_, {sourceAngleA, sourceAngleB, specularShare, peakSharpness, scale, bandLevel, bandTolerance}, this);
    probePanel_ = new ProbePanel(state_,
                                 {map, {markerLeft, markerRight, markerUp, markerDown}, linkedCross_, blinkTimer,
                                  sourceSeparator, brightnessReadOut, sigmaXReadOut, sigmaYReadOut, brightnessBar,
                                  brightnessLevel,
                                  {sigmaLetter[0], sigmaLetter[1], sigmaSubscript[0], sigmaSubscript[1],
                                   readOutHeading, brightnessBar}},
                                 this);
    profilePanel_ = new ProfilePanel(
        state_, profilePlot, gradientAxis, angleAxis,
        {angleCaptionMinus90, angleCaption0, angleCaption90, angleCaptionMinus30, angleCaption30}, this);
    // Takes references to the three controllers made above, so it has to follow them; SourceDrag
    // in turn needs this object and the probe panel.
    mapDrawing_ = new MapDrawing(
        state_, {sourceAngleA, sourceAngleB, specularShare, peakSharpness, bandLevel, bandTolerance}, map,
        {*parameterFields_, *profilePanel_, *probePanel_}, this);
    drag_ = new SourceDrag(state_, {map, sourceAngleA, sourceAngleB}, *mapDrawing_, *probePanel_, this);
    setTabOrder();
    nameControls();
    // Runs after all controls exist, since it sets a text on most of them, and before figureMenus_
    // is made, which is why the menus are not retranslated from inside it.
    retranslate();
    wireEvents();
    // Both lambdas ask their controller at the time of the call, so the menus get what is on show
    // then and not a copy from construction.
    const MapOnShow mapOnShow = [this] { return mapDrawing_->shown(); };
    figureMenus_ = new FigureMenus(map, profilePlot, mapOnShow, [this] { return profilePanel_->shown(); }, this);
    connect(mapDrawing_, &MapDrawing::mousePointerWanted, this, &Form1::setMousePointer);
    connect(mapDrawing_, &MapDrawing::mapCompleted, figureMenus_, &FigureMenus::mapCompleted);
    // Needs figureMenus_ for the save folder and for the menu entries. It also connects the
    // session to mapCompleted after the menus were connected, and Qt calls slots in the order of
    // their connection, so the menus hear of a new map first.
    buildLab();
    AddLanguageEntries(figureMenus_->actions().mapMenu);
}

HelpWindow *Form1::showHelp()
{
    // Made on the first call and kept, so later calls open the same window again.
    if (!helpWindow_)
        helpWindow_ = new HelpWindow(this);
    helpWindow_->open();
    return helpWindow_;
}

AboutWindow *Form1::showAbout()
{
    if (!aboutWindow_)
        aboutWindow_ = new AboutWindow(this);
    aboutWindow_->open();
    return aboutWindow_;
}

// The laboratory's windows, each a row of the table, observing the
// session; the main window hands it each completed map.
void Form1::buildLab()
{
    // The session gets a function instead of a value, and so reads the probe's inputs afresh
    // whenever it asks.
    session_ = new Session([this] { return probePanel_->inputs(); }, this);
    connect(mapDrawing_, &MapDrawing::mapCompleted, session_, &Session::setMap);
    // Kept as a member because the actions connected below use *lab_ each time they are triggered,
    // long after this function has returned.
    lab_ = std::make_unique<Lab>(Lab{*this, *session_, figureMenus_->saveFolder(), *probePanel_});
    for (const LabWindowRow &row : LabWindowRows()) {
        // A row may come without a make function; it then gets only its action here, and the
        // window is left to the row's open function. The row's name serves twice: "sphere" names
        // the window, and "show-sphere" names the action.
        if (row.make)
            row.make(*lab_)->setObjectName(QString::fromLatin1(row.name));
        auto *entry = new QAction(this);
        entry->setObjectName(QStringLiteral("show-") + QString::fromLatin1(row.name));
        if (row.key) {
            entry->setShortcut(row.key);
            // From every window of the program, the one it opens included.
            entry->setShortcutContext(Qt::ApplicationShortcut);
        }
        // Copies the open function out of the row, so the handler does not depend on the loop's
        // reference.
        connect(entry, &QAction::triggered, this, [this, open = row.open] { open(*lab_); });
        // Attaching the action to this window is what makes its shortcut work even when the row
        // has no menu entry.
        addAction(entry);
        if (row.menuEntry)
            figureMenus_->addWindowEntry(entry, row.menuEntry, row.startsGroup);
    }
}

// Found by type among the direct children, whatever their object name; the result is null if there
// is none. This relies on the row's make function giving its window this form as parent, and on
// there being one window of the type. The four getters below work the same way.
SphereWindow *Form1::sphereWindow() const { return findChild<SphereWindow *>(QString(), Qt::FindDirectChildrenOnly); }
SfsWindow *Form1::sfsWindow() const { return findChild<SfsWindow *>(QString(), Qt::FindDirectChildrenOnly); }
SurfaceWindow *Form1::surfaceWindow() const
{
    return findChild<SurfaceWindow *>(QString(), Qt::FindDirectChildrenOnly);
}
RecoveryWindow *Form1::recoveryWindow() const
{
    return findChild<RecoveryWindow *>(QString(), Qt::FindDirectChildrenOnly);
}
HeightsWindow *Form1::heightsWindow() const
{
    return findChild<HeightsWindow *>(QString(), Qt::FindDirectChildrenOnly);
}

Form1::~Form1()
{
    // Taking the window down moves the focus and hides the map: nothing the
    // map says then may reach the handlers of a window half gone.
    map->disconnect();
}

void Form1::buildMapArea()
{
    map = new PictureBox(this, QRect(24, 24, reflectance::MapSide, reflectance::MapSide), false,
                         colours::WindowBackground, colours::WindowText);
    map->client()->setCursor(Qt::CrossCursor);
    // The cast to the base is needed: the controls are inherited privately, so the function
    // template could not reach them through a Form1. The line is taken by reference to the
    // pointer, which lets the visitor store each new line in its member.
    ForEachMarkerLine(static_cast<FormControls &>(*this), [&](LineControl *&line, const char *name) {
        line = map->addLine(probe::MarkerColour, RasterInvert, QString::fromLatin1(name));
    });
    const auto place = [](LineControl *line, float x1, float y1, float x2, float y2) {
        line->setX1(x1);
        line->setY1(y1);
        line->setX2(x2);
        line->setY2(y2);
    };
    // The strokes leave a gap of 8 units on each side of the centre (160, 136): the left one ends
    // at x = 152 and the right one begins at 168, the upper one begins at y = 128 and the lower
    // one at 144.
    place(markerLeft, 128, 136, 152, 136);
    place(markerRight, 168, 136, 192, 136);
    place(markerUp, 160, 128, 160, 112);
    place(markerDown, 160, 144, 160, 168);
    // These four lines are outside the table of design names and get theirs here, "Linked1" to
    // "Linked4". They start hidden and are handed to the probe panel.
    for (std::size_t k = 0; k < linkedCross_.size(); ++k) {
        // XOR with the pen shows on every grey, where inverting mid grey would not.
        linkedCross_[k] = map->addLine(probe::MarkerColour, RasterXorPen, QStringLiteral("Linked%1").arg(k + 1));
        linkedCross_[k]->setVisible(false);
    }

    qAxisLetter = makeLabel(this, QRect(176, 0, 25, 25), QStringLiteral("q"), fonts::italic11(), Qt::AlignHCenter);
    pAxisLetter = makeLabel(this, QRect(320, 145, 25, 33), QStringLiteral("p"), fonts::italic11(), Qt::AlignHCenter);

    const Colour text = colours::WindowText;
    // Two arrows, each a shaft and two barbs meeting at the tip: the p axis points right to (336,
    // 173), the q axis up to (173, 8), just above the map's top edge.
    staticLines_.push_back({QLine(336, 173, 320, 173), text, 1});
    staticLines_.push_back({QLine(328, 169, 336, 173), text, 1});
    staticLines_.push_back({QLine(328, 177, 336, 173), text, 1});
    staticLines_.push_back({QLine(173, 24, 173, 8), text, 1});
    staticLines_.push_back({QLine(177, 16, 173, 8), text, 1});
    staticLines_.push_back({QLine(169, 16, 173, 8), text, 1});

    scaleLegend = new QLabel(this);
    // The same 18 by 95 as the picture drawn by scaleLegendPixmap(); a change of one needs a
    // change of the other.
    scaleLegend->setGeometry(0, 24, 18, 95);

    brightnessBar = new PictureBox(this, QRect(324, 24, 11, 105), true, colours::WindowBackground, colours::WindowText);
    brightnessBar->setVisible(false);
    brightnessLevel =
        new Shape(brightnessBar->client(), QRect(0, 32, 7, 65), colours::WindowText, Colour::rgb(192, 192, 192));
}

void Form1::buildLegend()
{
    legendHeading = makeLabel(this, QRect(352, 24, 161, 17), QString(), fonts::regular());
    for (int k = 0; k < 7; ++k) {
        // Rows are 24 apart, from y = 48 for band 0 to y = 192 for band 6.
        const int y = 48 + 24 * k;
        bandSwatch[k] = new Shape(this, QRect(344, y, 17, 17), Swatches[k].border, Swatches[k].fill);
        // Row 5 has a narrower caption that ends at x = 420, short of the level field at 424. In
        // the other rows the box ends at 441 and runs under the field, which is created later and
        // therefore lies on top.
        const QRect captionBox = k == 5 ? QRect(368, y, 52, 13) : QRect(368, y, 73, 17);
        bandCaption[k] = makeLabel(this, captionBox, QString(), fonts::regular());
        bandLevel[k] = makeField(this, QRect(424, y - 2, 33, 19), QString(), fonts::regular(), Qt::AlignHCenter);
        bandPlusMinus[k] = makeLabel(this, QRect(456, y, 25, 17), QString(), fonts::regular(), Qt::AlignHCenter);
        // The fields sit 2 above their row, except the tolerance of row 4, which stays level with
        // it at y = 144 instead of 142.
        const int toleranceTop = k == 4 ? y : y - 2;
        bandTolerance[k] =
            makeField(this, QRect(480, toleranceTop, 41, 19), QString(), fonts::regular(), Qt::AlignHCenter);
    }
    shadowSwatch = new Shape(this, QRect(344, 256, 17, 17), Colour::rgb(220, 0, 220), Colour::rgb(84, 0, 53));
    shadowCaption = makeLabel(this, QRect(368, 248, 161, 49), QString(), fonts::regular());

    const Colour highlight = Colour::system(SystemColour::Highlight3D);
    const Colour shadow = Colour::system(SystemColour::ButtonShadow);
    // Each separator is a highlight line beside a shadow line, which gives the etched look. They
    // are painted in the order of the vector, so at the corners a later line covers an earlier
    // one.
    staticLines_.push_back({QLine(344, 240, 528, 240), highlight, 2});
    staticLines_.push_back({QLine(526, 238, 344, 238), shadow, 2});
    staticLines_.push_back({QLine(526, 24, 526, 238), shadow, 2});
    staticLines_.push_back({QLine(529, 24, 529, 240), highlight, 2});
}

void Form1::buildReadouts()
{
    const QFont font = fonts::regular();
    // The heading, the σ letters, their subscripts and the brightness bar all start hidden and go
    // to the probe panel as one group. The value labels are not in that group; they start visible
    // but without text.
    readOutHeading = makeLabel(this, QRect(336, 294, 177, 25), QString(), font, Qt::AlignHCenter, true);
    readOutHeading->setVisible(false);
    brightnessReadOut = makeLabel(this, QRect(376, 325, 129, 17), QString(), font, Qt::AlignLeft, true);
    const std::array<int, 2> sigmaLeft{336, 432};
    const std::array<QString, 2> subscripts{QStringLiteral("x"), QStringLiteral("y")};
    for (int k = 0; k < 2; ++k) {
        sigmaLetter[k] = makeLabel(this, QRect(sigmaLeft[k], 336, 17, 25), QStringLiteral("σ"), fonts::sigma14());
        sigmaLetter[k]->setVisible(false);
        sigmaSubscript[k] = makeLabel(this, QRect(sigmaLeft[k] + 14, 350, 5, 13), subscripts[k], font);
        // Wrapping goes off before adjustSize(), so that the label is fitted to the letter on one
        // line and not held to the 5 by 13 box given above.
        sigmaSubscript[k]->setWordWrap(false);
        sigmaSubscript[k]->adjustSize();
        sigmaSubscript[k]->setVisible(false);
    }
    sigmaXReadOut = makeLabel(this, QRect(360, 344, 65, 17), QString(), font);
    sigmaYReadOut = makeLabel(this, QRect(456, 344, 65, 17), QString(), font);
}

void Form1::buildSourceLine()
{
    const QFont bold = fonts::bold10();
    sourceCaption = makeLabel(this, QRect(24, 328, 297, 17), QString(), bold, Qt::AlignHCenter);
    sourceAnglesCaption = makeLabel(this, QRect(60, 344, 145, 17), QString(), bold, Qt::AlignRight);
    // The starting "0" of both source angles is written here; load() sets only the colours of
    // these two fields.
    sourceAngleA = makeField(this, QRect(208, 344, 41, 19), QStringLiteral("0"), fonts::regular(), Qt::AlignHCenter);
    sourceDegreeSign = makeLabel(this, QRect(249, 344, 9, 17), QStringLiteral("°"), bold);
    sourceSeparator = makeLabel(this, QRect(256, 344, 11, 16), QStringLiteral(";"), bold, Qt::AlignHCenter);
    sourceAngleB = makeField(this, QRect(264, 344, 41, 19), QStringLiteral("0"), fonts::regular(), Qt::AlignHCenter);
    sourceClosing = makeLabel(this, QRect(307, 344, 17, 17), QStringLiteral("°)"), bold);
}

void Form1::buildModelButtons()
{
    matteButton = new CommandButton(this, QRect(8, 376, 145, 33), QString());
    rockyButton = new CommandButton(this, QRect(8, 416, 145, 33), QString());
    glossyButton = new CommandButton(this, QRect(164, 376, 89, 41), QString());
    specularShareCaption = makeLabel(this, QRect(160, 424, 209, 17), QString(), fonts::regular(), Qt::AlignRight);
    specularShare = makeField(this, QRect(372, 422, 33, 19), QString(), fonts::regular());
    peakSharpnessCaption = makeLabel(this, QRect(208, 440, 161, 17), QString(), fonts::regular(), Qt::AlignRight);
    // load() stores 16 in the state without writing this field, so the text here and the number
    // there have to be changed together.
    peakSharpness = makeField(this, QRect(372, 440, 33, 19), QStringLiteral("16"), fonts::regular());
    mirrorButton = new CommandButton(this, QRect(416, 376, 97, 81), QString());
    mirrorButton->setEnabled(false); // for good: docs/design-rules.md

    const Colour highlight = Colour::system(SystemColour::HighlightText);
    const Colour shadow = Colour::system(SystemColour::ButtonShadow);
    staticLines_.push_back({QLine(8, 366, 410, 366), highlight, 2});
    staticLines_.push_back({QLine(8, 368, 156, 368), shadow, 2});
    staticLines_.push_back({QLine(410, 368, 160, 368), shadow, 2});
    staticLines_.push_back({QLine(158, 368, 158, 464), highlight, 2});
    staticLines_.push_back({QLine(160, 368, 160, 464), shadow, 2});
    staticLines_.push_back({QLine(408, 368, 408, 464), highlight, 2});
    staticLines_.push_back({QLine(410, 366, 410, 464), shadow, 2});
}

void Form1::buildScaleLine()
{
    scaleCaption = makeLabel(this, QRect(312, 2, 81, 17), QString(), fonts::regular(), Qt::AlignRight);
    scale = makeField(this, QRect(400, 0, 49, 19), QString(), fonts::regular(), Qt::AlignHCenter);
    scaleUnit = makeLabel(this, QRect(456, 2, 97, 17), QString(), fonts::regular());
}

void Form1::buildProfilePanel()
{
    profileHeading = new MultiLineText(this, QRect(544, 16, 249, 49), QString());
    gradientAxis = new OptionButton(this, QRect(552, 72, 233, 17), QString());
    angleAxis = new OptionButton(this, QRect(552, 96, 241, 17), QString());
    // Checked before the profile panel exists and before any signal is connected, so this choice
    // reaches no handler and does not write state_.profileAxis.
    gradientAxis->setChecked(true);
    profilePlot = new PictureBox(this, QRect(536, 128, profile::ProfileWidth, profile::ProfileHeight), true,
                                 colours::WindowBackground, colours::WindowText);

    const QFont font = fonts::regular();
    // All five angle captions start hidden and are passed to the profile panel.
    const auto angle = [&](const QRect &box, const QString &caption, Qt::Alignment alignment, bool opaque) {
        Label *label = makeLabel(this, box, caption, font, alignment, opaque);
        label->setWordWrap(false);
        label->setVisible(false);
        return label;
    };
    angleCaptionMinus90 = angle(QRect(528, 280, 25, 17), QStringLiteral("-90°"), Qt::AlignLeft, true);
    angleCaptionMinus30 = angle(QRect(616, 280, 25, 17), QStringLiteral("-30°"), Qt::AlignLeft, true);
    // This box is 217 wide so that its text is centred under the plot, and it spans the places of
    // the -30° and 30° captions. It is transparent for that reason: an opaque one would cover the
    // -30° caption, which is created before it.
    angleCaption0 = angle(QRect(560, 280, 217, 17), QStringLiteral("0°"), Qt::AlignHCenter, false);
    angleCaption30 = angle(QRect(704, 280, 25, 17), QStringLiteral("30°"), Qt::AlignLeft, true);
    angleCaption90 = angle(QRect(784, 280, 17, 17), QStringLiteral("90°"), Qt::AlignLeft, true);
}

// Every control goes by its name in the design (its object name), from the table.
void Form1::nameControls()
{
    // Runs after all the controls and the blink timer are made, as it uses every pointer in the
    // table. A member with size() is an array, and its elements are named one by one, bandLevel[2]
    // as "Text4(2)"; a plain pointer has no size() and takes the second branch.
    ForEachNamedControl(static_cast<FormControls &>(*this), [](auto &member, const char *name) {
        if constexpr (requires { member.size(); }) {
            for (std::size_t k = 0; k < member.size(); ++k)
                member[k]->setObjectName(ElementName(name, k));
        } else {
            member->setObjectName(QString::fromLatin1(name));
        }
    });
}

// Every caption in the language in force, each control's text set here alone.
void Form1::retranslate()
{
    setWindowTitle(tr("Велинора"));
    // The legend is a picture with the words drawn into it, so a new language means drawing it
    // again, here at the window's present pixel ratio.
    scaleLegend->setPixmap(scaleLegendPixmap(devicePixelRatioF()));
    legendHeading->setCaption(tr("ИЗОЛИНИИ ОСВЕЩЁННОСТИ"));
    // The text reaches tr() through a constant, where the translation tools cannot see it;
    // QT_TRANSLATE_NOOP at its definition marks it for them, under the context "Form1" that tr()
    // uses here.
    for (Label *caption : bandCaption)
        caption->setCaption(tr(BandCaption));
    shadowCaption->setCaption(tr("В этой зоне поверхность становится самозатеняющейся"));
    readOutHeading->setCaption(tr("Функция отражательной способности"));
    sourceCaption->setCaption(tr("Направление источника определяется "));
    sourceAnglesCaption->setCaption(tr("углами ("));
    matteButton->setText(buttonCaption(reflectance::ModelMatte));
    rockyButton->setText(buttonCaption(reflectance::ModelRocky));
    glossyButton->setText(buttonCaption(reflectance::ModelGlossy));
    specularShareCaption->setCaption(tr("Доля зеркально отражаемого света s ="));
    peakSharpnessCaption->setCaption(tr("Степень остроты пика n ="));
    mirrorButton->setText(tr("Зеркальная поверхность      ф = 1 при i = e"));
    scaleCaption->setCaption(tr("Масштаб :"));
    scaleUnit->setCaption(tr("точек на градус"));
    profileHeading->setCaption(tr("ПРЕДСТАВЛЕНИЕ СЕЧЕНИЯ ЯРКОСТИ\nНА ГРАФИКЕ ПРИ ИСТОЧНИКЕ СВЕТА\n"
                                  "В НАПРАВЛЕНИИ НАБЛЮДАТЕЛЯ\n"));
    gradientAxis->setText(tr("В виде пространства градиентов"));
    angleAxis->setText(tr("В виде пространства углов"));
    // Stays last, because it copies captions that were set above; earlier it would hand on the
    // texts of the previous language.
    nameFieldsByTheirCaptions();
}

// A new translation reaches every widget; the window's controllers hear it from here.
void Form1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The test comes before any use of a controller: the constructor's own setFont() can bring a
    // change event here while those pointers are still unset.
    if (event->type() != QEvent::LanguageChange)
        return;
    retranslate();
    probePanel_->retranslate();
    figureMenus_->retranslate();
}

// Screen readers announce each field by the caption that stands beside it.
void Form1::nameFieldsByTheirCaptions()
{
    // The visible sentence is split over two labels and joined again here; the first part ends in
    // a space, so nothing is needed between them.
    const QString sourceLine = sourceCaption->caption() + sourceAnglesCaption->caption();
    sourceAngleA->setAccessibleName(sourceLine);
    sourceAngleB->setAccessibleName(sourceLine);
    for (int k = 0; k < 7; ++k) {
        bandLevel[k]->setAccessibleName(bandCaption[k]->caption());
        bandTolerance[k]->setAccessibleName(bandCaption[k]->caption());
    }
    specularShare->setAccessibleName(specularShareCaption->caption());
    peakSharpness->setAccessibleName(peakSharpnessCaption->caption());
    scale->setAccessibleName(scaleCaption->caption());
}


void Form1::setTabOrder()
{
    // Picture boxes have to accept the focus, by click as well as by Tab, to take their place in
    // the chain and for the map to receive the keys handled by the source drag.
    for (PictureBox *box : {map, brightnessBar, profilePlot})
        box->setFocusPolicy(Qt::StrongFocus);
    // The order is given by this list and not by the order of creation: all seven tolerances come
    // before the seven levels. The hidden brightness bar and the disabled mirror button have their
    // places too; Qt passes over them while they are in that condition.
    std::vector<QWidget *> chain{matteButton, map, glossyButton, sourceAngleA, sourceAngleB};
    chain.insert(chain.end(), bandTolerance.begin(), bandTolerance.end());
    chain.insert(chain.end(), bandLevel.begin(), bandLevel.end());
    chain.insert(chain.end(), {specularShare, peakSharpness, rockyButton, brightnessBar, profilePlot, mirrorButton,
                               scale, gradientAxis, angleAxis, profileHeading});
    // Links each control to the one before it. The class name is required, since this function
    // hides the static one of QWidget.
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    matteButton->setFocus();
}

void Form1::wireEvents()
{
    using reflectance::Model;
    // Three of the four model buttons are connected; the mirror button stays disabled and has no
    // handler.
    connect(matteButton, &QPushButton::clicked, this, [this] { mapDrawing_->draw(reflectance::ModelMatte); });
    connect(glossyButton, &QPushButton::clicked, this, [this] { mapDrawing_->draw(reflectance::ModelGlossy); });
    connect(rockyButton, &QPushButton::clicked, this, [this] { mapDrawing_->draw(reflectance::ModelRocky); });
    connect(parameterFields_, &ParameterFields::profileInputsChanged, profilePanel_, &ProfilePanel::redrawQuietly);
    // The panel only reports the chosen axis; the window stores it in the state.
    connect(profilePanel_, &ProfilePanel::axisChosen, this, [this](profile::Axis axis) { state_.profileAxis = axis; });
    connect(map, &PictureBox::pointerMoved, drag_, &SourceDrag::move);
    connect(map, &PictureBox::leftPressed, drag_, &SourceDrag::press);
    connect(map, &PictureBox::leftReleased, drag_, &SourceDrag::release);
    connect(map, &PictureBox::leftAbandoned, drag_, &SourceDrag::abandon);
    // Keys reach the map through a handler function instead of a signal, so that the result of
    // drag_->key() can go back to the map.
    map->setKeyHandler([this](int key, Qt::KeyboardModifiers modifiers) { return drag_->key(key, modifiers); });
}

void Form1::setMousePointer(MousePointer shape)
{
    // Qt keeps override cursors on a stack, so each one set must be restored once. Returning early
    // on an unchanged shape keeps the pairs matched: asking for the hourglass twice sets one
    // override, and the next other shape removes it.
    if (shape == mousePointer_)
        return;
    if (mousePointer_ == MousePointer::Hourglass)
        QApplication::restoreOverrideCursor();
    mousePointer_ = shape;
    if (shape == MousePointer::Hourglass)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    // Sent after mousePointer_ is updated, so a listener that calls mousePointer() gets the new
    // shape.
    emit mousePointerChanged(shape);
}

void Form1::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (const StaticLine &l : staticLines_) {
        // System colours are resolved against the palette at each painting, so the separators
        // follow a change of the desktop's colours.
        QPen pen(l.colour.toQColor(palette()));
        pen.setWidth(l.width);
        // Qt's default square cap would lengthen each line by half its width at both ends; the
        // flat cap keeps to the given coordinates.
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(l.line);
    }
}

void Form1::load()
{
    state_.mapScale = 50;
    // The state and the field hold different numbers: the state keeps 50, while the field shows 50
    // times OneDegreeGradient(), to suit the unit "points per degree" beside it.
    scale->setText(rt::formatPattern(double(state_.mapScale) * reflectance::OneDegreeGradient(), 3));
    state_.specularFraction = 0.5f;
    specularShare->setText(rt::floatToText(state_.specularFraction));
    state_.peakSharpness = 16;
    sourceAngleA->setBackColor(colours::White);
    sourceAngleB->setBackColor(colours::White);
    sourceAngleA->setForeColor(colours::Black);
    sourceAngleB->setForeColor(colours::Black);
    // Each default goes into the state first and the field's text is made from the stored value,
    // so both start out in agreement.
    for (int k = 0; k < 7; ++k) {
        bandPlusMinus[k]->setCaption(QStringLiteral("± "));
        state_.isoLevel[k] = reflectance::StartLevel(k);
        bandLevel[k]->setText(rt::floatToText(state_.isoLevel[k]));
        state_.isoTolerance[k] = reflectance::StartTolerance();
        bandTolerance[k]->setText(rt::floatToText(state_.isoTolerance[k]));
    }
    bandSwatch[4]->setFillColour(Colour::rgb(0, 190, 240));
    bandSwatch[6]->setFillColour(Colour::rgb(89, 0, 136));
    // No model is on show until a button draws one.
    state_.shownModel = reflectance::ModelNone;
    // Replaces the height of 65 given at construction with the full height of the bar's box.
    brightnessLevel->setShapeHeight(int(brightnessBar->pixelHeight()));
}
