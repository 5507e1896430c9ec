// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QMenu;
class QWidget;

// "English" and "Русский" at the end of the menu, the language in force
// checked; a choice is remembered for the next start.
void AddLanguageEntries(QMenu *menu, QWidget *window);
