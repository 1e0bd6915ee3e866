// The step with eight pairs at a time on AVX-512.
//
// The pair triangle is walked in tiles of eight rows by eight columns. Each
// lane does exactly the arithmetic of one pair of TPlanet::Attract. A lane
// whose pair exerts no force, or that lies outside the triangle, is masked
// off: masked lanes compute nothing, so they raise no flag, and they leave the
// force sums bit for bit as they were.
//
// The order of the additions into each body's force is the literal one. A
// column's sum takes the tile's rows one after another, as vectors across the
// columns. A row's own sum must take its columns one after another; the tile
// is transposed so that eight rows do that side by side, as vectors across
// the rows, instead of eight scalar chains.
//
// Every instruction is compiled for this path alone and only runs where the
// processor has AVX-512.

#include "core/stepkernel_paths.h"
#include "platform/errors.h"

// GCC 12 warns that the unspecified pass-through lanes of its unmasked
// intrinsics (_mm512_undefined_pd) may be used uninitialized; they are not.
// The warning points into the header, so it is silenced before the include.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>

#pragma GCC diagnostic pop

#define SIM_AVX512 __attribute__((target("avx512f,avx512dq")))

namespace {

constexpr int kLanes = 8;
static_assert(kStepLanes % kLanes == 0);

// The pair forces of one tile, [component][row][column].
using TileForces = double[3][kLanes][kLanes];

// Rows i0 .. i0 + 7 of the triangle: the bodies' values, one per row, and the
// forces of the last two tiles (see Tile).
struct Block {
    alignas(64) double negX[kLanes], negY[kLanes], negZ[kLanes], radius[kLanes], mass[kLanes];
    alignas(64) TileForces forces[2];
    int rows;
};

// Where a tile lies: on the diagonal (columns i0 .. i0 + 7, which pair only
// with the rows above them), inside the triangle, or at its end, where
// columns run out.
enum class Place { Diagonal, Inside, End };

// Eight rows of a tile's forces, turned into eight columns and added to the
// rows' sums column by column.
SIM_AVX512 [[gnu::always_inline]] inline __m512d AddColumns(__m512d sum, const double *rows)
{
    const __m512d r0 = _mm512_load_pd(rows), r1 = _mm512_load_pd(rows + 8);
    const __m512d r2 = _mm512_load_pd(rows + 16), r3 = _mm512_load_pd(rows + 24);
    const __m512d r4 = _mm512_load_pd(rows + 32), r5 = _mm512_load_pd(rows + 40);
    const __m512d r6 = _mm512_load_pd(rows + 48), r7 = _mm512_load_pd(rows + 56);
    // Pairs of rows interleaved, then pairs of pairs, then the halves.
    const __m512d t0 = _mm512_unpacklo_pd(r0, r1), t1 = _mm512_unpackhi_pd(r0, r1);
    const __m512d t2 = _mm512_unpacklo_pd(r2, r3), t3 = _mm512_unpackhi_pd(r2, r3);
    const __m512d t4 = _mm512_unpacklo_pd(r4, r5), t5 = _mm512_unpackhi_pd(r4, r5);
    const __m512d t6 = _mm512_unpacklo_pd(r6, r7), t7 = _mm512_unpackhi_pd(r6, r7);
    const __m512d u0 = _mm512_shuffle_f64x2(t0, t2, 0x88), u1 = _mm512_shuffle_f64x2(t0, t2, 0xDD);
    const __m512d u2 = _mm512_shuffle_f64x2(t1, t3, 0x88), u3 = _mm512_shuffle_f64x2(t1, t3, 0xDD);
    const __m512d u4 = _mm512_shuffle_f64x2(t4, t6, 0x88), u5 = _mm512_shuffle_f64x2(t4, t6, 0xDD);
    const __m512d u6 = _mm512_shuffle_f64x2(t5, t7, 0x88), u7 = _mm512_shuffle_f64x2(t5, t7, 0xDD);
    sum = _mm512_add_pd(sum, _mm512_shuffle_f64x2(u0, u4, 0x88));
    sum = _mm512_add_pd(sum, _mm512_shuffle_f64x2(u2, u6, 0x88));
    sum = _mm512_add_pd(sum, _mm512_shuffle_f64x2(u1, u5, 0x88));
    sum = _mm512_add_pd(sum, _mm512_shuffle_f64x2(u3, u7, 0x88));
    sum = _mm512_add_pd(sum, _mm512_shuffle_f64x2(u0, u4, 0xDD));
    sum = _mm512_add_pd(sum, _mm512_shuffle_f64x2(u2, u6, 0xDD));
    sum = _mm512_add_pd(sum, _mm512_shuffle_f64x2(u1, u5, 0xDD));
    return _mm512_add_pd(sum, _mm512_shuffle_f64x2(u3, u7, 0xDD));
}

// The tile of the block's rows with columns j .. j + 7: every pair's force
// goes to mine, its opposite into the columns' sums, which are left in col.
//
// A tile's row sums only take its forces once the tile is done, and that
// work (pending) is left for the middle of the next tile: there it runs
// while the divisions of the next tile are under way, instead of stalling
// them.
template <Place P, class Pending>
SIM_AVX512 [[gnu::always_inline]] inline void Tile(TStepArrays &a, const Block &b, __m512d g, int j,
                                                   TileForces &mine, __m512d &colX, __m512d &colY,
                                                   __m512d &colZ, Pending &&pending)
{
    constexpr int kMidRow = 4;
    const __m512d zero = _mm512_setzero_pd(), minusZero = _mm512_set1_pd(-0.0);
    const __m512d px = _mm512_load_pd(a.px + j), py = _mm512_load_pd(a.py + j);
    const __m512d pz = _mm512_load_pd(a.pz + j), rj = _mm512_load_pd(a.radius + j);
    const __m512d mj = _mm512_load_pd(a.mass + j);
    colX = _mm512_load_pd(a.nfx + j);
    colY = _mm512_load_pd(a.nfy + j);
    colZ = _mm512_load_pd(a.nfz + j);
    const int left = a.n - j;
    const unsigned columns = left < kLanes ? (1u << left) - 1 : 0xFFu;
    // On the diagonal the last row pairs with none of the tile's columns.
    const int rows = P == Place::Diagonal && b.rows == kLanes ? kLanes - 1 : b.rows;

    for (int r = 0; r < rows; ++r) {
        __m512d dx, dy, dz, reach;
        const __m512d nx = _mm512_set1_pd(b.negX[r]), ny = _mm512_set1_pd(b.negY[r]);
        const __m512d nz = _mm512_set1_pd(b.negZ[r]), ri = _mm512_set1_pd(b.radius[r]);
        if constexpr (P == Place::Inside) {
            dx = _mm512_add_pd(px, nx);
            dy = _mm512_add_pd(py, ny);
            dz = _mm512_add_pd(pz, nz);
            reach = _mm512_add_pd(ri, rj);
        } else {
            // Lanes without a pair get a zero distance, which marks them as
            // pairs without force.
            const __mmask8 inside =
                __mmask8(P == Place::Diagonal ? columns & (0xFFu << (r + 1)) : columns);
            dx = _mm512_maskz_add_pd(inside, px, nx);
            dy = _mm512_maskz_add_pd(inside, py, ny);
            dz = _mm512_maskz_add_pd(inside, pz, nz);
            reach = _mm512_maskz_add_pd(inside, ri, rj);
        }
        const __m512d dist = _mm512_sqrt_pd(_mm512_add_pd(
            _mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dy, dy)), _mm512_mul_pd(dz, dz)));
        // Not (dist <= reach), nor dist == 0; the compares signal and treat
        // NaN as C++ does.
        const __mmask8 apart = _mm512_cmp_pd_mask(dist, reach, _CMP_NLE_US);
        const __mmask8 pull = _mm512_mask_cmp_pd_mask(apart, dist, zero, _CMP_NEQ_UQ);

        const __m512d gm = _mm512_maskz_mul_pd(pull, g, _mm512_set1_pd(b.mass[r]));
        const __m512d num = _mm512_maskz_mul_pd(pull, gm, mj);
        const __m512d force = _mm512_maskz_div_pd(pull, num, _mm512_maskz_mul_pd(pull, dist, dist));
        const __m512d k = _mm512_maskz_div_pd(pull, force, dist);
        // -0.0 is the one value whose addition changes no sum.
        const __m512d fx = _mm512_mask_mul_pd(minusZero, pull, dx, k);
        const __m512d fy = _mm512_mask_mul_pd(minusZero, pull, dy, k);
        const __m512d fz = _mm512_mask_mul_pd(minusZero, pull, dz, k);
        _mm512_store_pd(mine[0][r], fx);
        _mm512_store_pd(mine[1][r], fy);
        _mm512_store_pd(mine[2][r], fz);
        // x - f is x + (-f), bit for bit.
        colX = _mm512_mask_sub_pd(colX, pull, colX, fx);
        colY = _mm512_mask_sub_pd(colY, pull, colY, fy);
        colZ = _mm512_mask_sub_pd(colZ, pull, colZ, fz);
        if (r == kMidRow)
            pending();
    }
    if (rows <= kMidRow)
        pending();
    // Rows without pairs here add nothing to their sums.
    for (int r = rows; r < kLanes; ++r)
        for (auto &component : mine)
            _mm512_store_pd(component[r], minusZero);
}

// All pair forces of one step into the n* force arrays.
SIM_AVX512 [[gnu::always_inline]] inline void Forces(TStepArrays &a, Block &b, double g)
{
    const int n = a.n;
    const __m512d gv = _mm512_set1_pd(g);
    for (long j = 0; j < a.stride; j += kLanes) {
        _mm512_store_pd(a.nfx + j, _mm512_setzero_pd());
        _mm512_store_pd(a.nfy + j, _mm512_setzero_pd());
        _mm512_store_pd(a.nfz + j, _mm512_setzero_pd());
    }
    // The row sums of the block in hand, and of the block before, which
    // still wait for the forces of its last tile.
    __m512d sumX = _mm512_setzero_pd(), sumY = sumX, sumZ = sumX, doneX, doneY, doneZ;
    const TileForces *last = nullptr;
    int doneI0 = 0;
    int buf = 0;
    auto addLast = [&]() SIM_AVX512 {
        sumX = AddColumns(sumX, (*last)[0][0]);
        sumY = AddColumns(sumY, (*last)[1][0]);
        sumZ = AddColumns(sumZ, (*last)[2][0]);
    };
    auto finishBefore = [&]() SIM_AVX512 {
        if (!last)
            return;
        doneX = AddColumns(doneX, (*last)[0][0]);
        doneY = AddColumns(doneY, (*last)[1][0]);
        doneZ = AddColumns(doneZ, (*last)[2][0]);
        _mm512_store_pd(a.nfx + doneI0, doneX);
        _mm512_store_pd(a.nfy + doneI0, doneY);
        _mm512_store_pd(a.nfz + doneI0, doneZ);
    };

    // The last body has no row of its own: the rows above hold its pairs.
    for (int i0 = 0; i0 < n - 1; i0 += kLanes) {
        b.rows = n - 1 - i0 < kLanes ? n - 1 - i0 : kLanes;
        for (int r = 0; r < b.rows; ++r) {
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
            __m512d colX, colY, colZ;
            buf ^= 1;
            if (j + kLanes <= n)
                Tile<Place::Inside>(a, b, gv, j, b.forces[buf], colX, colY, colZ, addLast);
            else
                Tile<Place::End>(a, b, gv, j, b.forces[buf], colX, colY, colZ, addLast);
            last = &b.forces[buf];
            _mm512_store_pd(a.nfx + j, colX);
            _mm512_store_pd(a.nfy + j, colY);
            _mm512_store_pd(a.nfz + j, colZ);
        }
        buf ^= 1;
    }
    doneX = sumX;
    doneY = sumY;
    doneZ = sumZ;
    finishBefore();
}

SIM_AVX512 [[gnu::always_inline]] inline void MoveAll(TStepArrays &a, double dt)
{
    const int n = a.n;
    const __m512d zero = _mm512_setzero_pd(), one = _mm512_set1_pd(1.0);
    const __m512d step = _mm512_set1_pd(dt);
    int j = 0;
    for (; j + kLanes <= n; j += kLanes) {
        const __m512d vx = _mm512_load_pd(a.vx + j);
        const __m512d vy = _mm512_load_pd(a.vy + j);
        const __m512d vz = _mm512_load_pd(a.vz + j);
        _mm512_store_pd(a.npx + j,
                        _mm512_add_pd(_mm512_load_pd(a.px + j), _mm512_mul_pd(vx, step)));
        _mm512_store_pd(a.npy + j,
                        _mm512_add_pd(_mm512_load_pd(a.py + j), _mm512_mul_pd(vy, step)));
        _mm512_store_pd(a.npz + j,
                        _mm512_add_pd(_mm512_load_pd(a.pz + j), _mm512_mul_pd(vz, step)));
        // A massless body keeps its velocity and never divides.
        const __m512d m = _mm512_load_pd(a.mass + j);
        const __mmask8 heavy = _mm512_cmp_pd_mask(m, zero, _CMP_NEQ_UQ);
        const __m512d k = _mm512_maskz_mul_pd(heavy, _mm512_maskz_div_pd(heavy, one, m), step);
        const __m512d dvx = _mm512_maskz_mul_pd(heavy, _mm512_load_pd(a.nfx + j), k);
        const __m512d dvy = _mm512_maskz_mul_pd(heavy, _mm512_load_pd(a.nfy + j), k);
        const __m512d dvz = _mm512_maskz_mul_pd(heavy, _mm512_load_pd(a.nfz + j), k);
        _mm512_store_pd(a.nvx + j, _mm512_mask_add_pd(vx, heavy, vx, dvx));
        _mm512_store_pd(a.nvy + j, _mm512_mask_add_pd(vy, heavy, vy, dvy));
        _mm512_store_pd(a.nvz + j, _mm512_mask_add_pd(vz, heavy, vz, dvz));
    }
    for (; j < n; ++j)
        stepkernel::MoveBody(a, j, dt);
}

} // namespace

SIM_AVX512 int RunStepsAvx512(TStepArrays &a, double g, double dt, int count)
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
