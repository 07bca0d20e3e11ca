#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace Ui {
class ProgressWindow;
}

namespace qs {

class RunEngine;

// The window in which a date-change run shows how far it has got: a heading, a line and a
// bar for each of the four workers, the result and a Close button for the end of the run.
// It holds no logic of its own: it shows what the run engine that it follows tells, and the
// list's counter writes its worker lines; all on the main thread.
// It is modeless and stays above the window that shows it, so the date commands and the
// per-file panel stay usable during a run. Closing it hides it; while a run is in progress
// its close box and the Escape key do nothing.
class ProgressWindow : public QDialog {
    Q_OBJECT

public:
    explicit ProgressWindow(QWidget* parent = nullptr);
    ~ProgressWindow() override;

    QLabel* statustext() const;
    QLabel* thestatus() const;
    QPushButton* closebtn() const;
    // The line and the bar of worker k, 0 to 3 (processinfo, processinfo1, ...; theprogress,
    // theprogress1, ...).
    QLabel* processinfo(int k) const;
    QProgressBar* theprogress(int k) const;
    // Under the result: the files that a run could not change and what else the user must
    // know; hidden while it is empty.
    QPlainTextEdit* resultdetails() const;

    // The result of a run: the message and its details (hidden when empty). The window grows
    // to show them.
    void setResult(const QString& message, const QString& details);

    // Shows, from now on, the runs of engine: its heading, worker lines and bars, result and
    // Close button, and comes up above its parent window when a run starts.
    void follow(const RunEngine& engine);

    void setRunInProgress(bool running) { runInProgress_ = running; }
    bool runInProgress() const { return runInProgress_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fitHeight();

    std::unique_ptr<Ui::ProgressWindow> ui_;
    bool runInProgress_ = false;
};

} // namespace qs
