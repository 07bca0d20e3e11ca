#pragma once

#include "daterescue/daterescuemodule.h"
#include "tests/support/appfolder.h"
#include "tests/support/fixtures.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace qs::test {

// The Date Rescue window's dialogs, answered as told and recorded.
class RecordingDialogs : public RescueDialogs {
public:
    // Answers.
    QStringList chosenFiles;
    QString chosenFolder;
    bool answerYes = false;
    std::function<void()> duringTell; // runs inside the closing message

    // What the window asked.
    struct FileDialog {
        QString prompt;
        QString startFolder;
        QList<OpenFilter> filters;
    };
    QList<FileDialog> fileDialogs;
    QList<QStringList> folderDialogs; // prompt, start folder
    QList<Question> questions;
    QList<RescueMessage> messages;

    QStringList chooseFiles(QWidget* parent, const QString& prompt, const QString& startFolder,
                            const QList<OpenFilter>& filters) override;
    QString chooseFolder(QWidget* parent, const QString& prompt,
                         const QString& startFolder) override;
    bool ask(QWidget* parent, const Question& question) override;
    void tell(QWidget* parent, const RescueMessage& message) override;
};

// The application as the Date Rescue window sees it: a currentpath of the test's own, whose
// writes it records, a menu bar when the test gives one, and the errors that reach the
// top-level handler, shown in a message through the window's dialogs unless the test takes
// them.
class RecordingRescueShell : public RescueShell {
public:
    explicit RecordingRescueShell(RecordingDialogs& dialogs) : dialogs_(dialogs) {}

    QString currentpath;
    QStringList currentpathWrites;
    std::function<void(QMainWindow* window)> menubar;
    std::function<void(std::exception_ptr error)> errors;

    QString currentPath() const override { return currentpath; }
    void setCurrentPath(const QString& path) override;
    void installMenuBar(QMainWindow* window) override;
    void handleUncaughtError(std::exception_ptr error) override;

private:
    RecordingDialogs& dialogs_;
};

// A test of the Date Rescue window: recording dialogs, a currentpath of the test's own, an
// application folder of its own (no programs until the test links them) and a temporary
// folder for media. No window is open at the start or left open at the end.
class RescueTest : public ::testing::Test {
protected:
    RescueTest();
    ~RescueTest() override;

    // The window through its accessor, with its pauses recorded instead of waited for.
    daterescuemodule* window();
    // Closes an open window and deletes it.
    void closeWindow();

    QString file(const QString& name) const { return media.filePath(name); }
    QString makeFolder(const QString& name) const;
    // An empty file (the loaders test names only).
    QString touch(const QString& name) const;
    QStringList rows() const;

    QTemporaryDir media;
    AppFolder app;
    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    RecordingRescueShell shell{*dialogs};
    QString& currentpath = shell.currentpath;
    QStringList& currentpathWrites = shell.currentpathWrites;
    BusyState busy;
    DateRescue daterescue{busy, shell};
    QList<double> pauses;
};

QList<QUrl> urls(const QStringList& paths);

} // namespace qs::test
