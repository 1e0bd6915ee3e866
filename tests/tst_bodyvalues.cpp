// SPDX-License-Identifier: GPL-3.0-or-later
// A body's values through every path that copies them: a system file written
// and read again, the history's copy put back in place and made anew, and a
// refused save in the editor. Each must give back every value, bit for bit,
// so a value one path forgets fails here.
#include "uitest.h"

#include "core/bodyvalues.h"
#include "core/history.h"

#include <QColorDialog>
#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

using uitest::Control;
using uitest::FindBody;

namespace {

// A body's values one by one, unpacked whole: a value added to the type stops
// this test's build until it is listed here; Distinct() and Other() must then
// give it values of their own, or everyValueCounts fails.
auto Fields(TBodyValues &v)
{
    auto &[name, position, velocity, mass, radius, colour] = v;
    return std::tie(name, position, velocity, mass, radius, colour);
}
using TFields = decltype(Fields(std::declval<TBodyValues &>()));
constexpr size_t kFieldCount = std::tuple_size_v<TFields>;
const char *const kFieldNames[] = {"name", "position", "velocity", "mass", "radius", "colour"};
static_assert(std::size(kFieldNames) == kFieldCount);

template <size_t... I>
void CopyField(size_t i, const TFields &from, const TFields &to, std::index_sequence<I...>)
{
    ((I == i ? void(std::get<I>(to) = std::get<I>(from)) : void()), ...);
}

// Value i of from, written into to.
void CopyField(size_t i, const TBodyValues &from, TBodyValues &to)
{
    TBodyValues source = from;
    CopyField(i, Fields(source), Fields(to), std::make_index_sequence<kFieldCount>());
}

// Values no default and no rounding gives: every number needs all 17 digits,
// two are negative zeros, the name is not ASCII. The body sits in front of
// the viewer, small enough to draw.
TBodyValues Distinct()
{
    return {.name = QStringLiteral("Körper ☉ 7"),
            .position = {1.2345678901234567e9, -0.0, 3.4567890123456789e10},
            .velocity = {-1234.5678901234567, 23456.789012345678, -0.0},
            .mass = 5.9721987654321234e24,
            .radius = 6371012.3456789012,
            .colour = QColor(0x12, 0x9a, 0xfe)};
}

// Values that differ from Distinct()'s in every field.
TBodyValues Other()
{
    return {.name = QStringLiteral("Other"),
            .position = {2e9, 1e9, 4e10},
            .velocity = {1, 2, 3},
            .mass = 1e24,
            .radius = 1e6,
            .colour = QColor(Qt::red)};
}

QByteArray Text(double d)
{
    return QByteArray::number(d, 'g', 17) + (std::signbit(d) ? "(-)" : "");
}
QByteArray Text(const TVector &v)
{
    return "(" + Text(v.x) + ", " + Text(v.y) + ", " + Text(v.z) + ")";
}
QByteArray Text(const QString &s) { return '"' + s.toUtf8() + '"'; }
QByteArray Text(const QColor &c) { return c.name(QColor::HexArgb).toLatin1(); }

} // namespace

// What QCOMPARE prints for values that differ: every value, named.
char *toString(const TBodyValues &v)
{
    TBodyValues copy = v;
    QByteArray text;
    size_t i = 0;
    std::apply(
        [&](const auto &...value) {
            ((text += kFieldNames[i++] + (" " + Text(value) + " ")), ...);
        },
        Fields(copy));
    return qstrdup(text.trimmed());
}

class TestBodyValues : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyValueCounts_data();
    void everyValueCounts();
    void negativeZero();
    void throughEachPath_data();
    void throughEachPath();

private:
    std::optional<uitest::Program> m_program;
    std::optional<QTemporaryDir> m_dir;
};

void TestBodyValues::init()
{
    QLocale::setDefault(QLocale::c());
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_program.emplace();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void TestBodyValues::cleanup()
{
    m_program.reset();
    m_dir.reset();
}

void TestBodyValues::everyValueCounts_data()
{
    QTest::addColumn<int>("field");
    for (size_t i = 0; i < kFieldCount; ++i)
        QTest::newRow(kFieldNames[i]) << int(i);
}

// Each value alone tells two bodies apart: to ==, to SameBits, and to the
// history, which asks whether the universe still is the copy it took.
// Distinct() and Other() differ in it, so the paths below test it.
void TestBodyValues::everyValueCounts()
{
    QFETCH(int, field);
    const TBodyValues distinct = Distinct();
    TBodyValues changed = distinct;
    CopyField(size_t(field), Other(), changed);
    QVERIFY(!(changed == distinct));
    QVERIFY(!SameBits(changed, distinct));
    QVERIFY(SameBits(distinct, Distinct()));

    Universe->AddPlanet(NewBody(&Universe, distinct));
    THistory history;
    history.Reset(*Universe, QString(), QString());
    QVERIFY(history.Shows(*Universe, QString(), QString()));
    TPlanet &b = *FindBody(distinct.name);
    b.FName = changed.name;
    ApplyValues(b, changed);
    QCOMPARE(ValuesOf(b), changed);
    QVERIFY(!history.Shows(*Universe, QString(), QString()));
}

// Equal values may differ in their bits: only the sign of a zero does that.
void TestBodyValues::negativeZero()
{
    const TBodyValues a = Distinct();
    TBodyValues b = a;
    b.velocity.z = 0.0;
    QVERIFY(a == b);
    QVERIFY(!SameBits(a, b));
}

void TestBodyValues::throughEachPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("file written and read") << "file";
    QTest::newRow("history put back in place") << "history in place";
    QTest::newRow("history made anew") << "history anew";
    QTest::newRow("refused save") << "refused save";
}

// The body leaves with Distinct()'s values, is overwritten where the path
// allows it, and must come back with every one of them, bit for bit.
void TestBodyValues::throughEachPath()
{
    QFETCH(QString, path);
    const TBodyValues distinct = Distinct();
    Universe->AddPlanet(NewBody(&Universe, distinct));
    Form1->Rearrange();
    THistory history;
    history.Reset(*Universe, QString(), QString());
    TBodyValues other = Other();
    other.name = distinct.name;

    if (path == "file") {
        const QString file = m_dir->filePath(QStringLiteral("body.planets"));
        QVERIFY(Form1->SaveSystem(file));
        ApplyValues(*FindBody(distinct.name), other);
        QVERIFY(Form1->OpenSystem(file));
    } else if (path == "history in place") {
        ApplyValues(*FindBody(distinct.name), other);
        QVERIFY(!RestoreState(*Universe, &Universe, history.At(0).state, nullptr));
    } else if (path == "history anew") {
        Universe->DeleteAllPlanets();
        QVERIFY(RestoreState(*Universe, &Universe, history.At(0).state, nullptr));
    } else if (path == "refused save") {
        // The user selects the body and saves other values in every field,
        // with a radius too large to draw: the save is refused after every
        // other value has been stored.
        uitest::Boxes boxes;
        auto *name = Form1->PlanetList->lineEdit();
        name->setFocus();
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        name->insert(distinct.name); // pasted: keyClicks types ASCII only
        QCOMPARE(ActivePlanet, Universe->FindPlanet(distinct.name));
        const char *fields[] = {"X", "Y", "Z", "VX", "VY", "VZ", "Mass", "Polomer"};
        const char *texts[] = {"20", "10", "400", "1", "2", "3", "100", "1e20"};
        for (size_t i = 0; i < std::size(fields); ++i)
            uitest::Type(Control<QLineEdit>(fields[i]), QLatin1String(texts[i]));
        Form1->ColorDiag->setCurrentColor(other.colour); // the colour dialog's choice
        uitest::Click("Save");
        QCOMPARE(boxes.texts, QStringList{"Invalid value(s) in input field(s)!!"});
    }

    QCOMPARE(Universe->PlanetCount(), 1);
    const TPlanet *b = FindBody(distinct.name);
    QVERIFY(b);
    const TBodyValues back = ValuesOf(*b);
    QCOMPARE(back, distinct);
    const std::unique_ptr<char[]> text(toString(back));
    QVERIFY2(SameBits(back, distinct), text.get());
}

QTEST_MAIN(TestBodyValues)
#include "tst_bodyvalues.moc"
