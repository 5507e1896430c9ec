// SPDX-License-Identifier: GPL-3.0-or-later
#include "support.h"

#include "app/rendercommand.h"
#include "reflectance/mappixels.h"

#include <gtest/gtest.h>

MessageRecorder::MessageRecorder()
{
    previous_ = messages::replace([this](QWidget *, const QString &text, MessageStyle style) {
        messages_.push_back({text, style});
    });
}

MessageRecorder::~MessageRecorder() { messages::replace(std::move(previous_)); }

std::string controlName(const Form1 &f, const void *control)
{
    if (!control)
        return "none";
    const std::pair<const void *, const char *> single[] = {
        {f.Grafik, "Grafik"},     {f.Line14, "Line14"},     {f.Line15, "Line15"},       {f.Line16, "Line16"},
        {f.Line17, "Line17"},     {f.Label10, "Label10"},   {f.Label11, "Label11"},     {f.Image1, "Image1"},
        {f.Indikator, "Indikator"}, {f.Shape3, "Shape3"},   {f.Label5, "Label5"},       {f.Shape2, "Shape2"},
        {f.Label9, "Label9"},     {f.Label21, "Label21"},   {f.Label13, "Label13"},     {f.Label16, "Label16"},
        {f.Label17, "Label17"},   {f.Label6, "Label6"},     {f.Label3, "Label3"},       {f.Label20, "Label20"},
        {f.Label4, "Label4"},     {f.Label12, "Label12"},   {f.Text1, "Text1"},         {f.Text2, "Text2"},
        {f.Command1, "Command1"}, {f.Command2, "Command2"}, {f.Command3, "Command3"},   {f.Command4, "Command4"},
        {f.Label7, "Label7"},     {f.Label8, "Label8"},     {f.Text5, "Text5"},         {f.Text6, "Text6"},
        {f.Label18, "Label18"},   {f.Label19, "Label19"},   {f.Text7, "Text7"},         {f.Text8, "Text8"},
        {f.Option1, "Option1"},   {f.Option2, "Option2"},   {f.Picture1, "Picture1"},   {f.Label22, "Label22"},
        {f.Label23, "Label23"},   {f.Label24, "Label24"},   {f.Label25, "Label25"},     {f.Label26, "Label26"},
        {f.Timer1, "Timer1"},
    };
    for (const auto &[c, name] : single)
        if (c == control)
            return name;
    const auto inArray = [&](const auto &controls, const char *name) -> std::string {
        for (size_t k = 0; k < controls.size(); ++k)
            if (controls[k] == control)
                return std::string(name) + "(" + std::to_string(k) + ")";
        return {};
    };
    for (std::string name : {inArray(f.Shape1, "Shape1"), inArray(f.Label1, "Label1"), inArray(f.Text4, "Text4"),
                             inArray(f.Label2, "Label2"), inArray(f.Text3, "Text3"), inArray(f.Label14, "Label14"),
                             inArray(f.Label15, "Label15")})
        if (!name.empty())
            return name;
    return {};
}

std::string controlName(const Form1 &form, const QObject *control)
{
    const std::string name = controlName(form, static_cast<const void *>(control));
    return name.empty() ? "other " + std::string(control->metaObject()->className()) : name;
}

std::vector<Label *> angleLabels(const Form1 &f) { return {f.Label22, f.Label23, f.Label24, f.Label25, f.Label26}; }

Rgb pixelAt(const QImage &image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

void renderWithSource(LoadedForm &f, reflectance::Model model, const char *first, const char *second, float scale)
{
    f->state.MapScale = scale;
    f->Text1->setText(QString::fromUtf8(first));
    f->Text2->setText(QString::fromUtf8(second));
    RenderMapCommand(*f, model);
    ASSERT_TRUE(f.recorder.messages().empty()) << str(f.recorder.messages().front().text);
    ASSERT_EQ(f->state.ShownModel, model);
}

CoreMap coreMapOf(const Form1 &form, reflectance::Model model, const QImage &under)
{
    CoreMap map;
    if (under.isNull()) {
        map.image = QImage(form.Grafik->image().size(), QImage::Format_RGB32);
        map.image.fill(Qt::black);
    } else {
        map.image = under.convertToFormat(QImage::Format_RGB32);
    }
    try {
        reflectance::RenderMapPixels(MapInputsOf(form, model), reflectance::PixelTarget::of(map.image));
    } catch (const rt::RuntimeError &error) {
        map.failed = true;
        map.failure = error.number();
    }
    return map;
}

void expectMapFromCore(const Form1 &form, reflectance::Model model, const QImage &under)
{
    const QImage &shown = form.Grafik->image();
    const CoreMap core = coreMapOf(form, model, under);
    ASSERT_EQ(shown.size(), core.image.size());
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
    const reflectance::MapInputs in = MapInputsOf(form, model);
    for (const auto &[x, y] : {std::pair{0, 0}, {296, 0}, {0, 296}, {296, 296}, {148, 148}, {149, 60}, {60, 149}}) {
        const Colour c = reflectance::MapPixelAt(in, x, y);
        EXPECT_EQ(pixelAt(shown, x, y), (Rgb{c.red(), c.green(), c.blue()})) << "one-point colour at (" << x << ", " << y << ")";
    }
}
