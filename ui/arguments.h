// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: nothing, or one system file to open once the window is up.
#pragma once

#include <QStringList>

// Reads the arguments after the program's name (Qt's own options already
// taken out). With one file, schedules its opening in the main window for
// when the event loop runs, after the window has appeared. Anything else
// prints a one-line usage to stderr and returns false: the program then
// exits with status 2.
bool StartArguments(const QStringList &arguments);
