// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/errors.h"
#include "platform/numtext.h"

#include <QLocale>
#include <QTest>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks the conversions between numbers and text, in both directions and under several locales.
// Each table row names its locale where that matters, and the test makes it the process default
// before calling the conversion. Reading is held to exact values or to an EConvertError, writing
// to exact strings. The round trip joins the two and takes its expected value from
// roundedTo15Digits, which shares no code with the conversions under test. The default locale is
// shared state, so it is put back to English after every row.
const QString kEnglish = QStringLiteral("en_US");
const QString kGerman = QStringLiteral("de_DE");
// Swedish spells the exponent "×10^" and takes only an upper-case E besides,
// so lower-case exponents there reach our own parser.
const QString kSwedish = QStringLiteral("sv_SE");

// The conversions are called without a locale argument, so a row's locale can reach them only
// through this process-wide default. It must be set before the conversion runs.
void useLocale(const QString &name) { QLocale::setDefault(QLocale(name)); }

// Seventeen significant digits tell any two different doubles apart, so even a miss by one unit in
// the last place shows up in the message.
QString mismatch(double actual, double expected)
{
    return QString::asprintf("got %.17g, expected %.17g", actual, expected);
}

// x rounded half up to 15 significant digits, or nothing when that rounding
// carries it past the largest double. Worked out apart from RealToText: the
// exact digits come from printf and the rounding is integer arithmetic.
std::optional<double> roundedTo15Digits(double x)
{
    // The longest output is 1 digit, the point, 780 digits and an exponent such as e-324, under
    // 800 characters with the terminator.
    char exact[1024];
    // No double needs more than 767 significant digits, so 781 digits give the value exactly and
    // printf does no rounding of its own. x must be finite: the text of an infinity or a NaN has
    // no 'e' to end the loop below.
    std::snprintf(exact, sizeof exact, "%.780e", std::fabs(x));
    const char *p = exact;
    uint64_t mantissa = 0;
    int taken = 0;
    for (; *p != 'e'; ++p) {
        if (*p < '0' || *p > '9')
            continue; // the decimal point, whatever the C locale makes it
        // The first 15 digits build the integer and the 16th alone decides the rounding. As the
        // digits are exact, a 16th digit of 5 or more means at least half: 123456789012344.5
        // becomes 123456789012345, while 123456789012344.484375 has a 4 there and stays at
        // 123456789012344.
        if (taken < 15)
            mantissa = mantissa * 10 + uint64_t(*p - '0');
        else if (taken == 15 && *p >= '5')
            ++mantissa;
        // Counting goes on past 16 so that no later digit can add another unit.
        ++taken;
    }
    // printf's exponent belongs to a number with one digit before the point, and the integer has
    // 14 more, hence the 14. For 0.25 that is 2.5e-01, giving 250000000000000e-15. A carry needs
    // no special case: 999999999999999.5 gives 1000000000000000e0, which is 1e15.
    const int exponent = std::atoi(p + 1) - 14;
    const std::string text = std::to_string(mantissa) + 'e' + std::to_string(exponent);
    double value = 0;
    // from_chars ignores every locale, so the reference value can't shift with the row's locale.
    // The largest double rounds to 1.79769313486232e308, which no double can hold, and is reported
    // as out of range.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return std::nullopt;
    // Negative zero isn't below zero, so it comes back as plain 0. That is enough for roundTrip,
    // which compares this value with == and so takes both zeros as equal.
    return x < 0 ? -value : value;
}

} // namespace

// Qt Test runs each slot once for every row that the slot of the same name plus _data has filled
// in. QFETCH finds columns by their name and type, so a table and its test must change together.
class TestNumText : public QObject {
    Q_OBJECT

private slots:
    // Set before the first row, so that the results don't depend on the machine's own locale.
    void initTestCase() { useLocale(kEnglish); }
    // Runs after every row, including one that failed and returned early, so a German or Swedish
    // row can't leak into the next. nonFiniteTextDoesNotReadBack sets no locale itself and relies
    // on this.
    void cleanup() { useLocale(kEnglish); }

    void textToReal_data();
    void textToReal();
    void textToRealRejects_data();
    void textToRealRejects();
    void textToInt32_data();
    void textToInt32();
    void realToText_data();
    void realToText();
    void nonFiniteTextDoesNotReadBack_data();
    void nonFiniteTextDoesNotReadBack();
    void roundTrip_data();
    void roundTrip();
    void intToText_data();
    void intToText();
};

void TestNumText::textToReal_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    const double tiniest = std::numeric_limits<double>::denorm_min();
    const double largest = std::numeric_limits<double>::max();
    // The 1 stands in the 401st decimal place, so the value is 1e-401: an underflow reached
    // without an exponent.
    const QString longTinyFraction = "0." + QString(400, u'0') + '1';

    QTest::newRow("en: integer") << kEnglish << "864" << 864.0;
    QTest::newRow("en: fraction") << kEnglish << "0.597" << 0.597;
    QTest::newRow("en: negative") << kEnglish << "-6.67" << -6.67;
    QTest::newRow("en: leading plus") << kEnglish << "+1.5" << 1.5;
    QTest::newRow("en: no integer digits") << kEnglish << ".5" << 0.5;
    QTest::newRow("en: no fraction digits") << kEnglish << "1." << 1.0;
    QTest::newRow("en: exponent") << kEnglish << "1E22" << 1e22;
    QTest::newRow("en: lower-case exponent") << kEnglish << "6.67e-11" << 6.67e-11;
    QTest::newRow("en: exponent with plus") << kEnglish << "1.5E+15" << 1.5e15;
    QTest::newRow("en: surrounding spaces") << kEnglish << "  2.5  " << 2.5;
    QTest::newRow("en: tabs") << kEnglish << "\t3\t" << 3.0;
    QTest::newRow("en: group separators") << kEnglish << "1,234,567.5" << 1234567.5;
    QTest::newRow("en: denormal") << kEnglish << "4.9406564584124654E-324" << tiniest;
    QTest::newRow("en: largest double") << kEnglish << "1.7976931348623157E308" << largest;
    QTest::newRow("en: underflow") << kEnglish << "1e-400" << 0.0;
    // The comparison is by ==, so a zero of either sign passes here.
    QTest::newRow("en: negative underflow") << kEnglish << "-1E-400" << 0.0;
    // Half the tiniest double is about 2.47e-324. A value below that is nearer to zero and must
    // read as 0 rather than be refused.
    QTest::newRow("en: underflow below half the tiniest") << kEnglish << "2e-324" << 0.0;
    QTest::newRow("en: underflow in long fraction") << kEnglish << longTinyFraction << 0.0;

    QTest::newRow("de: fraction") << kGerman << "1,5" << 1.5;
    // The same text would be 1 in English. The dot only groups in German, which is also why "1.5"
    // is among the rejected rows.
    QTest::newRow("de: dot groups thousands") << kGerman << "1.000" << 1000.0;
    QTest::newRow("de: group separators") << kGerman << "1.234.567,5" << 1234567.5;
    QTest::newRow("de: exponent") << kGerman << "6,67E-11" << 6.67e-11;
    QTest::newRow("de: negative") << kGerman << "-0,597" << -0.597;
    QTest::newRow("de: leading plus") << kGerman << "+1,5" << 1.5;
    QTest::newRow("de: no integer digits") << kGerman << ",5" << 0.5;
    QTest::newRow("de: no fraction digits") << kGerman << "5," << 5.0;
    QTest::newRow("de: surrounding spaces") << kGerman << " 1e22 " << 1e22;
    QTest::newRow("de: underflow") << kGerman << "1,5e-400" << 0.0;

    QTest::newRow("sv: upper-case exponent") << kSwedish << "-2,5E3" << -2500.0;
    QTest::newRow("sv: lower-case exponent") << kSwedish << "1,5e-3" << 1.5e-3;
    QTest::newRow("sv: lower-case exponent, signs") << kSwedish << " +1,5e+3 " << 1500.0;
    QTest::newRow("sv: no fraction digits") << kSwedish << "-2,e1" << -20.0;
    QTest::newRow("sv: no integer digits") << kSwedish << ",25e2" << 25.0;
    // The exponent counts by its value, not its length: leading zeros still leave 2, so the result
    // is 100.
    QTest::newRow("sv: long exponent") << kSwedish << "1e0000000000000000000002" << 100.0;
    // Zero times any power of ten is zero, so this huge exponent is no overflow, unlike the one of
    // "-1,5e999999999999" in the rejected rows.
    QTest::newRow("sv: zero with huge exponent") << kSwedish << "0e99999999999" << 0.0;
}

void TestNumText::textToReal()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(double, expected);

    useLocale(locale);
    double actual = 0;
    try {
        actual = TextToReal(text);
    } catch (const EConvertError &e) {
        QFAIL(e.what());
    }
    // Equality must be exact. QCOMPARE compares doubles with a tolerance and would let a
    // neighbouring double pass.
    QVERIFY2(actual == expected, qPrintable(mismatch(actual, expected)));
}

void TestNumText::textToRealRejects_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");

    QTest::newRow("en: empty") << kEnglish << "";
    QTest::newRow("en: spaces only") << kEnglish << "   ";
    QTest::newRow("en: letters") << kEnglish << "abc";
    QTest::newRow("en: overflow") << kEnglish << "1e400";
    QTest::newRow("en: negative overflow") << kEnglish << "-1e400";
    // The largest double is about 1.7976931348623157e308 and the halfway point above it about
    // 1.7976931348623158e308, so this text rounds out of range.
    QTest::newRow("en: just past the largest double") << kEnglish << "1.7976931348623159e308";
    QTest::newRow("en: nan") << kEnglish << "nan";
    QTest::newRow("en: inf") << kEnglish << "inf";
    QTest::newRow("en: negative inf") << kEnglish << "-INF";
    QTest::newRow("en: trailing junk") << kEnglish << "1.5x";
    QTest::newRow("en: junk after spaces") << kEnglish << "1.5 x";
    QTest::newRow("en: space inside") << kEnglish << "1 5";
    QTest::newRow("en: exponent without digits") << kEnglish << "1e";
    QTest::newRow("en: exponent sign without digits") << kEnglish << "1e+";
    QTest::newRow("en: exponent alone") << kEnglish << "e5";
    QTest::newRow("en: fractional exponent") << kEnglish << "1E5.5";
    QTest::newRow("en: separator alone") << kEnglish << ".";
    QTest::newRow("en: sign alone") << kEnglish << "-";
    QTest::newRow("en: double sign") << kEnglish << "--1";
    QTest::newRow("en: two points") << kEnglish << "1.2.3";
    // The comma groups thousands in English, and a group of one digit is malformed. It must be
    // refused, not read as 1.5 or 15.
    QTest::newRow("en: comma as decimal") << kEnglish << "1,5";

    QTest::newRow("de: dot as decimal") << kGerman << "1.5";
    QTest::newRow("de: overflow") << kGerman << "1e400";
    QTest::newRow("de: nan") << kGerman << "nan";
    QTest::newRow("de: trailing junk") << kGerman << "1,5e-3m";

    QTest::newRow("sv: overflow") << kSwedish << "1e400";
    QTest::newRow("sv: overflow near the limit") << kSwedish << "1,797693134862316e308";
    QTest::newRow("sv: negative overflow") << kSwedish << "-1,5e999999999999";
    QTest::newRow("sv: dot as decimal") << kSwedish << "1.5e3";
    QTest::newRow("sv: exponent without digits") << kSwedish << "1,5e-";
}

void TestNumText::textToRealRejects()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);

    useLocale(locale);
    // Cleared first, so that anything Raised() reports afterwards comes from this conversion and
    // not from an earlier row.
    fp::Clear();
    QVERIFY_THROWS_EXCEPTION(EConvertError, TextToReal(text));
    // A refused number must not surface later as a floating-point error.
    QCOMPARE(fp::Raised(), 0u);
}

void TestNumText::textToInt32_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    // Rows that must be refused carry false here, and their expected 0 is only a filler that is
    // never compared.
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("expected");

    QTest::newRow("en: zero") << kEnglish << "0" << true << 0;
    QTest::newRow("en: spaces and sign") << kEnglish << " -17 " << true << -17;
    QTest::newRow("en: leading plus") << kEnglish << "+5" << true << 5;
    QTest::newRow("en: group separator") << kEnglish << "1,000" << true << 1000;
    QTest::newRow("en: largest") << kEnglish << "2147483647" << true << 2147483647;
    // Written as a subtraction because 2147483648 doesn't fit an int: the plain literal would have
    // a wider type than the column.
    QTest::newRow("en: smallest") << kEnglish << "-2147483648" << true << (-2147483647 - 1);
    QTest::newRow("en: one past largest") << kEnglish << "2147483648" << false << 0;
    QTest::newRow("en: one past smallest") << kEnglish << "-2147483649" << false << 0;
    QTest::newRow("en: far too large") << kEnglish << "99999999999999999999" << false << 0;
    QTest::newRow("en: fraction") << kEnglish << "1.5" << false << 0;
    // Its value would be the whole number 1000, yet integer text takes no exponent. The real
    // parser accepts the same form.
    QTest::newRow("en: exponent") << kEnglish << "1e3" << false << 0;
    QTest::newRow("en: empty") << kEnglish << "" << false << 0;
    QTest::newRow("en: spaces only") << kEnglish << "  " << false << 0;
    QTest::newRow("en: letters") << kEnglish << "abc" << false << 0;
    QTest::newRow("en: trailing junk") << kEnglish << "12x" << false << 0;

    QTest::newRow("de: group separator") << kGerman << "1.000" << true << 1000;
    QTest::newRow("de: smallest") << kGerman << "-2.147.483.648" << true << (-2147483647 - 1);
    QTest::newRow("de: one past largest") << kGerman << "2.147.483.648" << false << 0;
    QTest::newRow("de: fraction") << kGerman << "1,5" << false << 0;
}

void TestNumText::textToInt32()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, expected);

    useLocale(locale);
    if (!valid) {
        QVERIFY_THROWS_EXCEPTION(EConvertError, TextToInt32(text));
        return;
    }
    try {
        QCOMPARE(TextToInt32(text), expected);
    } catch (const EConvertError &e) {
        QFAIL(e.what());
    }
}

void TestNumText::realToText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("en: zero") << kEnglish << 0.0 << "0";
    // The sign of zero is dropped in the text, so it can't come back when the text is read.
    QTest::newRow("en: negative zero") << kEnglish << -0.0 << "0";
    QTest::newRow("en: integer") << kEnglish << 864.0 << "864";
    QTest::newRow("en: integer ending in zeros") << kEnglish << 1200.0 << "1200";
    QTest::newRow("en: fraction") << kEnglish << 6.67 << "6.67";
    QTest::newRow("en: below one") << kEnglish << 0.597 << "0.597";
    QTest::newRow("en: one tenth") << kEnglish << 0.1 << "0.1";
    QTest::newRow("en: one third") << kEnglish << 1.0 / 3 << "0.333333333333333";
    QTest::newRow("en: two thirds") << kEnglish << 2.0 / 3 << "0.666666666666667";
    QTest::newRow("en: large exponent") << kEnglish << 1e22 << "1E22";
    QTest::newRow("en: small exponent") << kEnglish << 6.67e-11 << "6.67E-11";
    QTest::newRow("en: negative") << kEnglish << -6.67 << "-6.67";
    QTest::newRow("en: negative exponent form") << kEnglish << -1.5e15 << "-1.5E15";

    // Fixed notation spans decimal exponents -4 to 14, judged after rounding.
    QTest::newRow("en: smallest fixed") << kEnglish << 1e-4 << "0.0001";
    QTest::newRow("en: fixed with digits") << kEnglish << 1.5e-4 << "0.00015";
    // This double lies just under 0.0001, with a decimal exponent of -5. At 15 digits it rounds to
    // 1.00000000000000E-4, and the exponent -4 puts it in fixed notation.
    QTest::newRow("en: rounds up into fixed") << kEnglish << std::nextafter(1e-4, 0.0) << "0.0001";
    QTest::newRow("en: just below fixed") << kEnglish << 9.87e-5 << "9.87E-5";
    QTest::newRow("en: 1E-5") << kEnglish << 1e-5 << "1E-5";
    QTest::newRow("en: largest fixed") << kEnglish << 1e14 << "100000000000000";
    QTest::newRow("en: fifteen nines") << kEnglish << 999999999999999.0 << "999999999999999";
    // The sixteen nines carry to 1.00000000000000E15. The exponent is then 15, one past the fixed
    // range, although the value itself is below 1e15.
    QTest::newRow("en: rounds up out of fixed") << kEnglish << 999999999999999.9 << "1E15";
    QTest::newRow("en: 1E15") << kEnglish << 1e15 << "1E15";
    QTest::newRow("en: 1.5E15") << kEnglish << 1.5e15 << "1.5E15";
    QTest::newRow("en: -0.0001") << kEnglish << -1e-4 << "-0.0001";

    // Exact ties round away from zero, and a 16th digit 4 stays a 4 however
    // close the digits after it bring the value to a tie.
    QTest::newRow("en: tie after even digit") << kEnglish << 123456789012344.5 << "123456789012345";
    QTest::newRow("en: negative tie") << kEnglish << -123456789012344.5 << "-123456789012345";
    QTest::newRow("en: tie in exponent form")
        << kEnglish << 1234567890123445.0 << "1.23456789012345E15";
    QTest::newRow("en: tie carries to next power") << kEnglish << 999999999999999.5 << "1E15";
    // The fraction is 31/64, the last double before the tie. Rounding in two steps would fail
    // here: 16 digits give 123456789012344.5, and rounding that again gives a final 5.
    QTest::newRow("en: just below a tie")
        << kEnglish << 123456789012344.484375 << "123456789012344";
    QTest::newRow("en: 16th digit rounds up") << kEnglish << 123456789012345.6 << "123456789012346";

    // The text is larger than the largest double, so it can be written but not read back.
    // roundTrip expects that refusal.
    QTest::newRow("en: largest double")
        << kEnglish << std::numeric_limits<double>::max() << "1.79769313486232E308";
    QTest::newRow("en: tiniest denormal")
        << kEnglish << std::numeric_limits<double>::denorm_min() << "4.94065645841247E-324";

    QTest::newRow("de: fraction") << kGerman << 0.25 << "0,25";
    // Output leaves out the group separators, although reading accepts them, as in "1.234.567,5".
    QTest::newRow("de: no grouping") << kGerman << 1234567.5 << "1234567,5";
    QTest::newRow("de: exponent form") << kGerman << 6.67e-11 << "6,67E-11";
    QTest::newRow("de: integer exponent form") << kGerman << 1e22 << "1E22";
    QTest::newRow("de: smallest fixed") << kGerman << -1e-4 << "-0,0001";
}

void TestNumText::realToText()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, expected);

    useLocale(locale);
    QCOMPARE(RealToText(value), expected);
}

void TestNumText::nonFiniteTextDoesNotReadBack_data()
{
    QTest::addColumn<double>("value");

    QTest::newRow("inf") << std::numeric_limits<double>::infinity();
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
}

// The wording of the text is left open. What counts is that something is shown and that TextToReal
// refuses it, so an infinity or a NaN can't return as a number.
void TestNumText::nonFiniteTextDoesNotReadBack()
{
    QFETCH(double, value);

    const QString text = RealToText(value);
    QVERIFY(!text.isEmpty());
    QVERIFY_THROWS_EXCEPTION(EConvertError, TextToReal(text));
}

void TestNumText::roundTrip_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");

    // Values picked for their edges: ties, the limits of fixed notation and both ends of the
    // double range. Each one runs in English and in German.
    const struct {
        const char *name;
        double value;
    } named[] = {
        {"one third", 1.0 / 3},
        {"gravitational constant", 6.674e-11},
        {"earth mass", 5.9722e24},
        {"tie", 123456789012344.5},
        {"just below a tie", 123456789012344.484375},
        {"negative tie", -1234567890123445.0},
        {"below 1E-4", std::nextafter(1e-4, 0.0)},
        {"below 1E15", 999999999999999.9},
        {"smallest normal", std::numeric_limits<double>::min()},
        {"tiniest denormal", std::numeric_limits<double>::denorm_min()},
        {"just below the largest", 1.79769313486231e308},
        {"largest", std::numeric_limits<double>::max()},
        {"negative zero", -0.0},
        {"17 digits, past a tie once rounded", 0.25000000000000006},
    };

    // Bit patterns cover every exponent; a fixed seed keeps the runs identical.
    std::mt19937_64 random(20240611);
    std::vector<double> samples;
    // Patterns with all exponent bits set are infinities or NaNs, about one in 2048. They are
    // drawn again, since roundedTo15Digits needs finite input.
    while (samples.size() < 300) {
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value))
            samples.push_back(value);
    }

    // The samples are drawn once, before this loop, so both locales get the same values: 14 named
    // and 300 random ones each, 628 rows in all.
    for (const QString &locale : {kEnglish, kGerman}) {
        for (const auto &row : named)
            QTest::addRow("%s: %s", qPrintable(locale), row.name) << locale << row.value;
        for (int i = 0; i < int(samples.size()); ++i)
            QTest::addRow("%s: sample %d", qPrintable(locale), i) << locale << samples[i];
    }
}

void TestNumText::roundTrip()
{
    QFETCH(QString, locale);
    QFETCH(double, value);

    useLocale(locale);
    const QString text = RealToText(value);
    // Worked out from the value, not from the text, so a wrong digit in RealToText can't also
    // spoil the expectation.
    const std::optional<double> expected = roundedTo15Digits(value);
    if (!expected) {
        // Rounding to 15 digits can lift the largest doubles out of range.
        QVERIFY_THROWS_EXCEPTION(EConvertError, TextToReal(text));
        // ShownReal has to refuse the same values as the trip through the text, so that the two
        // ways agree on overflow as well.
        QVERIFY_THROWS_EXCEPTION(EConvertError, ShownReal(value));
        return;
    }
    double actual = 0;
    try {
        actual = TextToReal(text);
    } catch (const EConvertError &e) {
        QFAIL(qPrintable(QString::fromUtf8(e.what()) + QStringLiteral(" from ") + text));
    }
    QVERIFY2(actual == *expected,
             qPrintable(mismatch(actual, *expected) + QStringLiteral(" from ") + text));
    // The same number without the text, its sign bit included.
    QCOMPARE(std::bit_cast<uint64_t>(ShownReal(value)), std::bit_cast<uint64_t>(actual));
}

void TestNumText::intToText_data()
{
    QTest::addColumn<QString>("locale");
    // The literals below end in LL because the type of each value must match that of its column.
    QTest::addColumn<qlonglong>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("en: zero") << kEnglish << 0LL << "0";
    QTest::newRow("en: negative") << kEnglish << -42LL << "-42";
    QTest::newRow("en: no grouping") << kEnglish << 1234567LL << "1234567";
    QTest::newRow("de: no grouping") << kGerman << -1234567LL << "-1234567";
    QTest::newRow("en: largest") << kEnglish << std::numeric_limits<qlonglong>::max()
                                 << "9223372036854775807";
    // The smallest value has no positive counterpart in 64 bits, so writing it by negating first
    // would overflow.
    QTest::newRow("en: smallest") << kEnglish << std::numeric_limits<qlonglong>::min()
                                  << "-9223372036854775808";
}

void TestNumText::intToText()
{
    QFETCH(QString, locale);
    QFETCH(qlonglong, value);
    QFETCH(QString, expected);

    useLocale(locale);
    QCOMPARE(IntToText(value), expected);
}

// These tests need no windows, so a core application is enough. The moc include has to follow
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestNumText)
#include "tst_numtext.moc"
