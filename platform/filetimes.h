#pragma once

#include <QString>
#include <ctime>
#include <optional>

// File-system creation (birth) and modification times, to the second. Symbolic links are
// followed, as an alias is followed to its target.
namespace qs::filetimes {

// The birth time; none when the file is missing or its file system keeps no birth time.
std::optional<std::time_t> creationTime(const QString& path);
// None when the file is missing or its times cannot be read.
std::optional<std::time_t> modificationTime(const QString& path);

enum class SetResult { Done, NotSupported };

// Sets the modification time; the access time is left as it is. Throws PlatformError
// with the system's description when that fails.
void setModificationTime(const QString& path, std::time_t when);

// Linux has no call that sets a birth time: there the answer is NotSupported and the
// file is not touched. Throws PlatformError when the system refuses.
SetResult setCreationTime(const QString& path, std::time_t when);

// Whether setCreationTime can do anything on this system.
bool canSetCreationTime();

} // namespace qs::filetimes
