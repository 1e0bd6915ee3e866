// SPDX-License-Identifier: GPL-3.0-or-later
// The units dialog: the distance, mass and velocity units, the force-arrow
// scale and the time one timer tick covers.
#pragma once

#include <QDialog>

class QGroupBox;
class TUniverse;
class QLabel;
class QLineEdit;
class QPushButton;

class TPreferences : public QDialog {
    Q_OBJECT
public:
    explicit TPreferences(QWidget *parent = nullptr);
    ~TPreferences() override;

    QLabel *Label1;
    QGroupBox *Distance, *Mass, *Velocity, *Force, *Time;
    QLineEdit *DistUni, *DistPow, *MassUni, *MassPow, *VelocityVal, *FrUni, *FrPow;
    QLineEdit *Day, *Hours, *Minutes, *Seconds;
    QLabel *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label9;
    QLabel *Label11, *Label12, *Label13, *Label14;
    QPushButton *Ok, *Cancel;

    // Fills the fields from the universe's units and scales, as the dialog
    // shows them when it opens.
    void ShowUnits(const TUniverse &u);

public slots:
    void OkClick();
    void CancelClick();
    // Escape and the window frame close the dialog as Cancel does, so the
    // main window is never left disabled.
    void reject() override;

signals:
    // Ok stored the fields' units in the universe and closed the dialog.
    void unitsStored();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TPreferences *Preferences;

// A universe's units and scales, as the dialog's Ok stores them.
struct TUnits {
    double velocity, mass, force, distance, time;
};

// What keeps the dialog, opened on these units, from showing them and taking
// them again as it shows them: a time scale beyond the 64-bit count of
// minutes its fields show, or any other value it cannot show or read back.
enum class TUnitsProblem { None, TimeTooLarge, NotShowable };
TUnitsProblem UnitsProblem(const TUnits &units);
