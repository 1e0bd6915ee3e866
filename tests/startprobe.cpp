// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the real program (LD_PRELOAD) by tst_arguments: once the
// main window shows and a file has been opened, or its message has come up,
// prints what the window holds and ends the program. It sees the program
// only through Qt's object tree, so the program runs unchanged.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

QWidget *MainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Form1") && w->isVisible())
            return w;
    return nullptr;
}

QStringList BodyNames(QWidget *window)
{
    QStringList names;
    if (QWidget *view = window->findChild<QWidget *>(QStringLiteral("Universe")))
        for (QObject *child : view->children())
            if (qstrcmp(child->metaObject()->className(), "TPlanet") == 0)
                names << child->objectName();
    names.sort();
    return names;
}

void Report(QWidget *window, QMessageBox *box)
{
    std::printf("window shown\nbodies: %s\nmessage: %s\ntitle: %s\n",
                qPrintable(BodyNames(window).join(QLatin1Char(','))),
                box ? qPrintable(box->text()) : "", box ? qPrintable(box->windowTitle()) : "");
    std::fflush(stdout);
    if (box)
        box->done(QMessageBox::Ok);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void Probe()
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll] {
        static int rounds = 0;
        QWidget *window = MainWindow();
        if (!window)
            return;
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Without a file nothing more comes: a second is long enough to tell.
        if (!box && BodyNames(window).isEmpty() && ++rounds < 50)
            return;
        poll->stop();
        Report(window, box);
    });
    poll->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Probe)
