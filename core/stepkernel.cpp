#include "core/stepkernel.h"

#include "platform/errors.h"

#include <cmath>
#include <utility>

void LayOutStepArrays(TStepArrays &a, double *s, int n)
{
    a.n = n;
    double **fields[] = {&a.px,  &a.py,  &a.pz,  &a.vx,  &a.vy,  &a.vz,  &a.fx,
                         &a.fy,  &a.fz,  &a.npx, &a.npy, &a.npz, &a.nvx, &a.nvy,
                         &a.nvz, &a.nfx, &a.nfy, &a.nfz};
    for (double **field : fields) {
        *field = s;
        s += n;
    }
    a.mass = s;
    a.radius = s + n;
}

namespace {

// One step. Forces go into the n* arrays, which are then swapped in.
bool OneStep(TStepArrays &a, double g, double dt)
{
    const int n = a.n;
    for (int i = 0; i < n; ++i)
        a.nfx[i] = a.nfy[i] = a.nfz[i] = 0.0;

    for (int i = 0; i < n; ++i) {
        const double xi = a.px[i], yi = a.py[i], zi = a.pz[i];
        const double mi = a.mass[i], ri = a.radius[i];
        for (int j = i + 1; j < n; ++j) {
            const double dx = a.px[j] + -xi, dy = a.py[j] + -yi, dz = a.pz[j] + -zi;
            const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Touching or overlapping bodies, and coincident ones whatever
            // their radii, exert no force.
            if (r <= ri + a.radius[j] || r == 0.0)
                continue;
            const double f = g * mi * a.mass[j] / (r * r);
            const double k = f / r;
            const double fx = dx * k, fy = dy * k, fz = dz * k;
            a.nfx[i] += fx;
            a.nfy[i] += fy;
            a.nfz[i] += fz;
            a.nfx[j] += -fx;
            a.nfy[j] += -fy;
            a.nfz[j] += -fz;
        }
    }

    for (int i = 0; i < n; ++i) {
        a.npx[i] = a.px[i] + a.vx[i] * dt;
        a.npy[i] = a.py[i] + a.vy[i] * dt;
        a.npz[i] = a.pz[i] + a.vz[i] * dt;
        if (a.mass[i] != 0.0) {
            const double k = 1.0 / a.mass[i] * dt;
            a.nvx[i] = a.vx[i] + a.nfx[i] * k;
            a.nvy[i] = a.vy[i] + a.nfy[i] * k;
            a.nvz[i] = a.vz[i] + a.nfz[i] * k;
        } else {
            a.nvx[i] = a.vx[i];
            a.nvy[i] = a.vy[i];
            a.nvz[i] = a.vz[i];
        }
    }
    // Nothing of a step that went wrong is committed.
    if (fp::Raised())
        return false;
    std::swap(a.px, a.npx);
    std::swap(a.py, a.npy);
    std::swap(a.pz, a.npz);
    std::swap(a.vx, a.nvx);
    std::swap(a.vy, a.nvy);
    std::swap(a.vz, a.nvz);
    std::swap(a.fx, a.nfx);
    std::swap(a.fy, a.nfy);
    std::swap(a.fz, a.nfz);
    return true;
}

} // namespace

int RunSteps(TStepArrays &a, double g, double dt, int count)
{
    for (int s = 0; s < count; ++s)
        if (!OneStep(a, g, dt))
            return s;
    return count;
}
