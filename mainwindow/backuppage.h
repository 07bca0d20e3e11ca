#pragma once

#include "batch/backupfolder.h"

#include <QWidget>
#include <memory>

namespace Ui {
class BackupPage;
}

namespace qs {

// The page "Backup Properties": whether a run backs up the originals first ("   Backup Original
// Files"), and the backup folder, which only "Select Folder" (and the stored setting) fills.
// Main thread only.
class BackupPage : public QWidget {
    Q_OBJECT

public:
    // host is what the choice of the folder asks of the window: its dialog and the field.
    explicit BackupPage(BackupFolderHost& host, QWidget* parent = nullptr);
    ~BackupPage() override;

    // The box enablebackup and the field backupfolder.
    bool backupEnabled() const;
    QString folderText() const;
    void setFolderText(const QString& text);

    // "Select Folder".
    void backupselector_Pressed();

private:
    BackupFolderHost& host_;
    std::unique_ptr<Ui::BackupPage> ui_;
    // What is kept of the choice while the window lives.
    BackupFolderChoice choice_;
};

} // namespace qs
