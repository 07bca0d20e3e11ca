#include "mainwindow/windowshell.h"

#include "controls/opendialogs.h"
#include "platform/errors.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace qs {

namespace {

// Remembers the path it is given but otherwise returns constants and ignores requests. bigquit
// stays false, so no quit ever counts as confirmed.
class IdleShell : public WindowShell {
public:
    QString currentPath() const override { return path_; }
    void setCurrentPath(const QString& path) override { path_ = path; }
    bool bigquit() const override { return false; }
    QString justappname() const override { return QStringLiteral("Quillstamp"); }
    int majorVersion() const override { return 0; }
    int minorVersion() const override { return 0; }
    int bugVersion() const override { return 0; }
    void closeAbout() override {}
    void closeDateRescue() override {}
    void showDateRescue() override {}
    void installMenuBar(QMainWindow*) override {}
    void quitApplication() override {}

private:
    QString path_;
};

IdleShell idleShell;
WindowShell* installedShell = nullptr;

} // namespace

WindowShell& windowShell() {
    return installedShell != nullptr ? *installedShell : idleShell;
}

void setWindowShell(WindowShell* shell) {
    // Only the pointer is kept and nothing is deleted: the shell must outlive its installation, or
    // be replaced with nullptr before it is destroyed.
    installedShell = shell;
}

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
