#pragma once

#include "medialist/filetypes.h"
#include "medialist/listhost.h"
#include "medialist/medialist.h"
#include "tests/support/fixtures.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <exception>
#include <functional>
#include <gtest/gtest.h>

namespace qs::test {

// The main window as the loaders see it: it answers the dialogs as told and records every
// call, in order, as one line of events ("status:...", "counter:10 Photos", "pause:0.1").
class RecordingHost : public ListHost {
public:
    // Answers.
    QStringList chosenFiles;
    QString chosenFolder;
    bool answerYes = false;
    bool thumbnails = false;
    std::function<void()> duringDialog;                   // runs inside either dialog
    std::function<void(const QString& path)> onThumbnail; // may raise

    // What the loaders did.
    QStringList events;
    struct FileDialog {
        QString prompt;
        QString startFolder;
        QList<OpenFilter> filters;
    };
    QList<FileDialog> fileDialogs;
    QList<QStringList> folderDialogs; // prompt, start folder
    QList<Question> questions;
    QString status;
    QString counter;
    bool busy = false;
    bool listEnabled = true;
    QString currentpath;
    int page = -1;
    QStringList workerStatus = QStringList(4);
    QList<int> workerProgress{-1, -1, -1, -1};
    QList<std::exception_ptr> uncaught;
    std::function<void()> onResetPanel;
    std::function<void(bool stopVideo)> onResetTab;
    std::function<void(const DateValue& moment)> onResetDates;

    void setStatusText(const QString& text) override;
    void setBusyIndicatorVisible(bool visible) override;
    void setCounterText(const QString& text) override;
    void setListEnabled(bool enabled) override;
    QStringList chooseFiles(const QString& prompt, const QString& startFolder,
                            const QList<OpenFilter>& filters) override;
    QString chooseFolder(const QString& prompt, const QString& startFolder) override;
    bool ask(const Question& question) override;
    QString currentPath() const override { return currentpath; }
    void setCurrentPath(const QString& path) override;
    bool thumbnailsEnabled() const override { return thumbnails; }
    void loadpicturefile(const QString& path) override;
    void selectPropertyPage(int index) override;
    void setWorkerStatus(int worker, const QString& text) override;
    void setWorkerProgress(int worker, int value) override;
    void resetPreviewAndPanel() override;
    void resetPerFileTab(bool stopVideo) override;
    void resetDateEntries(const DateValue& moment) override;
    void handleUncaughtError(std::exception_ptr error) override;

    // The events that begin with prefix, without it.
    QStringList eventsOf(const QString& prefix) const;
};

// A list with its model, state and recording host in a temporary folder. Pauses are
// recorded as events instead of waited for.
class ListTest : public ::testing::Test {
protected:
    ListTest();

    QTemporaryDir media;
    BusyState busy;
    MediaListModel model;
    MainState state{busy};
    RecordingHost host;
    MediaList list{model, state, host};

    QString file(const QString& name) const { return media.filePath(name); }
    QString makeFolder(const QString& name) const;
    // A JPEG with the EXIF date 2019:05:06 07:08:09, copied from one made once per run.
    QString jpeg(const QString& name) const;
    // A file of bytes that no decoder takes as an image.
    QString junk(const QString& name) const;
    // Cell column of every row, in row order.
    QStringList column(int column) const;
    QStringList names() const { return column(iFilename); }
};

QUrl local(const QString& path);

} // namespace qs::test
