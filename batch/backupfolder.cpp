/*
 * Carries one press of the folder button through: the host asks for a folder, its field gets the
 * text, and that text, read back, gives the next dialog's start folder, while the bookmark is made
 * from the chosen path itself.
 */
#include "batch/backupfolder.h"

#include "platform/bookmark.h"
#include "platform/places.h"

#include <QDir>
#include <QFileInfo>

namespace qs {

QString backupFolderFieldText(const QString& folder) {
    const QString path = QDir::cleanPath(folder);
    return path.endsWith(u'/') ? path : path + u'/';
}

void selectBackupFolder(BackupFolderChoice& choice, BackupFolderHost& host) {
    const QString start =
        choice.thesavefolder.isEmpty() ? places::picturesFolder() : choice.thesavefolder;
    const QString chosen = host.chooseBackupFolder(QString::fromLatin1(kBackupFolderPrompt), start);
    if (chosen.isEmpty())
        return;
    const QString folder = QDir::cleanPath(chosen);
    host.setBackupFolderText(backupFolderFieldText(folder));

    // The next dialog starts in the folder that the field names, links followed.
    const QString fieldText = host.backupFolderText();
    const QString resolved = QFileInfo(fieldText).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist; the cleaned field text then keeps
    // a start folder.
    choice.thesavefolder = resolved.isEmpty() ? QDir::cleanPath(fieldText) : resolved;

    choice.scopedfolder = bookmark::createBookmarkData(folder);
    bookmark::writeBookmarkFile(choice.scopedfolder);
}

} // namespace qs
