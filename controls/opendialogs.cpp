#include "controls/opendialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace qs {

QString labeltext(const QString& text) {
    // Works on a copy, as replace() changes the string in place. "A && B" becomes "A & B", and a
    // single ampersand stays.
    QString shown = text;
    return shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

void showplaintext(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    // The informative text has a label of its own, which the box leaves as it is.
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
}

namespace {
// A start folder that is not there (a fresh account has no Pictures folder) would be taken by
// the dialog for a file to select in its parent: its name would stand in the name field, and
// Open would answer that it is not found. The dialog starts in the nearest folder that is.
QString existingStartFolder(const QString& folder) {
    QString path = QFileInfo(folder.isEmpty() ? QDir::homePath() : folder).absoluteFilePath();
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    return path;
}
} // namespace

QStringList chooseFilesDialog(QWidget* parent, const QString& prompt, const QString& startFolder,
                              const QList<OpenFilter>& filters) {
    QFileDialog dialog(parent, prompt, existingStartFolder(startFolder));
    dialog.setObjectName(QStringLiteral("openfiles"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(namefilters(filters));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString chooseFolderDialog(QWidget* parent, const QString& prompt, const QString& startFolder,
                           const QString& objectName) {
    QFileDialog dialog(parent, prompt, existingStartFolder(startFolder));
    dialog.setObjectName(objectName);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

bool askQuestion(QWidget* parent, const Question& question) {
    QMessageBox box(QMessageBox::Question, labeltext(question.title), labeltext(question.message),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("question"));
    box.setInformativeText(labeltext(question.explanation));
    QPushButton* action = box.addButton(labeltext(question.action), QMessageBox::YesRole);
    QPushButton* alternate = box.addButton(labeltext(question.alternate), QMessageBox::NoRole);
    box.setDefaultButton(action);
    // With an escape button set, Escape or closing the box counts as a click on the alternate, so
    // the comparison below gives false.
    box.setEscapeButton(alternate);
    box.exec();
    return box.clickedButton() == action;
}

} // namespace qs
