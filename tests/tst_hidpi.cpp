// SPDX-License-Identifier: GPL-3.0-or-later
// On a high-DPI screen: the opening window fits a screen of 1400 × 1000
// pixels at scale factor 2 (CTest runs this program with QT_SCALE_FACTOR=2
// and such a screen), keeping its minimum size; and the view is drawn with the
// screen's pixels: the same geometry as at ratio 1, which a copy of this
// program draws at scale factor 1, with lines one screen pixel wide.
#include "uitest.h"

#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

using namespace uitest;

namespace {

// Opens an example with long tracks in a window of a fixed size and runs
// ticks, then grabs the drawing surface as the screen shows it.
QImage DrawnView()
{
    Form1->resize(630, 536);
    if (!Form1->OpenSystem(":/examples/3-inner-planets.planets"))
        qFatal("the example does not open");
    for (int tick = 0; tick < 40; ++tick)
        Form1->Timer1Timer();
    return Universe->FImage->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool Lit(const QImage &image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
           image.pixel(x, y) != qRgb(0, 0, 0);
}

// Whether a lit pixel of image lies within reach pixels of (x, y).
bool LitNear(const QImage &image, int x, int y, int reach)
{
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (Lit(image, x + dx, y + dy))
                return true;
    return false;
}

int LitCount(const QImage &image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += Lit(image, x, y);
    return lit;
}

} // namespace

class TestHiDpi : public QObject {
    Q_OBJECT
private slots:
    void windowFitsTheScreen();
    void viewDrawnWithScreenPixels();
    void drawForComparison();
};

void TestHiDpi::windowFitsTheScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    QCOMPARE(screen->devicePixelRatio(), 2.0);
    const QRect area = screen->availableGeometry();
    QCOMPARE(area.size(), QSize(700, 500));
    Program program;
    // As wide as it opens; as high as the screen allows, but for the
    // minimum that shows every control.
    QCOMPARE(Form1->width(), 630);
    QCOMPARE(Form1->height(), Form1->minimumHeight());
    QVERIFY(Form1->minimumHeight() > area.height() - 27);
    const QRect outer(Form1->pos(), Form1->size() + QSize(8, 27));
    QCOMPARE(outer.left(), area.right() + 1 - outer.width());
    QCOMPARE(outer.top(), area.top());
    // Every control inside the window.
    for (QWidget *control :
         {static_cast<QWidget *>(Form1->PlanetInfo), static_cast<QWidget *>(Form1->Simulation)})
        QVERIFY(Form1->rect().contains(control->geometry()));
}

void TestHiDpi::viewDrawnWithScreenPixels()
{
    QImage fine;
    {
        Program program;
        fine = DrawnView();
        QCOMPARE(Universe->FImage->Picture().devicePixelRatio(), 2.0);
        QCOMPARE(Universe->FImage->Picture().size(), Universe->FImage->size() * 2);
    }
    // The same at ratio 1, drawn by a copy of this program.
    QTemporaryDir dir;
    const QString path = dir.filePath("ratio1.png");
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_SCALE_FACTOR", "1");
    environment.insert("SIM_DRAW_TO", path);
    copy.setProcessEnvironment(environment);
    copy.start(QCoreApplication::applicationFilePath(), {"drawForComparison"});
    QVERIFY(copy.waitForFinished(60000));
    QVERIFY2(copy.exitCode() == 0, copy.readAllStandardOutput().constData());
    QImage coarse(path);
    QVERIFY(!coarse.isNull());
    coarse = coarse.convertToFormat(QImage::Format_RGB32);

    QCOMPARE(fine.size(), coarse.size() * 2);
    const int litCoarse = LitCount(coarse), litFine = LitCount(fine);
    qInfo("lit pixels: %d at ratio 1, %d at ratio 2", litCoarse, litFine);
    QVERIFY(litCoarse > 500);
    // The same geometry: every lit pixel of either picture has a lit one in
    // the other within a pixel at ratio 1 (rounding puts a point's pixel
    // on either side of a half).
    for (int y = 0; y < fine.height(); ++y)
        for (int x = 0; x < fine.width(); ++x)
            if (Lit(fine, x, y))
                QVERIFY2(LitNear(coarse, x / 2, y / 2, 1),
                         qPrintable(QString("%1,%2").arg(x).arg(y)));
    for (int y = 0; y < coarse.height(); ++y)
        for (int x = 0; x < coarse.width(); ++x)
            if (Lit(coarse, x, y))
                QVERIFY2(LitNear(fine, 2 * x, 2 * y, 2),
                         qPrintable(QString("%1,%2").arg(x).arg(y)));
    // Finer lines: a line one screen pixel wide lights about twice the
    // pixels of one at ratio 1; one drawn in 2 × 2 blocks would light four
    // times as many.
    QVERIFY2(litFine < 3 * litCoarse, qPrintable(QString("%1 / %2").arg(litFine).arg(litCoarse)));
    QVERIFY(litFine > litCoarse);
}

// Run by viewDrawnWithScreenPixels in a copy of this program, at ratio 1.
void TestHiDpi::drawForComparison()
{
    const QString path = qEnvironmentVariable("SIM_DRAW_TO");
    if (path.isEmpty())
        QSKIP("draws for viewDrawnWithScreenPixels in a process of its own");
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.0);
    Program program;
    const QImage coarse = DrawnView();
    QCOMPARE(Universe->FImage->Picture().devicePixelRatio(), 1.0);
    QVERIFY(coarse.save(path));
}

QTEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
