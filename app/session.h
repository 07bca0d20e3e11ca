#pragma once

#include "app/app.h"
#include "batch/runengine.h"
#include "batch/runwriters.h"
#include "daterescue/daterescuemodule.h"
#include "mainwindow/mainhosts.h"
#include "mainwindow/mainmodule.h"
#include "mainwindow/progresswindow.h"
#include "medialist/busystate.h"
#include "medialist/mainstate.h"
#include "medialist/medialist.h"
#include "medialist/medialistmodel.h"

namespace qs {

// What one run of the application works on, and its windows: made by appmain after the
// framework's application object, and ended once the event loop has ended. Its parts are made
// in the order below, each taking those made before it (or the adapters that answer for those
// made after it) by reference, and they end in the reverse order: the windows first, then Date
// Rescue's state, the run engine (which ends its workers), the writers, the list (which ends its
// readers), the list's model and state, the busy state and last the application object, which
// nothing below it outlives. Main thread only.
class Session {
public:
    // Makes everything; the main window is shown and has run its opening step.
    Session();
    // Stops every thread of the session before anything goes (as the quit does); then each part
    // ends in the reverse order of its making.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The application's opening step (App::Event_Opening): its settings, the update check.
    void open();

    App& app() { return app_; }
    BusyState& busy() { return busy_; }
    MediaListModel& model() { return model_; }
    MainState& state() { return state_; }
    MediaList& medialist() { return list_; }
    RunEngine& engine() { return engine_; }
    DateRescue& daterescue() { return rescue_; }
    ProgressWindow& progresswindow() { return progress_; }
    MainModule& mainwindow() { return main_; }

    // Stops every thread that the session's parts started and waits until each has ended: the
    // workers of a run (with their step threads) and the revert thread finish the file that they
    // are writing, the readers the read or thumbnail in progress. The quit calls it before the
    // event loop ends.
    void stopthreads();

private:
    // The application object: the shared values, the menu bar and its handlers. First, since
    // the Date Rescue window and the main window ask it for them from their making on.
    App app_;
    // The busy state of the application, which both windows and the run engine ask.
    BusyState busy_;
    // The list's rows and the state that the list, the per-file panel and the engine share.
    MediaListModel model_;
    MainState state_{busy_};
    // What the list, the engine, the preview and the backup choice ask of the main window,
    // answered once the window is there.
    MainHosts hosts_;
    // The loaders, with the read-ahead and its reader threads.
    MediaList list_{model_, state_, hosts_.list};
    // The media date writers that a run hands each file to.
    MediaDateWriters writers_;
    // The run and the revert run, with their worker threads.
    RunEngine engine_{model_, state_, hosts_.run, writers_};
    // Date Rescue's state: its window while it is open.
    DateRescue rescue_{busy_, app_};
    // The progress window of the main window.
    ProgressWindow progress_;
    // The main window.
    MainModule main_{MainParts{model_, state_, list_, engine_, progress_, hosts_, app_}};
};

} // namespace qs
