#pragma once

#include "mediadates/datevalue.h"
#include "mediadates/writeresult.h"

#include <QString>
#include <ctime>
#include <optional>
#include <sys/types.h>

namespace qs {

// The pause after each of the two dates that updatefiledate sets.
inline constexpr double kFileDatePauseSeconds = 0.15;
// The pause after each of the two dates set on a backup copy.
inline constexpr double kBackupDatePauseSeconds = 0.05;

// Sets the file's modification date, then its creation date, in the local time zone. A file
// that is missing is left alone; whether the dates may be set is the system's answer (its
// owner may set those of a read-only file), and a refusal is a failed result with the
// system's message. The date is read back: one that the file system did not keep as asked
// is a failed result naming the date it holds. Where the system cannot set a creation date
// (Linux), the modification date is still set and the result says what was left out.
WriteResult updatefiledate(const QString& path, const DateValue& creation,
                           const DateValue& modification);

// Sets the two dates through datetack, for dates that the system's own setter cannot take.
// creation and modification are tool date texts ('MM/DD/YYYY HH:MM:SS', quotes included),
// passed on unchanged. unused is accepted and ignored. Nothing happens when datetack is
// missing. The result is decided from the file's modification date as read back (a date the
// file system did not keep is a failure naming the one it holds) and datetack's exit status.
// Throws qs::Error when datetack is there and cannot be started.
WriteResult updatefiledatenew(const QString& path, const QString& creation,
                              const QString& modification, qint64 unused);

// What makebackup did; copy is the file it wrote.
struct BackupResult : WriteResult {
    QString copy;
};

// Copies the file into the backup folder ibackuppath (created with its parents when missing)
// and gives the copy the file's modification and creation dates from before the copy. Nothing
// happens when ibackuppath is blank. The copy is written and flushed to the disk before it gets
// its name, so a backup under a name is always whole. A file of the same name already in the
// backup folder is never overwritten: the copy then takes the first free name "name (2).ext",
// "name (3).ext", ..., whose stem is shortened by whole characters where the number would
// make the name longer than a file system takes (255 bytes). A copy that cannot be made is reported
// as failed, and no part of it is left behind; a process killed while it copies onto a file
// system without unnamed files leaves its partial copy in a temporary folder of ours
// (".qs-backup." and six characters), which the first backup of the next run made the same way
// into that folder removes (the first of the process, outside runs). Anything but a regular file
// at path (a named pipe, a folder) is not copied and not waited on. Throws PlatformError when the
// backup folder cannot be created.
BackupResult makebackup(const QString& path, const QString& ibackuppath);

// makebackup in its two steps, so that a worker can make the copy while it takes a pause of its
// own: makeBackupCopy makes the copy, whole and flushed to the disk under its name, with the
// file's modification date, and keeps the file's creation date from before the copy;
// dateBackupCopy then gives the copy that creation date between makebackup's two pauses. Only a
// copy that was written goes on to the second step.
struct BackupCopy : BackupResult {
    std::optional<std::time_t> created;
    // The copy as the file system tells files apart.
    dev_t device = 0;
    ino_t inode = 0;
};
BackupCopy makeBackupCopy(const QString& path, const QString& ibackuppath);
BackupResult dateBackupCopy(const BackupCopy& copy);
// Removes a copy that makeBackupCopy wrote and that is not to be used after all (the file
// changed before its turn came), unless the name leads to another file by now.
void dropBackupCopy(const BackupCopy& copy);

} // namespace qs
