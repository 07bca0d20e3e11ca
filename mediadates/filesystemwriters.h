#pragma once

#include "mediadates/datevalue.h"
#include "mediadates/writeresult.h"

#include <QString>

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
// (".qs-backup." and six characters), which the next backup made the same way into that folder
// removes. Anything but a regular file
// at path (a named pipe, a folder) is not copied and not waited on. Throws PlatformError when the
// backup folder cannot be created.
BackupResult makebackup(const QString& path, const QString& ibackuppath);

} // namespace qs
