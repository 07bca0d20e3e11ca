#pragma once

#include "batch/runengine.h"
#include "batch/runwriters.h"
#include "mainwindow/mainhosts.h"
#include "mainwindow/mainmodule.h"
#include "mainwindow/progresswindow.h"
#include "mainwindow/windowshell.h"
#include "medialist/busystate.h"
#include "medialist/mainstate.h"
#include "medialist/medialist.h"
#include "medialist/medialistmodel.h"

#include <QString>
#include <memory>

namespace qs::test {

// The application object as a main window sees it when there is none: no version, nothing to
// close or show, a currentpath of its own.
class IdleShell : public WindowShell {
public:
    QString currentPath() const override { return path_; }
    void setCurrentPath(const QString& path) override { path_ = path; }
    bool bigquit() const override { return false; }
    QString justappname() const override { return QStringLiteral("Quillstamp"); }
    int majorVersion() const override { return 0; }
    int minorVersion() const override { return 0; }
    int bugVersion() const override { return 0; }
    void closeAbout() override {}
    void closeDateRescue() override {}
    void showDateRescue() override {}
    void installMenuBar(QMainWindow*) override {}
    void quitApplication() override {}

private:
    QString path_;
};

// A main window with what it works on, made in the order in which the application's session
// makes them, under a shell of the test's own (an IdleShell when none is given). The window is
// made, shown and opened at once, and the rest ends as the session's does: every thread
// stopped first.
class TestSession {
public:
    explicit TestSession(WindowShell* shell = nullptr);
    ~TestSession();
    TestSession(const TestSession&) = delete;
    TestSession& operator=(const TestSession&) = delete;

    MainModule* window() const { return window_.get(); }

    IdleShell idle;
    BusyState busy;
    MediaListModel model;
    MainState state{busy};
    MainHosts hosts;
    MediaList list{model, state, hosts.list};
    MediaDateWriters writers;
    RunEngine engine{model, state, hosts.run, writers};
    ProgressWindow progress;

private:
    std::unique_ptr<MainModule> window_;
};

} // namespace qs::test
