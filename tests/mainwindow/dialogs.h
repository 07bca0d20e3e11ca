#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace qs::test {

// Answers the next modal dialog named objectName, when it comes up, by pressing the button
// that reads buttonText. Returns at once; the answer is given from the event loop, so
// call it before the code that shows the dialog.
void answerMessageBox(const QString& objectName, const QString& buttonText);
// Runs act on the next modal dialog named objectName, when it comes up.
void onModalDialog(const QString& objectName, std::function<void(QWidget*)> act);

} // namespace qs::test
