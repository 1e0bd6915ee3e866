// Makes the README's screenshot: starts the program's main window, adds a few
// bodies through the editor as a user would, runs some ticks with tracks and
// force arrows on and saves the window to a PNG.
//   screenshot OUT.png [prefs.png]
#include "platform/application.h"
#include "ui/main.h"
#include "ui/prefs.h"

#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

struct Body {
    const char *name;
    double x, y, z, vx, vy, vz, mass, radius;
    QColor color;
};

void AddBody(TForm1 &f, const Body &b)
{
    f.PlanetList->setEditText(QString::fromLatin1(b.name));
    const double values[] = {b.x, b.y, b.z, b.vx, b.vy, b.vz, b.mass, b.radius};
    QLineEdit *fields[] = {f.X, f.Y, f.Z, f.VX, f.VY, f.VZ, f.Mass, f.Polomer};
    for (int i = 0; i < 8; ++i)
        fields[i]->setText(QString::number(values[i], 'g', 10));
    f.ColorDiag->setCurrentColor(b.color);
    f.Save->click();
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
    // A small made-up system in the default units (10^8 m, 10^22 kg, m/s),
    // face on at depth 0, with a moon and a comet heading into the distance.
    const Body bodies[] = {
        {"Sun", 0, 0, 0, 0, 0, 0, 198900, 18, QColor(255, 210, 60)},
        {"Vulcan", 90, 0, 0, 0, 3834, 0, 80, 5, QColor(230, 150, 90)},
        {"Terra", -160, 0, 0, 0, -2878, 0, 3000, 8, QColor(70, 130, 255)},
        {"Luna", -170, 0, 0, 0, -2878 - 1414, 0, 10, 3, QColor(220, 220, 220)},
        {"Comet", 60, 170, 0, -2400, -600, 1200, 1, 2, QColor(120, 255, 160)},
    };
    for (const Body &b : bodies)
        AddBody(*Form1, b);
    Form1->Track->setText(QStringLiteral("2"));
    Universe->FForceScale = 1.5e-13;
    for (int tick = 0; tick < 24; ++tick)
        Form1->Timer1Timer();
    Form1->PlanetListChange();
    Form1->PlanetList->setEditText(QStringLiteral("Terra"));
    Form1->grab().save(QString::fromLocal8Bit(argv[1]));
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
