// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon, drawn by its own map code.
#pragma once

#include <QIcon>
#include <QImage>

QImage reflectanceIconImage(int size);
QIcon reflectanceIcon();
