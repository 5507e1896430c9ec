// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/fonts.h"

#include <QStringList>

namespace fonts {
namespace {
QFont sans(int pixelSize, bool bold = false, bool italic = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}
} // namespace

// Point sizes at 96 dots per inch, so that captions fit their fixed boxes
// whatever the screen's dpi (docs/design-rules.md).
QFont regular() { return sans(11); }
QFont bold10() { return sans(13, true); }
QFont italic11() { return sans(15, false, true); }
QFont sigma14() { return sans(19); }
} // namespace fonts
