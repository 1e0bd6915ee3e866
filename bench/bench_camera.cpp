// SPDX-License-Identifier: GPL-3.0-or-later
// What the camera and the view cost in a frame: a frame of 100 bodies with
// 1000-point tracks with a fixed camera, the same through a turned and zoomed
// view, looking at a body, and looking at a body with the literal camera
// steps (tests/literalcamera.h, one stage and one flag test per point) in
// place of the production ones, which give the same bits.
//
// The kinds of frame take turns, so that a busy machine slows all of
// them alike; each figure is the median of many frames in CPU time of the
// timing thread.
#include "benchclock.h"
#include "core/universe.h"
#include "literalcamera.h"
#include "placebody.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

using benchclock::Median;
using benchclock::Seconds;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100;
    const int length = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int frames = argc > 3 ? std::atoi(argv[3]) : 31;

    QWidget window;
    window.resize(802, 602);
    TUniverse *universe = new TUniverse(&window);
    TUniverse &u = *universe;
    u.setGeometry(0, 0, 802, 602);
    u.FImage->resize(800, 600);
    window.show();

    // Bodies spread ahead of the viewer, each with a track of small steps
    // recorded the way frames record them: one point per body at a time.
    std::mt19937_64 random(20261215u);
    const auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const double unit = u.FDistanceUnit;
    for (int k = 0; k < n; ++k)
        PlaceBody(universe, QString::number(k),
                  {uniform(-300, 300) * unit, uniform(-250, 250) * unit, uniform(0, 400) * unit},
                  {uniform(-1e4, 1e4), uniform(-1e4, 1e4), uniform(-1e4, 1e4)}, 1e22, 1e6);
    u.FTrackLength = length;
    for (int k = 0; k < length + 2; ++k) {
        for (TPlanetNode *node = u.FPlanets; node; node = node->next) {
            TPlanet &b = **node->planet;
            b.FPosition.x += uniform(-1, 1) * unit;
            b.FPosition.y += uniform(-1, 1) * unit;
            b.FPosition.z += uniform(-1, 1) * unit;
            if (TTrackPoint *older = b.FTrack)
                older->value = {older->value.x - b.FPosition.x, older->value.y - b.FPosition.y,
                                older->value.z - b.FPosition.z};
            b.FTrack = new TTrackPoint{b.FTrack, b.FPosition};
        }
    }
    TPlanet &target = **u.FindPlanet("1");
    // Off both axes at every frame, as a moving target is: both stages turn.
    const auto aim = [&] {
        target.FPosition = {uniform(-5, 5) * unit, uniform(-5, 5) * unit, 200 * unit};
    };

    // A view turned 30° right-left and 20° up-down, zoomed in two notches
    // (1.41 times) about the centre: the turn and the zoom are applied to
    // every point drawn.
    TView turnedZoomed;
    turnedZoomed.ZoomBy(2, 0.0, 0.0);
    turnedZoomed.TurnBy(60, 40);

    std::vector<double> fixed, viewed, looking, literalLooking;
    for (int k = 0; k < frames + 1; ++k) {
        u.FLookAt = nullptr;
        const double f = Seconds([&] { u.Redraw(); });
        QApplication::processEvents();

        u.FView = turnedZoomed;
        const double v = Seconds([&] { u.Redraw(); });
        u.FView.Reset();
        QApplication::processEvents();

        aim();
        u.FLookAt = u.FindPlanet("1");
        const double l = Seconds([&] { u.Redraw(); });
        QApplication::processEvents();

        aim();
        const double o = Seconds([&] {
            literal::Camera(u);
            const PPlanet anchor = std::exchange(u.FLookAt, nullptr);
            u.Redraw();
            u.FLookAt = anchor;
        });
        QApplication::processEvents();
        if (k > 0) { // the first round warms up
            fixed.push_back(f);
            viewed.push_back(v);
            looking.push_back(l);
            literalLooking.push_back(o);
        }
    }
    const double mf = Median(fixed), mv = Median(viewed), ml = Median(looking),
                 mo = Median(literalLooking);
    std::printf("Frame: %d bodies, %d-point tracks, 800x600 view, medians of %d frames\n", n,
                length, frames);
    std::printf("on %s\n\n", benchclock::Processor().c_str());
    std::printf("%-44s  %9s  %9s\n", "", "ms", "x fixed");
    std::printf("%-44s  %9.2f  %9.2f\n", "fixed camera", mf * 1e3, 1.0);
    std::printf("%-44s  %9.2f  %9.2f\n", "fixed camera, view turned and zoomed", mv * 1e3, mv / mf);
    std::printf("%-44s  %9.2f  %9.2f\n", "looking at a body", ml * 1e3, ml / mf);
    std::printf("%-44s  %9.2f  %9.2f\n", "looking at a body, literal camera steps", mo * 1e3,
                mo / mf);
    std::printf("\nlooking at a body, production / literal: %.2f\n", ml / mo);
    delete universe;
    return 0;
}
