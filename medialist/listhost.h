#pragma once

#include "mediadates/datevalue.h"
#include "medialist/openfilters.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>

namespace qs {

// A modal question with two buttons and no cancel button.
struct Question {
    QString title;
    QString message;
    QString explanation;
    QString action;    // the default button
    QString alternate; // the other button
};

// What the list loaders need of the main window (and of the application object, the
// preview and the progress window behind it). The owner of the session answers it through an
// adapter of the main window; tests use a recording stand-in, so the loaders run without a
// window. Every call is made on the main thread.
class ListHost {
public:
    virtual ~ListHost() = default;

    // The status label beside the counter (processinfo). Texts follow the label
    // convention of the system: "&&" stands for one ampersand.
    virtual void setStatusText(const QString& text) = 0;
    // The busy indicator below the list (ProgressWheel1).
    virtual void setBusyIndicatorVisible(bool visible) = 0;
    // The counter label under the list.
    virtual void setCounterText(const QString& text) = 0;
    // The enabled state of the list (filelisting).
    virtual void setListEnabled(bool enabled) = 0;

    // The multi-file open dialog: the chosen files' paths in the dialog's order, none when
    // the user cancels. The first filter is the one preselected (see namefilters()).
    virtual QStringList chooseFiles(const QString& prompt, const QString& startFolder,
                                    const QList<OpenFilter>& filters) = 0;
    // The folder dialog: the chosen folder's path, or an empty text when cancelled.
    virtual QString chooseFolder(const QString& prompt, const QString& startFolder) = 0;
    // True when the user pressed the action button.
    virtual bool ask(const Question& question) = 0;

    // App.currentpath: the folder where the next open or folder dialog starts.
    virtual QString currentPath() const = 0;
    virtual void setCurrentPath(const QString& path) = 0;

    // The check box "Enable Thumbnails" (loadpreviewcheck).
    virtual bool thumbnailsEnabled() const = 0;
    // The preview's thumbnail builder: builds the file's thumbnail-cache entry at once.
    virtual void loadpicturefile(const QString& path) = 0;

    // Selects a page of the tab panel under the list (propertytab).
    virtual void selectPropertyPage(int page) = 0;

    // The progress window's worker label and bar 0 to 3 (processinfo, processinfo1, ...,
    // theprogress, theprogress1, ...); the window is made when it does not exist yet and
    // is neither shown nor hidden.
    virtual void setWorkerStatus(int worker, const QString& text) = 0;
    virtual void setWorkerProgress(int worker, int value) = 0;

    // The window's own steps of clearing the list, which clearlist() calls at their place
    // (each window must do them, so none has a default):
    // the preview shows no picture and the path label of the per-file panel is empty;
    virtual void resetPreviewAndPanel() = 0;
    // after currentrow is -1: the per-file tab is called "This Photo Properties" and, when
    // stopVideo is true, a playing video is stopped;
    virtual void resetPerFileTab(bool stopVideo) = 0;
    // the fourteen date and time entries get the moment, then the six check boxes of the
    // fixed-date group are unticked; reacttochange is already false.
    virtual void resetDateEntries(const DateValue& moment) = 0;

    // The top-level handler: an error raised by a load that no caller waits for (the
    // walk of a drop, which runs from the event loop). The load's closing steps have run.
    virtual void handleUncaughtError(std::exception_ptr error) = 0;
};

} // namespace qs
