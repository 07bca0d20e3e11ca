#include "daterescue/rescuedialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace qs {

QStringList WidgetDialogs::chooseFiles(QWidget* parent, const QString& prompt,
                                       const QString& startFolder,
                                       const QList<OpenFilter>& filters) {
    QFileDialog dialog(parent, prompt, startFolder);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(namefilters(filters));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString WidgetDialogs::chooseFolder(QWidget* parent, const QString& prompt,
                                    const QString& startFolder) {
    return QFileDialog::getExistingDirectory(parent, prompt, startFolder);
}

bool WidgetDialogs::ask(QWidget* parent, const Question& question) {
    QMessageBox box(parent);
    box.setWindowTitle(question.title);
    box.setIcon(QMessageBox::Question);
    box.setText(question.message);
    box.setInformativeText(question.explanation);
    QPushButton* action = box.addButton(question.action, QMessageBox::AcceptRole);
    box.addButton(question.alternate, QMessageBox::RejectRole);
    box.setDefaultButton(action);
    box.exec();
    return box.clickedButton() == action;
}

void WidgetDialogs::tell(QWidget* parent, const RescueMessage& message) {
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Date Rescue"));
    box.setIcon(message.warning ? QMessageBox::Warning : QMessageBox::Information);
    box.setText(message.text);
    box.setInformativeText(message.informative);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

} // namespace qs
