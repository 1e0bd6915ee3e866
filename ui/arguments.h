// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: nothing or one system file to open once the window is up,
// or a run without a window:
//   simulation --ticks N [--integrator euler|leapfrog|ias15] FILE.planets --output OUT.planets
//   simulation --solar-system DATE --output OUT.planets
#pragma once

#include <QStringList>

#include <optional>

// Called with main()'s own arguments before the application object exists:
// a command line that needs no window (a run, --help, --version) gets Qt's
// offscreen platform, so that it works where there is no display.
void ChoosePlatform(int argc, char **argv);

// Reads the arguments after the program's name (Qt's own options already
// taken out). Nothing or one file: schedules the file's opening in the main
// window for when the event loop runs, after the window has appeared, and
// returns nothing: the window is to open. Otherwise does what the command
// line asks without a window and returns the exit status: 0 for --help and
// --version, the run's status for a run, and 2 for arguments it does not
// take, after a one-line usage on stderr.
std::optional<int> StartArguments(const QStringList &arguments);
