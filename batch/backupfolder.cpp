/*
 * Lets the user choose a folder for backups and vets both new and stored choices by one rule,
 * backupFolderRefusal. A choice passes through the host's dialog, the refusal and the field before
 * the bookmark is written last.
 */
#include "batch/backupfolder.h"

#include "platform/bookmark.h"
#include "platform/places.h"

#include <QDir>
#include <QFileInfo>

namespace qs {

QString backupFolderFieldText(const QString& folder) {
    // cleanPath drops a trailing "/" except at the root, so "/a/b//" gives "/a/b/" and "/" stays
    // "/". An empty text would also become "/", so selectBackupFolder returns on one beforehand.
    const QString path = QDir::cleanPath(folder);
    return path.endsWith(u'/') ? path : path + u'/';
}

QString backupFolderRefusal(const QString& folder) {
    const QString text = folder.trimmed();
    if (text.isEmpty() || !QDir::isRelativePath(text))
        return QString();
    return QStringLiteral("The backup folder \"%1\" is not a full path (one that begins with "
                          "\"/\"), so it would change with the folder the application was started "
                          "from. Choose the backup folder again on the page \"Backup Properties\".")
        .arg(text);
}

QString restoredBackupFolder(const QString& stored) {
    return backupFolderRefusal(stored).isEmpty() ? stored : QString();
}

void selectBackupFolder(BackupFolderChoice& choice, BackupFolderHost& host) {
    const QString start =
        choice.thesavefolder.isEmpty() ? places::picturesFolder() : choice.thesavefolder;
    const QString chosen = host.chooseBackupFolder(QString::fromLatin1(kBackupFolderPrompt), start);
    if (chosen.isEmpty())
        return;
    if (const QString refusal = backupFolderRefusal(chosen); !refusal.isEmpty()) {
        host.showMessage(refusal);
        return;
    }
    const QString folder = QDir::cleanPath(chosen);
    host.setBackupFolderText(backupFolderFieldText(folder));

    // The next dialog starts in the folder that the field names, links followed.
    const QString fieldText = host.backupFolderText();
    // canonicalFilePath() is empty when the folder does not exist; the cleaned field text then
    // stands in, so thesavefolder still follows the choice.
    const QString resolved = QFileInfo(fieldText).canonicalFilePath();
    choice.thesavefolder = resolved.isEmpty() ? QDir::cleanPath(fieldText) : resolved;

    choice.scopedfolder = bookmark::createBookmarkData(folder);
    bookmark::writeBookmarkFile(choice.scopedfolder);
}

} // namespace qs
