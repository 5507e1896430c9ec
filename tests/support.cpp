#include "support.h"

#include "app/rendercommand.h"

#include <gtest/gtest.h>
#include <ostream>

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

std::ostream &operator<<(std::ostream &os, const Rgb &c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

void renderWithSource(LoadedForm &f, reflectance::Model model, const char *first, const char *second, float scale)
{
    f->state.MapScale = scale;
    f->Text1->setText(QString::fromUtf8(first));
    f->Text2->setText(QString::fromUtf8(second));
    RenderMapCommand(*f, model);
    ASSERT_TRUE(f.recorder.messages().empty()) << f.recorder.messages().front().text.toStdString();
    ASSERT_EQ(f->state.ShownModel, model);
}
