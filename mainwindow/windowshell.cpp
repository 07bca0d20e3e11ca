#include "mainwindow/windowshell.h"

#include "controls/opendialogs.h"
#include "platform/errors.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace qs {

bool askyesno(QWidget* parent, const QString& message, const QString& objectName) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Quillstamp"), message,
                    QMessageBox::NoButton, parent);
    box.setObjectName(objectName);
    QPushButton* yes = box.addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    // Escape or closing the box counts as No.
    box.setEscapeButton(no);
    box.exec();
    // With custom buttons the result of exec is not a standard button code, so the clicked button
    // itself is compared.
    return box.clickedButton() == yes;
}

void showmessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quillstamp"), text, QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("message"));
    showplaintext(box);
    box.exec();
}

void handleUncaughtError(std::exception_ptr error) {
    if (!error)
        return;
    const QString message = errorMessage(error);
    // Logged before any box, so the message is also left behind when the next check returns early.
    qWarning("Quillstamp: %s", qUtf8Printable(message));
    // Message boxes need a QApplication; with a plain QCoreApplication, or no application object,
    // the cast gives null.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Quillstamp"), message, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("uncaughterror"));
    showplaintext(box);
    box.exec();
}

} // namespace qs
