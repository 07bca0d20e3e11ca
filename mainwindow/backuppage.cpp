#include "mainwindow/backuppage.h"

#include "mainwindow/windowshell.h"
#include "ui_backuppage.h"

namespace qs {

BackupPage::BackupPage(BackupFolderHost& host, QWidget* parent)
    : QWidget(parent), host_(host), ui_(std::make_unique<Ui::BackupPage>()) {
    ui_->setupUi(this);
    connect(ui_->backupselector, &QPushButton::clicked, this,
            [this] { guarded([this] { backupselector_Pressed(); }); });
}

BackupPage::~BackupPage() = default;

bool BackupPage::backupEnabled() const {
    return ui_->enablebackup->isChecked();
}

QString BackupPage::folderText() const {
    return ui_->backupfolder->text();
}

void BackupPage::setFolderText(const QString& text) {
    ui_->backupfolder->setText(text);
}

void BackupPage::backupselector_Pressed() {
    selectBackupFolder(choice_, host_);
}

} // namespace qs
