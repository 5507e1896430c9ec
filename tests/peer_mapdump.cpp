// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the map that a click on a model button leaves in map's stored
// image as a binary PPM, for the comparison with the numpy peer. Fails if the
// same map drawn on one thread differs from it.
//   velinora_peer_mapdump matte|glossy|rocky OUT.ppm [--source P Q] [--s S] [--n N] [--degree D]
#include "app/form1.h"
#include "controls.h"
#include "reflectance/mappixels.h"
#include "app/mapdrawing.h"
#include "ui/controls.h"
#include "runtime/runtime.h"
#include "ppm.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace reflectance;

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s matte|glossy|rocky OUT.ppm [options]\n", argv[0]);
        return 2;
    }
    rt::setDecimalSeparator(u'.');
    const QByteArray name = argv[1];
    const Model model = name == "glossy" ? ModelGlossy : name == "rocky" ? ModelRocky : ModelMatte;

    Form1 form;
    form.load();
    const Controls ui(form);
    QString failure;
    messages::replace([&](QWidget *, const QString &text, MessageStyle) { failure = text; });
    for (int a = 3; a < argc; ++a) {
        const auto option = QByteArray(argv[a]);
        auto next = [&] { return a + 1 < argc ? QString::fromUtf8(argv[++a]) : QString(); };
        if (option == "--source") {
            ui.sourceAngleA->setText(next());
            ui.sourceAngleB->setText(next());
        } else if (option == "--s") {
            ui.specularShare->setText(next());
        } else if (option == "--n") {
            ui.peakSharpness->setText(next());
        } else if (option == "--degree") {
            ui.scale->setText(next());
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[a]);
            return 2;
        }
    }

    form.mapDrawing()->draw(model);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "the render failed: %s\n", failure.toUtf8().constData());
        return 1;
    }

    const QImage &image = ui.map->image();

    // The same map drawn again on one thread must match the command's.
    MapInputs inputs = form.mapDrawing()->inputsFor(model);
    inputs.threads = 1;
    QImage single(image.size(), QImage::Format_RGB32);
    single.fill(Qt::black);
    RenderMapPixels(inputs, PixelTarget::of(single));
    if (single != image) {
        std::fprintf(stderr, "the map drawn on one thread differs from the command's\n");
        return 1;
    }

    return WritePpm(image, argv[2]);
}
