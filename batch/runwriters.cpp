/*
 * Passes each call of a run on to the free function of the same name in namespace qs and hands its
 * result back unchanged; only the end of a run combines two calls. The class has no fields, so
 * worker threads calling at once share nothing through it.
 */
#include "batch/runwriters.h"

#include "platform/imagedestination.h"
#include "platform/keptexiftool.h"

namespace qs {

void MediaDateWriters::startengine() {
    // The qs:: is needed here and in the methods below: without it the name would find the member
    // itself, which would call itself without end.
    qs::startengine();
}

BackupCopy MediaDateWriters::makeBackupCopy(const QString& path, const QString& ibackuppath) {
    return qs::makeBackupCopy(path, ibackuppath);
}

// Nothing here remembers the copy, so the caller keeps what makeBackupCopy returned until it is
// dated or dropped.
BackupResult MediaDateWriters::dateBackupCopy(const BackupCopy& copy) {
    return qs::dateBackupCopy(copy);
}

void MediaDateWriters::dropBackupCopy(const BackupCopy& copy) {
    qs::dropBackupCopy(copy);
}

ExifWriteResult MediaDateWriters::updateexiftooldatenonstore(const QString& path,
                                                             const QString& date, qint64 worker) {
    return qs::updateexiftooldatenonstore(path, date, worker);
}

SnapshotResult MediaDateWriters::takedatesnapshot(const QString& path) {
    return qs::takedatesnapshot(path);
}

RestoreResult MediaDateWriters::restoredatesnapshot(const QString& path,
                                                    const DateSnapshot& snapshot, qint64 worker) {
    return qs::restoredatesnapshot(path, snapshot, worker);
}

WriteResult MediaDateWriters::updatefiledate(const QString& path, const DateValue& creation,
                                             const DateValue& modification) {
    return qs::updatefiledate(path, creation, modification);
}

WriteResult MediaDateWriters::updatefiledatenew(const QString& path, const QString& creation,
                                                const QString& modification, qint64 unused) {
    return qs::updatefiledatenew(path, creation, modification, unused);
}

void MediaDateWriters::endrun() {
    keptexiftool::endAll();
    // Starting a new round is what closes the round of the run just ended.
    imagedestination::startSweepRound();
}

} // namespace qs
