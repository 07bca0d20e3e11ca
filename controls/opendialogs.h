#pragma once

#include "medialist/listhost.h"

#include <QList>
#include <QString>
#include <QStringList>

class QMessageBox;
class QWidget;

namespace qs {

// Labels write a literal ampersand as "&&"; this is the text they show.
QString labeltext(const QString& text);

// A message that may name files shows its text and informative text as they are: a name
// can hold "<" and "&", which a box would otherwise read as rich text. Call it after the
// texts are set.
void showplaintext(QMessageBox& box);

// The dialogs that both windows' loaders open. Each has an object name, so tests can find
// and answer it: "openfiles", "openfolder", "question".

// The multi-file open dialog with the given name filters, the first preselected. The
// chosen files in the dialog's order; none when cancelled.
QStringList chooseFilesDialog(QWidget* parent, const QString& prompt, const QString& startFolder,
                              const QList<OpenFilter>& filters);
// The folder dialog: the chosen folder, or an empty text when cancelled.
QString chooseFolderDialog(QWidget* parent, const QString& prompt, const QString& startFolder,
                           const QString& objectName = QStringLiteral("openfolder"));
// A question with the action button as default and the other as escape; true for the action.
bool askQuestion(QWidget* parent, const Question& question);

} // namespace qs
