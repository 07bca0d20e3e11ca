#pragma once

#include <QString>
#include <exception>

class QMainWindow;
class QWidget;

namespace qs {

// What the main window needs of the application object, which lives above it: the shared
// values, the other windows that the window closes or shows, and the end of the process.
// The main window is given it when it is made.
class WindowShell {
public:
    virtual ~WindowShell() = default;

    // App.currentpath: where the next open or folder dialog starts.
    virtual QString currentPath() const = 0;
    virtual void setCurrentPath(const QString& path) = 0;
    // The quit has been confirmed: the main window's closing asks nothing more.
    virtual bool bigquit() const = 0;

    // The product name and the version numbers of the window title.
    virtual QString justappname() const = 0;
    virtual int majorVersion() const = 0;
    virtual int minorVersion() const = 0;
    virtual int bugVersion() const = 0;

    // The About and Date Rescue windows are closed only when they exist.
    virtual void closeAbout() = 0;
    virtual void closeDateRescue() = 0;
    // Shows the Date Rescue window (made when it does not exist) without a parent.
    virtual void showDateRescue() = 0;
    // The menu bar of the application, built for this window.
    virtual void installMenuBar(QMainWindow* window) = 0;
    // The quit was confirmed: ends the event loop, and with it the process, with status 0.
    virtual void quitApplication() = 0;
};

// A modal question with the question icon, "Yes" (the default) and "No"; true for "Yes".
// objectName names the box, so that tests can answer it.
bool askyesno(QWidget* parent, const QString& message, const QString& objectName);

// A modal message with one text and an OK button, named "message" (tests answer it by that
// name); the text is shown as it is.
void showmessage(QWidget* parent, const QString& text);

// The one top-level handler of errors that reached the edge of an event: shows the
// message in a modal box, as the framework's default handler would.
void handleUncaughtError(std::exception_ptr error);
// Runs body and hands any error it raises to the top-level handler.
template <class Body> void guarded(Body&& body) {
    try {
        body();
    } catch (...) {
        handleUncaughtError(std::current_exception());
    }
}

} // namespace qs
