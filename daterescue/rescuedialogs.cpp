/*
 * Shows the window's real dialogs. The two choosers and the question pass straight through to
 * shared dialog functions, while tell builds its own message box and blocks until the user closes
 * it.
 */
#include "daterescue/rescuedialogs.h"

#include "controls/opendialogs.h"

#include <QMessageBox>
#include <QPushButton>

namespace qs {

QStringList WidgetDialogs::chooseFiles(QWidget* parent, const QString& prompt,
                                       const QString& startFolder,
                                       const QList<OpenFilter>& filters) {
    return chooseFilesDialog(parent, prompt, startFolder, filters);
}

QString WidgetDialogs::chooseFolder(QWidget* parent, const QString& prompt,
                                    const QString& startFolder) {
    return chooseFolderDialog(parent, prompt, startFolder);
}

bool WidgetDialogs::ask(QWidget* parent, const Question& question) {
    return askQuestion(parent, question);
}

void WidgetDialogs::tell(QWidget* parent, const RescueMessage& message) {
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Date Rescue"));
    box.setIcon(message.warning ? QMessageBox::Warning : QMessageBox::Information);
    box.setText(message.text);
    box.setInformativeText(message.informative);
    // The informative text can hold file names, and QMessageBox by default guesses whether a text
    // is rich, so a name with tags in it could be read as markup.
    showplaintext(box);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

} // namespace qs
