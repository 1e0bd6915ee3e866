// SPDX-License-Identifier: GPL-3.0-or-later
// The view's zoom, turn and pan (see view.h), and the colours of tracks on
// the black background.
#include "core/view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// One turn step in radians: half a degree.
constexpr double kTurnStep = 2.0 * std::numbers::pi / TView::kTurnStepsPerTurn;

// Steps kept within half a turn either way, so that turning on and on
// never leaves the whole numbers' range, and a step and its reverse still
// meet exactly.
int WrapTurn(int steps)
{
    const int full = TView::kTurnStepsPerTurn, half = full / 2;
    return ((steps + half) % full + full) % full - half;
}

} // namespace

double TView::ZoomAt(int steps)
{
    // The roots of two within a doubling, scaled by whole powers of two,
    // which is exact: the same steps always give the same zoom.
    static const std::array<double, kZoomStepsPerDoubling> roots = [] {
        std::array<double, kZoomStepsPerDoubling> r{};
        for (int i = 0; i < kZoomStepsPerDoubling; ++i)
            r[size_t(i)] = std::pow(2.0, double(i) / kZoomStepsPerDoubling);
        return r;
    }();
    const int within =
        ((steps % kZoomStepsPerDoubling) + kZoomStepsPerDoubling) % kZoomStepsPerDoubling;
    const int doublings = (steps - within) / kZoomStepsPerDoubling;
    return std::ldexp(roots[size_t(within)], doublings);
}

void TView::AddPan(int zoomSteps, double x, double y)
{
    TPanTerm &term = m_pan[zoomSteps];
    term.x += x;
    term.y += y;
    // A sum back at zero goes, so that an undone pan leaves no trace.
    if (term.x == 0.0 && term.y == 0.0)
        m_pan.erase(zoomSteps);
}

bool TView::ZoomBy(int notches, double atX, double atY)
{
    const int to = m_zoomSteps + notches;
    if (notches == 0 || to < kLeastZoomSteps || to > kMostZoomSteps)
        return false;
    // The unzoomed place under the point is focus + at / zoom before and
    // after: the focus gains at / zoom(from) − at / zoom(to), kept as the
    // two sums.
    AddPan(m_zoomSteps, atX, atY);
    AddPan(to, -atX, -atY);
    m_zoomSteps = to;
    return true;
}

void TView::PanBy(double dx, double dy) { AddPan(m_zoomSteps, -dx, -dy); }

void TView::TurnBy(int rightSteps, int downSteps)
{
    // The near side moves right for a negative turn about the vertical
    // axis, and down for a negative turn about the horizontal one.
    m_yawSteps = WrapTurn(m_yawSteps - rightSteps);
    m_pitchSteps = WrapTurn(m_pitchSteps - downSteps);
}

void TView::Reset()
{
    m_zoomSteps = 0;
    m_yawSteps = m_pitchSteps = 0;
    m_pan.clear();
}

void TView::Place(int zoomSteps, double focusX, double focusY)
{
    m_zoomSteps = std::clamp(zoomSteps, kLeastZoomSteps, kMostZoomSteps);
    m_pan.clear();
    // Whole pixels, and no further off than a double counts them exactly.
    const double zoom = Zoom(), most = 0x1p52;
    auto whole = [zoom, most](double focus) {
        return std::clamp(std::nearbyint(focus * zoom), -most, most);
    };
    AddPan(m_zoomSteps, whole(focusX), whole(focusY));
}

double TView::Yaw() const { return m_yawSteps * kTurnStep; }
double TView::Pitch() const { return m_pitchSteps * kTurnStep; }

void TView::Focus(double &x, double &y) const
{
    // In the order of the zooms, so that the same view gives the same bits.
    x = y = 0.0;
    for (const auto &[steps, term] : m_pan) {
        const double zoom = ZoomAt(steps);
        x += term.x / zoom;
        y += term.y / zoom;
    }
}

TViewFrame MakeViewFrame(const TView &view, const TVector &pivot)
{
    TViewFrame f;
    f.untouched = view.Untouched();
    if (f.untouched)
        return f;
    f.zoom = view.Zoom();
    double focusX, focusY;
    view.Focus(focusX, focusY);
    f.offsetX = f.zoom * focusX;
    f.offsetY = f.zoom * focusY;
    f.turned = view.Turned();
    if (f.turned) {
        // Right-left about y first, then up-down about x:
        //   x1 = c1 x + s1 z,  z1 = −s1 x + c1 z;
        //   y2 = c2 y − s2 z1 (and z2 = s2 y + c2 z1, which nothing needs).
        const double c1 = std::cos(view.Yaw()), s1 = std::sin(view.Yaw());
        const double c2 = std::cos(view.Pitch()), s2 = std::sin(view.Pitch());
        f.pivot = pivot;
        f.r[0][0] = c1, f.r[0][1] = 0.0, f.r[0][2] = s1;
        f.r[1][0] = s2 * s1, f.r[1][1] = c2, f.r[1][2] = -s2 * c1;
    }
    return f;
}

namespace {

// An sRGB channel's share of light, from a table: tracks take their colour
// every frame.
double Linear(int channel)
{
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[size_t(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table[size_t(std::clamp(channel, 0, 255))];
}

// The colour moved share/255 of the way to white, each channel rounded.
QColor Lightened(const QColor &colour, int share)
{
    auto toward = [share](int c) { return c + ((255 - c) * share + 127) / 255; };
    return QColor(toward(colour.red()), toward(colour.green()), toward(colour.blue()));
}

} // namespace

double RelativeLuminance(const QColor &colour)
{
    const QColor c = colour.toRgb();
    return 0.2126 * Linear(c.red()) + 0.7152 * Linear(c.green()) + 0.0722 * Linear(c.blue());
}

QColor VisibleOnBlack(const QColor &colour)
{
    const QColor c = colour.toRgb();
    if (RelativeLuminance(c) >= kLeastTrackLuminance)
        return QColor(c.red(), c.green(), c.blue());
    // The least share that is enough: lightening only raises the luminance,
    // and white (the whole share) is always enough.
    int low = 0, high = 255;
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (RelativeLuminance(Lightened(c, mid)) >= kLeastTrackLuminance ? high : low) = mid;
    }
    return Lightened(c, high);
}
