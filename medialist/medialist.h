#pragma once

#include "medialist/extensionlists.h"
#include "medialist/listhost.h"
#include "medialist/mainstate.h"
#include "medialist/medialistmodel.h"
#include "medialist/mediarow.h"
#include "medialist/readahead.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

namespace qs {

// The texts that the loaders show. A status label shows "&&" as one ampersand.
inline constexpr const char* kStatusLoadingPhotosAndVideos =
    "Status : Loading Photos && Videos to List";
inline constexpr const char* kStatusLoadingPhotos = "Status : Loading Photos to List";
inline constexpr const char* kStatusOk = "Status : OK";
inline constexpr const char* kLoadFilesPrompt = "Add Photos and Videos to List";
inline constexpr const char* kLoadFolderPrompt =
    "Select the Folder which you want to import the Images from  ...";
Question subfolderquestion();
// The status line after a load that left out files or folders whose names are not valid UTF-8
// (see isfaithfulname()).
QString leftouttext(int count);

// The short pauses by which the loaders keep the window responsive.
inline constexpr double kLoadPauseSeconds = 0.1;         // before a load, at each counter refresh
inline constexpr double kDropStartPauseSeconds = 0.04;   // before the walk of a drop
inline constexpr double kScanRefreshPauseSeconds = 0.06; // at every 10th child of a folder

// The tab page that a drop selects when it leaves the list empty.
inline constexpr int kAllPhotosPropertiesPage = 0;
inline constexpr int kProgressWorkers = 4;

// The media list operations of the main window: adding files, the three loaders, the
// folder scan, the counter and the clearing of the list. Main thread only. Each loader
// claims the application's busy state (as Loading, which isloadinglist shows) before its
// first pause (a dialog or a pause turns the event loop) and does nothing when it is called
// while the application is busy; a confirmed quit ends it between two files. The loaders
// catch no error of their own: every loader's closing steps (list enabled, the busy state
// given back, busy indicator hidden, counter refreshed) run also when a step raises, and the
// error then goes on to the caller.
class MediaList : public QObject {
    Q_OBJECT

public:
    MediaList(MediaListModel& model, MainState& state, ListHost& host, QObject* parent = nullptr);

    MediaListModel& model() { return model_; }
    MainState& state() { return state_; }

    // The pause used at the loaders' pause points; qs::pauseSeconds unless replaced
    // (benchmarks and tests measure or record the pauses).
    using Pause = std::function<void(double seconds)>;
    void setPause(Pause pause);

    // The loaders read the files that they will reach on reader threads meanwhile (on by
    // default); the rows are the same either way.
    void setReadAhead(bool on);
    ReadAhead* readAhead() { return readahead_.get(); }
    // Ends the reader threads (ReadAhead::stop()) for good, before the quit lets anything
    // that they use go: loads after it read every file themselves and build no thumbnails.
    void stopReadAhead();
    // With a builder, thumbnails are built on the reader threads after the rows are added,
    // and thumbnailReady() tells when each is there; without one the host builds each at once.
    // The builder is called on a reader thread.
    void setThumbnailBuilder(std::function<void(const QString& path)> builder);

    // One file into the list: the media check, the media kind from the end of the name,
    // the date reader, the row appended after the last row with the identity of its file
    // (taken before the read) and, while thumbnails are on, the thumbnail built at once. False,
    // with nothing read, when the media check rejects the file, and false when the file has gone.
    bool addmediarow(const QString& path, const QString& name, const LoaderLists& lists,
                     RowCells cells);

    // The counter text, an empty status line and "Status : OK" on the progress window's
    // four worker labels.
    void updatecounter();
    // Empties the list and resets what depends on a row: the per-file panel's row, the
    // progress bars, gotprog, reacttochange, isdirty, the tab page, the work array; the
    // window's own steps go through the host at their place.
    void clearlist();

    // Load Files: the multi-file open dialog, then one row per accepted file.
    void loadfiles();
    // Load Folders: the type filter of loadfoldertype into p, the folder dialog, the
    // sub-folder question, the scan, and the whole list sorted by file name.
    void loadfolders();
    // The folder scan: adds the files of folder that p admits and, when recurse is true,
    // those of every folder below it, depth first. Enters no folder twice (device and
    // inode), so links back to an enclosing folder end; folders that cannot be read are
    // passed over. Files and folders whose names are not valid UTF-8 are left out and counted
    // for the load's status line. root is the folder where the caller began; the scan does not
    // use it.
    void loadrecursive(const QString& folder, bool recurse, const QString& root);

    // The list's drop event: takes the dragged items and runs dropwalk() on them from a
    // zero-delay timer, so that the program that started the drag is not held for the
    // whole load; while the application is busy the walk waits for it to be idle. Always
    // true. An error of the walk goes to the host's top-level handler.
    bool filelisting_DropObject(const QList<QUrl>& items);
    // The walk of a drop: each local file of an accepted extension becomes a row, each
    // local folder is scanned with its sub-folders; the walk ends at the first item that
    // carries no local file.
    void dropwalk(const QList<QUrl>& items);

signals:
    // The thumbnail-cache entry of the file at path has been built (on a reader thread).
    void thumbnailReady(const QString& path);

private:
    QString startfolder() const;
    // The files that a loader will reach, for the readers.
    void expectfiles(const QStringList& paths, const LoaderLists& lists);
    void forgetexpected();
    void warmreaders();
    void rundeferreddrop(const QList<QUrl>& items);
    // The counter text and the status line at the end of a load.
    void endofload();

    MediaListModel& model_;
    MainState& state_;
    ListHost& host_;
    Pause pause_;
    std::function<void(const QString& path)> thumbnailBuilder_;
    int leftout_ = 0;
    std::unique_ptr<ReadAhead> readahead_; // last: its readers end first
};

} // namespace qs
