// SPDX-License-Identifier: GPL-3.0-or-later
#include "support.h"

#include "app/mapdrawing.h"
#include "app/pipeline.h"
#include "app/session.h"
#include "reflectance/mappixels.h"

#include <QCoreApplication>
#include <QMenu>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

// Carries out what the widget tests share: it records message boxes, names controls for failure
// messages, types inputs, compares the window's map with the core's and saves pictures through
// their menus. The recorder and saveFrom both swap a global handler for their own and put the old
// one back. Drawing only starts work, so renderWithSource calls settle before it looks at messages
// or state. The map checks draw the same inputs again straight through the core and compare pixel
// by pixel.
MessageRecorder::MessageRecorder()
{
    // The handler holds this, so it must not outlast the recorder. The one it replaces is kept for
    // the destructor.
    previous_ = messages::replace([this](QWidget *, const QString &text, MessageStyle style) {
        messages_.push_back({text, style});
    });
}

// Nested recorders have to end in the reverse order of their making, or an ended one's handler
// would be put back.
MessageRecorder::~MessageRecorder() { messages::replace(std::move(previous_)); }

std::string controlName(const Form1 &form, const LineControl *line)
{
    return line ? Controls(form).nameOf(line) : "none";
}

std::string controlName(const Form1 &form, const QObject *control)
{
    if (!control)
        return "none";
    // An object without a name in the design is told by its class, as in "other QLabel".
    const std::string name = Controls(form).nameOf(control);
    return name.empty() ? "other " + std::string(control->metaObject()->className()) : name;
}

std::vector<Label *> angleLabels(const Form1 &form)
{
    const Controls ui(form);
    // Not in order of angle: the ends and the middle come first, then the two between them.
    return {ui.angleCaptionMinus90, ui.angleCaption0, ui.angleCaption90, ui.angleCaptionMinus30, ui.angleCaption30};
}

Rgb pixelAt(const QImage &image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

void typeUncommonInputs(LoadedForm &form)
{
    form.sourceAngleA->setText(QStringLiteral("-20"));
    form.sourceAngleB->setText(QStringLiteral("15,5"));
    form.scale->setText(QStringLiteral("1.2"));
    form.specularShare->setText(QStringLiteral("0.7"));
    form.peakSharpness->setText(QStringLiteral("8"));
    form.bandLevel[0]->setText(QStringLiteral("0.65"));
    form.bandTolerance[0]->setText(QStringLiteral("0,02"));
}

void renderWithSource(LoadedForm &f, reflectance::Model model, const char *first, const char *second, float scale)
{
    f->setMapScale(scale);
    f.sourceAngleA->setText(QString::fromUtf8(first));
    f.sourceAngleB->setText(QString::fromUtf8(second));
    f->mapDrawing()->draw(model);
    settle();
    // The ASSERT macros leave only this function; a test that must stop as well has to check for a
    // fatal failure itself. The first message is read only when there is one.
    ASSERT_TRUE(f.recorder.messages().empty()) << str(f.recorder.messages().front().text);
    ASSERT_EQ(f->state().shownModel, model);
}

CoreMap coreMapOf(const Form1 &form, reflectance::Model model, const QImage &under)
{
    CoreMap map;
    if (under.isNull()) {
        // Without an image to start from, a black one of the shown map's size stands in, so that
        // pixels the core leaves alone compare as black.
        map.image = QImage(Controls(form).map->image().size(), QImage::Format_RGB32);
        map.image.fill(Qt::black);
    } else {
        map.image = under.convertToFormat(QImage::Format_RGB32);
    }
    try {
        reflectance::RenderMapPixels(form.mapDrawing()->inputsFor(model), reflectance::PixelTarget::of(map.image));
    } catch (const rt::RuntimeError &error) {
        // The image keeps what was drawn up to the error, so a map that broke off can be compared
        // too.
        map.failed = true;
        map.failure = error.number();
    }
    return map;
}

void expectMapFromCore(const Form1 &form, reflectance::Model model, const QImage &under)
{
    const QImage &shown = Controls(form).map->image();
    const CoreMap core = coreMapOf(form, model, under);
    ASSERT_EQ(shown.size(), core.image.size());
    // Only a differing pixel reaches the increment. The first five are reported one by one, and
    // the check after the loops gives the total.
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (!(pixelAt(shown, x, y) == pixelAt(core.image, x, y)) && ++wrong <= 5)
                ADD_FAILURE() << "map pixel (" << x << ", " << y << ") is " << pixelAt(shown, x, y) << ", the core draws "
                              << pixelAt(core.image, x, y);
    EXPECT_EQ(wrong, 0);
    if (core.failed)
        return;
    // Corners, the centre and the axes.
    const reflectance::MapInputs in = form.mapDrawing()->inputsFor(model);
    // The points reach 296 each way, so the map has to be at least 297 pixels wide and high.
    for (const auto &[x, y] : {std::pair{0, 0}, {296, 0}, {0, 296}, {296, 296}, {148, 148}, {149, 60}, {60, 149}}) {
        const Colour c = reflectance::MapPixelAt(in, x, y);
        EXPECT_EQ(pixelAt(shown, x, y), (Rgb{c.red(), c.green(), c.blue()})) << "one-point colour at (" << x << ", " << y << ")";
    }
}

namespace {

template <typename T>
T *partOf(const QObject &parent, const char *name)
{
    // Finds nothing if the name belongs to an object of another type. The program then ends at
    // once with the name, instead of a null pointer turning up later in a test.
    T *part = parent.findChild<T *>(QString::fromLatin1(name));
    if (!part)
        qFatal("no %s", name);
    return part;
}

std::array<LineControl *, 4> crossOf(const PictureBox &box, const char *prefix)
{
    std::array<LineControl *, 4> lines;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // The lines are numbered from 1: prefix "Cross" gives "Cross1" to "Cross4".
        lines[k] = box.line(QStringLiteral("%1%2").arg(QString::fromLatin1(prefix)).arg(k + 1));
        if (!lines[k])
            qFatal("no %s%zu", prefix, k + 1);
    }
    return lines;
}

} // namespace

SphereParts::SphereParts(const Form1 &form)
{
    // The pointers belong to the windows and must not be used after them. The form needs its
    // sphere window by now.
    const SphereWindow &window = *form.sphereWindow();
    Sphere = partOf<PictureBox>(window, "Sphere");
    readOut = partOf<Label>(window, "readOut");
    status = partOf<Label>(window, "status");
    sphereCross = crossOf(*Sphere, "Cross");
    mapCross = crossOf(*partOf<PictureBox>(form, "Grafik"), "Linked");
    menu = partOf<QMenu>(window, "menu");
    copySphere = partOf<QAction>(window, "copySphere");
    saveSphere = partOf<QAction>(window, "saveSphere");
    saveSphere2 = partOf<QAction>(window, "saveSphere2");
    saveSphere4 = partOf<QAction>(window, "saveSphere4");
}

void settle()
{
    QElapsedTimer waited;
    waited.start();
    // Generous: a test waits for work, it does not time it.
    while (waited.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Both counts have to be zero in one pass, after events were handled, since an event can
        // start new work. After two minutes the failure is recorded and the test goes on.
        if (Session::pendingCount() == 0 && Pipeline::busyCount() == 0)
            return;
        QThread::msleep(1);
    }
    ADD_FAILURE() << "the laboratory's work did not end";
}

QString saveFrom(QWidget *picture, const char *entry, const QTemporaryDir &dir)
{
    auto *menu = picture->findChild<QMenu *>(picture->objectName() + QStringLiteral("Menu"));
    EXPECT_NE(menu, nullptr) << picture->objectName().toStdString();
    if (!menu)
        return {};
    // The menu is never opened here, so the signal is sent by hand to let whatever prepares its
    // entries run before they are looked at.
    emit menu->aboutToShow();
    QAction *action = menu->findChild<QAction *>(QString::fromLatin1(entry));
    EXPECT_NE(action, nullptr) << entry;
    if (!action)
        return {};
    EXPECT_TRUE(action->isEnabled()) << entry;
    QString proposed;
    const auto previous = fileDialogs::replace([&](QWidget *, const QString &, const QString &name, const QString &) {
        proposed = QFileInfo(name).fileName();
        return dir.filePath(proposed);
    });
    action->trigger();
    fileDialogs::replace(previous);
    return proposed;
}
