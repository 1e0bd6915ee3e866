// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's orbit entries in the view's context menu: the Orbit
// window, refreshed after each tick and each change while it is shown and
// never while it is hidden, and New body from orbit, whose body is added as
// one change the way back can take back.
#include "core/bodyvalues.h"
#include "platform/application.h"
#include "ui/main.h"
#include "ui/orbitdialog.h"
#include "ui/orbitwindow.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

void TForm1::CreateOrbitEntries()
{
    auto *orbit = new QAction(QStringLiteral("&Orbit…"), this);
    orbit->setObjectName(QStringLiteral("ShowOrbit"));
    orbit->setToolTip(QStringLiteral("The editor's body's orbit: a, e, i, Ω, ω, f, the period"));
    auto *create = new QAction(QStringLiteral("&New body from orbit…"), this);
    create->setObjectName(QStringLiteral("NewBodyFromOrbit"));
    // After Diagnostics…, before the group of the way back.
    QAction *before = nullptr;
    const QList<QAction *> entries = SystemMenu->actions();
    for (int i = 1; i < entries.size(); ++i)
        if (entries[i]->objectName() == QLatin1String("Undo") && entries[i - 1]->isSeparator())
            before = entries[i - 1];
    SystemMenu->insertAction(before, orbit);
    SystemMenu->insertAction(before, create);

    connect(orbit, &QAction::triggered, this, Reported([this] {
                if (!m_orbitWindow)
                    m_orbitWindow = new TOrbitWindow(this);
                m_orbitWindow->Refresh();
                m_orbitWindow->show();
                m_orbitWindow->raise();
                m_orbitWindow->activateWindow();
            }));
    connect(create, &QAction::triggered, this, Reported([this] {
                if (!m_orbitDialog)
                    m_orbitDialog = new TNewBodyFromOrbit(
                        this, [this](const TBodyValues &values) { AddMadeBody(values); });
                m_orbitDialog->Prepare();
                m_orbitDialog->open();
            }));
    const auto refresh = Reported([this] {
        if (m_alive && m_orbitWindow && m_orbitWindow->isVisible())
            m_orbitWindow->Refresh();
    });
    for (auto changed : {&TForm1::Ticked, &TForm1::SystemChanged, &TForm1::MovedInHistory,
                         &TForm1::EditorBodyShown, &TForm1::TimelineChanged})
        connect(this, changed, this, refresh);
}

void TForm1::AddMadeBody(const TBodyValues &values)
{
    BeginChange();
    // The universe owns the cell and the body from AddPlanet on.
    const PPlanet cell = NewBody(&Universe, values);
    connect(*cell, &TShape::clicked, this,
            Reported([this, body = *cell] { SetActivePlanet(body); }));
    Universe->AddPlanet(cell);
    InsertName(values.name);
    SetNameText(values.name);
    PlanetListChange();
    Rearrange();
    EditedBodies();
    CommitChange(QStringLiteral("add ") + values.name);
}
