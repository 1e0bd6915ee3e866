// SPDX-License-Identifier: GPL-3.0-or-later
// Big systems and long ticks: a system of the most bodies opens and is
// replaced, larger ones are refused in one message, from a file or the
// editor, and nothing crashes; a tick run in parts between polls gives the
// very bits of one run; an abandoned tick leaves every body as before it; a
// long tick lets the window answer Stop and closing and shows its progress,
// and a short one does not answer.
#include "uitest.h"

#include "core/tick.h"
#include "placebody.h"
#include "ui/systemfile.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>

#include <bit>
#include <cmath>
#include <optional>

using namespace uitest;

namespace {

// A system of count bodies on a square grid filling most of the view, each a
// visible circle of a few pixels, so that every one is a widget to paint.
QByteArray GridSystem(int count)
{
    TSystem s;
    s.bodies.reserve(size_t(count));
    const int side = int(std::ceil(std::sqrt(double(count))));
    const double spacing = 400e8 / side; // the view spans about 450 units of 1e8 m
    for (int i = 0; i < count; ++i) {
        TBodyValues b;
        b.name = QStringLiteral("b%1").arg(i);
        b.position = {(i % side - side / 2) * spacing, (i / side - side / 2) * spacing, 0};
        b.velocity = {0, 0, 0};
        b.mass = 1e24;
        b.radius = 1e8;
        s.bodies.push_back(b);
    }
    return FormatSystem(s);
}

QByteArray Bits(double d) { return QByteArray::number(std::bit_cast<quint64>(d), 16); }

QByteArray Bits(const TVector &v) { return Bits(v.x) + ' ' + Bits(v.y) + ' ' + Bits(v.z); }

// Every body's motion bit for bit, and the elapsed time.
QList<QByteArray> Motion(const TUniverse &u)
{
    QList<QByteArray> lines;
    for (const TPlanetNode *node = u.FPlanets; node; node = node->next) {
        const TPlanet &b = **node->planet;
        lines << b.FName.toUtf8() + ": " + Bits(b.FPosition) + " / " + Bits(b.FVelocity) + " / " +
                     Bits(b.FForce);
    }
    lines << "elapsed " + Bits(u.FElapsed);
    return lines;
}

// A universe of count bodies in a ring, pulling each other, with no window.
struct Ring {
    TUniverse *universe = new TUniverse(nullptr);
    explicit Ring(int count)
    {
        for (int k = 0; k < count; ++k) {
            const double angle = 2 * M_PI * k / count;
            PlaceBody(universe, QString::number(k),
                      {1e11 * std::cos(angle), 1e11 * std::sin(angle), 2e11 + 1e9 * k},
                      {-3e4 * std::sin(angle), 3e4 * std::cos(angle), 0}, 1e27 * (1 + k % 3), 1e6);
        }
    }
    ~Ring() { delete universe; }
    Ring(const Ring &) = delete;
    Ring &operator=(const Ring &) = delete;
};

} // namespace

class TestBigInputs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bigSystem_data();
    void bigSystem();
    void editorStopsAtTheLimit();
    void tickInPartsIsOneRun_data();
    void tickInPartsIsOneRun();
    void abandonedTickPutsBack_data();
    void abandonedTickPutsBack();
    void longTickAnswers_data();
    void longTickAnswers();
    void shortTickDoesNotAnswer();

private:
    QString write(const QString &name, const QByteArray &content);

    std::optional<QTemporaryDir> m_dir;
    std::optional<Boxes> m_boxes;
};

void TestBigInputs::initTestCase() { QLocale::setDefault(QLocale::c()); }

void TestBigInputs::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_boxes.emplace();
}

void TestBigInputs::cleanup()
{
    m_boxes.reset();
    m_dir.reset();
}

QString TestBigInputs::write(const QString &name, const QByteArray &content)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestBigInputs::bigSystem_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("opens");
    QTest::newRow("the most bodies") << kMostBodies << true;
    QTest::newRow("one body more") << kMostBodies + 1 << false;
    QTest::newRow("30 000 bodies") << 30000 << false;
    QTest::newRow("100 000 bodies") << 100000 << false;
}

// Opened over a small running system, or refused with one message leaving it
// running; either way the window paints every circle without crashing. The
// times are printed for the record, not held to a figure.
void TestBigInputs::bigSystem()
{
    QFETCH(int, count);
    QFETCH(bool, opens);
    const QString path = write("big.planets", GridSystem(count));
    Program program;
    QVERIFY(Form1->OpenSystem(":/examples/2-earth-moon.planets"));
    Form1->StartClick();
    Form1->Timer1->setInterval(3600 * 1000); // running, but no tick falls due

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(Form1->OpenSystem(path), opens);
    const qint64 openMs = clock.elapsed();
    if (!opens) {
        qInfo("%d bodies refused in %lld ms", count, openMs);
        QCOMPARE(m_boxes->texts.size(), 1);
        const QString words = QStringLiteral("it has %1 bodies, more than the %2 a system can hold")
                                  .arg(count)
                                  .arg(kMostBodies);
        QVERIFY2(m_boxes->texts.front().contains(words), qPrintable(m_boxes->texts.front()));
        QCOMPARE(Universe->PlanetCount(), 2);
        QVERIFY(Form1->Timer1->isActive());
        QVERIFY(!Form1->grab().isNull());
        return;
    }
    QCOMPARE(Universe->PlanetCount(), count);
    QVERIFY(!Form1->Timer1->isActive());
    clock.restart();
    QVERIFY(!Form1->grab().isNull());
    const qint64 paintMs = clock.restart();
    // Replaced by itself: every body deleted and made again.
    QVERIFY(Form1->OpenSystem(path));
    const qint64 replaceMs = clock.elapsed();
    QCOMPARE(Universe->PlanetCount(), count);
    QVERIFY(!Form1->grab().isNull());
    QCOMPARE(m_boxes->texts, QStringList());
    qInfo("%d bodies: opened in %lld ms, painted in %lld ms, replaced in %lld ms", count, openMs,
          paintMs, replaceMs);
}

void TestBigInputs::editorStopsAtTheLimit()
{
    Program program;
    QVERIFY(Form1->OpenSystem(write("full.planets", GridSystem(kMostBodies))));
    Form1->PlanetList->setFocus();
    Type(Form1->PlanetList->lineEdit(), "one more");
    for (QLineEdit *field : {Form1->X, Form1->Y, Form1->Z, Form1->Mass, Form1->Polomer})
        Type(field, "1");
    QCOMPARE(Form1->Save->text(), QStringLiteral("&Add"));
    Click("Save");
    QTRY_COMPARE(m_boxes->texts.size(), 1);
    QCOMPARE(m_boxes->texts.front(),
             QStringLiteral("The system already has %1 bodies, the most it can hold: no body "
                            "was added.")
                 .arg(kMostBodies));
    QCOMPARE(Universe->PlanetCount(), kMostBodies);
    QVERIFY(!Universe->FindPlanet("one more"));
    QCOMPARE(Form1->PlanetList->count(), kMostBodies);
    QCOMPARE(Form1->PlanetList->currentText(), QStringLiteral("one more"));
    // Room again after a deletion.
    Type(Form1->PlanetList->lineEdit(), "b7");
    Click("Delete");
    Type(Form1->PlanetList->lineEdit(), "one more");
    Click("Save");
    QVERIFY(Universe->FindPlanet("one more"));
    QCOMPARE(Universe->PlanetCount(), kMostBodies);
    QCOMPARE(m_boxes->texts.size(), 1);
}

void TestBigInputs::tickInPartsIsOneRun_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("2 bodies") << 2;
    QTest::newRow("20 bodies") << 20;
    QTest::newRow("60 bodies") << 60;
    QTest::newRow("300 bodies") << 300;
}

// A tick with a poll that lets it go on ends with the bits of one StepMany of
// all its steps, and adds its seconds as a tick without a poll does, however
// its steps fall between the polls. (When the poll is asked, and with what,
// is the integrators' rule, held in tst_physics.)
void TestBigInputs::tickInPartsIsOneRun()
{
    QFETCH(int, count);
    Ring polled(count), whole(count);
    const double seconds = 86400.0;
    QVERIFY(polled.universe->AdvanceTick(seconds, [](double) { return true; }));
    whole.universe->StepMany(seconds / kStepsPerTick, kStepsPerTick);
    whole.universe->FElapsed += seconds;
    QCOMPARE(Motion(*polled.universe), Motion(*whole.universe));
    // And the same as a tick without a poll.
    Ring plain(count);
    QVERIFY(plain.universe->AdvanceTick(seconds));
    QCOMPARE(Motion(*plain.universe), Motion(*whole.universe));
}

void TestBigInputs::abandonedTickPutsBack_data()
{
    QTest::addColumn<double>("stopAt"); // the share done at which the poll says stop
    QTest::newRow("at the first poll") << 0.0;
    QTest::newRow("half-way") << 0.5;
    QTest::newRow("near the end") << 0.9;
}

void TestBigInputs::abandonedTickPutsBack()
{
    QFETCH(double, stopAt);
    Ring ring(300);
    TUniverse &u = *ring.universe;
    // A state no fresh system has: ticks run, forces in the accumulators.
    QVERIFY(u.AdvanceTick(3600.0));
    const QList<QByteArray> before = Motion(u);
    double stoppedAt = -1;
    QVERIFY(!u.AdvanceTick(86400.0, [&](double done) {
        stoppedAt = done;
        return done < stopAt;
    }));
    QVERIFY(stoppedAt >= stopAt && stoppedAt < 1);
    QCOMPARE(Motion(u), before);
    QCOMPARE(u.FIntegratorState, TIntegratorState{});
}

void TestBigInputs::longTickAnswers_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Stop clicked") << "stop";
    QTest::newRow("Stop by its key") << "key";
    QTest::newRow("window closed") << "close";
    QTest::newRow("window deleted") << "delete";
}

// A system whose tick takes minutes: a second into it, the window answers.
// Other controls are held back; Stop or closing abandons the tick and every
// body is as before it, bit for bit.
void TestBigInputs::longTickAnswers()
{
    QFETCH(QString, how);
    const QString path = write("slow.planets", GridSystem(3000));
    Form1 = new TForm1;
    Preferences = new TPreferences;
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QVERIFY(Form1->OpenSystem(path));
    Form1->StartClick();
    Form1->Timer1->setInterval(3600 * 1000); // the tick below is called as the timer would
    const QList<QByteArray> before = Motion(*Universe);
    const QRect geometry = Form1->geometry();

    QString progress;
    bool prefsOpened = true;
    QElapsedTimer clock;
    clock.start();
    qint64 answeredAfter = -1;
    QTimer::singleShot(1500, this, [&] {
        answeredAfter = clock.elapsed();
        if (auto *label = Form1->findChild<QLabel *>("TickProgress"); label && label->isVisible())
            progress = label->text();
        // Held back: the units dialog would stop the run and change units.
        Click("Preferences");
        QTest::keyClick(Form1->PlanetList->lineEdit(), Qt::Key_X);
        prefsOpened = Preferences->isVisible();
        if (how == "stop") {
            Click("Start");
        } else if (how == "key") {
            Form1->Start->setFocus();
            QTest::keyClick(Form1->Start, Qt::Key_Space);
        } else if (how == "close") {
            Form1->close();
        } else {
            delete Preferences;
            Preferences = nullptr;
            delete Form1;
        }
    });
    QPointer<TForm1> window(Form1);
    QPointer<TUniverse> universe(Universe);
    Form1->Timer1Timer();
    const qint64 tickMs = clock.elapsed();
    qInfo("answered %lld ms into the tick, which was abandoned after %lld ms", answeredAfter,
          tickMs);
    QVERIFY(answeredAfter >= 1000);
    QVERIFY2(progress.contains(QRegularExpression(" [0-9]+ % done")), qPrintable(progress));
    QVERIFY(!prefsOpened);
    QCOMPARE(m_boxes->texts, QStringList());

    if (how == "delete") {
        QVERIFY(!window);
        QVERIFY(!Form1);
        QVERIFY(universe); // deleted once the tick has returned
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!universe);
        return;
    }
    QCOMPARE(Motion(*Universe), before);
    QCOMPARE(Form1->PlanetList->currentText(), QString());
    QVERIFY(!Form1->Timer1->isActive());
    QVERIFY(!Form1->findChild<QLabel *>("TickProgress")->isVisible());
    if (how == "close")
        QVERIFY(!Form1->isVisible());
    else
        QCOMPARE(Form1->Start->text(), QStringLiteral("S&tart"));
    QCOMPARE(Form1->geometry(), geometry);
    delete Preferences;
    Preferences = nullptr;
    delete Form1;
}

// A tick that ends within the second handles no event meanwhile, as before.
void TestBigInputs::shortTickDoesNotAnswer()
{
    Program program;
    QVERIFY(Form1->OpenSystem(":/examples/3-inner-planets.planets"));
    bool handled = false;
    QTimer::singleShot(0, this, [&] { handled = true; });
    Form1->Timer1Timer();
    QVERIFY(!handled);
    QVERIFY(!Form1->findChild<QLabel *>("TickProgress"));
    QTRY_VERIFY(handled);
}

QTEST_MAIN(TestBigInputs)
#include "tst_biginputs.moc"
