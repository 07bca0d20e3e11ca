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
    static void closeWindow();

    QString file(const QString& name) const { return media.filePath(name); }
    QString makeFolder(const QString& name) const;
    // An empty file (the loaders test names only).
    QString touch(const QString& name) const;
    QStringList rows() const;

    QTemporaryDir media;
    AppFolder app;
    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    QString currentpath;
    QStringList currentpathWrites;
    QList<double> pauses;
};

QList<QUrl> urls(const QStringList& paths);

} // namespace qs::test
