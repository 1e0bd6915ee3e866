// SPDX-License-Identifier: GPL-3.0-or-later
// The square roots and quotients that the step kernel can build from fused
// multiply-adds, held to the hardware's own instructions: the same bits in
// every lane, and the same overflow, division-by-zero and invalid flags, for
// operands inside the range where the sequences are proved and outside it.
//
// Each test runs for both paths that have the sequences, AVX-512 and AVX2
// with FMA, row by row; a processor without one skips its rows. The test
// itself is built for the baseline; the halves live in fmaarith_avx512.cpp
// and fmaarith_avx2.cpp and are reached only once their processor check has
// said yes.
//
// The random runs take SIM_FMA_OPERANDS operands (and as many operand pairs)
// from the environment; by default a few million, which CI runs. The long run
// outside CI sets it to 1e10, and QTEST_FUNCTION_TIMEOUT to a day.
#include <QtTest>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "fmaarith_avx2.h"
#include "fmaarith_avx512.h"

// The instruction sets whose sequences are tested.
enum class Isa { Avx512, Avx2 };
Q_DECLARE_METATYPE(Isa)

namespace {

const Isa kIsas[] = {Isa::Avx512, Isa::Avx2};

const char *IsaName(Isa isa) { return isa == Isa::Avx512 ? "AVX-512" : "AVX2"; }

bool Has(Isa isa) { return isa == Isa::Avx512 ? fmaarith::HasAvx512() : fmaarith::HasAvx2Fma(); }

using fmaarith::kLanes;
constexpr double kLeast = 0x1p-900, kMost = 0x1p900;
constexpr double kQuotientLeast = 0x1p-450, kQuotientMost = 0x1p450;

double FromBits(uint64_t b)
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// xorshift64*: fast and good enough to spread operands over the range.
struct Random {
    uint64_t state;
    uint64_t Next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    }
    // A positive double with an exponent from least to most (inclusive of
    // both ends' binades) and a significand of 1 to 53 bits: short ones
    // give exact results and results next to a midpoint far more often.
    double Positive(int least, int most)
    {
        const uint64_t r = Next();
        const int exponent = least + int(r % uint64_t(most - least + 1));
        uint64_t significand = Next() & ((1ULL << 52) - 1);
        if (r >> 60 < 4) {
            const int bits = 1 + int((r >> 32) % 53);
            significand &= ~((1ULL << (52 - std::min(bits, 52))) - 1);
        }
        return FromBits(uint64_t(exponent + 1023) << 52 | significand);
    }
};

// The next doubles above and below x, k places away.
double Step(double x, int k)
{
    for (; k > 0; --k)
        x = std::nextafter(x, std::numeric_limits<double>::infinity());
    for (; k < 0; ++k)
        x = std::nextafter(x, -std::numeric_limits<double>::infinity());
    return x;
}

double Ulp(double x) { return Step(std::fabs(x), 1) - std::fabs(x); }

long OperandsFromEnvironment(long fallback)
{
    const char *text = std::getenv("SIM_FMA_OPERANDS");
    if (!text || !*text)
        return fallback;
    const double n = std::strtod(text, nullptr);
    return n >= kLanes ? long(n) : fallback;
}

struct Result {
    std::vector<uint64_t> bits;
    int flags = 0;
};

// Roots of xs on isa, a vector at a time, by the hardware or by the FMA
// sequence, into out, whose storage the long runs reuse.
void Roots(Isa isa, const std::vector<double> &xs, bool fma, Result &out)
{
    out.bits.resize(xs.size());
    const auto roots = isa == Isa::Avx512 ? fmaarith::Roots : fmaarith::RootsAvx2;
    out.flags = roots(xs.data(), xs.size(), fma, out.bits.data());
}

Result Roots(Isa isa, const std::vector<double> &xs, bool fma)
{
    Result out;
    Roots(isa, xs, fma, out);
    return out;
}

// as[i] / bs[i] on isa in the lanes of mask (bit i % 8), a vector at a time,
// by the hardware or by the FMA sequence.
void Quotients(Isa isa, const std::vector<double> &as, const std::vector<double> &bs, uint8_t mask,
               bool fma, Result &out)
{
    out.bits.resize(as.size());
    const auto quotients = isa == Isa::Avx512 ? fmaarith::Quotients : fmaarith::QuotientsAvx2;
    out.flags = quotients(as.data(), bs.data(), as.size(), mask, fma, out.bits.data());
}

Result Quotients(Isa isa, const std::vector<double> &as, const std::vector<double> &bs,
                 uint8_t mask, bool fma)
{
    Result out;
    Quotients(isa, as, bs, mask, fma, out);
    return out;
}

// One row per instruction set for each named case.
template <class... Columns> void AddRows(const char *name, const Columns &...columns)
{
    for (Isa isa : kIsas)
        ((QTest::addRow("%s: %s", IsaName(isa), name) << isa) << ... << columns);
}

// The row's instruction set, fetched; skips the row where the processor
// lacks it.
#define FETCH_ISA()                                                                                \
    QFETCH(Isa, isa);                                                                              \
    if (!Has(isa))                                                                                 \
        QSKIP("This processor lacks the instruction set");

// Where two results part, for the failure message.
QString FirstDifference(const Result &got, const Result &want, const std::vector<double> &as,
                        const std::vector<double> *bs = nullptr)
{
    if (got.flags != want.flags)
        return QString("flags %1, the hardware's %2").arg(got.flags).arg(want.flags);
    for (size_t i = 0; i < got.bits.size(); ++i)
        if (got.bits[i] != want.bits[i])
            return QString("operands %1 %2: %3, the hardware's %4")
                .arg(as[i], 0, 'g', 17)
                .arg(bs ? QString::number((*bs)[i], 'g', 17) : QString())
                .arg(FromBits(got.bits[i]), 0, 'g', 17)
                .arg(FromBits(want.bits[i]), 0, 'g', 17);
    return {};
}

// Pads to whole vectors with a harmless operand.
void Pad(std::vector<double> &v, double with)
{
    while (v.size() % kLanes)
        v.push_back(with);
}

} // namespace

class TestFmaArith : public QObject {
    Q_OBJECT
private slots:
    void roots_data();
    void roots();
    void quotients_data();
    void quotients();
    void maskedLanes_data() { IsaRows(); }
    void maskedLanes();
    void randomRoots_data() { IsaRows(); }
    void randomRoots();
    void randomQuotients_data() { IsaRows(); }
    void randomQuotients();

private:
    static void IsaRows()
    {
        QTest::addColumn<Isa>("isa");
        for (Isa isa : kIsas)
            QTest::newRow(IsaName(isa)) << isa;
    }
};

void TestFmaArith::roots_data()
{
    QTest::addColumn<Isa>("isa");
    QTest::addColumn<std::vector<double>>("xs");
    Random random{12345};
    std::vector<double> halfway, squares, allOnes, powers, ends, outside;
    // √x within 2^-66 of its size from the midpoint m of a double s and the
    // double above it: x = m² rounded, kept only where the rest of m² is that
    // small (about one try in eight thousand); and a place either side.
    while (halfway.size() < 3 * 400) {
        const double s = random.Positive(-440, 440), u = Ulp(s), n = s + u;
        const double x = std::fma(s, n, 0.25 * u * u);
        const double rest = std::fma(-0.25 * u, u, std::fma(-s, n, x));
        if (std::fabs(rest) < 0x1p-66 * x)
            for (int d = -1; d <= 1; ++d)
                halfway.push_back(Step(x, d));
    }
    // Families whose roots lie within c²·2^-109 of their size from a
    // midpoint: (2 - c·2^-52)·2^odd and (1 + c·2^-52)·2^even, c odd.
    for (int e = -898; e <= 898; e += 4)
        for (int c = 1; c < 40; c += 2) {
            halfway.push_back(std::ldexp(2.0 - c * 0x1p-52, e + 1));
            halfway.push_back(std::ldexp(1.0 + c * 0x1p-52, e));
        }
    for (int k = 0; k < 4000; ++k) {
        // Exact squares of short significands, and their neighbours.
        const double r = std::ldexp(double(random.Next() >> 38), int(random.Next() % 600) - 300);
        for (int d = -1; d <= 1; ++d)
            squares.push_back(Step(r * r, d));
    }
    for (int e = -900; e <= 898; e += 2) {
        // Significands of all ones, as operands and as roots.
        const double ones = std::ldexp(2.0 - 0x1p-52, e);
        allOnes.push_back(ones);
        allOnes.push_back(2.0 * ones);
        const double root = std::ldexp(2.0 - 0x1p-52, e / 2);
        for (int d = -2; d <= 2; ++d)
            allOnes.push_back(Step(root * root, d));
        // Powers of two with even and odd exponents, a place either side.
        for (int odd = 0; odd < 2; ++odd)
            for (int d = -1; d <= 1; ++d)
                powers.push_back(Step(std::ldexp(1.0, e + odd), d));
    }
    // The range's ends and the doubles just inside them.
    for (int d = 0; d < 8; ++d) {
        ends.push_back(Step(kLeast, d));
        ends.push_back(Step(kMost, -d));
    }
    // Just outside the range, and what the hardware alone must take: the
    // hardware's flags rise for these, and only for them.
    const double inf = std::numeric_limits<double>::infinity();
    outside = {Step(kLeast, -1),
               Step(kMost, 1),
               0.0,
               -0.0,
               -1.0,
               -kLeast,
               0x1p-1074,
               0x1p-1022,
               std::numeric_limits<double>::max(),
               inf,
               -inf,
               std::numeric_limits<double>::quiet_NaN(),
               4.0,
               0x1p-1000,
               0x1p1000,
               2.0};
    for (auto *v : {&halfway, &squares, &allOnes, &powers, &ends, &outside})
        Pad(*v, 1.0);
    AddRows("next to a midpoint", halfway);
    AddRows("exact squares", squares);
    AddRows("significands of all ones", allOnes);
    AddRows("powers of two", powers);
    AddRows("the range's ends", ends);
    AddRows("outside the range", outside);
}

void TestFmaArith::roots()
{
    FETCH_ISA();
    QFETCH(std::vector<double>, xs);
    const Result want = Roots(isa, xs, false), got = Roots(isa, xs, true);
    QVERIFY2(got.bits == want.bits && got.flags == want.flags,
             qPrintable(FirstDifference(got, want, xs)));
}

void TestFmaArith::quotients_data()
{
    QTest::addColumn<Isa>("isa");
    QTest::addColumn<std::vector<double>>("as");
    QTest::addColumn<std::vector<double>>("bs");
    Random random{777};
    std::vector<double> ha, hb, ea, eb, oa, ob, pa, pb, na, nb, xa, xb;
    // a / b within 2^-66 of its size from the midpoint m of a double q and
    // the double above it: a = b·m rounded, kept only where the rest of b·m
    // is that small; and a place either side, of either sign.
    while (ha.size() < 3 * 400) {
        const double b = random.Positive(-220, 220), q = random.Positive(-220, 220);
        const double half = 0.5 * Ulp(q), a = std::fma(b, q, b * half);
        const double rest = std::fma(-b, half, std::fma(-b, q, a));
        if (std::fabs(rest) < 0x1p-66 * a)
            for (int d = -1; d <= 1; ++d) {
                ha.push_back((ha.size() & 8 ? -1 : 1) * Step(a, d));
                hb.push_back(b);
            }
    }
    for (int k = 0; k < 4000; ++k) {
        // Exact quotients of short significands, and their neighbours.
        const double m = std::ldexp(double(random.Next() >> 40), int(random.Next() % 400) - 200);
        const double n =
            std::ldexp(double(random.Next() >> 40 | 1), int(random.Next() % 400) - 200);
        for (int d = -1; d <= 1; ++d) {
            ea.push_back(Step(m * n, d));
            eb.push_back(n);
        }
    }
    for (int e = -448; e <= 448; e += 2) {
        // Significands of all ones, over and under each other and powers of
        // two; and one over everything.
        const double ones = std::ldexp(2.0 - 0x1p-52, e);
        const double two = std::ldexp(1.0, -e / 2);
        const double pairs[][2] = {{ones, two},
                                   {two, ones},
                                   {ones, ones},
                                   {1.0, ones},
                                   {Step(ones, -1), ones},
                                   {ones, Step(ones, -1)},
                                   {1.0, two},
                                   {3.0, Step(two, 1)},
                                   {Step(two, -1), 3.0},
                                   {-ones, two}};
        for (const auto &p : pairs) {
            oa.push_back(p[0]);
            ob.push_back(p[1]);
        }
    }
    // The range's ends: the smallest and largest operands and quotients.
    for (int d = 0; d < 4; ++d)
        for (double a : {Step(kQuotientLeast, d), Step(kQuotientMost, -d), 1.0})
            for (double b : {Step(kQuotientLeast, d), Step(kQuotientMost, -d), 1.0}) {
                pa.push_back(a);
                pb.push_back(b);
            }
    // Zero dividends keep their sign.
    for (double a : {0.0, -0.0})
        for (double b : {kQuotientLeast, 1.0, 3.0, kQuotientMost}) {
            na.push_back(a);
            nb.push_back(b);
        }
    // Outside the range, and what the hardware alone must take, with its
    // flags: division by zero, 0/0, overflow, infinities, NaN, negative
    // divisors, operands just outside the ends.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double odd[][2] = {{1.0, 0.0},
                             {-1.0, 0.0},
                             {0.0, 0.0},
                             {0x1p1000, 0x1p-100},
                             {inf, 2.0},
                             {2.0, inf},
                             {nan, 2.0},
                             {2.0, nan},
                             {3.0, -2.0},
                             {-3.0, -2.0},
                             {Step(kQuotientLeast, -1), 1.0},
                             {1.0, Step(kQuotientMost, 1)},
                             {Step(kQuotientMost, 1), 3.0},
                             {3.0, Step(kQuotientLeast, -1)},
                             {0x1p-1074, 1.0},
                             {1.0, 0x1p-1074},
                             {0.0, -0.0},
                             {0.0, inf},
                             {-0.0, 0x1p-1074},
                             {5.0, 3.0}};
    for (const auto &p : odd) {
        xa.push_back(p[0]);
        xb.push_back(p[1]);
    }
    for (auto *v : {&ha, &ea, &oa, &pa, &na, &xa})
        Pad(*v, 1.0);
    for (auto *v : {&hb, &eb, &ob, &pb, &nb, &xb})
        Pad(*v, 1.0);
    AddRows("next to a midpoint", ha, hb);
    AddRows("exact quotients", ea, eb);
    AddRows("significands of all ones, powers of two", oa, ob);
    AddRows("the range's ends", pa, pb);
    AddRows("zero dividends", na, nb);
    AddRows("outside the range", xa, xb);
}

void TestFmaArith::quotients()
{
    FETCH_ISA();
    QFETCH(std::vector<double>, as);
    QFETCH(std::vector<double>, bs);
    const Result want = Quotients(isa, as, bs, 0xFF, false);
    const Result got = Quotients(isa, as, bs, 0xFF, true);
    QVERIFY2(got.bits == want.bits && got.flags == want.flags,
             qPrintable(FirstDifference(got, want, as, &bs)));
}

void TestFmaArith::maskedLanes()
{
    // Lanes left out hold +0 and raise nothing, whatever their operands; the
    // others are the hardware's, in range or not.
    FETCH_ISA();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> as = {1.0, 0.0, -3.0, 1.0, inf, 7.0, -0.0, 0x1p1000};
    const std::vector<double> bs = {0.0, 0.0, 2.0, -inf, inf, 3.0, 5.0, 0x1p-100};
    for (unsigned mask : {0x00u, 0x24u, 0x64u, 0xA5u, 0xFFu}) {
        const Result want = Quotients(isa, as, bs, uint8_t(mask), false);
        const Result got = Quotients(isa, as, bs, uint8_t(mask), true);
        QVERIFY2(got.bits == want.bits && got.flags == want.flags,
                 qPrintable(QString("mask %1: ").arg(mask, 2, 16) +
                            FirstDifference(got, want, as, &bs)));
    }
}

void TestFmaArith::randomRoots()
{
    // Every exponent of the range, significands of every length.
    FETCH_ISA();
    const long total = OperandsFromEnvironment(4000000);
    Random random{2024};
    std::vector<double> xs(1 << 16);
    Result want, got;
    for (long done = 0; done < total; done += long(xs.size())) {
        for (double &x : xs)
            x = random.Positive(-900, 899);
        Roots(isa, xs, false, want);
        Roots(isa, xs, true, got);
        QVERIFY2(got.bits == want.bits && got.flags == want.flags,
                 qPrintable(FirstDifference(got, want, xs)));
    }
}

void TestFmaArith::randomQuotients()
{
    // Every exponent of the range for both, so the quotients span theirs.
    FETCH_ISA();
    const long total = OperandsFromEnvironment(4000000);
    Random random{4048};
    std::vector<double> as(1 << 16), bs(as.size());
    Result want, got;
    for (long done = 0; done < total; done += long(as.size())) {
        for (size_t i = 0; i < as.size(); ++i) {
            as[i] = (random.Next() & 1 ? -1.0 : 1.0) * random.Positive(-450, 449);
            bs[i] = random.Positive(-450, 449);
        }
        Quotients(isa, as, bs, 0xFF, false, want);
        Quotients(isa, as, bs, 0xFF, true, got);
        QVERIFY2(got.bits == want.bits && got.flags == want.flags,
                 qPrintable(FirstDifference(got, want, as, &bs)));
    }
}

QTEST_APPLESS_MAIN(TestFmaArith)
#include "tst_fmaarith.moc"
