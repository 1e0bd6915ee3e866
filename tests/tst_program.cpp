// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, from its own main(), run offscreen and ended with its
// Exit button as a user ends it. Its windows must be gone once main() returns
// (their destructors ran and cleared the program-wide pointers), and in the
// sanitizer build LeakSanitizer then checks everything the program allocated.
#include "ui/main.h"
#include "ui/prefs.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

// The program's main(), compiled under this name for this test.
int SimulationMain(int argc, char **argv);

namespace {

// Runs once the program has made its application object: presses Exit when
// the event loop has shown the window.
void PressExitSoon()
{
    QTimer::singleShot(300, [] {
        if (!Form1 || !Form1->isVisible()) {
            std::fprintf(stderr, "FAIL: the main window is not shown\n");
            QCoreApplication::exit(2);
            return;
        }
        Form1->findChild<QPushButton *>(QStringLiteral("Exit"))->click();
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(PressExitSoon)

int main(int argc, char **argv)
{
    const int status = SimulationMain(argc, argv);
    if (status != 0) {
        std::fprintf(stderr, "FAIL: the program ended with status %d\n", status);
        return 1;
    }
    if (Form1 || Preferences || Universe || ActivePlanet) {
        std::fprintf(stderr, "FAIL: the program's windows outlived main()\n");
        return 1;
    }
    std::puts("PASS: the program ran, exited and took its windows down");
    return 0;
}
