#include "mainwindow/mainhosts.h"

#include "controls/opendialogs.h"
#include "mainwindow/backuppage.h"
#include "mainwindow/mainmodule.h"
#include "mainwindow/progresswindow.h"
#include "mainwindow/windowshell.h"
#include "preview/thumbnailcache.h"
#include "ui_mainmodule.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace qs {

// The list's loaders.

void MainListHost::setStatusText(const QString& text) {
    if (MainModule* window = hosts_.window())
        window->setStatusText(text);
}

void MainListHost::setBusyIndicatorVisible(bool visible) {
    if (MainModule* window = hosts_.window())
        window->form().ProgressWheel1->setVisible(visible);
}

void MainListHost::setCounterText(const QString& text) {
    if (MainModule* window = hosts_.window())
        window->form().counter->setText(labeltext(text));
}

void MainListHost::setListEnabled(bool enabled) {
    if (MainModule* window = hosts_.window())
        window->form().filelisting->setEnabled(enabled);
}

QStringList MainListHost::chooseFiles(const QString& prompt, const QString& startFolder,
                                      const QList<OpenFilter>& filters) {
    MainModule* window = hosts_.window();
    return window != nullptr ? chooseFilesDialog(window, prompt, startFolder, filters)
                             : QStringList();
}

QString MainListHost::chooseFolder(const QString& prompt, const QString& startFolder) {
    MainModule* window = hosts_.window();
    return window != nullptr ? chooseFolderDialog(window, prompt, startFolder) : QString();
}

bool MainListHost::ask(const Question& question) {
    MainModule* window = hosts_.window();
    return window != nullptr && askQuestion(window, question);
}

QString MainListHost::currentPath() const {
    MainModule* window = hosts_.window();
    return window != nullptr ? window->shell().currentPath() : QString();
}

void MainListHost::setCurrentPath(const QString& path) {
    if (MainModule* window = hosts_.window())
        window->shell().setCurrentPath(path);
}

bool MainListHost::thumbnailsEnabled() const {
    MainModule* window = hosts_.window();
    return window != nullptr && window->form().loadpreviewcheck->isChecked();
}

void MainListHost::loadpicturefile(const QString& path) {
    qs::loadpicturefile(path);
}

void MainListHost::selectPropertyPage(int page) {
    if (MainModule* window = hosts_.window())
        window->selectPropertyPage(page);
}

void MainListHost::setWorkerStatus(int worker, const QString& text) {
    if (MainModule* window = hosts_.window())
        window->progresswindow().processinfo(worker)->setText(labeltext(text));
}

void MainListHost::setWorkerProgress(int worker, int value) {
    if (MainModule* window = hosts_.window())
        window->progresswindow().theprogress(worker)->setValue(value);
}

void MainListHost::resetPreviewAndPanel() {
    if (MainModule* window = hosts_.window())
        window->resetPreviewAndPanel();
}

void MainListHost::resetPerFileTab(bool stopVideo) {
    if (MainModule* window = hosts_.window())
        window->resetPerFileTab(stopVideo);
}

void MainListHost::resetDateEntries(const DateValue& moment) {
    if (MainModule* window = hosts_.window())
        window->resetDateEntries(moment);
}

void MainListHost::handleUncaughtError(std::exception_ptr error) {
    qs::handleUncaughtError(error);
}

// The run engine.

void MainRunHost::setListEnabled(bool enabled) {
    hosts_.list.setListEnabled(enabled);
}

void MainRunHost::setListVisible(bool visible) {
    if (MainModule* window = hosts_.window())
        window->form().filelisting->setVisible(visible);
}

bool MainRunHost::isRowSelected(int row) const {
    MainModule* window = hosts_.window();
    return window != nullptr &&
           window->form().filelisting->selectionModel()->isRowSelected(row, QModelIndex());
}

void MainRunHost::setBusyIndicatorVisible(bool visible) {
    hosts_.list.setBusyIndicatorVisible(visible);
}

void MainRunHost::setStatusText(const QString& text) {
    hosts_.list.setStatusText(text);
}

void MainRunHost::setTimerRunning(bool running) {
    MainModule* window = hosts_.window();
    if (window == nullptr)
        return;
    if (running)
        window->timer().start();
    else
        window->timer().stop();
}

void MainRunHost::clearMultiselect() {
    if (MainModule* window = hosts_.window())
        window->state().multiselect = false;
}

bool MainRunHost::multithreadEnabled() const {
    MainModule* window = hosts_.window();
    return window != nullptr && window->form().domultithread->isChecked();
}

bool MainRunHost::backupEnabled() const {
    MainModule* window = hosts_.window();
    return window != nullptr && window->backuppage().backupEnabled();
}

QString MainRunHost::backupFolderText() const {
    return hosts_.backup.backupFolderText();
}

void MainRunHost::showMessage(const QString& text) {
    if (MainModule* window = hosts_.window())
        window->showMessage(text);
}

void MainRunHost::handleUncaughtError(std::exception_ptr error) {
    qs::handleUncaughtError(error);
}

// The preview.

void MainPreviewHost::setPerFileTabLabel(const QString& label) {
    if (MainModule* window = hosts_.window())
        window->setPerFileTabLabel(label);
}

// The backup folder's choice.

QString MainBackupFolderHost::chooseBackupFolder(const QString& prompt,
                                                 const QString& startFolder) {
    MainModule* window = hosts_.window();
    return window != nullptr ? chooseFolderDialog(window, prompt, startFolder,
                                                  QStringLiteral("backupfolderdialog"))
                             : QString();
}

QString MainBackupFolderHost::backupFolderText() const {
    MainModule* window = hosts_.window();
    return window != nullptr ? window->backuppage().folderText() : QString();
}

void MainBackupFolderHost::setBackupFolderText(const QString& text) {
    if (MainModule* window = hosts_.window())
        window->backuppage().setFolderText(text);
}

void MainBackupFolderHost::showMessage(const QString& text) {
    hosts_.run.showMessage(text);
}

} // namespace qs
