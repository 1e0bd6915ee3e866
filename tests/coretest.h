// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers the tests share that need no window: vectors as text, compared bit
// for bit, and checked for infinities and NaNs.
#pragma once

#include "core/vector.h"

#include <QByteArray>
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

} // namespace coretest

// Compares two vectors with a predicate (Same, or a test's own tolerance),
// printing both in full when they differ.
#define COMPARE_VECTORS(how, actual, expected)                                                     \
    QVERIFY2(how(actual, expected),                                                                \
             coretest::Text(actual) + " instead of " + coretest::Text(expected))
