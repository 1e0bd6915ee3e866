// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/application.h"

#include "platform/errors.h"

#include <QMessageBox>

namespace {

// Program-wide because at most one of the program's boxes may be open at a
// time, whoever opens it.
bool g_messageOpen = false;
QString g_title; // the boxes' title; empty for the application's display name

QString Title() { return g_title.isEmpty() ? QApplication::applicationDisplayName() : g_title; }

bool RunBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    if (g_messageOpen)
        return false;
    g_messageOpen = true;
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    try {
        box.exec();
    } catch (...) {
        g_messageOpen = false;
        throw;
    }
    g_messageOpen = false;
    return true;
}

} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
    return false;
}

bool ShowMessage(QWidget *parent, const QString &text)
{
    return RunBox(parent, QMessageBox::NoIcon, Title(), text);
}

bool MessageOpen() { return g_messageOpen; }

void SetMessageTitle(const QString &title) { g_title = title; }

void ShowException(const std::exception &error)
{
    // Ticks keep coming while a box is open; a fault that repeats every tick
    // must not pile box upon box.
    fp::Clear();
    RunBox(QApplication::activeWindow(), QMessageBox::Critical, Title(),
           QString::fromUtf8(error.what()));
}
