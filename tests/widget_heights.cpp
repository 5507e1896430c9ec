// SPDX-License-Identifier: GPL-3.0-or-later
// The heights window: the figures of the integration it shows for each
// method and either slopes, the reliefs, the solids turned by a drag, the
// section under the pointer, the heights saved, and a field it cannot
// integrate.
#include "support.h"
#include "oracle.h"

#include "app/heightswindow.h"
#include "heights/heightfiles.h"
#include "heights/integrate.h"
#include "heights/relief.h"
#include "surface/surface.h"
#include "ui/reliefview.h"
#include "ui/sectionplot.h"
#include "ui/shapeview.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using namespace recovery;

namespace {

// The built-in hills at 64 pixels and height scale 1.
surface::HeightField hills() { return surface::BuiltInField(surface::Shape::Hills, 64, 1); }

const reflectance::Lighting Light = reflectance::Lighting::of(reflectance::ModelMatte, 0.5, -0.3, 0.5f, 16);

// Four significant digits with the locale's separator, as the window writes them.
QString figure(double value) { return QString::number(value, 'g', 4).replace(u'.', rt::decimalSeparator()); }

// The figures for an integration, up to its time.
QString figuresOf(const GradientField &slopes, Integration method, const surface::HeightField &truth)
{
    const Integrated out = Integrate(slopes, method);
    const HeightMap trueHeights = TrueHeights(truth);
    const HeightError e = Compare(trueHeights.z, out.heights.z, trueHeights.inside);
    return u"Метод: "_qs + IntegrationCaption(method) + u"\nСКО высот: "_qs + figure(e.rms) + u" ("_qs
           + figure(100 * e.rmsShare) + u" % размаха)\nНаибольшая ошибка: "_qs + figure(e.max) + u" ("_qs
           + figure(100 * e.maxShare) + u" % размаха)\nЗаполнено пикселей: "_qs + QString::number(out.filled)
           + u"    Время: "_qs;
}

// The same slopes half as steep: a wrong recovery of the same surface.
GradientField halved(GradientField g)
{
    for (double &v : g.dzdx)
        v *= 0.5;
    for (double &v : g.dzdy)
        v *= 0.5;
    return g;
}

struct Window {
    QString folder;
    MessageRecorder recorder;
    surface::HeightField truth = hills();
    HeightsWindow window{nullptr, folder};

    explicit Window(const GradientField &recovered)
    {
        window.setSurface(truth, recovered, Light, u"velinora-hills-matte-30-20-heights"_qs);
        settle();
        window.open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }
    Window() : Window(TrueGradients(hills())) {}

    template <typename T> T *find(const char *name)
    {
        T *control = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QComboBox *method() { return find<QComboBox>("method"); }
    QCheckBox *fromTrue() { return find<QCheckBox>("fromTrueGradients"); }
    Label *figures() { return find<Label>("figures"); }
    Label *status() { return find<Label>("status"); }
    ReliefView *trueRelief() { return find<ReliefView>("trueRelief"); }
    ReliefView *recoveredRelief() { return find<ReliefView>("recoveredRelief"); }
    ShapeView *shapes() { return find<ShapeView>("shapes"); }
    SectionPlot *section() { return find<SectionPlot>("section"); }
    QAction *saveHeights() { return find<QAction>("saveHeights"); }
};

// The figures shown, without the time, and the time in milliseconds.
std::pair<QString, double> shownFigures(Label *figures)
{
    static const QRegularExpression time(QStringLiteral(R"(^(.*Время: )([0-9]+([.,][0-9])?) мс$)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = time.match(figures->caption());
    EXPECT_TRUE(match.hasMatch()) << str(figures->caption());
    return {match.captured(1), rt::toDouble(match.captured(2))};
}

TEST(HeightsWindow, IsAToolWindowWithItsControls)
{
    Window w;
    EXPECT_EQ(w.window.windowTitle(), u"Высоты — Велинора"_qs);
    EXPECT_EQ(w.window.windowType(), Qt::Tool);
    QStringList methods;
    for (int i = 0; i < w.method()->count(); ++i)
        methods << w.method()->itemText(i);
    EXPECT_EQ(methods, (QStringList{u"Франкот–Челлаппа (БПФ)"_qs, u"Наименьшие квадраты (ДКП)"_qs,
                                    u"Наименьшие квадраты по области"_qs}));
    EXPECT_EQ(w.method()->currentText(), IntegrationCaption(DefaultIntegration));
    EXPECT_EQ(w.fromTrue()->text(), u"Из истинных наклонов"_qs);
    EXPECT_FALSE(w.fromTrue()->isChecked());
    EXPECT_EQ(w.find<QCheckBox>("wireframe")->text(), u"Каркас"_qs);
    EXPECT_EQ(w.saveHeights()->text(), u"Сохранить высоты…"_qs);
    EXPECT_EQ(w.status()->caption(), u"Холмы, 64 × 64 пикселей"_qs);

    // The right button on either relief or on the solids opens the menu with the entry.
    for (QWidget *picture : {static_cast<QWidget *>(w.trueRelief()), static_cast<QWidget *>(w.recoveredRelief()),
                             static_cast<QWidget *>(w.shapes())}) {
        const QPoint at(100, 100);
        QTest::mousePress(w.window.windowHandle(), Qt::RightButton, {}, picture->mapTo(&w.window, at));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << picture->objectName().toStdString();
        EXPECT_TRUE(menu->actions().contains(w.saveHeights()));
        QTest::mouseRelease(w.window.windowHandle(), Qt::RightButton, {}, picture->mapTo(&w.window, at));
        menu->close();
    }
}

TEST(HeightsWindow, ShowsTheErrorOfEachMethodsIntegrationAndItsRelief)
{
    const surface::HeightField truth = hills();
    // Recovered slopes that are wrong, so that the check box shows in the figures.
    const GradientField recovered = halved(TrueGradients(truth));
    Window w(recovered);
    const HeightMap trueHeights = TrueHeights(truth);
    EXPECT_EQ(w.trueRelief()->relief(), ShadedRelief(trueHeights, Light, qRgb(255, 255, 255)));

    QStringList seen;
    for (const bool fromTrue : {false, true}) {
        w.fromTrue()->setChecked(fromTrue);
        settle();
        const GradientField &slopes = fromTrue ? TrueGradients(truth) : recovered;
        // The default first, then each by the list.
        for (const int index : {1, 0, 2, 1}) {
            w.method()->setCurrentIndex(index);
            settle();
            const Integration method = Integrations[std::size_t(index)].method;
            const auto [figures, milliseconds] = shownFigures(w.figures());
            EXPECT_EQ(figures, figuresOf(slopes, method, truth)) << fromTrue << " " << index;
            EXPECT_GE(milliseconds, 0.0);
            EXPECT_EQ(w.recoveredRelief()->relief(),
                      ShadedRelief(Integrate(slopes, method).heights, Light, qRgb(255, 255, 255)));
            seen << figures;
        }
    }
    // Every method and either slopes gave figures of their own.
    seen.removeDuplicates();
    EXPECT_EQ(seen.size(), 6);
    EXPECT_TRUE(w.recorder.messages().empty());
}

TEST(HeightsWindow, TheSolidsTurnOnADragAndADoubleClickTurnsThemBack)
{
    Window w;
    ShapeView *view = w.shapes();
    const QImage first = view->grab().toImage();
    const QPoint from(200, 200);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, from + QPoint(40, -20));
    EXPECT_EQ(view->azimuth(), ShapeView::StartAzimuth + 20);
    EXPECT_EQ(view->elevation(), ShapeView::StartElevation - 10);
    const QImage turned = view->grab().toImage();
    EXPECT_NE(turned, first);
    QTest::mouseMove(view, from + QPoint(80, 30));
    QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(80, 30));
    EXPECT_NE(view->grab().toImage(), turned);
    // Moves without the button turn nothing.
    QTest::mouseMove(view, from);
    EXPECT_EQ(view->azimuth(), ShapeView::StartAzimuth + 40);

    QTest::mouseDClick(view, Qt::LeftButton, {}, from);
    EXPECT_EQ(view->grab().toImage(), first);

    // The wire grid is drawn over the same solids.
    w.find<QCheckBox>("wireframe")->click();
    settle();
    EXPECT_TRUE(view->wireframe());
    EXPECT_NE(view->grab().toImage(), first);
    w.find<QCheckBox>("wireframe")->click();
    settle();
    EXPECT_EQ(view->grab().toImage(), first);
}

TEST(HeightsWindow, TheSectionFollowsTheRowUnderThePointer)
{
    const surface::HeightField truth = hills();
    const GradientField recovered = halved(TrueGradients(truth));
    Window w(recovered);
    const HeightMap trueHeights = TrueHeights(truth);
    const HeightMap heights = Integrate(recovered, DefaultIntegration).heights;
    double offset = 0;
    for (std::size_t i = 0; i < heights.size(); ++i)
        offset += trueHeights.z[i] - heights.z[i];
    offset /= double(heights.size());

    // Over a row of each relief, at its edges and its middle.
    struct Case {
        ReliefView *over;
        double x, y; // shares of the picture's width, of a row's height
        int row;
    };
    for (const Case &k : {Case{w.trueRelief(), 0.05, 0.4, 0}, Case{w.trueRelief(), 0.5, 0.5, 32},
                          Case{w.recoveredRelief(), 0.2, 0.6, 63}, Case{w.recoveredRelief(), 0.8, 0.45, 22}}) {
        const QRectF area = k.over->pictureArea();
        const QPointF at(area.left() + k.x * area.width(), area.top() + (k.row + k.y) * area.height() / 64);
        QTest::mouseMove(k.over, at.toPoint());
        const SectionPlot::Section &s = w.section()->section();
        ASSERT_EQ(s.row, k.row) << at.y();
        EXPECT_EQ(w.trueRelief()->markedRow(), k.row);
        EXPECT_EQ(w.recoveredRelief()->markedRow(), k.row);
        ASSERT_EQ(s.truth.size(), 64u);
        ASSERT_EQ(s.recovered.size(), 64u);
        for (int c = 0; c < 64; ++c) {
            EXPECT_EQ(s.truth[std::size_t(c)], trueHeights.z[trueHeights.at(c, k.row)]) << c;
            EXPECT_NEAR(s.recovered[std::size_t(c)], heights.z[heights.at(c, k.row)] + offset, 1e-12) << c;
        }
        // The height axis holds every height of both.
        EXPECT_LE(s.low, *std::min_element(s.recovered.begin(), s.recovered.end()));
        EXPECT_GE(s.high, *std::max_element(s.truth.begin(), s.truth.end()));
    }
}

// Slopes measured of a real object (photographs) have no true shape: no true
// relief, no error figures and no true curve, never a flat plane standing
// for one; a surface with a truth brings them back.
TEST(HeightsWindow, MeasuredSlopesShowNoTrueShapeNorAnError)
{
    const surface::HeightField vase = surface::BuiltInField(surface::Shape::Vase, 64, 1);
    const GradientField measured = TrueGradients(vase);
    QString folder;
    MessageRecorder recorder;
    HeightsWindow window(nullptr, folder);
    window.setMeasured(vase, measured, Light, u"velinora-photos-vase-heights"_qs);
    settle();
    window.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    auto *noTruth = window.findChild<Label *>(u"noTruth"_qs), *figures = window.findChild<Label *>(u"figures"_qs);
    auto *trueRelief = window.findChild<ReliefView *>(u"trueRelief"_qs);
    auto *recoveredRelief = window.findChild<ReliefView *>(u"recoveredRelief"_qs);
    auto *fromTrue = window.findChild<QCheckBox *>(u"fromTrueGradients"_qs);
    auto *section = window.findChild<SectionPlot *>(u"section"_qs);
    ASSERT_TRUE(noTruth && figures && trueRelief && recoveredRelief && fromTrue && section);

    // The vase stands on a background: its domain alone.
    const Integrated out = Integrate(measured, Integration::Mask);
    const QString expected = u"Метод: "_qs + IntegrationCaption(Integration::Mask)
                             + u"\nОшибка высот не считается: истинной формы нет.\nЗаполнено пикселей: "_qs
                             + QString::number(out.filled) + u"    Время: "_qs;
    const auto check = [&] {
        EXPECT_TRUE(noTruth->isVisible());
        EXPECT_EQ(noTruth->caption(),
                  u"Истинной формы нет: высоты восстановлены по фотографиям, сравнивать их не с чем."_qs);
        EXPECT_FALSE(trueRelief->isVisible());
        EXPECT_TRUE(trueRelief->relief().isNull());
        EXPECT_EQ(shownFigures(figures).first, expected);
        EXPECT_FALSE(figures->caption().contains(u"СКО"_qs) || figures->caption().contains(u"ошибка"_qs));
        EXPECT_EQ(recoveredRelief->relief(), ShadedRelief(out.heights, Light, qRgb(255, 255, 255)));
        EXPECT_FALSE(fromTrue->isEnabled());
        // The section: the recovered curve alone, about the mean of the domain.
        double mean = 0;
        std::size_t count = 0;
        for (std::size_t i = 0; i < out.heights.size(); ++i) {
            if (vase.inside[i]) {
                mean += out.heights.z[i];
                ++count;
            }
        }
        mean /= double(count);
        const SectionPlot::Section &s = section->section();
        ASSERT_EQ(s.row, 32);
        EXPECT_TRUE(s.truth.empty());
        ASSERT_EQ(s.recovered.size(), 64u);
        for (int c = 0; c < 64; ++c) {
            const std::size_t i = vase.at(c, 32);
            EXPECT_EQ(s.inside[std::size_t(c)], vase.inside[i]) << c;
            if (vase.inside[i]) {
                EXPECT_NEAR(s.recovered[std::size_t(c)], out.heights.z[i] - mean, 1e-12) << c;
                EXPECT_LE(s.low, s.recovered[std::size_t(c)]);
                EXPECT_GE(s.high, s.recovered[std::size_t(c)]);
            }
        }
    };
    check();
    // Other methods say the same, and the check box, left as it was, is not read.
    fromTrue->setChecked(true);
    settle();
    check();

    // A surface with its truth: all of it again.
    fromTrue->setChecked(false);
    window.setSurface(vase, measured, Light, u"velinora-vase-matte-30-20-heights"_qs);
    settle();
    EXPECT_FALSE(noTruth->isVisible());
    EXPECT_TRUE(trueRelief->isVisible());
    EXPECT_EQ(trueRelief->relief(), ShadedRelief(TrueHeights(vase), Light, qRgb(255, 255, 255)));
    EXPECT_TRUE(fromTrue->isEnabled());
    EXPECT_TRUE(figures->caption().contains(u"СКО высот: "_qs)) << str(figures->caption());
    EXPECT_EQ(section->section().truth.size(), 64u);
    EXPECT_TRUE(recorder.messages().empty());
}

class SavedHeights : public ::testing::TestWithParam<HeightFormat> {};

TEST_P(SavedHeights, AreTheRecoveredHeightsInTheChosenFormat)
{
    const HeightFormat format = GetParam();
    const char *suffix = format == HeightFormat::Png   ? "png"
                         : format == HeightFormat::Csv ? "csv"
                         : format == HeightFormat::Obj ? "obj"
                                                       : "ply";
    const surface::HeightField truth = hills();
    const GradientField recovered = halved(TrueGradients(truth));
    Window w(recovered);
    w.method()->setCurrentIndex(0);
    settle();
    QTemporaryDir dir;
    QString proposed, filter;
    const QString path = dir.filePath(u"heights."_qs + QLatin1String(suffix));
    const auto previous = fileDialogs::replace([&](QWidget *, const QString &, const QString &name, const QString &f) {
        proposed = QFileInfo(name).fileName();
        filter = f;
        return path;
    });
    w.saveHeights()->trigger();
    settle();
    fileDialogs::replace(previous);
    EXPECT_EQ(proposed, u"velinora-hills-matte-30-20-heights.png"_qs);
    EXPECT_EQ(filter, u"PNG, 16 бит (*.png);;CSV (*.csv);;OBJ (*.obj);;PLY (*.ply)"_qs);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), HeightBytes(Integrate(recovered, Integration::Fft).heights, format));
    EXPECT_TRUE(w.recorder.messages().empty());
    EXPECT_EQ(w.folder, dir.path());
}

INSTANTIATE_TEST_SUITE_P(HeightsWindow, SavedHeights,
                         ::testing::Values(HeightFormat::Png, HeightFormat::Csv, HeightFormat::Obj, HeightFormat::Ply));

TEST(HeightsWindow, SlopesItCannotIntegrateAreNamedAndNothingOfThemIsShown)
{
    const surface::HeightField truth = hills();
    GradientField recovered = TrueGradients(truth);
    recovered.resolved.assign(recovered.size(), 0);
    QString message;
    try {
        Integrate(recovered, DefaultIntegration);
    } catch (const IntegrationError &error) {
        message = error.message();
    }
    ASSERT_FALSE(message.isEmpty());

    Window w(recovered);
    EXPECT_EQ(w.status()->caption(), message);
    EXPECT_TRUE(w.figures()->caption().isEmpty());
    EXPECT_TRUE(w.recoveredRelief()->relief().isNull());
    EXPECT_FALSE(w.saveHeights()->isEnabled());
    EXPECT_FALSE(w.trueRelief()->relief().isNull());
    const QRectF area = w.trueRelief()->pictureArea();
    QTest::mouseMove(w.trueRelief(), (area.topLeft() + QPointF(area.width() / 2, 25.5 * area.height() / 64)).toPoint());
    EXPECT_EQ(w.section()->section().row, 25);
    EXPECT_TRUE(w.section()->section().recovered.empty());
    // The recovered half of the solids stays white.
    const QImage solids = w.shapes()->grab().toImage();
    QImage white(solids.width() / 2 - 1, solids.height(), QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(solids.copy(solids.width() / 2 + 1, 0, white.width(), white.height()).convertToFormat(QImage::Format_RGB32),
              white);
    EXPECT_TRUE(w.recorder.messages().empty());

    // The true slopes integrate again.
    w.fromTrue()->setChecked(true);
    settle();
    EXPECT_EQ(shownFigures(w.figures()).first, figuresOf(TrueGradients(truth), DefaultIntegration, truth));
    EXPECT_TRUE(w.saveHeights()->isEnabled());
    EXPECT_FALSE(w.recoveredRelief()->relief().isNull());
}

} // namespace

namespace {

// A plane z = a·x + b·y over the top left quarter of a 64-pixel image.
HeightMap quarterPlane(double a, double b)
{
    HeightMap h{64, 64, 1.0 / 64, {}, {}};
    for (int r = 0; r < 64; ++r) {
        for (int c = 0; c < 64; ++c) {
            const bool in = c < 32 && r < 32;
            h.inside.push_back(in);
            h.z.push_back(in ? 0.5 + a * (c + 0.5) / 64 + b * (r + 0.5) / 64 : 0.0);
        }
    }
    return h;
}

// How many pixels of the picture are this grey.
int countOf(const QImage &image, int grey)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == qRgb(grey, grey, grey);
    }
    return count;
}

TEST(ShapeView, NearerQuadsHideFartherOnes)
{
    // A block standing on flat ground, its top tilted along x so that it has
    // a grey of its own.
    HeightMap h{64, 64, 1.0 / 64, {}, std::vector<uint8_t>(64 * 64, 1)};
    for (int r = 0; r < 64; ++r) {
        for (int c = 0; c < 64; ++c)
            h.z.push_back(c >= 20 && c < 44 && r >= 20 && r < 44 ? 0.3 + 0.1 * (c + 0.5) / 64 : 0.0);
    }
    const auto light = reflectance::Lighting::of(reflectance::ModelMatte, 0.5, -0.3, 0.5f, 16);
    const oracle::LD c = oracle::cosIncidence(-0.1, 0, 0.5, -0.3);
    const int top = int(std::floor(double(c) * 255 + 0.5));
    ShapeView view(nullptr);
    view.resize(560, 274);
    view.setShapes(h, HeightMap{}, light);
    view.setTurn(0, 90);
    const int above = countOf(view.grab().toImage().convertToFormat(QImage::Format_RGB32), top);
    ASSERT_GT(above, 2000);
    // Seen from 30 degrees above the near edge, the ground behind the block
    // lies where its top does and must stay hidden: the whole top shows,
    // foreshortened by sin 30°.
    view.setTurn(0, 30);
    const int slanting = countOf(view.grab().toImage().convertToFormat(QImage::Format_RGB32), top);
    EXPECT_NEAR(double(slanting) / above, 0.5, 0.06) << slanting << " of " << above;
}

TEST(ShapeView, SeenFromAboveEachSolidIsItsImageInTheGreyOfItsSlopes)
{
    ShapeView view(nullptr);
    view.resize(560, 274);
    // The recovered plane tilted the other way round.
    const auto light = reflectance::Lighting::of(reflectance::ModelGlossy, 0.4, -0.6, 0.5f, 16);
    view.setShapes(quarterPlane(0.3, -0.2), quarterPlane(-0.5, 0.4), light);
    view.setTurn(0, 90);
    const QImage seen = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int top = QFontMetrics(view.font()).height() + 4;
    for (const auto &[half, a, b] : {std::tuple{0, 0.3, -0.2}, {1, -0.5, 0.4}}) {
        // The image's x to the right and its rows downward: the quarter lies
        // up and to the left of the middle of its half.
        const QPoint middle(280 * half + 140, top + (274 - top) / 2);
        const oracle::LD c = oracle::cosIncidence(-a, -b, 0.4, -0.6);
        const int grey = int(std::floor(double(c) * 255 + 0.5));
        for (const QPoint &inside : {QPoint(-8, -8), QPoint(-40, -60), QPoint(-80, -20)})
            EXPECT_EQ(seen.pixel(middle + inside), qRgb(grey, grey, grey)) << half << " at " << inside.x() << ", " << inside.y();
        for (const QPoint &outside : {QPoint(8, 8), QPoint(-40, 40), QPoint(40, -40)})
            EXPECT_EQ(seen.pixel(middle + outside), qRgb(255, 255, 255)) << half << " at " << outside.x() << ", " << outside.y();
    }
}

} // namespace
