// SPDX-License-Identifier: GPL-3.0-or-later
// Program start. The windows live on main()'s stack: they are destroyed, and
// everything they own freed, when the event loop ends, before the
// application object goes. A command line that needs no window is done
// before any window is made.
#include "platform/application.h"
#include "ui/arguments.h"
#include "ui/desktop.h"
#include "ui/main.h"
#include "ui/prefs.h"

int main(int argc, char **argv)
{
    ChoosePlatform(argc, argv);
    TApplication app(argc, argv);
    SetUpDesktopIdentity();
    if (const std::optional<int> status = StartArguments(app.arguments()))
        return *status;
    TForm1 form; // Form1 points here while it lives
    TPreferences preferences;
    Preferences = &preferences;
    form.show();
    return app.exec();
}
