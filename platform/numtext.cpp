// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/numtext.h"

#include "platform/errors.h"

#include <QLocale>
#include <QStringView>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr int kSignificantDigits = 15;
constexpr int kMinFixedExponent = -4;
constexpr int kMaxFixedExponent = 14;

// A double's exact decimal expansion never needs more than 767 significant
// digits, so this many digits after the point is exact for every value.
constexpr int kExactFractionDigits = 800;

// Past these decimal magnitudes a value certainly overflows or rounds to zero,
// so longer exponents need not be read in full (nor overflow an integer).
constexpr int64_t kExponentCap = 1'000'000'000;
constexpr int64_t kCertainOverflow = 310;
constexpr int64_t kCertainUnderflow = -330;

[[noreturn]] void throwNotANumber(const QString &text, const char *kind)
{
    throw EConvertError(
        QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(kind)).toStdString());
}

[[noreturn]] void throwOutOfRange(const QString &text)
{
    throw EConvertError(QStringLiteral("'%1' is out of range").arg(text).toStdString());
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Our own reading of [sign] digits [separator digits] [E|e [sign] digits],
// for text QLocale turns down: it refuses values that underflow, and some
// locales spell the exponent differently ("×10^") or only in upper case.
// Surrounding spaces are already trimmed. Returns nothing when the text is not
// of that form, and an infinity when it overflows.
std::optional<double> parseFallback(QStringView text, QStringView separator)
{
    const qsizetype n = text.size();
    qsizetype i = 0;

    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    // The value is 0.<digits> * 10^magnitude, with no leading zero in digits.
    std::string digits;
    int64_t magnitude = 0;
    bool anyDigit = false;
    for (; i < n && isAsciiDigit(text[i]); ++i) {
        anyDigit = true;
        if (digits.empty() && text[i] == u'0')
            continue;
        digits += char(text[i].unicode());
        ++magnitude;
    }
    if (!separator.isEmpty() && text.sliced(i).startsWith(separator)) {
        i += separator.size();
        for (; i < n && isAsciiDigit(text[i]); ++i) {
            anyDigit = true;
            if (digits.empty() && text[i] == u'0')
                --magnitude;
            else
                digits += char(text[i].unicode());
        }
    }
    if (!anyDigit)
        return std::nullopt;

    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            exponentNegative = text[i] == u'-';
            ++i;
        }
        if (i == n || !isAsciiDigit(text[i]))
            return std::nullopt;
        int64_t exponent = 0;
        for (; i < n && isAsciiDigit(text[i]); ++i)
            exponent = std::min(exponent * 10 + (text[i].unicode() - u'0'), kExponentCap);
        magnitude += exponentNegative ? -exponent : exponent;
    }
    if (i != n)
        return std::nullopt;

    const double zero = negative ? -0.0 : 0.0;
    const double infinity = negative ? -std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::infinity();
    if (digits.empty() || magnitude < kCertainUnderflow)
        return zero;
    if (magnitude > kCertainOverflow)
        return infinity;

    const std::string normalized = "0." + digits + 'e' + std::to_string(magnitude);
    double value = 0;
    const auto [end, ec] =
        std::from_chars(normalized.data(), normalized.data() + normalized.size(), value);
    if (ec == std::errc::result_out_of_range)
        return magnitude > 0 ? infinity : zero;
    if (ec != std::errc() || end != normalized.data() + normalized.size())
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

double TextToReal(const QString &text)
{
    const QLocale locale;
    const QString trimmed = text.trimmed();

    bool ok = false;
    const double value = locale.toDouble(trimmed, &ok);
    if (ok) {
        // QLocale also reads "nan" and "inf", which are no values for us.
        if (!std::isfinite(value))
            throwNotANumber(text, "floating point value");
        return value;
    }
    // QLocale flags an overflow with an infinity. Any other refusal, underflow
    // included, may still be a number we can read ourselves.
    if (std::isinf(value))
        throwOutOfRange(text);
    const std::optional<double> fallback = parseFallback(trimmed, locale.decimalPoint());
    if (!fallback)
        throwNotANumber(text, "floating point value");
    if (std::isinf(*fallback))
        throwOutOfRange(text);
    return *fallback;
}

int32_t TextToInt32(const QString &text)
{
    static_assert(sizeof(int) == sizeof(int32_t));
    bool ok = false;
    const int value = QLocale().toInt(text.trimmed(), &ok);
    if (!ok)
        throwNotANumber(text, "integer value");
    return value;
}

namespace {

// The significant digits RealToText writes for a finite, nonzero value, and
// the decimal exponent of the first: its magnitude rounded half up to
// kSignificantDigits digits, trailing zeros dropped.
struct ShownDigits {
    std::string digits;
    int exponent = 0;
};

ShownDigits RoundedDigits(double value)
{
    // Rounding half up must start from the exact expansion: a shorter one has
    // already been rounded once, to even on ties.
    std::array<char, kExactFractionDigits + 32> buffer;
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                      std::chars_format::scientific, kExactFractionDigits);
    const std::string_view exact(buffer.data(), written.ptr);
    // exact is "d.ddd...de[+-]xx".
    const size_t ePos = exact.find('e');
    const char *exponentBegin = exact.data() + ePos + 1;
    if (*exponentBegin == '+')
        ++exponentBegin;
    ShownDigits shown;
    int &exponent = shown.exponent;
    std::from_chars(exponentBegin, exact.data() + exact.size(), exponent);

    std::string &digits = shown.digits;
    digits += exact[0];
    digits.append(exact.substr(2, kSignificantDigits - 1));
    if (exact[kSignificantDigits + 1] >= '5') {
        int i = kSignificantDigits - 1;
        for (; i >= 0 && digits[i] == '9'; --i)
            digits[i] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        }
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    return shown;
}

} // namespace

double ShownReal(double value)
{
    if (!std::isfinite(value))
        return value;
    if (value == 0)
        return 0.0;
    const ShownDigits shown = RoundedDigits(value);
    const std::string text = (value < 0 ? "-0." : "0.") + shown.digits + 'e' +
                             std::to_string(int64_t(shown.exponent) + 1);
    double read = 0;
    const std::errc ec = std::from_chars(text.data(), text.data() + text.size(), read).ec;
    // Rounding up may pass the largest double, as reading the text would.
    if (ec == std::errc::result_out_of_range)
        throwOutOfRange(RealToText(value));
    return read;
}

QString RealToText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");

    const ShownDigits shown = RoundedDigits(value);
    const std::string &digits = shown.digits;
    const int exponent = shown.exponent;

    const QString point = QLocale().decimalPoint();
    const auto digitsText = [&digits](size_t from, size_t count = std::string::npos) {
        const std::string_view part = std::string_view(digits).substr(from, count);
        return QString::fromLatin1(part.data(), qsizetype(part.size()));
    };

    QString result;
    if (value < 0)
        result += u'-';
    if (exponent >= kMinFixedExponent && exponent <= kMaxFixedExponent) {
        if (exponent < 0) {
            result += u'0';
            result += point;
            result += QString(-exponent - 1, u'0');
            result += digitsText(0);
        } else {
            const size_t integerDigits = size_t(exponent) + 1;
            result += digitsText(0, integerDigits);
            if (digits.size() > integerDigits) {
                result += point;
                result += digitsText(integerDigits);
            } else {
                result += QString(qsizetype(integerDigits - digits.size()), u'0');
            }
        }
    } else {
        result += digitsText(0, 1);
        if (digits.size() > 1) {
            result += point;
            result += digitsText(1);
        }
        result += u'E';
        result += QString::number(exponent);
    }
    return result;
}

QString IntToText(int64_t value) { return QString::number(static_cast<qlonglong>(value)); }
