#pragma once

#include <QString>
#include <exception>

namespace qs {

// What a run and a revert run need of the main window. The owner of the session answers it
// through an adapter of the main window; tests use a recording stand-in. Every call is made on
// the main thread.
class RunHost {
public:
    virtual ~RunHost() = default;

    // The list (filelisting): disabled during a run and a revert run; hidden while the work
    // array is copied from it.
    virtual void setListEnabled(bool enabled) = 0;
    virtual void setListVisible(bool visible) = 0;
    // Whether list row is selected now (the run over the selected rows takes only these).
    virtual bool isRowSelected(int row) const = 0;
    // The busy indicator below the list (ProgressWheel1).
    virtual void setBusyIndicatorVisible(bool visible) = 0;
    // The status label beside the counter: the result of a revert run.
    virtual void setStatusText(const QString& text) = 0;
    // The main window's timer (Timer1): stopped at the start of a run, started by a revert.
    virtual void setTimerRunning(bool running) = 0;
    // The end of a run clears the record that more than one row is selected (multiselect).
    virtual void clearMultiselect() = 0;

    // The check boxes "Multi-Threaded Support" (domultithread) and "Enable Backup"
    // (enablebackup), and the text of the backup folder field (backupfolder).
    virtual bool multithreadEnabled() const = 0;
    virtual bool backupEnabled() const = 0;
    virtual QString backupFolderText() const = 0;

    // A modal message with one text and an OK button.
    virtual void showMessage(const QString& text) = 0;
    // The top-level handler, for an error that no caller waits for.
    virtual void handleUncaughtError(std::exception_ptr error) = 0;
};

} // namespace qs
