// SPDX-License-Identifier: GPL-3.0-or-later
// The vector toolkit: arithmetic, the camera angles, IntPow and SplitDecimal,
// including the failures the units dialog relies on.
#include "core/vector.h"
#include "platform/errors.h"

#include <QtTest>

#include <cmath>

namespace {
// acos(-1) gives π to double precision; the expected angles below are fractions and multiples of
// it.
const double kPi = std::acos(-1.0);
}

// Qt Test runs a slot that has a matching _data function once per row, and QFETCH and QTEST look
// values up by column name and type, so both must agree with addColumn. Where floating-point flags
// matter, the tests also read fp::Raised() after the calls.
class TestVector : public QObject {
    Q_OBJECT
private slots:
    void arithmeticMayAlias();
    void resize_data();
    void resize();
    void angles_data();
    void angles();
    void intPow_data();
    void intPow();
    void intPowOverflow_data();
    void intPowOverflow();
    void maxReal();
    void splitDecimal_data();
    void splitDecimal();
};

void TestVector::arithmeticMayAlias()
{
    // One vector carried through: doubled to {2, -4, 6}, negated to {-2, 4, -6}, halved into b as
    // {-1, 2, -3}, then b times -2 gives {2, -4, 6}. Each expected value depends on the steps
    // before it, so their order matters.
    TVector a{1, -2, 3};
    VecAdd(a, a, a);
    QCOMPARE(a.x, 2.0);
    QCOMPARE(a.y, -4.0);
    VecNeg(a, a);
    QCOMPARE(a.z, -6.0);
    TVector b;
    VecScaled(a, b, 0.5);
    QCOMPARE(b.x, -1.0);
    QCOMPARE(a.x, -2.0); // the source is left alone
    VecScale(b, -2.0);
    QCOMPARE(b.y, -4.0);
    QCOMPARE(VecLength(TVector{3, 4, 12}), 13.0);
    VecZero(b);
    QCOMPARE(b.x + b.y + b.z, 0.0);
}

void TestVector::resize_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("ex");
    QTest::addColumn<double>("ey");
    QTest::addColumn<double>("ez");
    // With no direction to keep, every component takes the requested length, so the result is 2√3
    // long rather than 2.
    QTest::newRow("zero direction") << 0.0 << 0.0 << 0.0 << 2.0 << 2.0 << 2.0 << 2.0;
    QTest::newRow("along x") << 5.0 << 0.0 << 0.0 << 3.0 << 3.0 << 0.0 << 0.0;
    QTest::newRow("3-4-0") << 3.0 << 4.0 << 0.0 << 10.0 << 6.0 << 8.0 << 0.0;
    // A negative length reverses the direction: 2 · (-1 / 2) = -1.
    QTest::newRow("negative length") << 0.0 << 2.0 << 0.0 << -1.0 << 0.0 << -1.0 << 0.0;
}

void TestVector::resize()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    QFETCH(double, length);
    TVector v{x, y, z};
    VecResize(v, v, length);
    QTEST(v.x, "ex");
    QTEST(v.y, "ey");
    QTEST(v.z, "ez");
}

void TestVector::angles_data()
{
    QTest::addColumn<double>("a"); // the x (or y) component
    QTest::addColumn<double>("z");
    QTest::addColumn<double>("expected");
    QTest::newRow("origin") << 0.0 << 0.0 << 0.0;
    QTest::newRow("+z") << 0.0 << 5.0 << 0.0;
    QTest::newRow("+a on axis") << 3.0 << 0.0 << kPi / 2;
    // Angles run from +z towards +a and are kept non-negative, so -π/2 becomes 3π/2.
    QTest::newRow("-a on axis") << -3.0 << 0.0 << 3 * kPi / 2;
    QTest::newRow("first quadrant") << 1.0 << 1.0 << kPi / 4;
    QTest::newRow("behind right") << 1.0 << -1.0 << 3 * kPi / 4;
    QTest::newRow("behind left") << -1.0 << -1.0 << 5 * kPi / 4;
    QTest::newRow("-z") << 0.0 << -1.0 << kPi;
    QTest::newRow("front left") << -1.0 << 1.0 << 7 * kPi / 4;
    // a / z overflows, yet the angle is exact and nothing is reported.
    QTest::newRow("tiny z") << 1e300 << 1e-300 << kPi / 2;
    // Too small a negative angle to change 2π when added to it.
    QTest::newRow("just below +z") << -1e-300 << 1.0 << 2 * kPi;
}

void TestVector::angles()
{
    QFETCH(double, a);
    QFETCH(double, z);
    QFETCH(double, expected);
    // Flags accumulate, so earlier ones must go before Raised() can speak for these two calls
    // alone.
    fp::Clear();
    // The 7.0 sits in the component the angle must ignore.
    const double xz = AngleXZ(TVector{a, 7.0, z});
    const double yz = AngleYZ(TVector{7.0, a, z});
    QCOMPARE(fp::Raised(), 0u);
    QVERIFY(std::fabs(xz - expected) <= 1e-15);
    QCOMPARE(yz, xz);
    // The upper bound is inclusive because a tiny negative angle plus 2π rounds to 2π itself.
    QVERIFY(xz >= 0.0 && xz <= 2 * kPi);
}

void TestVector::intPow_data()
{
    QTest::addColumn<double>("base");
    QTest::addColumn<int>("exponent");
    QTest::addColumn<double>("expected");
    QTest::newRow("zero exponent") << 2.0 << 0 << 1.0;
    QTest::newRow("10^8") << 10.0 << 8 << 1e8;
    QTest::newRow("10^22") << 10.0 << 22 << 1e22;
    QTest::newRow("10^-3 is 1/1000") << 10.0 << -3 << 1.0 / 1000.0;
    QTest::newRow("2^-1") << 2.0 << -1 << 0.5;
    QTest::newRow("odd base power") << 3.0 << 5 << 243.0;
}

void TestVector::intPow()
{
    QFETCH(double, base);
    QFETCH(int, exponent);
    QTEST(IntPow(base, exponent), "expected");
}

void TestVector::intPowOverflow_data()
{
    QTest::addColumn<int>("exponent");
    QTest::addColumn<bool>("fails");
    // 255 has eight binary digits, so repeated squaring need not go past 10^256, which still fits
    // a double.
    QTest::newRow("255") << 255 << false;
    QTest::newRow("-255") << -255 << false;
    // 10^256 is a double, but the last squaring reaches 10^512.
    QTest::newRow("256") << 256 << true;
    // 10^-256 is representable too, but the failure of the positive power carries over to its
    // reciprocal.
    QTest::newRow("-256") << -256 << true;
    // Negating this exponent does not fit in 32 bits; the expected outcome is still EMathError.
    QTest::newRow("int32 min") << int(INT32_MIN) << true;
}

void TestVector::intPowOverflow()
{
    QFETCH(int, exponent);
    QFETCH(bool, fails);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(EMathError, IntPow(10.0, exponent));
    } else {
        const double r = IntPow(10.0, exponent);
        QVERIFY(std::isfinite(r) && r > 0.0);
        // Comparing logarithms allows a relative error of about 2.3e-9, whatever the size of the
        // power.
        QVERIFY(std::fabs(std::log10(r) - exponent) < 1e-9);
    }
    QCOMPARE(fp::Raised(), 0u); // a reported error leaves no flag behind
}

void TestVector::maxReal()
{
    QCOMPARE(MaxReal(0.4, 1.0), 1.0);
    QCOMPARE(MaxReal(3.0, 1.0), 3.0);
}

void TestVector::splitDecimal_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("mantissa");
    QTest::addColumn<int>("exponent");
    QTest::newRow("1e8") << 1e8 << 1.0 << 8;
    QTest::newRow("1e22") << 1e22 << 1.0 << 22;
    QTest::newRow("1e10") << 1e10 << 1.0 << 10;
    QTest::newRow("2e11") << 2e11 << 2.0 << 11;
    // Large values shed only trailing zeros, leaving a whole mantissa: 15 · 10^11, not 1.5 ·
    // 10^12.
    QTest::newRow("1.5e12") << 1.5e12 << 15.0 << 11;
    QTest::newRow("864000") << 864000.0 << 864.0 << 3;
    QTest::newRow("120") << 120.0 << 12.0 << 1;
    QTest::newRow("6.67") << 6.67 << 6.67 << 0;
    QTest::newRow("one") << 1.0 << 1.0 << 0;
    QTest::newRow("zero") << 0.0 << 0.0 << 0;
    QTest::newRow("0.05") << 0.05 << 5.0 << -2;
    // Below one, the mantissa has a single digit before the point instead.
    QTest::newRow("0.0123") << 1.23e-2 << 1.23 << -2;
    QTest::newRow("negative large") << -1.5e12 << -15.0 << 11;
    QTest::newRow("negative small") << -0.05 << -5.0 << -2;
    // Here the exponent stops at 299, leaving a fractional mantissa near 1.8e8.
    QTest::newRow("largest") << 1.7976931348623157e308 << 1.7976931348623157e308 / 1e299 << 299;
}

void TestVector::splitDecimal()
{
    QFETCH(double, value);
    QFETCH(double, mantissa);
    QFETCH(int, exponent);
    // No row expects -1 for either output, so a result left unwritten shows up, even for zero.
    double m = -1;
    int32_t e = -1;
    SplitDecimal(value, m, e);
    QCOMPARE(e, exponent);
    // The tolerance scales with the mantissa; for zero it is zero, so m must match exactly.
    QVERIFY2(std::fabs(m - mantissa) <= 1e-12 * std::fabs(mantissa),
             qPrintable(QString::number(m, 'g', 17)));
}

QTEST_GUILESS_MAIN(TestVector)
#include "tst_vector.moc"
