// SPDX-License-Identifier: GPL-3.0-or-later
// New body from orbit: a body set up from its orbit about a body of the
// system (or the centre of mass of all of them) instead of its position and
// velocity. Values are in the editor's units (distance, mass), angles in
// degrees. A value that is not a number, or an orbit that cannot be, is
// refused with one message and nothing is added; the dialog stays open.
#pragma once

#include "core/bodyvalues.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TNewBodyFromOrbit : public QDialog {
    Q_OBJECT
public:
    // add takes the new body's values, in SI units, as one change.
    TNewBodyFromOrbit(QWidget *parent, std::function<void(const TBodyValues &)> add);

    // Lists the bodies again, the editor's body (or else the most massive)
    // chosen, and empties the fields for a new body.
    void Prepare();

    QLineEdit *Name;
    QComboBox *Primary;
    QLabel *SizeLabel;
    QLineEdit *Size, *E, *I, *Node, *Argument, *Anomaly, *Mass, *Radius;
    QPushButton *Colour, *Ok, *Cancel;

public slots:
    void OkClick();

private:
    void ShowColour();
    void ShowSizeCaption();
    // The values of the body the fields describe, or the message refusing them.
    QString Values(TBodyValues &values) const;

    std::function<void(const TBodyValues &)> m_add;
    QColor m_colour{Qt::white};
};
