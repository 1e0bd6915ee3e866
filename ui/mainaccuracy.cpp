// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's entries for how a run is computed and how well: the
// Integrator and Collisions submenus, the elapsed time over a corner of the view, and the
// diagnostics window, all reached from the view's context menu.
#include "platform/application.h"
#include "ui/desktop.h"
#include "ui/diagnostics.h"
#include "ui/main.h"
#include "ui/solarsystem.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSettings>

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace {

// Where the elapsed-time choice is remembered.
const QString kShowElapsedKey = QStringLiteral("view/showElapsed");

// Calls back when the watched widget moves or changes size.
class GeometryWatch : public QObject {
public:
    GeometryWatch(QObject *owner, std::function<void()> changed)
        : QObject(owner), m_changed(std::move(changed))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            m_changed();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_changed;
};

// Puts window beside main, on its right or else on its left, where the
// screen has room for the whole of it; elsewhere it opens where the window
// system puts it.
void PlaceBeside(QWidget *window, const QWidget *main)
{
    const QScreen *screen = main->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect beside = main->frameGeometry();
    // Before its first showing a window knows no frame of its own: the main
    // window's tells how much it adds.
    const QSize frame = beside.size() - main->size();
    const QSize size = window->size() + frame;
    if (size.height() > area.height())
        return;
    constexpr int kGap = 8;
    const int top = std::max(area.top(), std::min(beside.top(), area.bottom() + 1 - size.height()));
    if (beside.right() + kGap + size.width() <= area.right())
        window->move(beside.right() + 1 + kGap, top);
    else if (beside.left() - kGap - size.width() >= area.left())
        window->move(beside.left() - kGap - size.width(), top);
}

} // namespace

void TForm1::CreateAccuracyMenu()
{
    SystemMenu->addSeparator();
    CreateIntegratorMenu();
    CreateElapsedTime();
    CreateDiagnostics();
}

namespace {

struct TChoice {
    const char *name, *caption, *tip;
};

// A submenu of exclusive checkable choices; chosen gets the index of the one
// triggered and its caption without the mnemonic.
QActionGroup *AddChoices(QMenu *menu, const QString &title, const char *name,
                         std::initializer_list<TChoice> choices, QWidget *owner,
                         const std::function<void(int, const QString &)> &chosen)
{
    QMenu *submenu = menu->addMenu(title);
    submenu->setObjectName(QLatin1String(name));
    auto *group = new QActionGroup(owner);
    group->setExclusive(true);
    int index = 0;
    for (const TChoice &choice : choices) {
        QAction *action = submenu->addAction(QString::fromUtf8(choice.caption));
        action->setObjectName(QLatin1String(choice.name));
        action->setToolTip(QString::fromUtf8(choice.tip));
        action->setCheckable(true);
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, owner,
                         Reported([chosen, index, caption = action->text()] {
                             chosen(index, QString(caption).remove('&'));
                         }));
        ++index;
    }
    submenu->setToolTipsVisible(true);
    return group;
}

void CheckChoice(QActionGroup *group, int index)
{
    const QList<QAction *> actions = group->actions();
    for (int k = 0; k < actions.size(); ++k)
        actions[k]->setChecked(k == index);
}

} // namespace

void TForm1::CreateIntegratorMenu()
{
    m_integrators = AddChoices(
        SystemMenu, QStringLiteral("&Integrator"), "IntegratorMenu",
        {{"IntegratorEuler", "&Euler",
          "Explicit Euler, ten thousand steps a tick: first order, gains energy every orbit"},
         {"IntegratorLeapfrog", "&Leapfrog",
          "Kick-drift-kick, ten thousand steps a tick: second order, keeps energy over long runs"},
         {"IntegratorIAS15", "&IAS15",
          "Adaptive 15th-order Gauss-Radau: accurate to the rounding of a double"}},
        this, [this](int index, const QString &caption) {
            const TIntegrator integrator = TIntegrator(index);
            if (!Universe || Universe->FIntegrator == integrator)
                return;
            BeginChange();
            Universe->FIntegrator = integrator;
            // What one integrator carried means nothing to another; its
            // accuracy is a series of its own.
            Universe->FIntegratorState = TIntegratorState{};
            m_diagnostics->ResetReference();
            CommitChange(QStringLiteral("integrator ") + caption);
        });
    m_collisions = AddChoices(
        SystemMenu, QStringLiteral("&Collisions"), "CollisionsMenu",
        {{"CollisionsNone", "&Pass through",
          "Bodies that touch pass through each other, with no force between them meanwhile"},
         {"CollisionsMerge", "&Merge",
          "Bodies that touch merge into one, keeping mass, momentum and volume"}},
        this, [this](int index, const QString &caption) {
            const TCollisions collisions = TCollisions(index);
            if (!Universe || Universe->FCollisions == collisions)
                return;
            BeginChange();
            Universe->FCollisions = collisions;
            CommitChange(QStringLiteral("collisions ") + caption.toLower());
        });
    // The checks follow the system in hand, whoever changed it.
    connect(SystemMenu, &QMenu::aboutToShow, this, Reported(this, &TForm1::CheckIntegrator));
    connect(this, &TForm1::SystemChanged, this, Reported(this, &TForm1::CheckIntegrator));
    CheckIntegrator();
}

void TForm1::CreateElapsedTime()
{
    // The elapsed time, like the scale legend: a label over the view.
    m_elapsed = new QLabel(this);
    m_elapsed->setObjectName(QStringLiteral("Elapsed"));
    m_elapsed->setAutoFillBackground(true);
    m_elapsed->setPalette(Popis->palette());
    m_elapsed->hide();
    auto *showElapsed = SystemMenu->addAction(QStringLiteral("Show &elapsed time"));
    showElapsed->setObjectName(QStringLiteral("ShowElapsed"));
    showElapsed->setCheckable(true);
    showElapsed->setChecked(Settings().value(kShowElapsedKey, false).toBool());
    connect(showElapsed, &QAction::toggled, this, Reported([this, showElapsed] {
                Settings().setValue(kShowElapsedKey, showElapsed->isChecked());
                ShowElapsed(showElapsed->isChecked());
            }));
    ShowElapsed(showElapsed->isChecked());
    Universe->installEventFilter(new GeometryWatch(this, [this] {
        if (m_alive && !m_elapsed->isHidden())
            PlaceElapsed();
    }));
    connect(this, &TForm1::Ticked, this, [this] {
        if (!m_elapsed->isHidden())
            PlaceElapsed();
    });
    for (auto changed : {&TForm1::SystemChanged, &TForm1::MovedInHistory})
        connect(this, changed, this, [this] {
            if (!m_elapsed->isHidden())
                PlaceElapsed();
        });
}

void TForm1::CreateDiagnostics()
{
    // The diagnostics take their reference when the bodies or the integrator
    // change, shown or not, and their figures after each tick only while
    // they are shown; they follow the way back to the reference and the
    // record of the moment shown.
    m_diagnostics = new TDiagnostics(this, *m_history);
    connect(this, &TForm1::SystemChanged, m_diagnostics,
            Reported(m_diagnostics, &TDiagnostics::ResetReference));
    connect(this, &TForm1::TimelineChanged, m_diagnostics,
            Reported(m_diagnostics, &TDiagnostics::TimelineChanged));
    connect(this, &TForm1::MovedInHistory, m_diagnostics,
            Reported(m_diagnostics, &TDiagnostics::MovedTo));
    connect(this, &TForm1::Ticked, m_diagnostics, Reported([this] {
                if (m_diagnostics->isVisible())
                    m_diagnostics->Sample();
            }));
    auto *diagnostics = SystemMenu->addAction(QStringLiteral("&Diagnostics…"));
    diagnostics->setObjectName(QStringLiteral("ShowDiagnostics"));
    connect(diagnostics, &QAction::triggered, this, [this] {
        if (m_diagnostics->isHidden())
            PlaceBeside(m_diagnostics, this);
        m_diagnostics->show();
        m_diagnostics->raise();
        m_diagnostics->activateWindow();
    });
}

void TForm1::CheckIntegrator()
{
    if (!Universe)
        return;
    CheckChoice(m_integrators, int(Universe->FIntegrator));
    CheckChoice(m_collisions, int(Universe->FCollisions));
}

void TForm1::ShowElapsed(bool shown)
{
    m_elapsed->setVisible(shown);
    if (shown)
        PlaceElapsed();
}

// In the view's lower left corner, above the bodies.
void TForm1::PlaceElapsed()
{
    if (!Universe)
        return;
    // A system with an epoch counts its date too.
    const QString date = ElapsedDateText(Universe->FEpoch, Universe->FElapsed);
    m_elapsed->setText(QStringLiteral(" Elapsed: %1 ").arg(ElapsedText(Universe->FElapsed)) +
                       (date.isEmpty() ? QString() : QStringLiteral("· %1 ").arg(date)));
    m_elapsed->adjustSize();
    const QRect view = Universe->geometry();
    m_elapsed->move(view.left() + 8, view.bottom() - m_elapsed->height() - 7);
    m_elapsed->raise();
}

// The bodies were edited: the integrator starts afresh from them, and the
// diagnostics measure from here.
void TForm1::EditedBodies()
{
    Universe->FIntegratorState = TIntegratorState{};
    emit SystemChanged();
}
