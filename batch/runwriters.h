#pragma once

#include "mediadates/datesnapshot.h"
#include "mediadates/exifwriter.h"
#include "mediadates/filesystemwriters.h"

#include <QString>

namespace qs {

// The writers that a run and a revert run hand each file to. The worker threads call them at
// the same time, each for its own file; the real ones are the media date writers, and tests
// put stand-ins in their place.
class RunWriters {
public:
    virtual ~RunWriters() = default;

    // Once on the main thread before a run: exiftool started ahead, the support folder made.
    virtual void startengine() = 0;
    // The backup copy of a file in makebackup's two steps (mediadates/filesystemwriters.h), so
    // that a worker can make the copy while it shows the row, and the removal of a copy made
    // ahead that is not used.
    virtual BackupCopy makeBackupCopy(const QString& path, const QString& ibackuppath) = 0;
    virtual BackupResult dateBackupCopy(const BackupCopy& copy) = 0;
    virtual void dropBackupCopy(const BackupCopy& copy) = 0;
    virtual ExifWriteResult updateexiftooldatenonstore(const QString& path, const QString& date,
                                                       qint64 worker) = 0;
    // Before the first embedded-date write of a file since the load: every date tag it holds.
    virtual SnapshotResult takedatesnapshot(const QString& path) = 0;
    // The revert of a file whose embedded dates a run wrote: the snapshot put back.
    virtual RestoreResult restoredatesnapshot(const QString& path, const DateSnapshot& snapshot,
                                              qint64 worker) = 0;
    virtual WriteResult updatefiledate(const QString& path, const DateValue& creation,
                                       const DateValue& modification) = 0;
    virtual WriteResult updatefiledatenew(const QString& path, const QString& creation,
                                          const QString& modification, qint64 unused) = 0;
    // On the main thread after every worker of a run or a revert run has ended: whatever the
    // writers keep open for the workers (the kept exiftool processes) is ended, and the run's
    // round of leftover sweeps with it.
    virtual void endrun() = 0;
};

// The media date writers themselves.
class MediaDateWriters : public RunWriters {
public:
    void startengine() override;
    BackupCopy makeBackupCopy(const QString& path, const QString& ibackuppath) override;
    BackupResult dateBackupCopy(const BackupCopy& copy) override;
    void dropBackupCopy(const BackupCopy& copy) override;
    ExifWriteResult updateexiftooldatenonstore(const QString& path, const QString& date,
                                               qint64 worker) override;
    SnapshotResult takedatesnapshot(const QString& path) override;
    RestoreResult restoredatesnapshot(const QString& path, const DateSnapshot& snapshot,
                                      qint64 worker) override;
    WriteResult updatefiledate(const QString& path, const DateValue& creation,
                               const DateValue& modification) override;
    WriteResult updatefiledatenew(const QString& path, const QString& creation,
                                  const QString& modification, qint64 unused) override;
    void endrun() override;
};

} // namespace qs
