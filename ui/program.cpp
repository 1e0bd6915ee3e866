// SPDX-License-Identifier: GPL-3.0-or-later
// Program start. The command line is read before anything needs a display:
// its mistakes, --help and --version need no application object at all, and
// a run without a window gets Qt's offscreen platform, so that it works where
// there is no display. The windows live on main()'s stack: they are
// destroyed, and everything they own freed, when the event loop ends, before
// the application object goes.
#include "platform/application.h"
#include "ui/arguments.h"
#include "ui/desktop.h"
#include "ui/elementslist.h"
#include "ui/main.h"
#include "ui/prefs.h"

int main(int argc, char **argv)
{
    const TCommandLine line = ReadArguments(argc, argv);
    if (line.action == TCommandLine::Action::Done)
        return line.status;
    if (line.action != TCommandLine::Action::Window)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QuietRuntimeFolderNotes();
    TApplication app(argc, argv);
    if (line.action == TCommandLine::Action::Run)
        return RunBatch(line.run);
    if (line.action == TCommandLine::Action::SolarSystem)
        return WriteSolarSystem(line.moment, line.run.output);
    if (line.action == TCommandLine::Action::Elements)
        return PrintElements(line.file);
    SetUpDesktopIdentity();
    if (!line.file.isEmpty())
        OpenWhenShown(line.file);
    TForm1 form; // Form1 points here while it lives
    TPreferences preferences;
    Preferences = &preferences;
    form.show();
    return app.exec();
}
