// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QMenu;

// "English" and "Русский" at the end of the menu, the language in force
// checked; a choice puts the language in force at once, every open window
// retranslating itself, and is remembered for the next start.
void AddLanguageEntries(QMenu *menu);
