// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: layout, the body editor, the run control and the opening of
// the units dialog. Every handler runs on the user-interface thread. A timer
// tick runs its steps with a poll that lets the window answer meanwhile (Stop,
// closing, a box), then draws one frame.
#include "ui/main.h"

#include "core/bodyvalues.h"
#include "core/history.h"
#include "core/tick.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "ui/desktop.h"
#include "ui/diagnostics.h"
#include "ui/prefs.h"
#include "ui/systemfile.h"
#include "ui/viewcontrol.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

// Program-wide, as the handlers and the units dialog reach them by these names:
// the main window (owned by main()), the universe it shows (owned by the
// window, which deletes it), and the editor's current body (a reference cell
// owned by the universe's list; null when there is none).
TForm1 *Form1 = nullptr;
TUniverse *Universe = nullptr;
PPlanet ActivePlanet = nullptr;

namespace {

const QString kInvalidBody = QStringLiteral("Invalid value(s) in input field(s)!!");
const QString kInvalidTrack = QStringLiteral("Invalid value in input field!!");
const QString kStartCaption = QStringLiteral("S&tart");
const QString kStopCaption = QStringLiteral("S&top");
const QString kSitOnCaption = QStringLiteral("Sit &on");
const QString kGetOffCaption = QStringLiteral("Get &off");
const QString kLookAtCaption = QStringLiteral("Loo&k at");
const QString kFixedLookCaption = QStringLiteral("Fixed loo&k");

// Writes a field only when its text changes, so a refresh while the user
// works elsewhere does not move cursors or selections. A long number shows
// from its start, where its sign and leading digits are.
void SetText(QLineEdit *edit, const QString &text)
{
    if (edit->text() == text)
        return;
    edit->setText(text);
    if (!edit->hasFocus())
        edit->setCursorPosition(0);
}

// Index at which name belongs in a list sorted without regard to case.
int SortedIndex(const QComboBox *box, const QString &name)
{
    int i = 0;
    while (i < box->count() && QString::compare(box->itemText(i), name, Qt::CaseInsensitive) <= 0)
        ++i;
    return i;
}

} // namespace

TForm1::TForm1()
{
    Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Simulation"));
    setFont(WindowFont());
    move(222, 111);
    resize(630, 547); // a 638 × 574 window with its frame
    CreateControls();
    // At its smallest the window shows the whole control column with its
    // margins, and beside it a view wide enough for the scale bar's legend.
    setMinimumSize(CheckedAdd(Popis->geometry().right() + 1 + 10, PlanetInfo->width() + 10),
                   Simulation->height() + PlanetInfo->height() + 30);
    m_history = std::make_unique<THistory>();
    FitOnScreen();
    FormCreate();
    CreateSystemMenu();
    CreateHistoryActions();
    ResetHistory();
    new TDesktop(this);     // owned by the window
    new TViewControl(this); // owned by the window
    CreateOrbitEntries();
    CreateQuitAction();
    m_alive = true;
}

// A screen whose available area is smaller than the opening window (a small
// screen, or a high-DPI one at a large scale factor) gets a window that fits
// it, as small as it must be but no smaller than its minimum, moved only as
// far as it must be.
void TForm1::FitOnScreen()
{
    const QScreen *screen = QGuiApplication::screenAt(pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame's share of the opening window: 638 × 574 outside, 630 × 547 inside.
    const QSize frame(8, 27);
    const QSize fitted = size().boundedTo(area.size() - frame).expandedTo(minimumSize());
    if (fitted != size())
        resize(fitted);
    const QSize outer = fitted + frame;
    const int x = std::max(area.left(), std::min(pos().x(), area.right() + 1 - outer.width()));
    const int y = std::max(area.top(), std::min(pos().y(), area.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != pos())
        move(x, y);
}

TForm1::~TForm1()
{
    // Controls emit signals while they are torn down; none may reach a
    // handler of a window that is half gone.
    m_alive = false;
    // The units dialog stays above this window but is not owned by it: the
    // program deletes it on its own.
    if (Preferences && Preferences->parentWidget() == this)
        Preferences->setParent(nullptr, Preferences->windowFlags());
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
    Timer1->stop();
    if (m_ticking) {
        // Destroyed from a long tick's event handling: the tick returns into
        // the universe, which goes once the tick has returned.
        Universe->setParent(nullptr);
        Universe->deleteLater();
    } else {
        delete Universe;
    }
    Universe = nullptr;
    ActivePlanet = nullptr;
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::CreateControls()
{
    PlanetInfo = Place<QGroupBox>(this, "PlanetInfo", 480, 8, 129, 337);
    PlanetInfo->setTitle(QStringLiteral("PlanetInfo"));
    Label1 = PlaceLabel(PlanetInfo, "Label1", 8, 24, 31, 13, QStringLiteral("Name:"));
    PlanetList = Place<QComboBox>(PlanetInfo, "PlanetList", 8, 40, 113, 21);
    PlanetList->setEditable(true);
    PlanetList->setInsertPolicy(QComboBox::NoInsert);
    PlanetList->setEditText(QStringLiteral("Planets..."));
    PlanetList->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    PlanetList->completer()->setCompletionMode(QCompleter::InlineCompletion);
    Label2 = PlaceLabel(PlanetInfo, "Label2", 8, 72, 40, 13, QStringLiteral("Position:"));
    X = PlaceEdit(PlanetInfo, "X", 8, 88, 33, QStringLiteral("X"));
    Y = PlaceEdit(PlanetInfo, "Y", 48, 88, 33, QStringLiteral("Y"));
    Z = PlaceEdit(PlanetInfo, "Z", 88, 88, 33, QStringLiteral("Z"));
    Label5 = PlaceLabel(PlanetInfo, "Label5", 8, 112, 40, 13, QStringLiteral("Velocity:"));
    VX = PlaceEdit(PlanetInfo, "VX", 8, 128, 33, QStringLiteral("0"));
    VY = PlaceEdit(PlanetInfo, "VY", 48, 128, 33, QStringLiteral("0"));
    VZ = PlaceEdit(PlanetInfo, "VZ", 88, 128, 33, QStringLiteral("0"));
    VX->setToolTip(QStringLiteral("X"));
    VY->setToolTip(QStringLiteral("Y"));
    VZ->setToolTip(QStringLiteral("Z"));
    Label3 = PlaceLabel(PlanetInfo, "Label3", 8, 152, 28, 13, QStringLiteral("Mass:"));
    Mass = PlaceEdit(PlanetInfo, "Mass", 8, 168, 113, QStringLiteral("Mass"));
    Label4 = PlaceLabel(PlanetInfo, "Label4", 8, 192, 36, 13, QStringLiteral("Radius:"));
    Polomer = PlaceEdit(PlanetInfo, "Polomer", 8, 208, 113, QStringLiteral("Radius"));
    Collour = PlaceButton(PlanetInfo, "Collour", 8, 240, 113, 25, QStringLiteral("&Color"));
    Save = PlaceButton(PlanetInfo, "Save", 8, 272, 49, 25, QStringLiteral("&Save"));
    Delete = PlaceButton(PlanetInfo, "Delete", 64, 272, 57, 25, QStringLiteral("&Delete"));
    SitOn = PlaceButton(PlanetInfo, "SitOn", 8, 304, 49, 25, kSitOnCaption);
    LookAt = PlaceButton(PlanetInfo, "LookAt", 64, 304, 57, 25, kLookAtCaption);

    Simulation = Place<QGroupBox>(this, "Simulation", 480, 352, 129, 169);
    Simulation->setTitle(QStringLiteral("Simulation"));
    Label6 = PlaceLabel(Simulation, "Label6", 8, 24, 63, 13, QStringLiteral("Track lenght:"));
    Track = PlaceEdit(Simulation, "Track", 8, 40, 89, QStringLiteral("0"));
    Label7 = PlaceLabel(Simulation, "Label7", 104, 48, 5, 13, QStringLiteral("s"));
    Start = PlaceButton(Simulation, "Start", 8, 72, 113, 25, kStartCaption);
    PreferencesButton =
        PlaceButton(Simulation, "Preferences", 8, 104, 113, 25, QStringLiteral("&Preferences"));
    Exit = PlaceButton(Simulation, "Exit", 8, 136, 113, 25, QStringLiteral("E&xit"));

    Popis = PlaceLabel(this, "Popis", 128, 16, 105, 17, QStringLiteral("100 length units (z=0)"));
    Popis->setAutoFillBackground(true);
    QPalette legend = Popis->palette();
    legend.setColor(QPalette::Window, Qt::black);
    legend.setColor(QPalette::WindowText, Qt::white);
    Popis->setPalette(legend);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    ColorDiag = new QColorDialog(Qt::white, this);
    ColorDiag->setObjectName(QStringLiteral("ColorDiag"));
    ColorDiag->setOption(QColorDialog::DontUseNativeDialog);

    SetTabChain({PlanetList, X, Y, Z, VX, VY, VZ, Mass, Polomer, Collour, Save, Delete, SitOn,
                 LookAt, Track, Start, PreferencesButton, Exit});

    // The user's edits of the name, the completion included, and list choices
    // select the body; text the program writes is written with signals blocked.
    // Every handler reports its own errors.
    connect(PlanetList->lineEdit(), &QLineEdit::textChanged, this,
            Reported(this, &TForm1::PlanetListChange));
    connect(PlanetList, &QComboBox::textActivated, this, Reported(this, &TForm1::PlanetListChange));
    // When editing ends (focus leaves, Enter) the combo box would replace a
    // name that matches a listed one but for case by the listed one. Names
    // differ by case: "earth" stays a new body beside "Earth".
    disconnect(PlanetList->lineEdit(), &QLineEdit::editingFinished, PlanetList, nullptr);
    connect(Collour, &QPushButton::clicked, this, Reported(this, &TForm1::CollourClick));
    connect(Save, &QPushButton::clicked, this, Reported(this, &TForm1::SaveClick));
    connect(Delete, &QPushButton::clicked, this, Reported(this, &TForm1::DeleteClick));
    connect(SitOn, &QPushButton::clicked, this, Reported(this, &TForm1::SitOnClick));
    connect(LookAt, &QPushButton::clicked, this, Reported(this, &TForm1::LookAtClick));
    connect(Track, &QLineEdit::textChanged, this, Reported([this] {
                if (!m_alive)
                    return;
                // Typing into the field is one change until something else happens.
                BeginChange(m_trackText);
                ReadTrack(true);
                CommitChange(QStringLiteral("track length"), true);
            }));
    connect(Start, &QPushButton::clicked, this, Reported(this, &TForm1::StartClick));
    connect(PreferencesButton, &QPushButton::clicked, this,
            Reported(this, &TForm1::PreferencesClick));
    connect(Exit, &QPushButton::clicked, this, Reported(this, &TForm1::ExitClick));
    connect(Timer1, &QTimer::timeout, this, Reported(this, &TForm1::Timer1Timer));
    PlanetList->setFocus();
}

void TForm1::FormCreate()
{
    delete Universe; // a fresh program state for every main window
    Universe = new TUniverse(this);
    Universe->show();
    FLastColor = Qt::white;
    Rearrange();
    Popis->raise();
    ActivePlanet = nullptr;
    Universe->Redraw();
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_ticking)
        m_rearrangeAfterTick = true;
    else if (m_alive)
        Reported(this, &TForm1::aktualize)();
}

void TForm1::aktualize() { Rearrange(); }

void TForm1::Rearrange()
{
    const int infoLeft = CheckedSub(CheckedSub(width(), PlanetInfo->width()), 10);
    PlanetInfo->move(infoLeft, 10);
    Simulation->move(infoLeft, CheckedAdd(CheckedAdd(PlanetInfo->y(), PlanetInfo->height()), 10));
    Universe->setGeometry(10, 10, CheckedSub(infoLeft, 20), CheckedSub(height(), 20));
    Universe->FImage->resize(CheckedSub(Universe->width(), 2), CheckedSub(Universe->height(), 2));
    PlanetListChange();
    TrackChange();
    Universe->Redraw();
}

// ---- Body editor ------------------------------------------------------------

void TForm1::SetNameText(const QString &text)
{
    if (PlanetList->currentText() == text)
        return;
    const QSignalBlocker boxBlocker(PlanetList);
    const QSignalBlocker editBlocker(PlanetList->lineEdit());
    PlanetList->setEditText(text);
}

void TForm1::InsertName(const QString &name)
{
    // A combo box that gains its first item shows it: keep the typed text.
    const QString text = PlanetList->currentText();
    const QSignalBlocker boxBlocker(PlanetList);
    const QSignalBlocker editBlocker(PlanetList->lineEdit());
    PlanetList->insertItem(SortedIndex(PlanetList, name), name);
    PlanetList->setEditText(text);
}

// Rebuilds the name list from the universe, sorted, with text in the name box.
void TForm1::ListNamesShowing(const QString &text)
{
    QStringList names;
    Universe->ListNames(names);
    names.sort(Qt::CaseInsensitive);
    const QSignalBlocker boxBlocker(PlanetList);
    const QSignalBlocker editBlocker(PlanetList->lineEdit());
    PlanetList->clear();
    PlanetList->addItems(names);
    PlanetList->setEditText(text);
}

void TForm1::PlanetListChange()
{
    if (!Universe)
        return;
    ActivePlanet = Universe->FindPlanet(PlanetList->currentText());
    if (ActivePlanet) {
        TPlanet &b = **ActivePlanet;
        SetNameText(b.FName);
        SetText(Mass, RealToText(b.GetMass()));
        SetText(Polomer, RealToText(b.GetRadius()));
        const TVector p = b.GetPosition();
        SetText(X, RealToText(p.x));
        SetText(Y, RealToText(p.y));
        SetText(Z, RealToText(p.z));
        // An open colour dialog keeps the user's choice; the held colour is
        // settled when it closes.
        if (!ColorDiag->isVisible())
            ColorDiag->setCurrentColor(b.BrushColor());
        FLastColor = b.BrushColor();
        const TVector v = b.GetVelocity();
        SetText(VX, RealToText(v.x));
        SetText(VY, RealToText(v.y));
        SetText(VZ, RealToText(v.z));
    }
    const bool active = ActivePlanet != nullptr;
    Save->setText(active ? QStringLiteral("&Save") : QStringLiteral("&Add"));
    Delete->setEnabled(active);
    SitOn->setEnabled(active);
    LookAt->setEnabled(active);
    SitOn->setText(active && Universe->FSitOn == ActivePlanet ? kGetOffCaption : kSitOnCaption);
    LookAt->setText(active && Universe->FLookAt == ActivePlanet ? kFixedLookCaption
                                                                : kLookAtCaption);
    emit EditorBodyShown();
}

void TForm1::SetActivePlanet(TPlanet *sender)
{
    SetNameText(sender->FName);
    PlanetListChange();
}

namespace {

// What a save may change of a body, to put back when the save is refused:
// its values, and its track, which the save's rendering of the body extends
// by a point and may trim.
struct SavedBody {
    TBodyValues values;
    QList<TVector> track;

    explicit SavedBody(const TPlanet &b) : values(ValuesOf(b))
    {
        for (const TTrackPoint *p = b.FTrack; p; p = p->next)
            track << p->value;
    }

    void Restore(TPlanet &b) const
    {
        ApplyValues(b, values);
        // The track's points as they were, in the nodes it has now; a
        // trimmed point comes back in a node of its own.
        b.SetTrack(int(track.size()), [this](int k) { return track[k]; });
    }
};

} // namespace

void TForm1::SaveClick()
{
    // A new body beyond the most a universe holds is refused before anything
    // changes.
    if (!ActivePlanet && Universe->PlanetCount() >= kMostBodies) {
        ShowMessage(this, QStringLiteral("The system already has %1 bodies, the most it can hold: "
                                         "no body was added.")
                              .arg(kMostBodies));
        return;
    }
    BeginChange();
    const PPlanet pressedOn = ActivePlanet;
    PPlanet target = nullptr;
    bool created = false;
    bool error = false;
    // A save stores every field or none: all the texts are read first, and
    // an existing body that cannot take the values, or cannot be drawn with
    // them, gets back exactly what it had.
    std::optional<SavedBody> before;
    try {
        const TVector position{TextToReal(X->text()), TextToReal(Y->text()), TextToReal(Z->text())};
        const TVector velocity{TextToReal(VX->text()), TextToReal(VY->text()),
                               TextToReal(VZ->text())};
        const double mass = TextToReal(Mass->text());
        const double radius = TextToReal(Polomer->text());
        if (ActivePlanet) {
            target = ActivePlanet;
            before.emplace(**target);
        } else {
            const QString name = PlanetList->currentText();
            target = new TPlanet *(new TPlanet(&Universe, name));
            created = true;
            connect(*target, &TShape::clicked, this,
                    Reported([this, body = *target] { SetActivePlanet(body); }));
            // A body needs a name; the fields are still stored so that their
            // errors show the same way.
            if (name.isEmpty())
                error = true;
        }
        TPlanet &b = **target;
        b.SetPosition(position);
        b.SetVelocity(velocity);
        b.SetBrushColor(ColorDiag->currentColor());
        b.SetMass(mass);
        b.SetRadius(radius);
    } catch (const std::exception &) {
        error = true;
    }

    if (error) {
        if (before)
            before->Restore(**target);
        ShowMessage(this, kInvalidBody);
        if (created) {
            delete *target;
            delete target;
            target = nullptr;
        }
    } else if (created) {
        Universe->AddPlanet(target);
        InsertName((*target)->FName);
    }
    // Forces follow the anchor's new values, so its arrow is right at once.
    if (pressedOn && (pressedOn == Universe->FSitOn || pressedOn == Universe->FLookAt))
        Universe->Step(0);
    ActivePlanet = target;
    PlanetList->repaint();
    Rearrange();
    if (!error) {
        EditedBodies();
        CommitChange((created ? QStringLiteral("add ") : QStringLiteral("edit ")) +
                     (*target)->FName);
    }
}

void TForm1::DeleteClick()
{
    BeginChange();
    const QString name = PlanetList->currentText();
    const bool found = Universe->FindPlanet(name) != nullptr;
    Universe->DeletePlanet(name);
    ActivePlanet = Universe->FindPlanet(name);
    ListNamesShowing(name);
    Rearrange();
    Universe->Redraw();
    if (found) {
        EditedBodies();
        CommitChange(QStringLiteral("delete ") + name);
    }
}

void TForm1::CollourClick()
{
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, Qt::white);
    const QColor start = ColorDiag->currentColor();
    ColorDiag->setCurrentColor(start);
    if (ColorDiag->exec() == QDialog::Accepted)
        ColorDiag->setCurrentColor(ColorDiag->selectedColor());
    else
        ColorDiag->setCurrentColor(FLastColor);
}

// ---- Run control ------------------------------------------------------------

void TForm1::StartClick()
{
    if (Start->text() == kStartCaption) {
        // Going on from an earlier tick drops the later ones.
        m_history->BeginRun(*Universe, Track->text(), PlanetList->currentText());
        Start->setText(kStopCaption);
        Timer1->setInterval(kTickIntervalMs);
        Timer1->start();
    } else {
        Start->setText(kStartCaption);
        Timer1->stop();
        m_abandonTick = true;
    }
    UpdateHistoryActions();
}

// Stops the simulation if it runs, as its button would.
void TForm1::StopRun()
{
    if (Start->text() != kStartCaption)
        StartClick();
}

void TForm1::Timer1Timer()
{
    if (!m_alive || m_ticking)
        return;
    try {
        if (!RunTickMotion())
            return; // abandoned; the window may be gone
        const std::vector<TUniverse::TBodyMerge> merges = Universe->TakeMerges();
        FollowMerges(merges);
        Rearrange();
        m_history->RecordTick(*Universe, Track->text(), PlanetList->currentText());
        m_diagnostics->RecordMerges(merges);
        UpdateHistoryActions();
        emit Ticked();
    } catch (const std::exception &error) {
        // A fault that comes back every tick is reported once: the run stops.
        // Bodies that merged before a step failed are gone all the same.
        FollowMerges(Universe->TakeMerges());
        StopRun();
        ReportTickError(QString::fromUtf8(error.what()));
    }
}

void TForm1::FollowMerges(const std::vector<TUniverse::TBodyMerge> &merges)
{
    if (merges.empty())
        return;
    // The editor showing a body that merged away shows the body it merged
    // into; the name list loses the names.
    QString shown = PlanetList->currentText();
    for (const TUniverse::TBodyMerge &merge : merges)
        if (shown == merge.merged)
            shown = merge.survivor;
    ListNamesShowing(shown);
    PlanetListChange();
}

namespace {

// After this long a tick lets the window answer.
constexpr qint64 kAnswerAfterMs = 1000;
// While it answers, the window handles its events this often.
constexpr qint64 kAnswerEveryMs = 40;

// While a long tick runs, the bodies are half-way through it: only the Stop
// button and the windows' closing may be used. Every other input to a widget
// or an action is held back, except in a modal box that opens meanwhile.
class TTickInputGuard : public QObject {
public:
    explicit TTickInputGuard(QWidget *stop) : m_stop(stop) { qApp->installEventFilter(this); }
    ~TTickInputGuard() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            break;
        default:
            return false;
        }
        // A window system's window hands the event on to its widgets.
        if (watched->isWindowType())
            return false;
        if (watched == m_stop)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        QWidget *modal = QApplication::activeModalWidget();
        if (widget && modal && widget->window() == modal)
            return false;
        return true;
    }

private:
    QPointer<QWidget> m_stop;
};

} // namespace

// One tick's motion. A tick that takes longer than about a second lets the
// window answer Stop and closing, shows its progress, and is abandoned by
// either: the bodies are then as before it. Returns whether the tick is
// whole; after an abandoned tick the window may be gone.
bool TForm1::RunTickMotion()
{
    const QPointer<TForm1> self(this);
    // Kept by the window's destructor until the tick has returned.
    TUniverse *universe = Universe;
    QElapsedTimer clock;
    clock.start();
    qint64 answered = 0;
    std::optional<TTickInputGuard> guard;
    auto poll = [&](double done) {
        const qint64 now = clock.elapsed();
        if (now < kAnswerAfterMs || now - answered < kAnswerEveryMs)
            return true;
        if (!guard)
            guard.emplace(Start);
        ShowTickProgress(done);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        answered = clock.elapsed();
        return self && !m_abandonTick;
    };

    m_ticking = true;
    m_abandonTick = false;
    // The tick's end in every way it can end: returned, abandoned or thrown.
    struct End {
        TForm1 *form;
        const QPointer<TForm1> &self;
        std::optional<TTickInputGuard> &guard;
        ~End()
        {
            guard.reset();
            if (!self)
                return;
            form->m_ticking = false;
            if (form->m_tickProgress)
                form->m_tickProgress->hide();
        }
    } end{this, self, guard};
    const bool whole = universe->AdvanceTick(universe->FTimeScale, poll);
    if (!self)
        return false;
    // A whole tick ends in a refresh anyway; an abandoned one refreshes for
    // a resize that waited.
    if (std::exchange(m_rearrangeAfterTick, false) && !whole) {
        m_ticking = false;
        Rearrange();
    }
    return whole;
}

void TForm1::ShowTickProgress(double done)
{
    if (!m_tickProgress) {
        m_tickProgress = new QLabel(this);
        m_tickProgress->setObjectName(QStringLiteral("TickProgress"));
        m_tickProgress->setAutoFillBackground(true);
        m_tickProgress->setPalette(Popis->palette());
    }
    m_tickProgress->setText(QStringLiteral(" This tick is %1 % done; Stop abandons it ")
                                .arg(int(std::floor(done * 100.0))));
    m_tickProgress->adjustSize();
    // In the view's lower left corner, inside its frame.
    const QRect view = Universe->geometry();
    m_tickProgress->move(view.left() + 2, view.bottom() - 1 - m_tickProgress->height());
    m_tickProgress->raise();
    m_tickProgress->show();
}

void TForm1::ReportTickError(const QString &text)
{
    if (MessageOpen()) {
        // Boxes never stack: report once the open one is closed.
        QTimer::singleShot(200, this, [this, text] { ReportTickError(text); });
        return;
    }
    ShowException(std::runtime_error(text.toStdString()));
}

void TForm1::TrackChange() { ReadTrack(false); }

void TForm1::ReadTrack(bool userEdit)
{
    if (!Universe || (userEdit && !m_alive))
        return;
    const QString text = Track->text();
    if (text.isEmpty())
        return;
    try {
        Universe->FTrackLength = TrackSegments(text);
        m_reportedTrack.clear();
    } catch (const std::exception &) {
        // A refresh repeats the message only for a text not yet reported, so
        // a running simulation does not bring it back at every tick.
        if (userEdit || text != m_reportedTrack) {
            if (ShowMessage(this, kInvalidTrack))
                m_reportedTrack = text;
        }
    }
}

namespace {

QString NameOf(PPlanet body) { return body ? (*body)->FName : QString(); }

} // namespace

void TForm1::SitOnClick()
{
    BeginChange();
    const bool sit = SitOn->text() == kSitOnCaption;
    const QString change = sit ? QStringLiteral("sit on ") + NameOf(ActivePlanet)
                               : QStringLiteral("get off ") + NameOf(Universe->FSitOn);
    Universe->FSitOn = sit ? ActivePlanet : nullptr;
    Universe->Redraw();
    PlanetListChange();
    CommitChange(change.trimmed());
}

void TForm1::LookAtClick()
{
    BeginChange();
    const bool look = LookAt->text() == kLookAtCaption;
    const QString change =
        look ? QStringLiteral("look at ") + NameOf(ActivePlanet) : QStringLiteral("fixed look");
    Universe->FLookAt = look ? ActivePlanet : nullptr;
    Universe->Redraw();
    PlanetListChange();
    CommitChange(change.trimmed());
}

// ---- Units dialog and exit --------------------------------------------------

void TForm1::PreferencesClick()
{
    StopRun();
    BeginChange();
    TPreferences &dialog = *Preferences;
    connect(&dialog, &TPreferences::unitsStored, this, &TForm1::UnitsStored, Qt::UniqueConnection);
    dialog.ShowUnits(*Universe);
    // The dialog belongs to the main window, as its transient window: it
    // stays above it, so the disabled main window never hides it.
    if (dialog.parentWidget() != this)
        dialog.setParent(this, dialog.windowFlags());

    // A window learns its frame when it is created (winId creates it): before
    // the first opening the dialog's frame geometry would be its bare client area.
    dialog.winId();
    const QRect outer = frameGeometry();
    const QRect inner = dialog.frameGeometry();
    dialog.move(RoundToInt32(outer.left() + outer.width() / 2.0 - inner.width() / 2.0),
                RoundToInt32(outer.top() + outer.height() / 2.0 - inner.height() / 2.0));
    dialog.show();
    setEnabled(false);
    dialog.setEnabled(true);
    dialog.activateWindow();
}

void TForm1::UnitsStored() { CommitChange(QStringLiteral("units")); }

void TForm1::ExitClick() { close(); }

void TForm1::closeEvent(QCloseEvent *event)
{
    Timer1->stop();
    m_abandonTick = true;
    if (Preferences)
        Preferences->hide();
    // A window of its own must not keep the program running.
    if (m_diagnostics)
        m_diagnostics->hide();
    event->accept();
}
