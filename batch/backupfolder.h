#pragma once

#include <QByteArray>
#include <QString>

// The choice of the backup folder behind the button "Select Folder".
namespace qs {

inline constexpr const char* kBackupFolderPrompt =
    "Select Where You Want to Save the Original Photos In";

// The window's side of the choice: the backup page, through an adapter of the main window.
class BackupFolderHost {
public:
    virtual ~BackupFolderHost() = default;
    // The modal folder dialog (on its own, not a sheet), started in startFolder. An empty
    // text when the user cancels.
    virtual QString chooseBackupFolder(const QString& prompt, const QString& startFolder) = 0;
    // The read-only field backupfolder.
    virtual QString backupFolderText() const = 0;
    virtual void setBackupFolderText(const QString& text) = 0;
    // A modal message with one text and an OK button.
    virtual void showMessage(const QString& text) = 0;
};

// What the main window keeps of the choice while it lives.
struct BackupFolderChoice {
    QString thesavefolder;   // the last chosen folder, where the next dialog starts; empty: none
    QByteArray scopedfolder; // the bookmark data of the last chosen folder
};

// The field text of a chosen folder: its path with one "/" at the end ("/" for the root).
QString backupFolderFieldText(const QString& folder);

// Why folder cannot be the backup folder: a relative path would name a folder below whatever
// the working directory is at the moment of each backup. Empty for a full path, and for an
// empty or blank text (no folder).
QString backupFolderRefusal(const QString& folder);
// The backup folder field's text from the stored setting: a stored value that is refused
// (a relative path written into the settings file by hand) gives no folder.
QString restoredBackupFolder(const QString& stored);

// A press of "Select Folder": the dialog starts in thesavefolder, or in the Pictures folder
// before the first choice (the field's text is not consulted). A cancel changes nothing
// and shows nothing. A choice sets the field, thesavefolder and scopedfolder, and then
// replaces the bookmark file; an error writing it is raised after the three are set. A folder
// that backupFolderRefusal() refuses changes nothing and is refused in a message.
void selectBackupFolder(BackupFolderChoice& choice, BackupFolderHost& host);

} // namespace qs
