// SPDX-License-Identifier: GPL-3.0-or-later
// The application object, the program's modal messages, and the default error
// report for any exception that escapes an event handler.
#pragma once

#include <QApplication>

#include <stdexcept>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    // Every event passes here; an exception thrown by its handler is reported in
    // a modal error box and the event loop goes on.
    bool notify(QObject *receiver, QEvent *event) override;
};

// The title of the program's message boxes: the application's display name
// by default. (Setting the display name itself would add it to every window's
// title on some window systems.)
void SetMessageTitle(const QString &title);

// Shows text in a modal box with one OK button. At most one of the program's
// boxes is open at a time: while one is open the call returns at once and
// reports false.
bool ShowMessage(QWidget *parent, const QString &text);
// Whether one of the program's modal boxes is open.
bool MessageOpen();
// The default error report: the exception's text in a modal error box.
void ShowException(const std::exception &error);

// A handler for connect() and for overrides Qt calls, which reports what it
// throws itself. Qt's widgets are built without exception support: an
// exception left to unwind through them to notify leaks their locals and
// leaves their own work half done.
template <class Handler> auto Reported(Handler handler)
{
    return [handler] {
        try {
            handler();
        } catch (const std::exception &error) {
            ShowException(error);
        } catch (...) {
            ShowException(std::runtime_error("Unknown error"));
        }
    };
}

template <class Object> auto Reported(Object *object, void (Object::*handler)())
{
    return Reported([object, handler] { (object->*handler)(); });
}
