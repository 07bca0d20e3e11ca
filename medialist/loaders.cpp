// The three loaders of the main window's list: Load Files, Load Folders and drops.
#include "medialist/folderitems.h"
#include "medialist/medialist.h"
#include "medialist/openfilters.h"
#include "platform/imagedestination.h"
#include "platform/names.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <sys/stat.h>

namespace qs {

namespace {

// Runs body, then closing; closing runs also when body raises, and the error then goes on.
// Should closing raise as well after an error, the first error is the one that goes on.
template <class Body, class Closing> void withclosing(Body&& body, Closing&& closing) {
    try {
        body();
    } catch (...) {
        try {
            closing();
        } catch (...) {
        }
        throw;
    }
    closing();
}

// A drop that arrives while the application is busy waits this long before it tries again.
constexpr int kDropRetryMilliseconds = 100;

} // namespace

void MediaList::loadfiles() {
    // The dialog and the pauses turn the event loop: a command started inside them would put
    // its rows among this load's or end its state, so the load holds the application from the
    // dialog on.
    BusyClaim claim(state_.busy, Busy::Loading);
    if (!claim)
        return;
    state_.gotprog = false;
    leftout_ = 0;
    withclosing(
        [&] {
            const QStringList chosen = host_.chooseFiles(QString::fromLatin1(kLoadFilesPrompt),
                                                         startfolder(), mainwindowopenfilters());
            if (!chosen.isEmpty())
                warmreaders();
            host_.setBusyIndicatorVisible(true);
            host_.setStatusText(QString::fromLatin1(kStatusLoadingPhotosAndVideos));
            pause_(kLoadPauseSeconds);
            if (chosen.isEmpty())
                return;
            host_.setCurrentPath(QFileInfo(chosen.first()).absolutePath());
            // The dialog gives text: a name that is not valid UTF-8 comes as text that may be
            // another file's name.
            QList<bool> onefile;
            QStringList faithful;
            for (const QString& path : chosen) {
                onefile << namesonefile(path);
                if (onefile.last())
                    faithful << path;
            }
            expectfiles(faithful, fileloaderlists());
            // Every chosen file counts, also one that is then skipped; the counter is
            // refreshed at an accepted file whose count is a multiple of 10.
            qint64 k = 0;
            for (const QString& path : chosen) {
                if (state_.busy.stopRequested())
                    return;
                const QString name = QFileInfo(path).fileName();
                ++k;
                if (!onefile[k - 1]) {
                    ++leftout_;
                    continue;
                }
                if (!existsasfile(path))
                    continue;
                if (!addmediarow(path, name, fileloaderlists(), RowCells::All))
                    continue;
                if (k >= 10 && k % 10 == 0) {
                    host_.setCounterText(loadingcountertext(model_.rows()));
                    pause_(kLoadPauseSeconds);
                }
            }
        },
        [&] {
            forgetexpected();
            claim.release();
            host_.setListEnabled(true);
            host_.setBusyIndicatorVisible(false);
            endofload();
        });
}

void MediaList::loadfolders() {
    BusyClaim claim(state_.busy, Busy::Loading);
    if (!claim)
        return;
    // p is refilled first, also when the dialog is then cancelled: folders dropped later
    // are filtered by the type chosen here.
    state_.p = typefilterextensions(state_.loadfoldertype);
    const QString start = startfolder();
    state_.gotprog = false;
    leftout_ = 0;
    withclosing(
        [&] {
            const QString folder =
                host_.chooseFolder(QString::fromLatin1(kLoadFolderPrompt), start);
            host_.setStatusText(QString::fromLatin1(kStatusLoadingPhotos));
            if (folder.isEmpty())
                return;
            const bool subfolders = host_.ask(subfolderquestion());
            warmreaders();
            host_.setBusyIndicatorVisible(true);
            host_.setStatusText(QString::fromLatin1(kStatusLoadingPhotosAndVideos));
            pause_(kLoadPauseSeconds);
            host_.setCurrentPath(folder);
            if (!namesonefile(folder)) {
                ++leftout_;
                return;
            }
            loadrecursive(folder, subfolders, folder);
        },
        [&] {
            forgetexpected();
            host_.setListEnabled(false);
            model_.sortByFilename();
            host_.setListEnabled(true);
            endofload();
            claim.release();
            host_.setBusyIndicatorVisible(false);
        });
}

bool MediaList::filelisting_DropObject(const QList<QUrl>& items) {
    QTimer::singleShot(0, this, [this, items] { rundeferreddrop(items); });
    return true;
}

void MediaList::rundeferreddrop(const QList<QUrl>& items) {
    if (state_.busy.stopRequested())
        return;
    // A drop that arrives while a command holds the application (a load, a run, a revert, a
    // fix of the Date Rescue window) waits for its end instead of interleaving its rows.
    if (!state_.busy.isIdle()) {
        QTimer::singleShot(kDropRetryMilliseconds, this, [this, items] { rundeferreddrop(items); });
        return;
    }
    try {
        dropwalk(items);
    } catch (...) {
        host_.handleUncaughtError(std::current_exception());
    }
}

void MediaList::dropwalk(const QList<QUrl>& items) {
    // Claimed before the first pause, so that another drop arriving meanwhile waits.
    BusyClaim claim(state_.busy, Busy::Loading);
    if (!claim)
        return;
    withclosing(
        [&] {
            warmreaders();
            host_.setListEnabled(false);
            host_.setStatusText(QString::fromLatin1(kStatusLoadingPhotosAndVideos));
            pause_(kDropStartPauseSeconds);
            state_.gotprog = false;
            leftout_ = 0;
            QStringList dropped;
            for (const QUrl& item : items) {
                if (!item.isLocalFile())
                    break;
                const QString path = QDir::cleanPath(item.toLocalFile());
                if (endsWithAny(QFileInfo(path).fileName(), dropaccepted()) &&
                    isfaithfulname(nativelocalpath(item)) && !QFileInfo(path).isDir())
                    dropped << path;
            }
            expectfiles(dropped, droplists());
            // Dropped files of an accepted extension, counted before their existence and
            // media checks; a dropped folder's files are not counted.
            qint64 count = 0;
            for (const QUrl& item : items) {
                if (!item.isLocalFile() || state_.busy.stopRequested())
                    break;
                const QString path = QDir::cleanPath(item.toLocalFile());
                const QString name = QFileInfo(path).fileName();
                host_.setCurrentPath(path);
                // The item's text names it only when its bytes are valid UTF-8; it is then
                // looked at by its own bytes.
                const QByteArray native = nativelocalpath(item);
                const bool faithful = isfaithfulname(native);
                struct stat info {};
                const bool folder =
                    faithful ? QFileInfo(path).isDir()
                             : ::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode);
                if (folder && !name.endsWith(QStringLiteral(".APP"), Qt::CaseInsensitive)) {
                    if (!faithful)
                        ++leftout_;
                    else if (!imagedestination::isTemporaryFolder(path))
                        loadrecursive(path, true, path);
                    continue;
                }
                if (!endsWithAny(name, dropaccepted()))
                    continue;
                ++count;
                if (!faithful) {
                    ++leftout_;
                    continue;
                }
                if (!existsasfile(path))
                    continue;
                if (!addmediarow(path, name, droplists(), RowCells::All))
                    continue;
                if (count >= 100 && count % 100 == 0) {
                    host_.setCounterText(loadingcountertext(model_.rows()));
                    pause_(kLoadPauseSeconds);
                }
            }
        },
        [&] {
            forgetexpected();
            if (model_.rows() == 0)
                host_.selectPropertyPage(kAllPhotosPropertiesPage);
            endofload();
            claim.release();
            host_.setListEnabled(true);
        });
}

} // namespace qs
