#pragma once

#include <QString>
#include <sys/types.h>

namespace qs {

// Which file a list row names, as the file system tells files apart, taken when the row is
// added: a run writes a row's file only while its path still leads to that very file.
struct RowIdentity {
    bool known = false; // false for a row whose file was not looked at (nothing is checked)
    dev_t device = 0;   // of the file itself; for a link, of the file that it leads to
    ino_t inode = 0;
    // When the file came into being, where the file system keeps it (-1 where not): a file made
    // after another was removed may get that one's inode, never its birth.
    long long bornSeconds = -1;
    long bornNanoseconds = 0;
    bool link = false; // the path was a symbolic link

    // Both are known and name one file (the link flag aside).
    bool sameFile(const RowIdentity& other) const {
        return known && other.known && device == other.device && inode == other.inode &&
               (bornSeconds < 0 || other.bornSeconds < 0 ||
                (bornSeconds == other.bornSeconds && bornNanoseconds == other.bornNanoseconds));
    }
    bool operator==(const RowIdentity&) const = default;
};

// The identity of the file at path now; not known when there is nothing at the path or a link
// leads nowhere.
RowIdentity rowidentity(const QString& path);

// Why the path no longer names the file of the identity taken at load, so that nothing may be
// written to it; empty when it still does, or when nothing was taken.
QString identityproblem(const RowIdentity& loaded, const QString& path);

} // namespace qs
