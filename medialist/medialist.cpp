/*
 * Adds files to the list one row at a time and keeps the counter, status line and worker labels in
 * step with it. expectfiles() names files in advance, the reader threads read them meanwhile, and
 * addmediarow() takes each result and appends the row with the file's identity. The reader object
 * may be absent or stopped; addmediarow() then reads the file itself, and the rows come out alike.
 */
#include "medialist/medialist.h"

#include "mediadates/mediacheck.h"
#include "medialist/readahead.h"
#include "platform/pause.h"
#include "platform/places.h"

#include <QFileInfo>

namespace qs {

Question subfolderquestion() {
    return Question{
        QStringLiteral("Load All Sub Folders"),
        QStringLiteral("Do You Want to Load All Images and Videos in All Sub Folders?"),
        QStringLiteral("By selecting 'Yes', All Images and Videos from the Sub Folders would be "
                       "included in the list."),
        QStringLiteral("Yes"), QStringLiteral("No")};
}

QString leftouttext(int count) {
    return count == 1
               ? QStringLiteral("Status : 1 file or folder was left out: its name is not valid "
                                "UTF-8.")
               : QStringLiteral("Status : %1 files or folders were left out: their names are not "
                                "valid UTF-8.")
                     .arg(count);
}

MediaList::MediaList(MediaListModel& model, MainState& state, ListHost& host, QObject* parent)
    : QObject(parent), model_(model), state_(state), host_(host), pause_(&pauseSeconds),
      readahead_(std::make_unique<ReadAhead>()) {}

// Switching off destroys the ReadAhead, whose destructor joins its threads, so the call waits for
// a read in progress. Switching on keeps an existing object, so one that stopReadAhead() has ended
// stays ended.
void MediaList::setReadAhead(bool on) {
    if (!on)
        readahead_.reset();
    else if (!readahead_)
        readahead_ = std::make_unique<ReadAhead>();
}

// Keeps the stopped object: its take() finds no entries and reads on the spot, and its
// buildThumbnail() does nothing.
void MediaList::stopReadAhead() {
    if (readahead_)
        readahead_->stop();
}

void MediaList::setThumbnailBuilder(std::function<void(const QString& path)> builder) {
    thumbnailBuilder_ = std::move(builder);
}

void MediaList::expectfiles(const QStringList& paths, const LoaderLists& lists) {
    if (!readahead_)
        return;
    std::vector<ReadAhead::Expected> files;
    // take() matches on path and kind together, so the kind comes from the same mediakind() as in
    // addmediarow(); with another kind the entry would be missed and the file read again.
    for (const QString& path : paths)
        files.push_back({path, mediakind(QFileInfo(path).fileName(), lists)});
    readahead_->expect(files);
}

void MediaList::warmreaders() {
    if (readahead_)
        readahead_->warm();
}

void MediaList::forgetexpected() {
    if (readahead_)
        readahead_->forget();
}

// An empty function brings back the default, so pause_ can always be called.
void MediaList::setPause(Pause pause) {
    pause_ = pause ? std::move(pause) : Pause(&pauseSeconds);
}

QString MediaList::startfolder() const {
    const QString current = host_.currentPath();
    return current.trimmed().isEmpty() ? places::picturesFolder() : current;
}

bool MediaList::addmediarow(const QString& path, const QString& name, const LoaderLists& lists,
                            RowCells cells) {
    const QString kind = mediakind(name, lists);
    // Taken before the read: should the file change places meanwhile, the row names the file
    // that was there first, and the run then writes neither.
    const RowIdentity identity = rowidentity(path);
    const FileFacts facts = readahead_ ? readahead_->take(path, kind) : readfacts(path, kind);
    if (!facts.good || !identity.known)
        return false;
    // The row is in the model before its thumbnail is asked for, so a thumbnail that is ready
    // quickly finds its row.
    model_.appendRow(makemediarow(name, path, facts.dates, cells), identity);
    if (host_.thumbnailsEnabled()) {
        if (readahead_ && thumbnailBuilder_)
            readahead_->buildThumbnail(path, thumbnailBuilder_, [this](const QString& built) {
                // Emitted on a reader thread; under Qt's automatic connection a receiver living on
                // the main thread gets it through its event loop.
                emit thumbnailReady(built);
            });
        else
            host_.loadpicturefile(path);
    }
    return true;
}

void MediaList::updatecounter() {
    host_.setCounterText(countertext(model_.rows()));
    host_.setStatusText(QString());
    for (int worker = 0; worker < kProgressWorkers; ++worker)
        host_.setWorkerStatus(worker, QString::fromLatin1(kStatusOk));
}

// updatecounter() empties the status line, so the left-out text has to follow it; the other order
// would wipe it.
void MediaList::endofload() {
    updatecounter();
    if (leftout_ > 0)
        host_.setStatusText(leftouttext(leftout_));
}

void MediaList::clearlist() {
    model_.removeAllRows();
    // The thumbnails of the rows that have gone are not built any more.
    if (readahead_)
        readahead_->dropThumbnails();
    host_.resetPreviewAndPanel();
    state_.currentrow = -1;
    // A playing video is stopped only once the window has been opened.
    host_.resetPerFileTab(!state_.isstart);
    for (int worker = 0; worker < kProgressWorkers; ++worker)
        host_.setWorkerProgress(worker, 0);
    state_.gotprog = false;
    const DateValue moment = DateValue::now();
    // Off before the entries are set, so that their change handlers write nothing into
    // the list; the handlers tick the fixed-date check boxes, which the host unticks after.
    state_.reacttochange = false;
    state_.isdirty = false;
    host_.resetDateEntries(moment);
    host_.selectPropertyPage(kAllPhotosPropertiesPage);
    // Comes after the rows are gone, so the counter reads "0 Photos".
    updatecounter();
}

} // namespace qs
