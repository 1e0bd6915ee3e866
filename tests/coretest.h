// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers the tests share that need no window: vectors as text, compared bit
// for bit, and checked for infinities and NaNs.
#pragma once

#include "core/vector.h"

#include <QByteArray>
#include <QLocale>
#include <QMetaType>
#include <QtTest>

#include <cmath>

Q_DECLARE_METATYPE(TVector)

namespace coretest {

// All 17 significant digits, so that values that differ show different text.
inline QByteArray Text(const TVector &v)
{
    return "(" + QByteArray::number(v.x, 'g', 17) + ", " + QByteArray::number(v.y, 'g', 17) + ", " +
           QByteArray::number(v.z, 'g', 17) + ")";
}

inline bool Same(const TVector &a, const TVector &b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

inline bool Finite(const TVector &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Makes locale the default for a scope, and puts the previous one back.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_previous); }
    ScopedLocale(const ScopedLocale &) = delete;
    ScopedLocale &operator=(const ScopedLocale &) = delete;

private:
    QLocale m_previous;
};

} // namespace coretest

// Compares two vectors with a predicate (Same, or a test's own tolerance),
// printing both in full when they differ.
#define COMPARE_VECTORS(how, actual, expected)                                                     \
    QVERIFY2(how(actual, expected),                                                                \
             coretest::Text(actual) + " instead of " + coretest::Text(expected))
