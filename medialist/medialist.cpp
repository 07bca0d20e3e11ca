#include "medialist/medialist.h"

#include "mediadates/mediacheck.h"
#include "platform/pause.h"
#include "platform/places.h"

namespace qs {

Question subfolderquestion() {
    return Question{
        QStringLiteral("Load All Sub Folders"),
        QStringLiteral("Do You Want to Load All Images and Videos in All Sub Folders?"),
        QStringLiteral("By selecting 'Yes', All Images and Videos from the Sub Folders would be "
                       "included in the list."),
        QStringLiteral("Yes"), QStringLiteral("No")};
}

MediaList::MediaList(MediaListModel& model, MainState& state, ListHost& host, QObject* parent)
    : QObject(parent), model_(model), state_(state), host_(host), pause_(&pauseSeconds) {}

void MediaList::setPause(Pause pause) {
    pause_ = pause ? std::move(pause) : Pause(&pauseSeconds);
}

QString MediaList::startfolder() const {
    const QString current = host_.currentPath();
    return current.trimmed().isEmpty() ? places::picturesFolder() : current;
}

bool MediaList::addmediarow(const QString& path, const QString& name, const LoaderLists& lists,
                            RowCells cells) {
    if (!ispicgood(path))
        return false;
    const filedates dates = getfiledate(path, mediakind(name, lists));
    model_.appendRow(makemediarow(name, path, dates, cells));
    if (host_.thumbnailsEnabled())
        host_.loadpicturefile(path);
    return true;
}

void MediaList::updatecounter() {
    host_.setCounterText(countertext(model_.rows()));
    host_.setStatusText(QString());
    for (int worker = 0; worker < kProgressWorkers; ++worker)
        host_.setWorkerStatus(worker, QString::fromLatin1(kStatusOk));
}

void MediaList::clearlist() {
    model_.removeAllRows();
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
    updatecounter();
}

} // namespace qs
