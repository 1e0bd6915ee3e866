// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the README's screenshot: starts the program's main window, opens an
// example system, runs some ticks and saves the window to a PNG.
//   screenshot OUT.png [prefs.png]
// With SIM_DIAGNOSTICS=PATH.png it also opens the diagnostics window from the
// view's menu before the run and saves it, as the run left it, to PATH.png.
// With SIM_EXAMPLE=solar-system it opens the Solar System of this moment
// through its dialog instead, runs it on the window's own timer for
// SIM_SECONDS seconds (5 unless given) with the elapsed time shown, and saves
// the window.
// With SIM_ORBIT=PATH.png it also saves the Orbit window of the body
// SIM_SELECT names (the example's largest unless given) to PATH.png.
// With SIM_INTEGRATOR=euler|leapfrog|ias15 as well, the example runs first as
// it is, is opened again, gets that integrator from the view's menu and runs
// again: the diagnostics then show the second run.
#include "platform/application.h"
#include "ui/diagnostics.h"
#include "ui/main.h"
#include "ui/prefs.h"
#include "ui/solarsystem.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// The Solar System of this moment, opened as the user opens it and run a few
// seconds as the window runs it.
int SolarSystemShot(TApplication &app, const QString &path)
{
    Form1->findChild<QAction *>(QStringLiteral("SolarSystemOnDate"))->trigger();
    auto *dialog = Form1->findChild<TSolarSystemDialog *>();
    if (!dialog)
        return 1;
    dialog->accept();
    if (dialog->isVisible())
        return 1;
    auto *elapsed = Form1->findChild<QAction *>(QStringLiteral("ShowElapsed"));
    if (!elapsed->isChecked())
        elapsed->trigger();
    Form1->StartClick();
    const int seconds = qEnvironmentVariableIntValue("SIM_SECONDS");
    QTimer::singleShot((seconds > 0 ? seconds : 5) * 1000, &app, &QApplication::quit);
    app.exec();
    Form1->StartClick();
    Form1->PlanetList->setEditText(QStringLiteral("Earth"));
    Form1->PlanetListChange();
    const bool saved = Form1->grab().save(path);
    delete Preferences;
    delete Form1;
    return saved ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    if (argc < 2)
        return 2;
    Form1 = new TForm1;
    Preferences = new TPreferences;
    Form1->show();
    // An example system as the menu opens it, some ticks into its run. For a
    // look at another one: SIM_EXAMPLE=:/examples/NAME SIM_TICKS=N.
    const QString example =
        qEnvironmentVariable("SIM_EXAMPLE", QStringLiteral(":/examples/4-jupiter-moons.planets"));
    if (example == QStringLiteral("solar-system"))
        return SolarSystemShot(app, QString::fromLocal8Bit(argv[1]));
    if (!Form1->OpenSystem(example))
        return 1;
    const QString diagnostics = qEnvironmentVariable("SIM_DIAGNOSTICS");
    if (!diagnostics.isEmpty()) {
        Form1->findChild<QAction *>(QStringLiteral("ShowDiagnostics"))->trigger();
        app.processEvents();
    }
    const int ticks = qEnvironmentVariableIntValue("SIM_TICKS");
    for (int tick = 0; tick < (ticks > 0 ? ticks : 150); ++tick)
        Form1->Timer1Timer();
    const QString integrator = qEnvironmentVariable("SIM_INTEGRATOR");
    if (!integrator.isEmpty()) {
        if (!Form1->OpenSystem(example))
            return 1;
        const QString action = integrator == QLatin1String("ias15") ? QStringLiteral("IAS15")
                               : integrator == QLatin1String("leapfrog")
                                   ? QStringLiteral("Leapfrog")
                                   : QStringLiteral("Euler");
        Form1->findChild<QAction *>(QStringLiteral("Integrator") + action)->trigger();
        for (int tick = 0; tick < (ticks > 0 ? ticks : 150); ++tick)
            Form1->Timer1Timer();
    }
    if (!diagnostics.isEmpty()) {
        app.processEvents();
        Form1->Diagnostics()->grab().save(diagnostics);
    }
    // The editor shows the largest body, as a click on its circle would.
    Form1->PlanetList->setEditText(qEnvironmentVariable("SIM_SELECT", QStringLiteral("Jupiter")));
    Form1->PlanetListChange();
    Form1->grab().save(QString::fromLocal8Bit(argv[1]));
    // With SIM_ORBIT=PATH.png, the Orbit window of the editor's body as well.
    const QString orbit = qEnvironmentVariable("SIM_ORBIT");
    if (!orbit.isEmpty()) {
        Form1->findChild<QAction *>(QStringLiteral("ShowOrbit"))->trigger();
        app.processEvents();
        Form1->findChild<QWidget *>(QStringLiteral("Orbit"))->grab().save(orbit);
    }
    if (argc > 2) {
        Form1->PreferencesClick();
        app.processEvents();
        QPixmap shot = Form1->grab();
        {
            QPainter p(&shot);
            const QPoint at =
                Preferences->frameGeometry().topLeft() - Form1->frameGeometry().topLeft();
            p.drawPixmap(at, Preferences->grab());
        }
        shot.save(QString::fromLocal8Bit(argv[2]));
        Preferences->CancelClick();
    }
    delete Preferences;
    delete Form1;
    return 0;
}
