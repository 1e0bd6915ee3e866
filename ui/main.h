// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the universe view on the left, the body editor and the run
// control on the right.
#pragma once

#include "core/universe.h"

#include <QColor>
#include <QWidget>

#include <memory>

class QActionGroup;
class QColorDialog;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QAction;
class THistory;
class THistoryWindow;
class TDiagnostics;
class TOrbitWindow;
class TNewBodyFromOrbit;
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
    // The button named Preferences: that name in code is the units dialog's
    // (ui/prefs.h), which the button opens.
    QPushButton *Start, *PreferencesButton, *Exit;
    // The scale legend over the view
    QLabel *Popis;
    QTimer *Timer1;
    QColorDialog *ColorDiag;

    // The colour a cancelled colour choice falls back to.
    QColor FLastColor;

    // Systems kept in files (ui/mainfile.cpp). Opening stops a running
    // simulation and replaces the whole system only if the whole file is
    // good; each reports its failure in one message and returns false. The
    // way back names the opening change, "open" and the system's title or
    // file name unless told otherwise.
    bool OpenSystem(const QString &path, const QString &changeName = {});
    // The same for a system the program made, named by its title.
    bool OpenMadeSystem(const TSystem &system);
    bool SaveSystem(const QString &path);
    // The name the save dialogs propose, without its extension: the file the
    // system was opened from or last saved to, else its title; empty for a
    // system of the user's own that was never saved.
    QString SystemName() const { return m_systemName; }
    // The system on screen as a file keeps it.
    TSystem CurrentSystem() const;
    // The view's context menu: the examples, opening and saving, the
    // integrator, the elapsed time and the diagnostics, and the way back.
    QMenu *SystemMenu = nullptr;
    // The diagnostics window, hidden until the menu shows it.
    TDiagnostics *Diagnostics() const { return m_diagnostics; }

    // The way back (ui/mainhistory.cpp): every change and every tick of a
    // run, kept so that Undo, Redo, Back one tick, Forward one tick and the
    // History window can put the system back as it was, bit for bit.
    THistory &History() { return *m_history; }
    // Makes entry i of the history the system shown. Stops a run first.
    void JumpTo(int i);
    void UndoClick();
    void RedoClick();
    void BackTickClick();
    void ForwardTickClick();
    void HistoryClick();
    // Adds a body of these values (SI, absolute) as one change, and shows it
    // in the editor (ui/mainorbit.cpp).
    void AddMadeBody(const struct TBodyValues &values);

signals:
    // The bodies were replaced by a file's or edited in the editor.
    void SystemChanged();
    // A tick's motion and its frame are done.
    void Ticked();
    // A system from a file replaced the bodies; its frame follows.
    void SystemOpened();
    // The editor has resolved its body again (it may be another).
    void EditorBodyShown();
    // The history now ends at the moment shown: a change, a tick or a run
    // begun was kept, and what could be redone may be gone.
    void TimelineChanged();
    // Another of the history's moments is shown: Undo, Redo, Back, Forward
    // or the History window's slider.
    void MovedInHistory();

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

private slots:
    // The units dialog stored new units: one change since it opened.
    void UnitsStored();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateControls();
    void FitOnScreen();
    void SetNameText(const QString &text);
    void InsertName(const QString &name);
    void ListNamesShowing(const QString &text);
    // The name list and the editor after bodies merged in a tick.
    void FollowMerges(const std::vector<TUniverse::TBodyMerge> &merges);
    void ReadTrack(bool userEdit);
    void ReportTickError(const QString &text);
    bool RunTickMotion();
    void ShowTickProgress(double done);
    void StopRun();
    void CreateSystemMenu();
    void CreateQuitAction();
    void SetSystemName(const QString &name);
    void OpenSystemClick();
    void ReplaceSystem(const TSystem &system, const QString &changeName);
    void SaveSystemClick();
    void CreateHistoryActions();
    void ResetHistory();
    void BeginChange(const QString &trackText);
    void BeginChange();
    void CommitChange(const QString &name, bool merge = false);
    void UpdateHistoryActions();
    bool Running() const;
    // The view's menu entries for accuracy (ui/mainaccuracy.cpp): the
    // integrator, what touching bodies do, the elapsed time and the
    // diagnostics window.
    void CreateAccuracyMenu();
    void CreateIntegratorMenu();
    void CreateElapsedTime();
    void CreateDiagnostics();
    void CheckIntegrator();
    void ShowElapsed(bool shown);
    void PlaceElapsed();
    void EditedBodies();
    // The Orbit window and New body from orbit (ui/mainorbit.cpp).
    void CreateOrbitEntries();

    bool m_alive = false;    // false while being built or torn down: no handler runs
    QString m_reportedTrack; // the invalid track text whose message was shown
    QString m_systemFolder;  // where the file dialogs start: the last folder used
    QString m_systemName;    // what the save dialogs propose
    std::unique_ptr<THistory> m_history;
    QString m_trackText; // the Track field's text as the history last saw it
    QAction *m_undo = nullptr, *m_redo = nullptr, *m_backTick = nullptr, *m_forwardTick = nullptr,
            *m_historyAction = nullptr;
    THistoryWindow *m_historyWindow = nullptr; // a child window, made on first use
    bool m_jumping = false;                    // JumpTo is showing another moment
    // The Integrator submenu's actions; the elapsed time over the view's
    // corner; the diagnostics, a window of its own owned by this one.
    QActionGroup *m_integrators = nullptr, *m_collisions = nullptr;
    QLabel *m_elapsed = nullptr;
    TDiagnostics *m_diagnostics = nullptr;
    TOrbitWindow *m_orbitWindow = nullptr;      // owned by the window, made on first use
    TNewBodyFromOrbit *m_orbitDialog = nullptr; // the same
    // A tick that runs long lets the window answer Stop and closing: meanwhile
    // no other tick starts, a resize waits for the tick's end, and Stop or
    // closing abandons it. Its progress shows in the view's corner.
    bool m_ticking = false;
    bool m_abandonTick = false;
    bool m_rearrangeAfterTick = false;
    QLabel *m_tickProgress = nullptr; // owned by the window; made at the first long tick
};

extern TForm1 *Form1;
extern TUniverse *Universe;
extern PPlanet ActivePlanet;
