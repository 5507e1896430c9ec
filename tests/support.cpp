#include "support.h"

#include "app/rendercommand.h"

#include <gtest/gtest.h>

MessageRecorder::MessageRecorder()
{
    previous_ = messages::replace([this](QWidget *, const QString &text, MessageStyle style) {
        messages_.push_back({text, style});
    });
}

MessageRecorder::~MessageRecorder() { messages::replace(std::move(previous_)); }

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
