// SPDX-License-Identifier: GPL-3.0-or-later
// The Orbit window: the editor's body's orbit in its own words, about its
// primary, which the program chooses (ChoosePrimaries) and the user may
// override with a named body or the centre of mass of all the others.
// Distances show in the editor's distance unit, angles in degrees, the period
// in days or years. The main window refreshes it while it is shown.
#pragma once

#include "core/conserved.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;

// The universe's bodies oldest first, as the orbit arithmetic takes them,
// with their names.
void GatherBodies(std::vector<TMassPoint> &points, QStringList &names);

class TOrbitWindow : public QWidget {
    Q_OBJECT
public:
    explicit TOrbitWindow(QWidget *parent);

    // Shows the elements of the editor's body as the bodies stand now.
    void Refresh();

    QLabel *Body;
    QComboBox *Primary;
    QLabel *A, *E, *I, *Node, *Argument, *TrueAnomaly, *MeanAnomaly, *Period, *Periapsis, *Apoapsis;
    // Why there are no elements, or which unit the distances are in.
    QLabel *Note;

protected:
    // Escape closes it, as it does a dialog.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FillPrimaries(const QStringList &names, const QString &body);
    void ShowNone(const QString &why);
    QLabel *AddRow(class QFormLayout *form, const char *name, const QString &caption);

    QString m_body;        // the body shown, whose chosen primary is kept
    QStringList m_choices; // the names the chooser lists
};
