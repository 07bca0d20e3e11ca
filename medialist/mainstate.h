#pragma once

#include "mediadates/datevalue.h"
#include "medialist/busystate.h"
#include <QString>
#include <QStringList>

namespace qs {

// The main window's state that the loaders, the list helpers, the per-file panel and the
// batch engine share. Main thread only; a run works on its own copy of the rows.
struct MainState {
    explicit MainState(BusyState& state) : busy(state) {}

    // The application's busy state, which the loaders claim and the run engine holds.
    BusyState& busy;
    // A run has been started on this list since it was last loaded into or cleared;
    // "Revert Changes" rewrites media files only while it is true.
    bool gotprog = false;
    // A loader is filling the list: no thumbnails are drawn and selection changes are
    // ignored meanwhile. A view of the application's busy state, which the loaders claim.
    bool isloadinglist() const { return busy.is(Busy::Loading); }
    // The row shown in the per-file panel, -1 for none.
    int currentrow = -1;
    // The per-file date and time entries may write their changes into the current row.
    bool reacttochange = false;
    // The per-file panel holds an edit that a run must confirm first.
    bool isdirty = false;
    // More than one row was selected at the last selection change.
    bool multiselect = false;
    // The three target dates that the per-file panel showed when its row was selected:
    // what its "Revert" puts back.
    DateValue bcreationdate;
    DateValue bmodificationdate;
    DateValue bexifdate;
    // True from the window's creation until its first activation.
    bool isstart = true;
    // The type filter chosen on Load Folders, and its extension list, which the folder
    // scan reads also for dropped folders. Empty until the first folder load.
    QString loadfoldertype;
    QStringList p;
};

} // namespace qs
