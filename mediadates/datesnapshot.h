#pragma once

#include "mediadates/writeresult.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace qs {

// Every date tag that a media file holds, as exiftool reads them, so that a revert can put
// back exactly what was there: the new dates that a write sets cannot tell which tags the file
// had, in which groups, with which zones and fractions.
struct DateSnapshot {
    // exiftool's "group:tag" (family 1) and value in its numeric form, for every date and time
    // tag of the file, video dates as local time with their offset; the file system's own
    // dates and exiftool's derived tags are left out.
    QJsonObject tags;
    // The IPTC block as stored: a time without a zone can only be put back whole. Empty when
    // the file has none.
    QByteArray iptc;
    // Photoshop:IPTCDigest and the XMP toolkit's stamp, empty when the file has none: every
    // rewrite of the IPTC block or of the XMP packet changes them.
    QString iptcDigest;
    QString xmpToolkit;

    bool operator==(const DateSnapshot&) const = default;
};

struct SnapshotResult {
    std::optional<DateSnapshot> snapshot;
    QString why; // when there is none: why it could not be taken
};

// The date snapshot of the file at path, read in the calling thread's kept exiftool. None,
// with the reason, when exiftool is missing or cannot read the file.
SnapshotResult takedatesnapshot(const QString& path);

// The tags in which two snapshots differ ("IPTC" for the block), sorted.
QStringList snapshotdifferences(const DateSnapshot& wanted, const DateSnapshot& found);

struct RestoreResult : WriteResult {
    // The tags that the file, once written, still holds otherwise than the snapshot: those
    // that exiftool cannot write there. Empty after an exact restore.
    QStringList notPutBack;
};

// Puts the snapshot back into the file at path: every tag its value, the date tags that the
// file holds now and the snapshot lacks taken out, the IPTC block, its digest and the toolkit's
// stamp as they were. A file that holds the snapshot already is not rewritten. Otherwise
// exiftool writes a copy (in a private folder beside the file, worker keeping the folders of
// workers apart) that replaces the file with one rename, as the embedded-date writer's copies
// do and under its rules (a file that may not be written, or that has more names, is refused).
// The files that carry the snapshot to exiftool live in a private temporary folder that is
// removed afterwards. Skipped when exiftool is missing.
RestoreResult restoredatesnapshot(const QString& path, const DateSnapshot& snapshot, qint64 worker);

} // namespace qs
