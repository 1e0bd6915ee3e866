// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as the user meets it: the controls and their layout, and
// the body editor (adding, editing and deleting bodies, name completion, the
// colour dialog, and the camera anchors).
#include "uitest.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <optional>

using coretest::Same;
using uitest::Control;
using uitest::FindBody;

namespace {

// Compared with the whole text of a message box, so one changed character in the program's message
// fails every test that expects it.
const QString kInvalidBody = QStringLiteral("Invalid value(s) in input field(s)!!");
// The Save button tells the editor's mode by its caption: kAdd while the name box names no body,
// kSave while a body is loaded. The ampersands belong to the text, because text() returns the
// mnemonic markers too.
const QString kAdd = QStringLiteral("&Add");
const QString kSave = QStringLiteral("&Save");

// The default units: 10^8 m of distance, 10^22 kg of mass, 1 m/s of velocity.
const double kDistance = 1e8;
const double kMass = 1e22;
// Used only to work out the expected force in savingSitOnAnchorSteps. That force is compared to
// within 1e-12 of its size, so this must be the very constant the program calculates with.
const double kGravity = 6.67e-11;

// What the user types into the editor's fields; a null string leaves a field
// as it is.
struct Fields {
    // Values are in editor units, not SI: a mass of "0.597" stands for 5.97e21 kg and a radius of
    // "0.064" for 6.4e6 m. The members follow the order that FieldTexts(), TextsOf() and fill()
    // rely on.
    QString x, y, z, vx, vy, vz, mass, radius;
};

// No two values are the same, so a field stored or shown in another's place is noticed. The
// numbers are written just as the editor prints them back, which lets tests compare
// TextsOf(kEarthFields) with FieldTexts() directly.
const Fields kEarthFields{"1", "2", "3", "4", "5", "6", "0.597", "0.064"};
const Fields kMarsFields{"-7", "8", "9", "-1", "0.5", "2", "2", "0.1"};

// The tolerance is relative to b, the expected value. If b is 0, a must be exactly 0, and a NaN on
// either side compares as not near.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::fabs(b); }

// Component-wise comparison with one common tolerance, taken from the largest component of the
// expected vector b. An expected {pull, 0, 0} therefore accepts rounding noise in y and z that is
// tiny beside pull, which the scalar Near would refuse.
bool Near(const TVector &a, const TVector &b)
{
    // The 1e-300 floor keeps the scale above zero for an expected zero vector; the tolerance is
    // then about 1e-312, in effect an exact match.
    const double scale = std::max({std::fabs(b.x), std::fabs(b.y), std::fabs(b.z), 1e-300});
    return std::fabs(a.x - b.x) <= 1e-12 * scale && std::fabs(a.y - b.y) <= 1e-12 * scale &&
           std::fabs(a.z - b.z) <= 1e-12 * scale;
}

// Keeps the order of the drop-down list, so comparing the result checks the sorting as well as the
// contents.
QStringList ListedNames()
{
    QStringList names;
    for (int i = 0; i < Form1->PlanetList->count(); ++i)
        names << Form1->PlanetList->itemText(i);
    return names;
}

// The texts of the editor's fields, in tab order.
QStringList FieldTexts()
{
    // The order must stay that of TextsOf(), since the two lists are compared element by element.
    QStringList texts;
    for (const QLineEdit *edit : {Form1->X, Form1->Y, Form1->Z, Form1->VX, Form1->VY, Form1->VZ,
                                  Form1->Mass, Form1->Polomer})
        texts << edit->text();
    return texts;
}

// fill() pairs this order with its own array of control names; a change here has to be made there
// and in FieldTexts() too.
QStringList TextsOf(const Fields &f) { return {f.x, f.y, f.z, f.vx, f.vy, f.vz, f.mass, f.radius}; }

// The text a control shows, whatever its kind.
QString ShownText(const QObject *control)
{
    // qobject_cast gives null for a control of another class, so the kinds are tried in turn. The
    // cast to QAbstractButton covers every sort of button.
    if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (const auto *box = qobject_cast<const QComboBox *>(control))
        return box->currentText();
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (const auto *group = qobject_cast<const QGroupBox *>(control))
        return group->title();
    // A null string for any other kind of object. controls() calls this only for rows that give a
    // text to compare.
    return {};
}

} // namespace

// Lets Fields travel through QVariant, which addColumn<Fields>() and QFETCH need. It has to stand
// at global scope and before the first such use.
Q_DECLARE_METATYPE(Fields)

class TestEditor : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds its tests by the private slots: initTestCase() runs once, init() and cleanup()
    // run around each data row, and a slot ending in _data fills the table for the slot it is
    // named after.
    void initTestCase();
    void init();
    void cleanup();

    void startState();
    void controls_data();
    void controls();
    void layout_data();
    void layout();
    void smallestWindow_data();
    void smallestWindow();
    void refreshRecordsTrackPoints_data();
    void refreshRecordsTrackPoints();
    void addBody_data();
    void addBody();
    void listStaysSorted_data();
    void listStaysSorted();
    void invalidInputAddsNothing_data();
    void invalidInputAddsNothing();
    void editBody_data();
    void editBody();
    void typingNameSwitchesMode();
    void completion_data();
    void completion();
    void nameInOtherCaseAddsBody_data();
    void nameInOtherCaseAddsBody();
    void clickingCircleSelectsBody();
    void deleteBody();
    void colourDialog_data();
    void colourDialog();
    void savingSitOnAnchorSteps_data();
    void savingSitOnAnchorSteps();
    void lookAtTurnsAllOrNothing_data();
    void lookAtTurnsAllOrNothing();
    void deletingAnchorClearsIt_data();
    void deletingAnchorClearsIt();

private:
    // Answers whatever modal window is open: message boxes are read and
    // confirmed, the colour dialog takes the next queued answer.
    void answerModal();
    void focusName();
    void typeName(const QString &name);
    void typeInto(QLineEdit *edit, const QString &text);
    void fill(const Fields &fields);
    // Overloads the test slot of the same name. It stands outside the slots section and takes
    // arguments, so Qt Test does not run it as a test.
    void addBody(const QString &name, const Fields &fields);
    void pickColour(const QColor &colour);
    void click(const char *button);

    // Held in an optional so that init() can build a program for each row and cleanup() can
    // destroy it, which keeps bodies and anchors from leaking into the next row.
    std::optional<uitest::Program> m_program;
    // Keeps firing inside the event loop of a modal dialog. A test that is held up in a click
    // because the click opened a dialog is released this way.
    QTimer m_modalPoll;
    // Texts of the message boxes answered since init(), oldest first. Tests compare the whole
    // list, so an unexpected or repeated message fails as well as a missing one.
    QStringList m_messages;
    QList<QColor> m_colourAnswers;        // an invalid colour cancels the dialog
    QList<QList<QColor>> m_customColours; // as found at each opening of the dialog
};

void TestEditor::initTestCase()
{
    // The tests type and expect numbers such as "0.597". The C locale keeps the decimal point from
    // depending on the settings of the machine for code that uses the default QLocale.
    QLocale::setDefault(QLocale::c());
    m_modalPoll.setInterval(10);
    connect(&m_modalPoll, &QTimer::timeout, this, &TestEditor::answerModal);
}

// Dark cyan is only a colour that is not white: colourDialog() expects white in every custom slot,
// and starting from another colour shows that the program put it there.
void TestEditor::init()
{
    // Custom colours outlive the program; they must not start out white.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, Qt::darkCyan);
    m_messages.clear();
    m_colourAnswers.clear();
    m_customColours.clear();
    m_program.emplace();
    // Started after the program exists, because answerModal() reads Form1.
    m_modalPoll.start();
}

// Qt Test calls this after a failed row too, so the next row still starts afresh.
void TestEditor::cleanup()
{
    // The poll stops before the program goes, since a late tick would reach answerModal() with
    // Form1 already destroyed.
    m_modalPoll.stop();
    m_program.reset();
}

void TestEditor::answerModal()
{
    // Answered once it is the active window, as a user meets it; closed any
    // earlier, its late activation would leave the main window inactive.
    QWidget *modal = QApplication::activeModalWidget();
    // Giving up here costs nothing: the timer fires again 10 ms later and the same window is
    // looked at once more.
    if (!modal || !modal->isVisible() || !modal->isActiveWindow())
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        // Read before the click, because the click closes the box and its owner may then destroy
        // it.
        m_messages << box->text();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    } else if (modal == Form1->ColorDiag) {
        // The custom colours are noted before the dialog is answered, so they are what the user
        // would see on opening it. One list is added for each opening, cancelled ones included.
        QList<QColor> custom;
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            custom << QColorDialog::customColor(i);
        m_customColours << custom;
        // With no answer queued the colour is invalid, which leads to reject(). A dialog that
        // nobody expected is thus cancelled instead of holding up the test for ever.
        const QColor answer = m_colourAnswers.isEmpty() ? QColor() : m_colourAnswers.takeFirst();
        if (answer.isValid()) {
            // accept() confirms whatever colour is current, so the answer has to be set first.
            Form1->ColorDiag->setCurrentColor(answer);
            Form1->ColorDiag->accept();
        } else {
            Form1->ColorDiag->reject();
        }
    }
}

// The name box completes only while it has the keyboard focus.
void TestEditor::focusName()
{
    if (Form1->PlanetList->lineEdit()->hasFocus())
        return;
    // A widget reports hasFocus() only in an active window, so the window is activated and waited
    // for before the focus is set. Typing without focus would get no completion.
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    Control<QComboBox>("PlanetList")->setFocus();
    QVERIFY(Form1->PlanetList->lineEdit()->hasFocus());
}

// Replaces the whole name: Ctrl+A selects the old text and the first key overwrites it. The keys
// arrive one at a time, so the editor reacts to every prefix on the way; "Eq" passes through "E",
// which may already complete to a listed body.
void TestEditor::typeName(const QString &name)
{
    focusName();
    auto *box = Control<QComboBox>("PlanetList");
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    // keyClicks() with an empty text sends no key at all, so the selected text has to be removed
    // with Backspace.
    if (name.isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
    else
        QTest::keyClicks(box, name);
}

void TestEditor::typeInto(QLineEdit *edit, const QString &text)
{
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
    // Catches a field that refuses or alters what was typed. A QVERIFY or QCOMPARE that fails in a
    // helper returns from the helper only; the failure is recorded, but the calling test goes on.
    QCOMPARE(edit->text(), text);
}

void TestEditor::fill(const Fields &f)
{
    // Object names in the order of TextsOf(); names[i] receives texts[i].
    const char *names[] = {"X", "Y", "Z", "VX", "VY", "VZ", "Mass", "Polomer"};
    const QStringList texts = TextsOf(f);
    for (int i = 0; i < texts.size(); ++i) {
        // Null and empty differ here: a null text skips the field and leaves what it shows, while
        // an empty one that is not null would clear it.
        if (!texts[i].isNull())
            typeInto(Control<QLineEdit>(names[i]), texts[i]);
    }
}

void TestEditor::click(const char *button)
{
    auto *control = Control<QAbstractButton>(button);
    // Stops with the button's name when no such button is found, before the click could use a null
    // pointer.
    QVERIFY2(control, button);
    QTest::mouseClick(control, Qt::LeftButton);
}

// Goes the user's way through the editor and leaves the new body loaded. If the name already
// belongs to a body, typing it loads that body and the click saves over it, so this helper then
// edits instead of adding.
void TestEditor::addBody(const QString &name, const Fields &fields)
{
    typeName(name);
    fill(fields);
    click("Save");
    QVERIFY2(FindBody(name), qPrintable(name + " was not added"));
}

void TestEditor::pickColour(const QColor &colour)
{
    // Queued before the click, because the dialog is opened and answered while the click is still
    // being handled. An invalid colour makes answerModal() cancel.
    m_colourAnswers << colour;
    click("Collour");
    // An empty queue proves that the dialog did open and took the answer.
    QVERIFY(m_colourAnswers.isEmpty());
}

// ---- The window as it opens ---------------------------------------------------

void TestEditor::startState()
{
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Simulation"));
    // The simulation stands still until Start is pressed, so the tests can compare positions
    // without the bodies moving on by themselves.
    QVERIFY(!Form1->Timer1->isActive());
    QVERIFY(Universe);
    QCOMPARE(Universe->PlanetCount(), 0);
    QCOMPARE(Form1->PlanetList->count(), 0);
    QVERIFY(!ActivePlanet);
}

void TestEditor::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text"); // null: not checked
    QTest::addColumn<bool>("enabled");
    // The defaults suit a control that is enabled and whose text does not matter: {} makes a null
    // QString, which controls() takes as "not checked".
    const auto row = [](const char *name, const QString &text = {}, bool enabled = true) {
        QTest::newRow(name) << QString::fromLatin1(name) << text << enabled;
    };
    row("PlanetInfo");
    row("PlanetList", "Planets...");
    // The position, mass and radius fields open with their captions as text, not with numbers. A
    // body cannot be added until they are filled in, which the row "X left as its caption" in
    // invalidInputAddsNothing_data() relies on.
    row("X", "X");
    row("Y", "Y");
    row("Z", "Z");
    row("VX", "0");
    row("VY", "0");
    row("VZ", "0");
    row("Mass", "Mass");
    row("Polomer", "Radius");
    row("Collour");
    row("Save", kAdd);
    // Delete and the two anchor buttons act on a loaded body, and none is loaded when the window
    // opens.
    row("Delete", {}, false);
    row("SitOn", QStringLiteral("Sit &on"), false);
    row("LookAt", QStringLiteral("Loo&k at"), false);
    row("Simulation");
    row("Track", "0");
    row("Start", "S&tart");
    row("Preferences");
    row("Exit");
    row("Popis");
    row("Timer1");
    row("ColorDiag");
    for (const char *label : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7"})
        row(label);
}

void TestEditor::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    // Searches the whole object tree by objectName, so this also guards the names by which the
    // other tests look up controls.
    const QObject *control = Form1->findChild<QObject *>(name);
    QVERIFY(control);
    if (!text.isNull())
        QCOMPARE(ShownText(control), text);
    // A child that is not a widget, such as the timer, has no enabled state; for it the row checks
    // existence only.
    if (const auto *widget = qobject_cast<const QWidget *>(control))
        QCOMPARE(widget->isEnabled(), enabled);
}

// The groups keep to the right edge, the view fills the rest, the legend lies
// over the view.
void TestEditor::layout_data()
{
    QTest::addColumn<QSize>("change");
    QTest::newRow("as opened") << QSize(0, 0);
    QTest::newRow("enlarged by 100 x 50") << QSize(100, 50);
    // The smallest height keeps the run control whole (see smallestWindow).
    QTest::newRow("reduced by 80 x 11") << QSize(-80, -11);
}

void TestEditor::layout()
{
    QFETCH(QSize, change);
    // Taken before the resize, so that the checks further down can compare the movement with the
    // change asked for.
    const QPoint info = Form1->PlanetInfo->pos(), simulation = Form1->Simulation->pos();
    const QSize view = Universe->size();
    Form1->resize(Form1->size() + change);

    const int width = Form1->width(), height = Form1->height();
    // The margins follow from these numbers. In a window 630 wide the view is 471 wide and covers
    // x from 10 to 480, and the groups start at 491, which leaves ten pixels between them. The
    // view's height of height - 20 leaves ten above and ten below.
    QCOMPARE(Form1->PlanetInfo->pos(), QPoint(width - 139, 10));
    QCOMPARE(Form1->Simulation->pos(), QPoint(width - 139, 357));
    QCOMPARE(Universe->geometry(), QRect(10, 10, width - 159, height - 20));
    // The image is two pixels smaller than the view in each direction and has to follow every
    // resize.
    QCOMPARE(Universe->FImage->size(), Universe->size() - QSize(2, 2));
    // The groups move sideways by the change in width and keep their height in the window; the
    // view alone takes up the whole change.
    QCOMPARE(Form1->PlanetInfo->pos(), info + QPoint(change.width(), 0));
    QCOMPARE(Form1->Simulation->pos(), simulation + QPoint(change.width(), 0));
    QCOMPARE(Universe->size(), view + change);

    const QRect legend = Form1->Popis->geometry();
    QVERIFY(Universe->geometry().contains(legend));
    // childAt() returns the topmost visible child at a point, so this fails if the view is stacked
    // above the legend, even when both geometries are right.
    QCOMPARE(Form1->childAt(legend.center()), Form1->Popis);
}

// Shrunk as far as the user can, the window keeps every control of the panel
// whole and inside it, and a view with the scale bar and its legend.
void TestEditor::smallestWindow_data()
{
    QTest::addColumn<QSize>("asked");
    // Each row asks for less than the minimum in at least one direction. In "narrow" the height of
    // 700 is above the minimum and is kept, and in "low" the same holds for the width of 800.
    QTest::newRow("300 x 200") << QSize(300, 200);
    QTest::newRow("narrow") << QSize(100, 700);
    QTest::newRow("low") << QSize(800, 100);
}

void TestEditor::smallestWindow()
{
    QFETCH(QSize, asked);
    Form1->resize(asked);
    // QWidget::resize() does not go below the minimum size, so the window ends up with the larger
    // of the two in each direction separately.
    QCOMPARE(Form1->width(), std::max(asked.width(), Form1->minimumWidth()));
    QCOMPARE(Form1->height(), std::max(asked.height(), Form1->minimumHeight()));
    // Puts a ceiling on the minimum. Without it the checks below could be met by simply forbidding
    // the window to shrink.
    QVERIFY(Form1->minimumWidth() < 630 && Form1->minimumHeight() <= 547);
    const QRect client = Form1->rect();
    for (QGroupBox *panel : {Form1->PlanetInfo, Form1->Simulation}) {
        QVERIFY(client.contains(panel->geometry()));
        // Direct children only, because geometry() is relative to the parent: compared with
        // panel->rect() it would be wrong for a control nested any deeper.
        for (QWidget *control : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // The same control in window coordinates, for the check against the client area. Both
            // checks are made, since a control may lie inside its panel's rectangle and still be
            // cut off by the window, or the other way round.
            const QRect at(control->mapTo(Form1, QPoint(0, 0)), control->size());
            QVERIFY2(client.contains(at) && panel->rect().contains(control->geometry()),
                     qPrintable(control->objectName()));
        }
    }
    // The view: beside the column, with the legend over it.
    QVERIFY(Universe->geometry().right() < Form1->PlanetInfo->x());
    // With the margins that layout() checks, a view of 200 x 200 means a window of at least 359 x
    // 220.
    QVERIFY(Universe->width() >= 200 && Universe->height() >= 200);
    QVERIFY(Universe->geometry().contains(Form1->Popis->geometry()));
    QCOMPARE(Universe->FImage->size(), Universe->size() - QSize(2, 2));
    // Start and Exit are there to press.
    click("Start");
    QVERIFY(Form1->Timer1->isActive());
    click("Start");
    // Exit is checked without being pressed: the point at its centre must belong to it, so nothing
    // covers it there.
    QCOMPARE(Form1->childAt(Form1->Exit->mapTo(Form1, Form1->Exit->rect().center())), Form1->Exit);
    QCOMPARE(m_messages, QStringList());
}

void TestEditor::refreshRecordsTrackPoints_data()
{
    QTest::addColumn<bool>("byResize");
    QTest::newRow("refresh") << false;
    QTest::newRow("window resized") << true;
}

void TestEditor::refreshRecordsTrackPoints()
{
    QFETCH(bool, byResize);
    // Set before the bodies are added, and large enough for the tracks to grow. At a full track a
    // new point could not raise the count.
    typeInto(Control<QLineEdit>("Track"), "100");
    addBody("Earth", kEarthFields);
    addBody("Mars", kMarsFields);
    const TPlanet *earth = FindBody("Earth"), *mars = FindBody("Mars");
    QVERIFY(earth && mars);
    // Counted after both bodies are in, because adding Mars may refresh Earth's track as well.
    const int earthPoints = earth->TrackCount(), marsPoints = mars->TrackCount();
    if (byResize)
        Form1->resize(Form1->size() + QSize(100, 50));
    else
        Form1->aktualize();
    // Exactly one point for each body: a resize must count as a single refresh, just like a direct
    // call of aktualize().
    QCOMPARE(earth->TrackCount(), earthPoints + 1);
    QCOMPARE(mars->TrackCount(), marsPoints + 1);
}

// ---- Adding ---------------------------------------------------------------

void TestEditor::addBody_data()
{
    QTest::addColumn<Fields>("typed");
    QTest::addColumn<TVector>("position"); // SI
    QTest::addColumn<TVector>("velocity");
    QTest::addColumn<double>("mass");
    QTest::addColumn<double>("radius");
    // What the fields show after the save, which need not be what was typed: the editor prints the
    // stored values back in its own form.
    QTest::addColumn<Fields>("shown");
    QTest::newRow("plain numbers")
        << kEarthFields << TVector{1 * kDistance, 2 * kDistance, 3 * kDistance} << TVector{4, 5, 6}
        << 5.97e21 << 6.4e6 << kEarthFields;
    // Shows what is accepted and how it is printed back: "1E2" is stored as 1e10 m and shown as
    // "100", the spaces around "-2" are dropped, and "-0" and "+3" lose their signs.
    QTest::newRow("exponents, signs and spaces")
        << Fields{"1E2", " -2 ", "0", "1.5e-1", "-0", "+3", "5.97e-1", "6.4E-2"}
        << TVector{100 * kDistance, -2 * kDistance, 0} << TVector{0.15, 0, 3} << 5.97e21 << 6.4e6
        << Fields{"100", "-2", "0", "0.15", "0", "3", "0.597", "0.064"};
    // A negative z is a valid position; a mass of "2000" makes 2e25 kg and a radius of "1" makes
    // 1e8 m.
    QTest::newRow("behind the viewer")
        << Fields{"0", "0", "-5", "0", "0", "0", "2000", "1"} << TVector{0, 0, -5 * kDistance}
        << TVector{0, 0, 0} << 2000 * kMass << kDistance
        << Fields{"0", "0", "-5", "0", "0", "0", "2000", "1"};
}

void TestEditor::addBody()
{
    QFETCH(Fields, typed);
    QFETCH(TVector, position);
    QFETCH(TVector, velocity);
    QFETCH(double, mass);
    QFETCH(double, radius);
    QFETCH(Fields, shown);

    typeName("Earth");
    // The same button reads Add here and Save after the click: saving a new body turns the editor
    // to editing that body.
    QCOMPARE(Form1->Save->text(), kAdd);
    fill(typed);
    click("Save");

    QCOMPARE(m_messages, QStringList());
    const TPlanet *earth = FindBody("Earth");
    QVERIFY(earth);
    COMPARE_VECTORS(Near, earth->FPosition, position);
    COMPARE_VECTORS(Near, earth->FVelocity, velocity);
    QVERIFY(Near(earth->FMass, mass));
    QVERIFY(Near(earth->FRadius, radius));
    QCOMPARE(ActivePlanet, Universe->FindPlanet("Earth"));
    QCOMPARE(ListedNames(), QStringList{"Earth"});
    QCOMPARE(Form1->PlanetList->currentText(), QStringLiteral("Earth"));
    QCOMPARE(FieldTexts(), TextsOf(shown));
    QCOMPARE(Form1->Save->text(), kSave);
    QVERIFY(Form1->Delete->isEnabled());
    QVERIFY(Form1->SitOn->isEnabled());
    QVERIFY(Form1->LookAt->isEnabled());
}

void TestEditor::listStaysSorted_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("reverse order")
        << QStringList{"Venus", "Mars", "Earth"} << QStringList{"Earth", "Mars", "Venus"};
    // Plain character order would put the lower-case names last: Earth, Mars, apollo, venus. The
    // expected list compares letters without their case.
    QTest::newRow("case does not count") << QStringList{"venus", "Mars", "apollo", "Earth"}
                                         << QStringList{"apollo", "Earth", "Mars", "venus"};
    // "mike" goes between Alpha and Zulu, and "Kilo" then goes in before "mike", so neither can
    // simply be appended.
    QTest::newRow("into the middle") << QStringList{"Alpha", "Zulu", "mike", "Kilo"}
                                     << QStringList{"Alpha", "Kilo", "mike", "Zulu"};
}

void TestEditor::listStaysSorted()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, listed);
    for (const QString &name : added)
        addBody(name, kEarthFields);
    QCOMPARE(ListedNames(), listed);
    // Inserting a name ahead of others shifts their indexes; the box must still show the body
    // added last.
    QCOMPARE(Form1->PlanetList->currentText(), added.last());
}

void TestEditor::invalidInputAddsNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Fields>("typed");
    const Fields valid = kEarthFields;
    // Copies the valid set and replaces one field through a pointer to member, so each row has a
    // single reason to be refused.
    const auto with = [&](QString Fields::*field, const QString &text) {
        Fields f = valid;
        f.*field = text;
        return f;
    };
    // The null text makes fill() skip X, which then still holds "X".
    QTest::newRow("X left as its caption") << "Earth" << with(&Fields::x, QString());
    QTest::newRow("velocity not a number") << "Earth" << with(&Fields::vx, "fast");
    QTest::newRow("mass not a number") << "Earth" << with(&Fields::mass, "heavy");
    QTest::newRow("radius not a number") << "Earth" << with(&Fields::radius, "big");
    // 1e20 units are 1e28 m, an ordinary double, so this is refused for the drawing and not for
    // the conversion. The same goes for the position in the next row.
    QTest::newRow("radius too large to draw") << "Earth" << with(&Fields::radius, "1e20");
    QTest::newRow("position too far to draw") << "Earth" << with(&Fields::x, "1e20");
    // 1e305 still converts, but times 1e8 it would be 1e313, beyond the largest double of about
    // 1.8e308.
    QTest::newRow("position beyond any number") << "Earth" << with(&Fields::y, "1e305");
    QTest::newRow("no name") << "" << valid;
}

void TestEditor::invalidInputAddsNothing()
{
    QFETCH(QString, name);
    QFETCH(Fields, typed);
    typeName(name);
    fill(typed);
    click("Save");

    QCOMPARE(m_messages, QStringList{kInvalidBody});
    QCOMPARE(Universe->PlanetCount(), 0);
    // PlanetCount() alone would miss a TPlanet that was created and then not listed; it would
    // still be a child of the view.
    QVERIFY(Universe->findChildren<TPlanet *>().isEmpty());
    QCOMPARE(ListedNames(), QStringList());
    QVERIFY(!ActivePlanet);
    QCOMPARE(Form1->Save->text(), kAdd);
}

// ---- Editing --------------------------------------------------------------

// A save stores position, velocity, colour, mass and radius all together, or
// none of them: a field that does not convert, or a value with which the body
// cannot be drawn, leaves the body exactly as it was, track included, and
// shows one message. The refresh after it draws the body where it was.
void TestEditor::editBody_data()
{
    QTest::addColumn<QString>("badField"); // null: every field valid
    QTest::addColumn<QString>("badText");
    QTest::newRow("all valid") << QString() << QString();
    QTest::newRow("bad X") << "X"
                           << "bad";
    // X is valid and differs from the stored one, so this row fails if the save stores fields one
    // by one and stops at the first bad one.
    QTest::newRow("valid X, bad VY") << "VY"
                                     << "bad";
    QTest::newRow("bad mass") << "Mass"
                              << "bad";
    QTest::newRow("bad radius") << "Polomer"
                                << "bad";
    QTest::newRow("radius too large to draw") << "Polomer"
                                              << "1e20";
    QTest::newRow("X too far to draw") << "X"
                                       << "1e20";
    // Overflows only when converted to metres, unlike the velocity of 1e309 below, which is too
    // large for a double as typed.
    QTest::newRow("X beyond any number") << "X"
                                         << "1e305";
    QTest::newRow("velocity beyond any number") << "VZ"
                                                << "1e309";
}

void TestEditor::editBody()
{
    QFETCH(QString, badField);
    QFETCH(QString, badText);
    const QColor oldColour(Qt::blue), newColour(Qt::red);
    typeInto(Control<QLineEdit>("Track"), "1"); // ten points
    // The colour is picked before the body is added, because the save stores the colour chosen at
    // that time.
    pickColour(oldColour);
    addBody("Earth", kEarthFields);
    addBody("Mars", kMarsFields);

    typeName("Earth");
    QCOMPARE(Form1->Save->text(), kSave);
    QCOMPARE(FieldTexts(), TextsOf(kEarthFields));
    TPlanet *earth = FindBody("Earth");
    QVERIFY(earth);
    // Copies, not references: the save changes the body in place, and the old values are needed
    // afterwards.
    const TVector position = earth->FPosition, velocity = earth->FVelocity;
    const double mass = earth->FMass, radius = earth->FRadius;
    QList<TVector> track;
    for (const TTrackPoint *p = earth->FTrack; p; p = p->next)
        track << p->value;
    // The track comparison below starts at index 1, so with fewer than two points it would check
    // nothing.
    QVERIFY(track.size() >= 2);
    // Every field gets a new valid value first and one is then spoilt, so after a refused save any
    // field that was stored all the same can be seen.
    fill(kMarsFields);
    if (!badField.isEmpty())
        typeInto(Form1->findChild<QLineEdit *>(badField), badText);
    pickColour(newColour);
    click("Save");

    const TPlanet *mars = FindBody("Mars");
    QVERIFY(mars);
    // Editing keeps the same object; a delete and re-add under the old name would fail here.
    QCOMPARE(FindBody("Earth"), earth);
    if (badField.isEmpty()) {
        QCOMPARE(m_messages, QStringList());
        // Mars was added from the same fields, so its stored values serve as the expected ones.
        COMPARE_VECTORS(Near, earth->FPosition, mars->FPosition);
        COMPARE_VECTORS(Near, earth->FVelocity, mars->FVelocity);
        QCOMPARE(earth->BrushColor(), newColour);
        QVERIFY(Near(earth->FMass, 2 * kMass));
        QVERIFY(Near(earth->FRadius, 0.1 * kDistance));
    } else {
        QCOMPARE(m_messages, QStringList{kInvalidBody});
        COMPARE_VECTORS(Same, earth->FPosition, position);
        COMPARE_VECTORS(Same, earth->FVelocity, velocity);
        QCOMPARE(earth->BrushColor(), oldColour);
        QCOMPARE(earth->FMass, mass);
        QCOMPARE(earth->FRadius, radius);
        // The refresh recorded the body where it was; the rest of the track
        // is as it was, bit for bit.
        QList<TVector> now;
        for (const TTrackPoint *p = earth->FTrack; p; p = p->next)
            now << p->value;
        // The head of the list holds the position itself. The entry after it is zero because the
        // body has not moved since the last point, and the older entries stay as they were. A
        // track of P, a, b thus becomes P, 0, a, b, one entry longer.
        QCOMPARE(now.size(), track.size() + 1);
        COMPARE_VECTORS(Same, now[0], position);
        COMPARE_VECTORS(Same, now[1], (TVector{0, 0, 0}));
        // Starts at 1 because the old head is not carried over: its place is taken by the zero
        // entry checked above.
        for (int i = 1; i < track.size(); ++i)
            COMPARE_VECTORS(Same, now[i + 1], track[i]);
        // It is drawn: a later refresh shows no further message.
        QVERIFY(!earth->isHidden());
        // One more refresh must pass without a message, which it could not do if a value that
        // cannot be drawn had been left in the body.
        Form1->Rearrange();
        QCOMPARE(m_messages.size(), 1);
        // The fields show the stored values again and not the refused input.
        QCOMPARE(FieldTexts(), TextsOf(kEarthFields));
    }
    QCOMPARE(ListedNames(), (QStringList{"Earth", "Mars"}));
    QCOMPARE(Universe->PlanetCount(), 2);
}

void TestEditor::typingNameSwitchesMode()
{
    addBody("Earth", kEarthFields);
    addBody("Mars", kMarsFields);
    QCOMPARE(FieldTexts(), TextsOf(kMarsFields));

    typeName("Earth");
    QCOMPARE(Form1->Save->text(), kSave);
    QCOMPARE(ActivePlanet, Universe->FindPlanet("Earth"));
    QCOMPARE(FieldTexts(), TextsOf(kEarthFields));

    // The exact name was typed in full, so nothing is selected and the "x" is appended instead of
    // replacing a proposal.
    QTest::keyClicks(Control<QComboBox>("PlanetList"), "x");
    QCOMPARE(Form1->PlanetList->currentText(), QStringLiteral("Earthx"));
    QCOMPARE(Form1->Save->text(), kAdd);
    QVERIFY(!ActivePlanet);
    QVERIFY(!Form1->Delete->isEnabled());
    QVERIFY(!Form1->SitOn->isEnabled());
    QVERIFY(!Form1->LookAt->isEnabled());
    // Leaving a body's name puts the editor in Add mode but keeps the values in the fields, which
    // then serve as a start for the new body.
    QCOMPARE(FieldTexts(), TextsOf(kEarthFields));
}

// With Earth and Mars listed and Mars in the editor: completion keeps what was
// typed and proposes the rest, selected; only an exact name selects a body.
void TestEditor::completion_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("active"); // the body selected, if any
    QTest::addColumn<QString>("fieldsOf");
    const auto row = [](const char *tag, const QString &typed, const QString &shown,
                        const QString &selected, const QString &active, const QString &fieldsOf) {
        QTest::newRow(tag) << typed << shown << selected << active << fieldsOf;
    };
    row("same case", "Ea", "Earth", "rth", "Earth", "Earth");
    // The typed "ea" keeps its case, so the box shows "earth". That is not the exact name "Earth",
    // so no body is selected and the fields still show Mars.
    row("other case", "ea", "earth", "rth", {}, "Mars");
    // "E" completed to Earth and loaded it before "q" replaced the proposal.
    row("no match after a match", "Eq", "Eq", {}, {}, "Earth");
    row("no match at all", "Ju", "Ju", {}, {}, "Mars");
}

void TestEditor::completion()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, selected);
    QFETCH(QString, active);
    QFETCH(QString, fieldsOf);
    addBody("Earth", kEarthFields);
    addBody("Mars", kMarsFields);

    typeName(typed);
    QCOMPARE(Form1->PlanetList->currentText(), shown);
    QCOMPARE(Form1->PlanetList->lineEdit()->selectedText(), selected);
    QCOMPARE(ActivePlanet, active.isEmpty() ? nullptr : Universe->FindPlanet(active));
    QCOMPARE(Form1->Save->text(), active.isEmpty() ? kAdd : kSave);
    QCOMPARE(FieldTexts(), TextsOf(fieldsOf == "Earth" ? kEarthFields : kMarsFields));

    // Moving on to the fields changes neither the name nor the mode.
    QTest::mouseClick(Control<QLineEdit>("X"), Qt::LeftButton);
    // The focus has to have left the name box, since the checks below are about what happens then:
    // "earth" must not turn into "Earth" on the way.
    QVERIFY(Control<QLineEdit>("X")->hasFocus());
    QCOMPARE(Form1->PlanetList->currentText(), shown);
    QCOMPARE(ActivePlanet, active.isEmpty() ? nullptr : Universe->FindPlanet(active));
    QCOMPARE(FieldTexts(), TextsOf(fieldsOf == "Earth" ? kEarthFields : kMarsFields));
}

// Names are told apart by case: "earth" is a body of its own beside "Earth",
// whether the user goes on to the fields at once or presses Enter first.
void TestEditor::nameInOtherCaseAddsBody_data()
{
    QTest::addColumn<bool>("enter");
    QTest::newRow("on to the fields") << false;
    QTest::newRow("Enter, then the fields") << true;
}

void TestEditor::nameInOtherCaseAddsBody()
{
    QFETCH(bool, enter);
    addBody("Earth", kEarthFields);
    typeName("earth");
    // QComboBox handles Return itself and looks at the entered text; this must not swap "earth"
    // for the listed "Earth".
    if (enter)
        QTest::keyClick(Control<QComboBox>("PlanetList"), Qt::Key_Return);
    QCOMPARE(Form1->PlanetList->currentText(), QStringLiteral("earth"));
    QVERIFY(!ActivePlanet);
    fill(kMarsFields);
    click("Save");

    QCOMPARE(m_messages, QStringList());
    QCOMPARE(Universe->PlanetCount(), 2);
    const TPlanet *earth = FindBody("Earth"), *other = FindBody("earth");
    QVERIFY(earth && other);
    // The first body keeps its own values, 1, 2 and 3 units of 1e8 m; Mars's fields went into the
    // second one.
    COMPARE_VECTORS(Near, earth->FPosition, (TVector{1e8, 2e8, 3e8}));
    COMPARE_VECTORS(Near, other->FPosition, (TVector{-7e8, 8e8, 9e8}));
    QCOMPARE(Form1->PlanetList->currentText(), QStringLiteral("earth"));
    // Only the number and the presence of names are checked, because the order of two names that
    // differ in case alone is left open.
    QCOMPARE(ListedNames().size(), 2);
    QVERIFY(ListedNames().contains("earth"));
}

void TestEditor::clickingCircleSelectsBody()
{
    // A radius of 5 units at the origin gives a large circle, well away from Mars.
    const Fields earthFields{"0", "0", "0", "0", "0", "0", "1", "5"};
    addBody("Earth", earthFields);
    addBody("Mars", kMarsFields);
    // Another body has to be loaded first, or the click would have nothing to switch.
    QCOMPARE(Form1->PlanetList->currentText(), QStringLiteral("Mars"));

    TPlanet *earth = FindBody("Earth");
    QVERIFY(earth);
    QVERIFY(earth->isVisible());
    // A body is a widget of its own, and mouseClick() without a position hits its centre.
    QTest::mouseClick(earth, Qt::LeftButton);
    QCOMPARE(Form1->PlanetList->currentText(), QStringLiteral("Earth"));
    QCOMPARE(ActivePlanet, Universe->FindPlanet("Earth"));
    QCOMPARE(Form1->Save->text(), kSave);
    QCOMPARE(FieldTexts(), TextsOf(earthFields));
}

// ---- Deleting ---------------------------------------------------------------

void TestEditor::deleteBody()
{
    typeInto(Control<QLineEdit>("Track"), "100");
    addBody("Earth", kEarthFields);
    addBody("Mars", kMarsFields);
    addBody("Venus", kEarthFields);
    typeName("Mars");
    // Kept to show that deleting clears neither the fields nor the name: the editor goes back to
    // Add mode with everything still filled in.
    const QStringList fields = FieldTexts();
    const TPlanet *earth = FindBody("Earth"), *venus = FindBody("Venus");
    QVERIFY(earth && venus);
    const int earthPoints = earth->TrackCount(), venusPoints = venus->TrackCount();

    click("Delete");
    QVERIFY(!Universe->FindPlanet("Mars"));
    QCOMPARE(Universe->PlanetCount(), 2);
    QCOMPARE(ListedNames(), (QStringList{"Earth", "Venus"}));
    QCOMPARE(Form1->PlanetList->currentText(), QStringLiteral("Mars"));
    QVERIFY(!ActivePlanet);
    QCOMPARE(Form1->Save->text(), kAdd);
    QVERIFY(!Form1->Delete->isEnabled());
    QCOMPARE(FieldTexts(), fields);
    // A delete records two points for each body that remains, not one. The exact number ties the
    // test to how often the delete refreshes the view.
    QCOMPARE(earth->TrackCount(), earthPoints + 2);
    QCOMPARE(venus->TrackCount(), venusPoints + 2);
}

// ---- The colour dialog ----------------------------------------------------

void TestEditor::colourDialog_data()
{
    QTest::addColumn<bool>("loadFirst");        // a blue Earth is saved and stays loaded
    QTest::addColumn<QList<QColor>>("answers"); // invalid: cancelled
    QTest::addColumn<QColor>("saved");
    // A default-constructed QColor is invalid, which answerModal() turns into a cancel.
    const QColor cancel, red(Qt::red), green(Qt::green), blue(Qt::blue), white(Qt::white);
    QTest::newRow("confirmed") << false << QList<QColor>{red} << red;
    QTest::newRow("cancelled, nothing loaded") << false << QList<QColor>{cancel} << white;
    // A cancel also drops the colour confirmed before it. The editor falls back to white, not to
    // red.
    QTest::newRow("confirmed then cancelled, nothing loaded")
        << false << QList<QColor>{red, cancel} << white;
    QTest::newRow("confirmed after a load") << true << QList<QColor>{green} << green;
    QTest::newRow("cancelled after a load") << true << QList<QColor>{cancel} << blue;
    // After a load the fallback is the loaded body's colour, here blue, even though the new body
    // is saved under another name.
    QTest::newRow("confirmed then cancelled after a load")
        << true << QList<QColor>{red, cancel} << blue;
    QTest::newRow("confirmed twice") << true << QList<QColor>{red, green} << green;
}

void TestEditor::colourDialog()
{
    QFETCH(bool, loadFirst);
    QFETCH(QList<QColor>, answers);
    QFETCH(QColor, saved);
    if (loadFirst) {
        pickColour(Qt::blue);
        addBody("Earth", kEarthFields);
        QVERIFY(FindBody("Earth"));
        QCOMPARE(FindBody("Earth")->BrushColor(), QColor(Qt::blue));
    }
    typeName("Mars");
    fill(kMarsFields);
    // Forgets the opening that picked blue for Earth, so the count below matches this row's
    // answers alone.
    m_customColours.clear();
    for (const QColor &answer : answers)
        pickColour(answer);
    click("Save");

    QVERIFY(FindBody("Mars"));
    QCOMPARE(FindBody("Mars")->BrushColor(), saved);
    QCOMPARE(m_customColours.size(), answers.size());
    for (const QList<QColor> &custom : std::as_const(m_customColours)) {
        // Sixteen is the number of custom colour slots in QColorDialog; an empty list would
        // otherwise pass the loop below unnoticed.
        QCOMPARE(custom.size(), 16);
        for (const QColor &colour : custom)
            QCOMPARE(colour, QColor(Qt::white));
    }
}

// ---- The camera anchors ---------------------------------------------------

// Earth (1 mass unit) and the Moon (half of one) ten units apart on the x axis.
void TestEditor::savingSitOnAnchorSteps_data()
{
    QTest::addColumn<QString>("mass");
    QTest::addColumn<double>("earthMass"); // kg, after the save
    QTest::addColumn<bool>("fails");
    QTest::newRow("new mass") << "2" << 2 * kMass << false;
    // A refused mass must leave 1e22 kg in place, and the force below is then worked out from that
    // old mass.
    QTest::newRow("invalid mass") << "heavy" << kMass << true;
}

void TestEditor::savingSitOnAnchorSteps()
{
    QFETCH(QString, mass);
    QFETCH(double, earthMass);
    QFETCH(bool, fails);
    addBody("Earth", {"0", "0", "0", "0", "0", "0", "1", "1"});
    addBody("Moon", {"10", "0", "0", "0", "0", "0", "0.5", "1"});
    typeName("Earth");
    click("SitOn");
    TPlanet *earth = FindBody("Earth"), *moon = FindBody("Moon");
    QVERIFY(earth && moon);
    QCOMPARE(Universe->FSitOn, Universe->FindPlanet("Earth"));
    QCOMPARE(Form1->SitOn->text(), QStringLiteral("Get &off"));
    // Pressing the button alone works out no forces, so the ones found after the save come from
    // the save.
    COMPARE_VECTORS(Same, earth->FForce, (TVector{0, 0, 0}));
    const TVector earthAt = earth->FPosition, moonAt = moon->FPosition;

    typeInto(Control<QLineEdit>("Mass"), mass);
    click("Save");

    QCOMPARE(m_messages, fails ? QStringList{kInvalidBody} : QStringList());
    QVERIFY(Near(earth->FMass, earthMass));
    // The save brings the forces up to date but moves nothing: positions must match bit for bit,
    // and the velocities are still zero.
    COMPARE_VECTORS(Same, earth->FPosition, earthAt);
    COMPARE_VECTORS(Same, moon->FPosition, moonAt);
    // The pull along the line between them, ten distance units long.
    const double distance = 10 * kDistance;
    // With the new mass this is 6.67e-11 * 2e22 * 5e21 / (1e9)^2 = 6.67e15 N; with the old one it
    // is half that.
    const double pull = kGravity * earthMass * 0.5 * kMass / (distance * distance);
    // The Moon lies on the positive x side, so Earth is pulled towards +x and the Moon, by the
    // same amount, towards -x.
    COMPARE_VECTORS(Near, earth->FForce, (TVector{pull, 0, 0}));
    COMPARE_VECTORS(Near, moon->FForce, (TVector{-pull, 0, 0}));
    COMPARE_VECTORS(Same, earth->FVelocity, (TVector{0, 0, 0}));
    COMPARE_VECTORS(Same, moon->FVelocity, (TVector{0, 0, 0}));
}

// Looking at a target through the button. A body moving at 10^155 m/s turns
// with the rest; one whose position plus velocity is beyond any number stops
// the frame with one message, and every body keeps every bit it had.
void TestEditor::lookAtTurnsAllOrNothing_data()
{
    QTest::addColumn<QString>("z");
    QTest::addColumn<QString>("vz");
    QTest::addColumn<bool>("fails");
    QTest::newRow("fast body turns") << "1"
                                     << "1e155" << false;
    // Each number is finite alone: z is 1e300 * 1e8 = 1e308 m and the velocity is 1e308 m/s. Their
    // sum of 2e308 is not.
    QTest::newRow("far body stops the frame") << "1e300"
                                              << "1e308" << true;
}

void TestEditor::lookAtTurnsAllOrNothing()
{
    QFETCH(QString, z);
    QFETCH(QString, vz);
    QFETCH(bool, fails);
    addBody("Far", {"0", "0", z, "0", "0", vz, "1", "1"});
    addBody("Target", {"1", "1", "1", "0", "0", "0", "1", "0.1"});
    addBody("Other", {"-2", "3", "4", "1", "2", "3", "1", "0.1"});
    // Adding the bodies must raise no message, so the one counted later belongs to the turn.
    QCOMPARE(m_messages, QStringList());
    // Two vectors for each body, in the order of Bodies(). The lists from before and after can be
    // compared by index because no body is added or removed in between.
    const auto state = [] {
        QList<TVector> values;
        for (const TPlanet *b : uitest::Bodies())
            values << b->FPosition << b->FVelocity;
        return values;
    };
    const QList<TVector> before = state();
    // Squares of 10^155 overflow: lengths taken the long way round.
    const auto length = [](const TVector &v) { return std::hypot(std::hypot(v.x, v.y), v.z); };
    const double speed = length(FindBody("Far")->FVelocity);
    QVERIFY(std::isfinite(speed));

    typeName("Target");
    click("LookAt");
    // The target is set even when the frame fails; only the bodies stay as they were.
    QCOMPARE(Universe->FLookAt, Universe->FindPlanet("Target"));
    if (fails) {
        QCOMPARE(m_messages.size(), 1);
        const QList<TVector> after = state();
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i)
            COMPARE_VECTORS(Same, after[i], before[i]);
    } else {
        QCOMPARE(m_messages, QStringList());
        const TPlanet *target = FindBody("Target");
        // The target started one unit off in x and must land on exactly zero, not merely close to
        // it.
        QCOMPARE(target->FPosition.x, 0.0); // turned towards the viewer
        // A turn changes the direction of a velocity and not its length, so the speed may differ
        // by rounding only.
        QVERIFY(std::fabs(length(FindBody("Far")->FVelocity) - speed) <= 1e-12 * speed);
    }
}

// Earth carries one anchor, the Moon the other; Earth is deleted.
void TestEditor::deletingAnchorClearsIt_data()
{
    QTest::addColumn<QString>("onEarth");
    QTest::addColumn<QString>("onMoon");
    QTest::newRow("sit-on") << QStringLiteral("SitOn") << QStringLiteral("LookAt");
    QTest::newRow("look-at") << QStringLiteral("LookAt") << QStringLiteral("SitOn");
}

void TestEditor::deletingAnchorClearsIt()
{
    QFETCH(QString, onEarth);
    QFETCH(QString, onMoon);
    addBody("Earth", {"0", "0", "10", "0", "0", "0", "1", "1"});
    addBody("Moon", {"10", "0", "10", "0", "0", "0", "0.5", "1"});
    typeName("Earth");
    click(qPrintable(onEarth));
    typeName("Moon");
    click(qPrintable(onMoon));
    // Taken while both bodies exist. After the delete, earth is no longer used, and moon is still
    // needed to show that its anchor stayed.
    const PPlanet earth = Universe->FindPlanet("Earth"), moon = Universe->FindPlanet("Moon");
    // Maps a button's name to the anchor it sets, so that both rows can share the same checks.
    const auto anchor = [](const QString &button) -> PPlanet & {
        return button == "SitOn" ? Universe->FSitOn : Universe->FLookAt;
    };
    QCOMPARE(anchor(onEarth), earth);
    QCOMPARE(anchor(onMoon), moon);

    // Earth has to be loaded again, both because the caption is checked for the loaded body and
    // because Delete acts on it.
    typeName("Earth");
    QCOMPARE(Form1->findChild<QPushButton *>(onEarth)->text(),
             onEarth == "SitOn" ? QStringLiteral("Get &off") : QStringLiteral("Fixed loo&k"));
    click("Delete");
    QVERIFY(!Universe->FindPlanet("Earth"));
    // Only the anchor on the deleted body is cleared; the one on the Moon stays set.
    QCOMPARE(anchor(onEarth), nullptr);
    QCOMPARE(anchor(onMoon), moon);
    QCOMPARE(m_messages, QStringList());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
