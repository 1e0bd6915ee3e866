// SPDX-License-Identifier: GPL-3.0-or-later
// The default error report: the exception's text in a modal box, shown with
// the floating-point flags cleared, so that the ticks that keep running under
// the box start from clean flags whatever the failed work left raised.
#include "platform/application.h"
#include "platform/errors.h"

#include "uitest.h"

#include <QtTest>

namespace {

// Raises the flags of one failing operation, as work cut short by an
// exception leaves them.
unsigned RaiseFlags(int which)
{
    volatile double zero = 0.0, huge = 1e300;
    double r = 0.0;
    fp::Clear();
    switch (which) {
    case 0:
        r = zero / zero;
        break;
    case 1:
        r = 1.0 / zero;
        break;
    default:
        r = huge * huge;
        break;
    }
    return fp::Raised(r);
}

} // namespace

class TestErrorBox : public QObject {
    Q_OBJECT
private slots:
    void reportClearsFlags_data();
    void reportClearsFlags();
};

void TestErrorBox::reportClearsFlags_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<unsigned>("flag");
    QTest::newRow("invalid") << 0 << fp::kInvalid;
    QTest::newRow("division by zero") << 1 << fp::kDivByZero;
    QTest::newRow("overflow") << 2 << fp::kOverflow;
}

void TestErrorBox::reportClearsFlags()
{
    QFETCH(int, which);
    QFETCH(unsigned, flag);
    uitest::Boxes boxes;
    unsigned raisedWhileOpen = ~0u;
    boxes.whileOpen = [&] { raisedWhileOpen = fp::Raised(); };
    QVERIFY(RaiseFlags(which) & flag);
    ShowException(std::runtime_error("Something failed"));
    QCOMPARE(boxes.texts, QStringList{"Something failed"});
    QCOMPARE(raisedWhileOpen, 0u);
    QCOMPARE(fp::Raised(), 0u);
}

QTEST_MAIN(TestErrorBox)
#include "tst_errorbox.moc"
