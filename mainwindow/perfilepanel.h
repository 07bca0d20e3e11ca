#pragma once

#include "batch/datecommands.h"
#include "mediadates/datevalue.h"
#include "medialist/mainstate.h"
#include "medialist/medialistmodel.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QWidget>
#include <memory>

namespace Ui {
class PerFilePanel;
}

namespace qs {

class DateEntry;
class PreviewHost;
class PreviewPane;

// The page "This Photo Properties": the per-file date panel, where the three dates of the row
// shown (currentrow) are edited one by one, with its "Set All to ..." and "Revert" buttons, the
// preview of the row's file and its path. Edits are written into the row at once while
// reacttochange is set; no file changes until a run. Main thread only.
class PerFilePanel : public QWidget {
    Q_OBJECT

public:
    // The rows and the state that the panel shares with the list; preview is what the preview
    // pane asks of the window around it.
    PerFilePanel(MediaListModel& model, MainState& state, PreviewHost& preview,
                 QWidget* parent = nullptr);
    ~PerFilePanel() override;

    PreviewPane& preview() { return *preview_; }

    // A single row selected: its path in the path label, and when its file is there, its dates
    // in the entries, the row made currentrow and the file in the preview. False when the file
    // is not there any more.
    bool showrow(int row);
    void setupdates(int row);
    // Writes the panel's entries into the row: the date and time of each kind in kinds.
    void updatelistdate(int row, QList<DateKind> kinds = {DateKind::Creation,
                                                          DateKind::Modification, DateKind::Exif});
    void revertdate(int row);
    void revert1_Pressed();
    void settocreationdate_Pressed();
    void settomodificationdate_Pressed();
    void settoexifdate_Pressed();
    // The current row, kept on its file when rows are sorted or removed; -1 for none.
    int currentrow();
    void setcurrentrow(int row);

    // The row has gone: no picture, no path, no current row.
    void clearpanelrow();
    // The list is cleared: no picture, no path, and the current row forgotten (currentrow itself
    // is the list's to set).
    void clearpanel();
    // The six entries show the moment; no row is written and no edit is marked.
    void setentries(const DateValue& moment);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectentries();
    // Key presses in an entry reach eventFilter().
    void watchkeys(QWidget* entry);
    void datechanged(DateKind kind, DateEntry* entry, bool dirtyAfter);
    void timechanged(DateKind kind, bool dirtyAfter);
    void setpanel(DateKind kind, const DateValue& moment);
    DateValue panelvalue(DateKind kind) const;
    void writekindparts(int row, DateKind kind, bool date, bool time);

    MediaListModel& model_;
    MainState& state_;
    std::unique_ptr<Ui::PerFilePanel> ui_;
    PreviewPane* preview_ = nullptr;
    QPersistentModelIndex current_;
    // Code is putting values into the entries (a row shown, the list cleared, a row removed or
    // a skipped time moved on): their change handlers keep the date limit but write no row and
    // mark no edit, since the user changed nothing.
    bool fillingpanel_ = false;
};

} // namespace qs
