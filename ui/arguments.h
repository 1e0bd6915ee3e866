// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: nothing or one system file to open once the window is up,
// or a run without a window:
//   simulation --ticks N [--integrator euler|leapfrog|ias15] [--collisions none|merge]
//              FILE.planets --output OUT.planets
//   simulation --solar-system DATE --output OUT.planets
// or every body's orbital elements as CSV:
//   simulation --elements FILE.planets
#pragma once

#include "ui/batch.h"
#include "ui/solarsystem.h"

#include <QString>

// What the command line asks for.
struct TCommandLine {
    enum class Action {
        Window,      // the main window, opening file if there is one
        Run,         // a run without a window
        SolarSystem, // the Solar System at moment written to run.output, without a window
        Elements,    // the elements of file's bodies printed, without a window
        Done,        // nothing more: help, version or a mistake printed; status says which
    };
    Action action = Action::Window;
    int status = 0;
    QString file;
    TBatchRun run;
    TUtcMoment moment;
};

// Reads main()'s own arguments before anything needs a display, Qt's own
// options (-platform, -style, …) left for the application object. Prints
// --help and --version on stdout (status 0) and a mistake as one line on
// stderr, naming it, followed by the usage (status 2).
TCommandLine ReadArguments(int argc, char **argv);

// Keeps Qt's notes about the runtime folder (XDG_RUNTIME_DIR not set, as it
// is not for root, or unfit) off stderr from here on: the program keeps
// nothing there, and a run's stderr is for its own lines. Every other message
// goes where it went.
void QuietRuntimeFolderNotes();

// Opens file in the main window once the event loop runs, after the window
// has appeared; a bad file shows its message over the empty system.
void OpenWhenShown(const QString &file);
