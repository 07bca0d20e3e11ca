#pragma once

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
    virtual BackupResult makebackup(const QString& path, const QString& ibackuppath) = 0;
    virtual ExifWriteResult updateexiftooldatenonstore(const QString& path, const QString& date,
                                                       qint64 worker) = 0;
    // The revert of a file that had no embedded date at load: the dates a run wrote go again.
    virtual ExifWriteResult removeexifdates(const QString& path, qint64 worker) = 0;
    virtual WriteResult updatefiledate(const QString& path, const DateValue& creation,
                                       const DateValue& modification) = 0;
    virtual WriteResult updatefiledatenew(const QString& path, const QString& creation,
                                          const QString& modification, qint64 unused) = 0;
    // On the main thread after every worker of a run or a revert run has ended: whatever the
    // writers keep open for the workers (the kept exiftool processes) is ended.
    virtual void endrun() = 0;
};

// The media date writers themselves.
class MediaDateWriters : public RunWriters {
public:
    void startengine() override;
    BackupResult makebackup(const QString& path, const QString& ibackuppath) override;
    ExifWriteResult updateexiftooldatenonstore(const QString& path, const QString& date,
                                               qint64 worker) override;
    ExifWriteResult removeexifdates(const QString& path, qint64 worker) override;
    WriteResult updatefiledate(const QString& path, const DateValue& creation,
                               const DateValue& modification) override;
    WriteResult updatefiledatenew(const QString& path, const QString& creation,
                                  const QString& modification, qint64 unused) override;
    void endrun() override;
};

} // namespace qs
