// SPDX-License-Identifier: GPL-3.0-or-later
// The view in the user's hands: the wheel zooms about the cursor, a drag on
// the background turns the picture about the bodies' centre of mass, a
// middle or Shift drag moves it, and keys on the focused view do the same;
// the View submenu of the view's context menu lists every key and holds
// Reset view, Fit, Show names and Coloured tracks. Handling the view redraws
// the last frame and records nothing: the bodies are never touched.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QAction;
class QMenu;
class QMouseEvent;
class QKeyEvent;
class QWheelEvent;
class TForm1;
class TPlanet;

// Keys and steps of the view, for the menu's texts and the tests.
struct TViewKeys {
    // Half-degree turn steps an arrow key turns by: 5°.
    static constexpr int kTurnSteps = 10;
    // Pixels Shift and an arrow key move the picture by.
    static constexpr int kPanPixels = 20;
    // A wheel notch, in the wheel's eighths of a degree.
    static constexpr int kNotch = 120;
};

class TViewControl : public QObject {
    Q_OBJECT
public:
    // Owned by the form; adds the View submenu to its context menu.
    explicit TViewControl(TForm1 *form);

    QMenu *Menu() const { return m_menu; }
    // The whole view back to untouched: zoom 1, no turn, no pan.
    void ResetView();
    // Fit, or its message where no body is in front of the viewer.
    void FitView();
    // The legend's text for a zoom: exactly the untouched text at zoom 1.
    static QString LegendText(double zoom);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateMenu();
    void AddAids();
    QAction *AddKeyAction(QMenu *menu, const char *name, const QString &text, const QString &key,
                          void (TViewControl::*handler)());
    bool MousePress(QMouseEvent *event);
    bool MouseMove(QMouseEvent *event);
    bool Wheel(QWheelEvent *event);
    bool Key(QKeyEvent *event);
    void ZoomIn();
    void ZoomOut();
    void TurnLeft();
    void TurnRight();
    void TurnUp();
    void TurnDown();
    void PanLeft();
    void PanRight();
    void PanUp();
    void PanDown();
    void SetShowNames(bool on);
    void SetColouredTracks(bool on);
    // A changed view drawn: the last frame again, and the legend.
    void Changed();
    void UpdateLegend();
    // The editor's body may have changed: its mark follows once the
    // handler that changed it is done.
    void EditorBodyShown();

    TForm1 *m_form;
    QMenu *m_menu = nullptr;
    QAction *m_showNames = nullptr, *m_colouredTracks = nullptr;
    QRect m_legendGeometry; // the legend's place and size at zoom 1
    enum class Drag { None, Turn, Pan } m_drag = Drag::None;
    QPoint m_dragAt;
    int m_wheelEighths = 0;            // a wheel's turn not yet a whole notch
    TPlanet **m_markedDrawn = nullptr; // the editor's body when the mark was last drawn
    bool m_markPending = false;
};
