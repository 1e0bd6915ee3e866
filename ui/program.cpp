// SPDX-License-Identifier: GPL-3.0-or-later
// Program start. The windows live on main()'s stack: they are destroyed, and
// everything they own freed, when the event loop ends, before the
// application object goes.
#include "platform/application.h"
#include "ui/arguments.h"
#include "ui/desktop.h"
#include "ui/main.h"
#include "ui/prefs.h"

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    SetUpDesktopIdentity();
    if (!StartArguments(app.arguments()))
        return 2;
    TForm1 form; // Form1 points here while it lives
    TPreferences preferences;
    Preferences = &preferences;
    form.show();
    return app.exec();
}
