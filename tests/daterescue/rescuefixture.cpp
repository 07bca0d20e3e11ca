#include "tests/daterescue/rescuefixture.h"

#include "platform/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace qs::test {

QStringList RecordingDialogs::chooseFiles(QWidget* parent, const QString& prompt,
                                          const QString& startFolder,
                                          const QList<OpenFilter>& filters) {
    (void)parent;
    fileDialogs.append({prompt, startFolder, filters});
    return chosenFiles;
}

QString RecordingDialogs::chooseFolder(QWidget* parent, const QString& prompt,
                                       const QString& startFolder) {
    (void)parent;
    folderDialogs.append({prompt, startFolder});
    return chosenFolder;
}

bool RecordingDialogs::ask(QWidget* parent, const Question& question) {
    (void)parent;
    questions.append(question);
    return answerYes;
}

void RecordingDialogs::tell(QWidget* parent, const RescueMessage& message) {
    (void)parent;
    messages.append(message);
    // Calling an empty function would throw. The message is stored first, so the callback can
    // already read it.
    if (duringTell)
        duringTell();
}

void RecordingRescueShell::setCurrentPath(const QString& path) {
    currentpath = path;
    currentpathWrites.append(path);
}

void RecordingRescueShell::installMenuBar(QMainWindow* window) {
    if (menubar)
        menubar(window);
}

void RecordingRescueShell::handleUncaughtError(std::exception_ptr error) {
    if (errors) {
        errors(error);
        return;
    }
    dialogs_.tell(nullptr,
                  RescueMessage{QStringLiteral("An error occurred"), errorMessage(error), true});
}

RescueTest::RescueTest() {
    daterescue.setDialogs(dialogs);
}

RescueTest::~RescueTest() {
    closeWindow();
}

daterescuemodule* RescueTest::window() {
    daterescuemodule* open = daterescue.window();
    open->setPause([this](double seconds) { pauses.append(seconds); });
    return open;
}

void RescueTest::closeWindow() {
    daterescue.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString RescueTest::makeFolder(const QString& name) const {
    const QString path = file(name);
    EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
    return path;
}

QString RescueTest::touch(const QString& name) const {
    const QString path = file(name);
    writeAll(path, QByteArray());
    return path;
}

QStringList RescueTest::rows() const {
    daterescuemodule* open = daterescue.existing();
    return open ? open->rows().paths() : QStringList();
}

QList<QUrl> urls(const QStringList& paths) {
    QList<QUrl> items;
    for (const QString& path : paths)
        items.append(QUrl::fromLocalFile(path));
    return items;
}

} // namespace qs::test
