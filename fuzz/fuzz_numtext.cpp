// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the conversions between numbers and text.
//
// Every input is used twice: as UTF-8 text for TextToReal and TextToInt32, and
// as a run of 8-byte doubles (and 64-bit integers) for RealToText and
// IntToText. All are tried in an English and a German locale, whose decimal
// and group separators are swapped, and in a Swedish one. Results are checked
// against answers worked out here by other means: the C library's correctly
// rounded strtod and its exact printf expansion. A broken property prints what
// went wrong and aborts, so libFuzzer keeps the input as a crash.

#include "platform/errors.h"
#include "platform/numtext.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <locale.h>
#include <optional>
#include <stdlib.h>
#include <string>

namespace {

constexpr int kSignificantDigits = 15;
constexpr int kMinFixedExponent = -4;
constexpr int kMaxFixedExponent = 14;
constexpr size_t kMaxValuesPerInput = 4;

struct Locale {
    const char *name;
    QLocale locale;
    QChar point;
};

// Swedish spells the exponent "×10^" and takes only an upper-case E besides,
// so there most text with an exponent reaches TextToReal's own parser.
const std::array<Locale, 3> &locales()
{
    static const std::array<Locale, 3> all = {
        Locale{"en_US", QLocale(QStringLiteral("en_US")), u'.'},
        Locale{"de_DE", QLocale(QStringLiteral("de_DE")), u','},
        Locale{"sv_SE", QLocale(QStringLiteral("sv_SE")), u','},
    };
    return all;
}

// The text in printable ASCII, cut short when long, for the failure message.
std::string shown(const QString &text)
{
    constexpr qsizetype kShownChars = 160;
    std::string out = "'";
    for (qsizetype i = 0; i < std::min(text.size(), kShownChars); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c < 0x7F && c != u'\\') {
            out += char(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            out += escaped;
        }
    }
    out += "'";
    if (text.size() > kShownChars)
        out += "... (" + std::to_string(text.size()) + " characters)";
    return out;
}

std::string shown(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (bits %016llx)", value,
                  static_cast<unsigned long long>(std::bit_cast<uint64_t>(value)));
    return text;
}

[[noreturn]] void fail(const Locale &locale, const std::string &what)
{
    std::fprintf(stderr, "fuzz_numtext [%s]: %s\n", locale.name, what.c_str());
    std::abort();
}

// A correctly rounded reading of plain C-locale number text (no hex, no
// "inf"); an infinity when it is beyond the range of a double.
double readC(const std::string &text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(text.c_str(), nullptr, cLocale);
}

bool isSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The text without surrounding ASCII white space, if it is ASCII throughout.
std::optional<std::string> asciiTrimmed(const QString &text)
{
    std::string out;
    for (QChar c : text) {
        if (c.unicode() >= 0x80 || c.unicode() == 0)
            return std::nullopt;
        out += char(c.unicode());
    }
    const auto notSpace = [](char c) { return !isSpace(char16_t(c)); };
    out.erase(out.begin(), std::find_if(out.begin(), out.end(), notSpace));
    out.erase(std::find_if(out.rbegin(), out.rend(), notSpace).base(), out.end());
    return out;
}

// For text of the form [+-] digits [point digits] [(e|E) [+-] digits], with at
// least one digit before the exponent and nothing else but surrounding spaces,
// the same number spelled for the C library. Nothing for any other text.
std::optional<std::string> plainReal(const QString &text, QChar point)
{
    const std::optional<std::string> trimmed = asciiTrimmed(text);
    if (!trimmed)
        return std::nullopt;
    const std::string &s = *trimmed;
    const size_t n = s.size();
    size_t i = 0;
    std::string c;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        c += s[i++];
    size_t mantissaDigits = 0;
    for (; i < n && isDigit(char16_t(s[i])); ++i, ++mantissaDigits)
        c += s[i];
    if (i < n && s[i] == char(point.unicode())) {
        c += '.';
        for (++i; i < n && isDigit(char16_t(s[i])); ++i, ++mantissaDigits)
            c += s[i];
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        c += 'e';
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            c += s[i++];
        if (i == n || !isDigit(char16_t(s[i])))
            return std::nullopt;
        for (; i < n && isDigit(char16_t(s[i])); ++i)
            c += s[i];
    }
    if (i != n)
        return std::nullopt;
    return c;
}

// For text of the form [+-] digits with nothing else but surrounding spaces,
// its value if that fits 32 bits, or nothing if not. Leaves `plain` false
// for any other text.
std::optional<int32_t> plainInt32(const QString &text, bool &plain)
{
    plain = false;
    const std::optional<std::string> trimmed = asciiTrimmed(text);
    if (!trimmed || trimmed->empty())
        return std::nullopt;
    const std::string &s = *trimmed;
    size_t i = 0;
    const bool negative = s[0] == '-';
    if (s[0] == '+' || s[0] == '-')
        ++i;
    if (i == s.size())
        return std::nullopt;
    int64_t value = 0;
    bool tooLarge = false;
    for (; i < s.size(); ++i) {
        if (!isDigit(char16_t(s[i])))
            return std::nullopt;
        value = value * 10 + (s[i] - '0');
        if (value > (int64_t(1) << 31)) {
            tooLarge = true;
            value = int64_t(1) << 31;
        }
    }
    plain = true;
    if (negative)
        value = -value;
    if (tooLarge || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return int32_t(value);
}

// x rounded half up to 15 significant digits, from its exact decimal
// expansion: the digits without trailing zeros, the decimal exponent of the
// first one, and the value read back (an infinity past the largest double).
struct Rounded {
    std::string digits;
    int exponent = 0;
    double value = 0;
};

Rounded roundedTo15Digits(double x)
{
    // No double needs more than 767 significant digits, so this is exact.
    char exact[1024];
    std::snprintf(exact, sizeof exact, "%.800e", std::fabs(x));
    // "d.ddd...de[+-]xx": the first digit, the point (whatever the C locale
    // makes it), the rest. Rounding half up needs only the digit after the last
    // one kept, since the expansion is exact.
    const char *fraction = exact + 1;
    while (!isDigit(char16_t(*fraction)))
        ++fraction;
    Rounded r;
    r.exponent = std::atoi(std::strchr(fraction, 'e') + 1);
    r.digits = exact[0] + std::string(fraction, kSignificantDigits - 1);
    if (fraction[kSignificantDigits - 1] >= '5') {
        int i = kSignificantDigits - 1;
        for (; i >= 0 && r.digits[size_t(i)] == '9'; --i)
            r.digits[size_t(i)] = '0';
        if (i >= 0) {
            ++r.digits[size_t(i)];
        } else {
            r.digits = "1" + r.digits.substr(0, kSignificantDigits - 1);
            ++r.exponent;
        }
    }
    while (r.digits.size() > 1 && r.digits.back() == '0')
        r.digits.pop_back();
    const int lastExponent = r.exponent - int(r.digits.size()) + 1;
    const double magnitude = readC(r.digits + 'e' + std::to_string(lastExponent));
    r.value = x < 0 ? -magnitude : magnitude;
    return r;
}

// TextToReal's answer, nothing when it throws EConvertError. Anything else it
// might do, or a floating-point error flag it leaves raised, is a failure.
std::optional<double> readReal(const Locale &locale, const QString &text)
{
    std::optional<double> result;
    fp::Clear();
    try {
        result = TextToReal(text);
    } catch (const EConvertError &) {
    } catch (const std::exception &e) {
        fail(locale, "TextToReal(" + shown(text) + ") threw " + e.what());
    } catch (...) {
        fail(locale, "TextToReal(" + shown(text) + ") threw something unknown");
    }
    if (const unsigned flags = fp::Raised())
        fail(locale, "TextToReal(" + shown(text) + ") left error flags " + std::to_string(flags));
    if (result && !std::isfinite(*result))
        fail(locale, "TextToReal(" + shown(text) + ") gave " + shown(*result));
    return result;
}

std::optional<int32_t> readInt32(const Locale &locale, const QString &text)
{
    try {
        return TextToInt32(text);
    } catch (const EConvertError &) {
        return std::nullopt;
    } catch (const std::exception &e) {
        fail(locale, "TextToInt32(" + shown(text) + ") threw " + e.what());
    } catch (...) {
        fail(locale, "TextToInt32(" + shown(text) + ") threw something unknown");
    }
}

void checkText(const Locale &locale, const QString &text)
{
    const std::optional<double> real = readReal(locale, text);
    if (const std::optional<std::string> c = plainReal(text, locale.point)) {
        const double expected = readC(*c);
        if (std::isinf(expected)) {
            if (real)
                fail(locale, "TextToReal(" + shown(text) + ") gave " + shown(*real) +
                                 " for a value out of range");
        } else if (!real) {
            fail(locale, "TextToReal(" + shown(text) + ") refused a plain number, expected " +
                             shown(expected));
        } else if (*real != expected) {
            fail(locale, "TextToReal(" + shown(text) + ") gave " + shown(*real) + ", expected " +
                             shown(expected));
        }
    }

    const std::optional<int32_t> integer = readInt32(locale, text);
    bool plain = false;
    const std::optional<int32_t> expected = plainInt32(text, plain);
    if (plain && integer != expected) {
        fail(locale, "TextToInt32(" + shown(text) + ") gave " +
                         (integer ? std::to_string(*integer) : "an error") + ", expected " +
                         (expected ? std::to_string(*expected) : "an error"));
    }
}

// Splits RealToText's output into its parts, checking the form on the way:
// [-] digits [point digits] [E [-] digits], no leading zero in the integer
// part unless it is the only digit, no trailing zero in the fraction, and no
// leading zero or plus in the exponent.
struct Written {
    bool negative = false;
    std::string integer;
    std::string fraction;
    bool hasExponent = false;
    int exponent = 0;
};

std::optional<Written> splitWritten(const QString &text, QChar point)
{
    Written w;
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto digitsAt = [&](std::string &into) {
        for (; i < n && isDigit(text[i].unicode()); ++i)
            into += char(text[i].unicode());
    };
    if (i < n && text[i] == u'-') {
        w.negative = true;
        ++i;
    }
    digitsAt(w.integer);
    if (w.integer.empty() || (w.integer.size() > 1 && w.integer[0] == '0'))
        return std::nullopt;
    if (i < n && text[i] == point) {
        ++i;
        digitsAt(w.fraction);
        if (w.fraction.empty() || w.fraction.back() == '0')
            return std::nullopt;
    }
    if (i < n && text[i] == u'E') {
        w.hasExponent = true;
        ++i;
        const bool negativeExponent = i < n && text[i] == u'-';
        if (negativeExponent)
            ++i;
        std::string exponent;
        digitsAt(exponent);
        if (exponent.empty() || exponent[0] == '0' || exponent.size() > 4)
            return std::nullopt;
        w.exponent = std::stoi(exponent) * (negativeExponent ? -1 : 1);
    }
    if (i != n)
        return std::nullopt;
    return w;
}

void checkReal(const Locale &locale, double x)
{
    const QString text = RealToText(x);
    const auto where = [&] { return "RealToText(" + shown(x) + ") = " + shown(text); };

    if (!std::isfinite(x)) {
        if (readReal(locale, text))
            fail(locale, where() + " reads back as a number");
        return;
    }
    if (x == 0) {
        if (text != u"0")
            fail(locale, where() + ", expected '0'");
        if (readReal(locale, text) != 0.0)
            fail(locale, where() + " does not read back as zero");
        return;
    }

    const std::optional<Written> w = splitWritten(text, locale.point);
    if (!w)
        fail(locale, where() + " is malformed");
    if (w->negative != (x < 0))
        fail(locale, where() + " has the wrong sign");

    // The significant digits as written, and the decimal exponent of the first.
    std::string digits = w->integer + w->fraction;
    const size_t leadingZeros = digits.find_first_not_of('0');
    if (leadingZeros == std::string::npos)
        fail(locale, where() + " has no significant digit");
    int exponent = 0;
    if (w->hasExponent) {
        if (w->integer.size() != 1 || w->integer == "0")
            fail(locale, where() + " has more than one digit before the point");
        exponent = w->exponent;
    } else {
        exponent = int(w->integer.size()) - 1 - int(leadingZeros);
    }
    digits.erase(0, leadingZeros);
    if (digits.size() > size_t(kSignificantDigits))
        fail(locale, where() + " has more than 15 significant digits");
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    const Rounded expected = roundedTo15Digits(x);
    if (digits != expected.digits || exponent != expected.exponent) {
        fail(locale, where() + ", expected digits " + expected.digits + " with exponent " +
                         std::to_string(expected.exponent));
    }
    const bool fixed = exponent >= kMinFixedExponent && exponent <= kMaxFixedExponent;
    if (w->hasExponent == fixed)
        fail(locale, where() + " is not in the notation its exponent calls for");

    const std::optional<double> back = readReal(locale, text);
    if (std::isinf(expected.value)) {
        if (back)
            fail(locale, where() + " reads back as " + shown(*back) + " beyond the largest double");
    } else if (!back) {
        fail(locale, where() + " does not read back");
    } else if (*back != expected.value) {
        fail(locale,
             where() + " reads back as " + shown(*back) + ", expected " + shown(expected.value));
    }
}

void checkInteger(const Locale &locale, int64_t value)
{
    const QString text = IntToText(value);
    if (text.toStdString() != std::to_string(value))
        fail(locale, "IntToText(" + std::to_string(value) + ") = " + shown(text));
    if (value >= INT32_MIN && value <= INT32_MAX && readInt32(locale, text) != int32_t(value))
        fail(locale, "IntToText(" + std::to_string(value) + ") does not read back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // The bytes in 8-byte pieces, the last one padded with zeros.
    std::array<uint64_t, kMaxValuesPerInput> values{};
    size_t valueCount = 0;
    for (size_t offset = 0; offset < size && valueCount < kMaxValuesPerInput; offset += 8) {
        std::array<unsigned char, 8> bytes{};
        std::memcpy(bytes.data(), data + offset, std::min<size_t>(8, size - offset));
        values[valueCount++] = std::bit_cast<uint64_t>(bytes);
    }

    for (const Locale &locale : locales()) {
        QLocale::setDefault(locale.locale);
        checkText(locale, text);
        for (size_t i = 0; i < valueCount; ++i) {
            checkReal(locale, std::bit_cast<double>(values[i]));
            // The same bits as 64-, 32- and 16-bit integers, so small ones come up often.
            const int64_t integer = std::bit_cast<int64_t>(values[i]);
            checkInteger(locale, integer);
            checkInteger(locale, int32_t(uint32_t(values[i])));
            checkInteger(locale, int16_t(uint16_t(values[i])));
        }
    }
    return 0;
}
