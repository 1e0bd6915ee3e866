// SPDX-License-Identifier: GPL-3.0-or-later
// The view in the user's hands (see viewcontrol.h). Every change goes to the
// universe's view and is drawn by Repaint: no camera step, no track point,
// nothing kept in the history or in files.
#include "ui/viewcontrol.h"

#include "platform/application.h"
#include "platform/numtext.h"
#include "ui/main.h"

#include <QAction>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSettings>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Both names are keys in the stored settings. If either string changes, the choice kept under the
// old one is no longer found and reads as its default, false.
const QString kShowNamesKey = QStringLiteral("view/showNames");
const QString kColouredTracksKey = QStringLiteral("view/colouredTracks");
// LegendText returns this as it stands at a zoom of exactly 1 and builds the text for other zooms
// with the same ending.
const QString kUntouchedLegend = QStringLiteral("100 length units (z=0)");

// Names the store explicitly, so it does not depend on names set on the application object. Each
// call makes a short-lived QSettings, which writes its pending changes when it is destroyed at the
// end of the caller's statement.
QSettings Settings()
{
    return QSettings(QStringLiteral("Simulation"), QStringLiteral("Simulation"));
}

// A point of the view in whole pixels from its centre, which may lie on a
// half pixel: whole and half pixels keep the zoom exactly reversible.
void FromCentre(const QPointF &at, double &x, double &y)
{
    // Rounds to the nearest whole pixel before the centre is subtracted. In a view 801 wide the
    // centre is 400.5, so a cursor at 400.2 becomes pixel 400 and x is -0.5.
    const QPoint pixel = at.toPoint();
    x = pixel.x() - Universe->width() / 2.0;
    y = pixel.y() - Universe->height() / 2.0;
}

} // namespace

// Universe and the form's Popis and SystemMenu must exist by now, as all three are used here. The
// form is the parent and deletes this object with itself.
TViewControl::TViewControl(TForm1 *form) : QObject(form), m_form(form)
{
    setObjectName(QStringLiteral("ViewControl"));
    // Taken before UpdateLegend can widen the label, as every later placing starts from this
    // rectangle.
    m_legendGeometry = form->Popis->geometry();
    // The variable's address, not its present value: the view finds whichever body is active when
    // it looks, without being told of a change.
    Universe->FView.markedBody = &ActivePlanet;
    CreateMenu();
    Universe->installEventFilter(this);
    connect(form, &TForm1::SystemOpened, this, [this] {
        // A system opened is seen as it comes; Show names and Coloured
        // tracks stay as the user set them.
        Universe->FView.Reset();
        // Reset can change the zoom, so the length beside the bar has to be worked out again.
        UpdateLegend();
    });
    connect(form, &TForm1::EditorBodyShown, this, &TViewControl::EditorBodyShown);
}

// Text after a tab goes into the menu's shortcut column, but no QAction shortcut is registered by
// it. The key must therefore also have its case in Key. The action is returned so that the caller
// can add a tooltip.
QAction *TViewControl::AddKeyAction(QMenu *menu, const char *name, const QString &text,
                                    const QString &key, void (TViewControl::*handler)())
{
    // The key is shown beside the entry; the view handles it itself while it
    // has the focus, so that arrow keys stay the fields' elsewhere.
    QAction *action = menu->addAction(text + QLatin1Char('\t') + key);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, Reported(this, handler));
    return action;
}

void TViewControl::CreateMenu()
{
    QMenu *system = m_form->SystemMenu;
    m_menu = new QMenu(QStringLiteral("&View"), system);
    m_menu->setObjectName(QStringLiteral("ViewMenu"));
    m_menu->setToolTipsVisible(true);
    // A group of its own after the entries for files.
    QAction *before = nullptr;
    // The loop stops one short of the end so that entries[i + 1] exists. If SaveSystem is last or
    // absent, before stays null and both inserts below append to the menu. Otherwise the separator
    // and then the submenu go in front of the entry that followed SaveSystem.
    const QList<QAction *> entries = system->actions();
    for (int i = 0; i + 1 < entries.size(); ++i)
        if (entries[i]->objectName() == QLatin1String("SaveSystem"))
            before = entries[i + 1];
    system->insertSeparator(before);
    system->insertMenu(before, m_menu);

    AddKeyAction(m_menu, "ZoomIn", QStringLiteral("Zoom &in"), QStringLiteral("+"),
                 &TViewControl::ZoomIn)
        ->setToolTip(QStringLiteral("The mouse wheel zooms about the cursor"));
    AddKeyAction(m_menu, "ZoomOut", QStringLiteral("Zoom &out"), QStringLiteral("-"),
                 &TViewControl::ZoomOut);
    QMenu *turn = m_menu->addMenu(QStringLiteral("&Turn"));
    turn->setObjectName(QStringLiteral("TurnMenu"));
    turn->setToolTipsVisible(true);
    turn->menuAction()->setToolTip(
        QStringLiteral("Drag on the background to turn about the centre of mass"));
    AddKeyAction(turn, "TurnLeft", QStringLiteral("&Left"), QStringLiteral("Left"),
                 &TViewControl::TurnLeft);
    AddKeyAction(turn, "TurnRight", QStringLiteral("&Right"), QStringLiteral("Right"),
                 &TViewControl::TurnRight);
    AddKeyAction(turn, "TurnUp", QStringLiteral("&Up"), QStringLiteral("Up"),
                 &TViewControl::TurnUp);
    AddKeyAction(turn, "TurnDown", QStringLiteral("&Down"), QStringLiteral("Down"),
                 &TViewControl::TurnDown);
    QMenu *pan = m_menu->addMenu(QStringLiteral("&Move"));
    pan->setObjectName(QStringLiteral("MoveMenu"));
    pan->menuAction()->setToolTip(
        QStringLiteral("Drag with the middle button, or with Shift, to move the picture"));
    AddKeyAction(pan, "PanLeft", QStringLiteral("&Left"), QStringLiteral("Shift+Left"),
                 &TViewControl::PanLeft);
    AddKeyAction(pan, "PanRight", QStringLiteral("&Right"), QStringLiteral("Shift+Right"),
                 &TViewControl::PanRight);
    AddKeyAction(pan, "PanUp", QStringLiteral("&Up"), QStringLiteral("Shift+Up"),
                 &TViewControl::PanUp);
    AddKeyAction(pan, "PanDown", QStringLiteral("&Down"), QStringLiteral("Shift+Down"),
                 &TViewControl::PanDown);
    m_menu->addSeparator();
    AddKeyAction(m_menu, "ResetView", QStringLiteral("&Reset view"), QStringLiteral("Home"),
                 &TViewControl::ResetView);
    AddKeyAction(m_menu, "FitView", QStringLiteral("&Fit"), QStringLiteral("F"),
                 &TViewControl::FitView)
        ->setToolTip(QStringLiteral("Zoom and move so that every body in front is in view"));
    m_menu->addSeparator();
    AddAids();
}

// Show names and Coloured tracks, remembered from one run to the next.
void TViewControl::AddAids()
{
    m_showNames = m_menu->addAction(QStringLiteral("Show &names"));
    m_showNames->setObjectName(QStringLiteral("ShowNames"));
    m_showNames->setCheckable(true);
    // Set before toggled is connected, so restoring the stored choice neither writes it back nor
    // repaints.
    m_showNames->setChecked(Settings().value(kShowNamesKey, false).toBool());
    // The signal carries a bool, while Reported is given a callable without arguments. The inner
    // lambda therefore captures the value, and the wrapped result is called at once.
    connect(m_showNames, &QAction::toggled, this,
            [this](bool on) { Reported([this, on] { SetShowNames(on); })(); });
    m_colouredTracks = m_menu->addAction(QStringLiteral("&Coloured tracks"));
    m_colouredTracks->setObjectName(QStringLiteral("ColouredTracks"));
    m_colouredTracks->setCheckable(true);
    m_colouredTracks->setChecked(Settings().value(kColouredTracksKey, false).toBool());
    connect(m_colouredTracks, &QAction::toggled, this,
            [this](bool on) { Reported([this, on] { SetColouredTracks(on); })(); });
    // The handlers did not run while the marks were restored, so the view gets both values here.
    Universe->FView.showNames = m_showNames->isChecked();
    Universe->FView.colouredTracks = m_colouredTracks->isChecked();
    if (Universe->FView.showNames || Universe->FView.colouredTracks)
        Universe->Repaint();
}

void TViewControl::SetShowNames(bool on)
{
    Settings().setValue(kShowNamesKey, on);
    Universe->FView.showNames = on;
    Changed();
}

void TViewControl::SetColouredTracks(bool on)
{
    Settings().setValue(kColouredTracksKey, on);
    Universe->FView.colouredTracks = on;
    Changed();
}

// The common last step of a change to the view. It notes which body is active as the repaint is
// asked for, and EditorBodyShown compares against that to skip needless repaints.
void TViewControl::Changed()
{
    UpdateLegend();
    m_markedDrawn = ActivePlanet;
    Universe->Repaint();
}

QString TViewControl::LegendText(double zoom)
{
    // Exact comparison: only a zoom of precisely 1 gets the fixed text and, in UpdateLegend, the
    // label's original width.
    if (zoom == 1.0)
        return kUntouchedLegend;
    // What the 100-pixel bar stands for, to three significant digits.
    const double length = QString::number(100.0 / zoom, 'g', 3).toDouble();
    return QStringLiteral("%1 length units (z=0)").arg(RealToText(length));
}

void TViewControl::UpdateLegend()
{
    QLabel *legend = m_form->Popis;
    const double zoom = Universe->FView.Zoom();
    legend->setText(LegendText(zoom));
    // Starts from the original rectangle each time, so a long text's width does not stay behind.
    // The label may grow beyond that width but is never narrower, and at zoom 1 it is back exactly
    // as it was.
    QRect place = m_legendGeometry;
    if (zoom != 1.0)
        place.setWidth(
            std::max(place.width(), QFontMetrics(legend->font()).horizontalAdvance(legend->text()) +
                                        2 * legend->margin() + 4));
    legend->setGeometry(place);
}

// Redraws for a newly active body only while names are shown and only if the last drawing through
// Changed had another body active.
void TViewControl::EditorBodyShown()
{
    if (!Universe || !Universe->FView.showNames || ActivePlanet == m_markedDrawn || m_markPending)
        return;
    // Further calls before the timer fires are dropped, so a burst of them costs one repaint. The
    // work waits for the event loop, and the conditions are tested again there because the body,
    // the setting or Universe may have changed meanwhile.
    m_markPending = true;
    QTimer::singleShot(0, this, Reported([this] {
                           m_markPending = false;
                           if (Universe && Universe->FView.showNames &&
                               ActivePlanet != m_markedDrawn)
                               Changed();
                       }));
}

// ---- Zoom, turn and pan -----------------------------------------------------

void TViewControl::ZoomIn()
{
    // The point 0, 0 is the centre of the view, in the coordinates that FromCentre gives for the
    // wheel. When ZoomBy returns false, nothing is redrawn.
    if (Universe->FView.ZoomBy(1, 0.0, 0.0))
        Changed();
}

void TViewControl::ZoomOut()
{
    if (Universe->FView.ZoomBy(-1, 0.0, 0.0))
        Changed();
}

void TViewControl::TurnLeft()
{
    // TurnBy also takes mouse movement in pixels, so one key press turns the view as a drag of
    // kTurnSteps pixels in that direction would.
    Universe->FView.TurnBy(-TViewKeys::kTurnSteps, 0);
    Changed();
}

void TViewControl::TurnRight()
{
    Universe->FView.TurnBy(TViewKeys::kTurnSteps, 0);
    Changed();
}

void TViewControl::TurnUp()
{
    // Negative is up, as in widget coordinates, where y grows downwards.
    Universe->FView.TurnBy(0, -TViewKeys::kTurnSteps);
    Changed();
}

void TViewControl::TurnDown()
{
    Universe->FView.TurnBy(0, TViewKeys::kTurnSteps);
    Changed();
}

void TViewControl::PanLeft()
{
    // The same units and signs as a panning drag: one press equals a drag of kPanPixels to the
    // left.
    Universe->FView.PanBy(-TViewKeys::kPanPixels, 0);
    Changed();
}

void TViewControl::PanRight()
{
    Universe->FView.PanBy(TViewKeys::kPanPixels, 0);
    Changed();
}

void TViewControl::PanUp()
{
    Universe->FView.PanBy(0, -TViewKeys::kPanPixels);
    Changed();
}

void TViewControl::PanDown()
{
    Universe->FView.PanBy(0, TViewKeys::kPanPixels);
    Changed();
}

void TViewControl::ResetView()
{
    Universe->FView.Reset();
    Changed();
}

void TViewControl::FitView()
{
    // On false there is nothing to redraw, and the count of bodies picks the message: an empty
    // universe, or bodies that are all behind the viewer.
    if (Universe->FitView()) {
        Changed();
        return;
    }
    ShowMessage(m_form, Universe->PlanetCount() == 0
                            ? QStringLiteral("There are no bodies to fit into the view.")
                            : QStringLiteral("Every body lies behind the viewer, so there is "
                                             "nothing in front of it to fit into the view."));
}

// ---- Mouse and keys ---------------------------------------------------------

bool TViewControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Universe)
        return QObject::eventFilter(watched, event);
    // Stays false for event types without a case, which then go on to the view's own handling. A
    // true result stops the event here.
    bool handled = false;
    Reported([&] {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            handled = MousePress(static_cast<QMouseEvent *>(event));
            break;
        case QEvent::MouseMove:
            handled = MouseMove(static_cast<QMouseEvent *>(event));
            break;
        case QEvent::MouseButtonRelease:
            // Read before the drag is cleared, so the release that ends a drag is consumed as
            // well.
            handled = m_drag != Drag::None;
            // On a release, buttons() holds the buttons still down. With left and middle both
            // pressed, letting go of one keeps the drag alive until the other is released too.
            if (!(static_cast<QMouseEvent *>(event)->buttons() &
                  (Qt::LeftButton | Qt::MiddleButton)))
                m_drag = Drag::None;
            break;
        case QEvent::Wheel:
            handled = Wheel(static_cast<QWheelEvent *>(event));
            break;
        case QEvent::KeyPress:
            handled = Key(static_cast<QKeyEvent *>(event));
            break;
        default:
            break;
        }
    })();
    return handled || QObject::eventFilter(watched, event);
}

// A press that reaches the view lies on its background: the circles keep
// left presses for themselves.
bool TViewControl::MousePress(QMouseEvent *event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Middle, or left with Shift, pans; plain left turns. The kind is fixed at the press, so
    // pressing or releasing Shift during a drag does not change it, but a further left or middle
    // press chooses anew.
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && shift))
        m_drag = Drag::Pan;
    else if (event->button() == Qt::LeftButton)
        m_drag = Drag::Turn;
    else
        return false;
    m_dragAt = event->position().toPoint();
    // The keys reach this filter only while the view has the focus.
    Universe->setFocus(Qt::MouseFocusReason);
    return true;
}

bool TViewControl::MouseMove(QMouseEvent *event)
{
    if (m_drag == Drag::None)
        return false;
    const QPoint at = event->position().toPoint();
    const QPoint by = at - m_dragAt;
    // Moved along with every event, so each step is only the distance since the last one. A press
    // at (100, 100) followed by moves to (103, 98) and (105, 98) gives steps of (3, -2) and (2,
    // 0).
    m_dragAt = at;
    if (by.isNull())
        return true;
    if (m_drag == Drag::Turn)
        Universe->FView.TurnBy(by.x(), by.y());
    else
        Universe->FView.PanBy(by.x(), by.y());
    Changed();
    return true;
}

bool TViewControl::Wheel(QWheelEvent *event)
{
    // Fine wheels and touchpads send parts of a notch, which add up here until a whole one is
    // reached. Two events of half a notch give 0 and then 1. Division truncates towards zero, so
    // the remainder keeps its sign and scrolling back cancels it.
    m_wheelEighths += event->angleDelta().y();
    const int notches = m_wheelEighths / TViewKeys::kNotch;
    m_wheelEighths -= notches * TViewKeys::kNotch;
    double x, y;
    FromCentre(event->position(), x, y);
    if (notches != 0 && Universe->FView.ZoomBy(notches, x, y))
        Changed();
    // Consumed even when no whole notch has been reached, so that the event does not pass to a
    // parent widget.
    event->accept();
    return true;
}

bool TViewControl::Key(QKeyEvent *event)
{
    // The keypad flag is dropped so that the keypad's plus, minus and arrows work like the others.
    // Shift must then be the only modifier: Ctrl+Shift+Left, for instance, is left unhandled.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool shift = mods == Qt::ShiftModifier;
    if (mods != Qt::NoModifier && !shift)
        return false;
    switch (event->key()) {
    case Qt::Key_Plus:
    // Equal and underscore share their keys with plus and minus on many layouts, so zooming works
    // with or without Shift.
    case Qt::Key_Equal:
        ZoomIn();
        return true;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        ZoomOut();
        return true;
    case Qt::Key_Left:
        shift ? PanLeft() : TurnLeft();
        return true;
    case Qt::Key_Right:
        shift ? PanRight() : TurnRight();
        return true;
    case Qt::Key_Up:
        shift ? PanUp() : TurnUp();
        return true;
    case Qt::Key_Down:
        shift ? PanDown() : TurnDown();
        return true;
    case Qt::Key_Home:
        // Shift+Home has no meaning here, nor has Shift+F below; returning false leaves them to
        // the view's own handling.
        if (shift)
            return false;
        ResetView();
        return true;
    case Qt::Key_F:
        if (shift)
            return false;
        FitView();
        return true;
    default:
        return false;
    }
}
