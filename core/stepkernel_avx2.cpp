// The step with four pairs at a time on AVX2.
//
// The same walk as the AVX-512 path (see there), in tiles of four rows by
// four columns. AVX2 has no masked arithmetic: a lane whose pair exerts no
// force computes with harmless stand-ins (a distance of 1, no gravity) that
// cannot raise a flag. Lanes outside the triangle stand for the row's own
// body, at distance zero. The state is finite, as everything stored passed
// a flag check, so the stand-ins stay finite too.
//
// Such a lane's force comes out as a zero of either sign and is added like
// any other, which leaves every sum exactly as it was: a sum that starts at
// +0.0 is never -0.0 (in round to nearest, x + y is -0.0 only when both are,
// as an exact zero rounds to +0.0 and a nonzero exact sum never rounds to
// zero), and x + 0.0 and x - 0.0 are x for every other x, without a flag.
//
// Every instruction is compiled for this path alone and only runs where the
// processor has AVX2.
#include "core/stepkernel_paths.h"
#include "platform/errors.h"

#include <immintrin.h>

#define SIM_AVX2 __attribute__((target("avx2")))

namespace {

constexpr int kLanes = 4;
static_assert(kStepLanes % kLanes == 0);

// The pair forces of one tile, [component][row][column].
using TileForces = double[3][kLanes][kLanes];

// Rows i0 .. i0 + 3 of the triangle: the bodies' values, one per row, and the
// forces of the last two tiles (see Tile).
struct Block {
    alignas(32) double x[kLanes], y[kLanes], z[kLanes], negX[kLanes], negY[kLanes], negZ[kLanes];
    alignas(32) double radius[kLanes], mass[kLanes];
    alignas(32) TileForces forces[2];
    int rows;
};

// Where a tile lies: on the diagonal (columns i0 .. i0 + 3, which pair only
// with the rows above them), inside the triangle, or at its end, where
// columns run out.
enum class Place { Diagonal, Inside, End };

// Four rows of a tile's forces, turned into four columns and added to the
// rows' sums column by column.
SIM_AVX2 [[gnu::always_inline]] inline __m256d AddColumns(__m256d sum, const double *rows)
{
    const __m256d r0 = _mm256_load_pd(rows), r1 = _mm256_load_pd(rows + 4);
    const __m256d r2 = _mm256_load_pd(rows + 8), r3 = _mm256_load_pd(rows + 12);
    const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
    const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
    sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(t0, t2, 0x20));
    sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(t1, t3, 0x20));
    sum = _mm256_add_pd(sum, _mm256_permute2f128_pd(t0, t2, 0x31));
    return _mm256_add_pd(sum, _mm256_permute2f128_pd(t1, t3, 0x31));
}

// All lanes whose bit is set in bits.
SIM_AVX2 [[gnu::always_inline]] inline __m256d LaneMask(unsigned bits)
{
    const __m256i lane = _mm256_setr_epi64x(1, 2, 4, 8);
    const __m256i set = _mm256_and_si256(_mm256_set1_epi64x(bits), lane);
    return _mm256_castsi256_pd(_mm256_cmpeq_epi64(set, lane));
}

// The tile of the block's rows with columns j .. j + 3: every pair's force
// goes to mine, its opposite into the columns' sums, which are left in col.
// As on AVX-512, the row sums of the tile before are added (pending) while
// this tile's divisions are under way.
template <Place P, class Pending>
SIM_AVX2 [[gnu::always_inline]] inline void Tile(TStepArrays &a, const Block &b, __m256d g, int j,
                                                 TileForces &mine, __m256d &colX, __m256d &colY,
                                                 __m256d &colZ, Pending &&pending)
{
    constexpr int kMidRow = 2;
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    const __m256d px = _mm256_load_pd(a.px + j), py = _mm256_load_pd(a.py + j);
    const __m256d pz = _mm256_load_pd(a.pz + j), rj = _mm256_load_pd(a.radius + j);
    const __m256d mj = _mm256_load_pd(a.mass + j);
    colX = _mm256_load_pd(a.nfx + j);
    colY = _mm256_load_pd(a.nfy + j);
    colZ = _mm256_load_pd(a.nfz + j);
    const int left = a.n - j;
    const unsigned columns = left < kLanes ? (1u << left) - 1 : 0xFu;
    // On the diagonal the last row pairs with none of the tile's columns.
    const int rows = P == Place::Diagonal && b.rows == kLanes ? kLanes - 1 : b.rows;

    for (int r = 0; r < rows; ++r) {
        __m256d qx = px, qy = py, qz = pz, rk = rj, mk = mj;
        if constexpr (P != Place::Inside) {
            const __m256d inside =
                LaneMask(P == Place::Diagonal ? columns & (0xFu << (r + 1)) : columns);
            qx = _mm256_blendv_pd(_mm256_set1_pd(b.x[r]), px, inside);
            qy = _mm256_blendv_pd(_mm256_set1_pd(b.y[r]), py, inside);
            qz = _mm256_blendv_pd(_mm256_set1_pd(b.z[r]), pz, inside);
            rk = _mm256_and_pd(rj, inside);
            mk = _mm256_and_pd(mj, inside);
        }
        const __m256d dx = _mm256_add_pd(qx, _mm256_set1_pd(b.negX[r]));
        const __m256d dy = _mm256_add_pd(qy, _mm256_set1_pd(b.negY[r]));
        const __m256d dz = _mm256_add_pd(qz, _mm256_set1_pd(b.negZ[r]));
        const __m256d reach = _mm256_add_pd(_mm256_set1_pd(b.radius[r]), rk);
        const __m256d dist = _mm256_sqrt_pd(_mm256_add_pd(
            _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz)));
        // The compares signal and treat NaN as C++ does.
        const __m256d idle = _mm256_or_pd(_mm256_cmp_pd(dist, reach, _CMP_LE_OS),
                                          _mm256_cmp_pd(dist, zero, _CMP_EQ_OQ));

        const __m256d safe = _mm256_blendv_pd(dist, one, idle);
        const __m256d gm =
            _mm256_mul_pd(_mm256_blendv_pd(g, zero, idle), _mm256_set1_pd(b.mass[r]));
        const __m256d force = _mm256_div_pd(_mm256_mul_pd(gm, mk), _mm256_mul_pd(safe, safe));
        const __m256d k = _mm256_div_pd(force, safe);
        // An idle lane's force is a zero (k is), and adds nothing: see the top.
        const __m256d fx = _mm256_mul_pd(dx, k), fy = _mm256_mul_pd(dy, k);
        const __m256d fz = _mm256_mul_pd(dz, k);
        _mm256_store_pd(mine[0][r], fx);
        _mm256_store_pd(mine[1][r], fy);
        _mm256_store_pd(mine[2][r], fz);
        // x - f is x + (-f), bit for bit.
        colX = _mm256_sub_pd(colX, fx);
        colY = _mm256_sub_pd(colY, fy);
        colZ = _mm256_sub_pd(colZ, fz);
        if (r == kMidRow)
            pending();
    }
    if (rows <= kMidRow)
        pending();
    // Rows without pairs here add nothing to their sums.
    for (int r = rows; r < kLanes; ++r)
        for (auto &component : mine)
            _mm256_store_pd(component[r], zero);
}

// All pair forces of one step into the n* force arrays.
SIM_AVX2 [[gnu::always_inline]] inline void Forces(TStepArrays &a, Block &b, double g)
{
    const int n = a.n;
    const __m256d gv = _mm256_set1_pd(g);
    for (long j = 0; j < a.stride; j += kLanes) {
        _mm256_store_pd(a.nfx + j, _mm256_setzero_pd());
        _mm256_store_pd(a.nfy + j, _mm256_setzero_pd());
        _mm256_store_pd(a.nfz + j, _mm256_setzero_pd());
    }
    // The row sums of the block in hand, and of the block before, which
    // still wait for the forces of its last tile.
    __m256d sumX = _mm256_setzero_pd(), sumY = sumX, sumZ = sumX, doneX, doneY, doneZ;
    const TileForces *last = nullptr;
    int doneI0 = 0;
    int buf = 0;
    auto addLast = [&]() SIM_AVX2 {
        sumX = AddColumns(sumX, (*last)[0][0]);
        sumY = AddColumns(sumY, (*last)[1][0]);
        sumZ = AddColumns(sumZ, (*last)[2][0]);
    };
    auto finishBefore = [&]() SIM_AVX2 {
        if (!last)
            return;
        doneX = AddColumns(doneX, (*last)[0][0]);
        doneY = AddColumns(doneY, (*last)[1][0]);
        doneZ = AddColumns(doneZ, (*last)[2][0]);
        _mm256_store_pd(a.nfx + doneI0, doneX);
        _mm256_store_pd(a.nfy + doneI0, doneY);
        _mm256_store_pd(a.nfz + doneI0, doneZ);
    };

    // The last body has no row of its own: the rows above hold its pairs.
    for (int i0 = 0; i0 < n - 1; i0 += kLanes) {
        b.rows = n - 1 - i0 < kLanes ? n - 1 - i0 : kLanes;
        for (int r = 0; r < b.rows; ++r) {
            b.x[r] = a.px[i0 + r];
            b.y[r] = a.py[i0 + r];
            b.z[r] = a.pz[i0 + r];
            b.negX[r] = -a.px[i0 + r];
            b.negY[r] = -a.py[i0 + r];
            b.negZ[r] = -a.pz[i0 + r];
            b.radius[r] = a.radius[i0 + r];
            b.mass[r] = a.mass[i0 + r];
        }
        doneX = sumX;
        doneY = sumY;
        doneZ = sumZ;
        // Each of the block's bodies comes out of its diagonal tile with the
        // shares of every row above it; its own row's pairs follow.
        Tile<Place::Diagonal>(a, b, gv, i0, b.forces[buf], sumX, sumY, sumZ, finishBefore);
        last = &b.forces[buf];
        doneI0 = i0;
        for (int j = i0 + kLanes; j < n; j += kLanes) {
            __m256d colX, colY, colZ;
            buf ^= 1;
            if (j + kLanes <= n)
                Tile<Place::Inside>(a, b, gv, j, b.forces[buf], colX, colY, colZ, addLast);
            else
                Tile<Place::End>(a, b, gv, j, b.forces[buf], colX, colY, colZ, addLast);
            last = &b.forces[buf];
            _mm256_store_pd(a.nfx + j, colX);
            _mm256_store_pd(a.nfy + j, colY);
            _mm256_store_pd(a.nfz + j, colZ);
        }
        buf ^= 1;
    }
    doneX = sumX;
    doneY = sumY;
    doneZ = sumZ;
    finishBefore();
}

SIM_AVX2 [[gnu::always_inline]] inline void MoveAll(TStepArrays &a, double dt)
{
    const int n = a.n;
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    const __m256d step = _mm256_set1_pd(dt);
    int j = 0;
    for (; j + kLanes <= n; j += kLanes) {
        const __m256d vx = _mm256_load_pd(a.vx + j);
        const __m256d vy = _mm256_load_pd(a.vy + j);
        const __m256d vz = _mm256_load_pd(a.vz + j);
        _mm256_store_pd(a.npx + j,
                        _mm256_add_pd(_mm256_load_pd(a.px + j), _mm256_mul_pd(vx, step)));
        _mm256_store_pd(a.npy + j,
                        _mm256_add_pd(_mm256_load_pd(a.py + j), _mm256_mul_pd(vy, step)));
        _mm256_store_pd(a.npz + j,
                        _mm256_add_pd(_mm256_load_pd(a.pz + j), _mm256_mul_pd(vz, step)));
        // A massless body keeps its velocity; it divides by 1 and scales by 0.
        const __m256d m = _mm256_load_pd(a.mass + j);
        const __m256d heavy = _mm256_cmp_pd(m, zero, _CMP_NEQ_UQ);
        const __m256d k = _mm256_and_pd(
            _mm256_mul_pd(_mm256_div_pd(one, _mm256_blendv_pd(one, m, heavy)), step), heavy);
        const __m256d dvx = _mm256_mul_pd(_mm256_load_pd(a.nfx + j), k);
        const __m256d dvy = _mm256_mul_pd(_mm256_load_pd(a.nfy + j), k);
        const __m256d dvz = _mm256_mul_pd(_mm256_load_pd(a.nfz + j), k);
        _mm256_store_pd(a.nvx + j, _mm256_blendv_pd(vx, _mm256_add_pd(vx, dvx), heavy));
        _mm256_store_pd(a.nvy + j, _mm256_blendv_pd(vy, _mm256_add_pd(vy, dvy), heavy));
        _mm256_store_pd(a.nvz + j, _mm256_blendv_pd(vz, _mm256_add_pd(vz, dvz), heavy));
    }
    for (; j < n; ++j)
        stepkernel::MoveBody(a, j, dt);
}

} // namespace

SIM_AVX2 int RunStepsAvx2(TStepArrays &a, double g, double dt, int count)
{
    _mm256_zeroupper();
    Block block;
    for (int step = 0; step < count; ++step) {
        Forces(a, block, g);
        MoveAll(a, dt);
        // Nothing of a step that went wrong is committed.
        if (fp::Raised())
            return step;
        stepkernel::CommitStep(a);
    }
    return count;
}
