// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the universe view on the left, the body editor and the run
// control on the right.
#pragma once

#include "core/universe.h"

#include <QColor>
#include <QWidget>

class QColorDialog;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
struct TSystem;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1();
    ~TForm1() override;

    // Editor
    QGroupBox *PlanetInfo;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    QComboBox *PlanetList;
    QLineEdit *X, *Y, *Z, *VX, *VY, *VZ, *Mass, *Polomer;
    QPushButton *Collour, *Save, *Delete, *SitOn, *LookAt;
    // Run control
    QGroupBox *Simulation;
    QLabel *Label6, *Label7;
    QLineEdit *Track;
    QPushButton *Start, *Preferences, *Exit;
    // The scale legend over the view
    QLabel *Popis;
    QTimer *Timer1;
    QColorDialog *ColorDiag;

    // The colour a cancelled colour choice falls back to.
    QColor FLastColor;

    // Systems kept in files (ui/mainfile.cpp). Opening stops a running
    // simulation and replaces the whole system only if the whole file is
    // good; each reports its failure in one message and returns false.
    bool OpenSystem(const QString &path);
    bool SaveSystem(const QString &path);
    // The system on screen as a file keeps it.
    TSystem CurrentSystem() const;
    // The view's context menu: the examples, opening and saving.
    QMenu *SystemMenu = nullptr;

public slots:
    void FormCreate();
    void aktualize();
    void Rearrange();
    void PlanetListChange();
    void SetActivePlanet(TPlanet *sender);
    void SaveClick();
    void DeleteClick();
    void CollourClick();
    void StartClick();
    void Timer1Timer();
    void TrackChange();
    void SitOnClick();
    void LookAtClick();
    void PreferencesClick();
    void ExitClick();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateControls();
    void SetNameText(const QString &text);
    void InsertName(const QString &name);
    void ListNamesShowing(const QString &text);
    void ReadTrack(bool userEdit);
    void ReportTickError(const QString &text);
    void StopRun();
    void CreateSystemMenu();
    void OpenSystemClick();
    void SaveSystemClick();

    bool m_alive = false;    // false while being built or torn down: no handler runs
    QString m_reportedTrack; // the invalid track text whose message was shown
    QString m_systemFolder;  // where the file dialogs start: the last folder used
};

extern TForm1 *Form1;
extern TUniverse *Universe;
extern PPlanet ActivePlanet;
