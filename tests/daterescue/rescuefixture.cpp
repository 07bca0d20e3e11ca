/*
 * Puts members that a test can fill and read in the place of a user's answers and of the current
 * path. The constructor registers the dialogs and path functions before a window opens; the
 * window's calls are then recorded and answered from those members. The destructor closes the
 * window first and then removes the registrations, because the path functions refer to the
 * fixture.
 */
#include "tests/daterescue/rescuefixture.h"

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

RescueTest::RescueTest() {
    closeWindow();
    daterescue::setdialogs(dialogs);
    daterescue::setcurrentpath([this] { return currentpath; },
                               [this](const QString& path) {
                                   currentpath = path;
                                   currentpathWrites.append(path);
                               });
}

RescueTest::~RescueTest() {
    closeWindow();
    daterescue::setdialogs(nullptr);
    daterescue::setcurrentpath({}, {});
    daterescue::setmenubarbuilder({});
    daterescue::seterrorhandler({});
}

daterescuemodule* RescueTest::window() {
    daterescuemodule* open = daterescue::daterescuemodule();
    // Each call installs the recording pause anew, so a test with a pause of its own sets it after
    // calling window().
    open->setPause([this](double seconds) { pauses.append(seconds); });
    return open;
}

void RescueTest::closeWindow() {
    daterescue::closedaterescuemodule();
    // Closing only schedules the deletion; this carries it out without waiting for an event loop.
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
    // Looks for a window without opening one.
    daterescuemodule* open = daterescue::existingdaterescuemodule();
    return open ? open->rows().paths() : QStringList();
}

QList<QUrl> urls(const QStringList& paths) {
    QList<QUrl> items;
    for (const QString& path : paths)
        items.append(QUrl::fromLocalFile(path));
    return items;
}

} // namespace qs::test
