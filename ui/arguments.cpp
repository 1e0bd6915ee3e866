// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/arguments.h"

#include "platform/application.h"
#include "ui/main.h"

#include <QTimer>

#include <cstdio>

bool StartArguments(const QStringList &arguments)
{
    const QStringList rest = arguments.mid(1);
    if (rest.isEmpty())
        return true;
    if (rest.size() > 1 || rest.front().isEmpty() || rest.front().startsWith(QLatin1Char('-'))) {
        std::fputs("Usage: simulation [FILE.planets]\n", stderr);
        return false;
    }
    // A bad file shows its message over the empty system.
    QTimer::singleShot(0, qApp, Reported([file = rest.front()] {
                           if (Form1)
                               Form1->OpenSystem(file);
                       }));
    return true;
}
