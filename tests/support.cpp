#include "support.h"

#include <ostream>

MessageRecorder::MessageRecorder()
{
    previous_ = messages::replace([this](QWidget *, const QString &text, int style) {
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
