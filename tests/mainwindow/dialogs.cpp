/*
 * Drives modal dialogs from inside their own event loops: a polling timer, started beforehand,
 * still fires while the dialog blocks its caller. Message boxes are answered through that timer,
 * while the file dialog helper works directly on a dialog it is given.
 */
#include "tests/mainwindow/dialogs.h"

#include "preview/previewpane.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace qs::test {

// The windows hold the preview's video player: the back end that plays here, chosen before
// the first player is made, as the application does at its start.
const bool videoBackendChosen = (choosevideobackend(), true);

void onModalDialog(const QString& objectName, std::function<void(QWidget*)> act) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, objectName, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal->objectName() != objectName)
            return;
        // Stopped before act runs, because act may enter another event loop in which the timer
        // would fire again.
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

void answerMessageBox(const QString& objectName, const QString& buttonText) {
    onModalDialog(objectName, [buttonText](QWidget* modal) {
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
            // The match is exact, so a mnemonic's "&" counts.
            if (button->text() == buttonText) {
                button->click();
                return;
            }
        }
        ADD_FAILURE_AT(__FILE__, __LINE__);
    });
}

void chooseInFileDialog(QFileDialog* dialog, const QString& folder, const QString& names) {
    dialog->setDirectory(folder);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setText(names);
    // accept() is protected in QFileDialog, so it is invoked by name.
    QMetaObject::invokeMethod(dialog, "accept");
}

} // namespace qs::test
