#pragma once

#include <QString>
#include <functional>

class QFileDialog;
class QWidget;

namespace qs::test {

// Answers the next modal dialog named objectName, when it comes up, by pressing the button
// that reads buttonText. Returns at once; the answer is given from the event loop, so
// call it before the code that shows the dialog.
void answerMessageBox(const QString& objectName, const QString& buttonText);
// Runs act on the next modal dialog named objectName, when it comes up.
void onModalDialog(const QString& objectName, std::function<void(QWidget*)> act);
// Chooses in an open file dialog as a user does: goes to folder, types names into the name
// field (several as "a" "b") and presses the dialog's accepting button. selectFile() would not
// do: it leaves the name field as it is while that field has the focus.
void chooseInFileDialog(QFileDialog* dialog, const QString& folder, const QString& names);

} // namespace qs::test
