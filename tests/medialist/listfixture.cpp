/*
 * Records calls on the host in two ways: the last value in a field, where there is one, and a line
 * in events that keeps its place among the others. Dialogs give the answers set beforehand, and
 * optional callbacks let a test look at the state, or throw, in the middle of a load. The fixture
 * sends the list's pauses into the same events, so their place among the calls is kept too, and
 * makes the media files that the tests load.
 */
#include "tests/medialist/listfixture.h"

#include <QDir>
#include <QFile>

namespace qs::test {

void RecordingHost::setStatusText(const QString& text) {
    status = text;
    events << QStringLiteral("status:") + text;
}

void RecordingHost::setBusyIndicatorVisible(bool visible) {
    busy = visible;
    events << QStringLiteral("busy:%1").arg(int(visible));
}

void RecordingHost::setCounterText(const QString& text) {
    counter = text;
    events << QStringLiteral("counter:") + text;
}

void RecordingHost::setListEnabled(bool enabled) {
    listEnabled = enabled;
    events << QStringLiteral("enabled:%1").arg(int(enabled));
}

QStringList RecordingHost::chooseFiles(const QString& prompt, const QString& startFolder,
                                       const QList<OpenFilter>& filters) {
    fileDialogs.append({prompt, startFolder, filters});
    events << QStringLiteral("filedialog");
    // An empty std::function must not be called, so it is tested first. It runs before the answer
    // is read and can still change it.
    if (duringDialog)
        duringDialog();
    return chosenFiles;
}

QString RecordingHost::chooseFolder(const QString& prompt, const QString& startFolder) {
    folderDialogs.append({prompt, startFolder});
    events << QStringLiteral("folderdialog");
    if (duringDialog)
        duringDialog();
    return chosenFolder;
}

bool RecordingHost::ask(const Question& question) {
    questions.append(question);
    events << QStringLiteral("question");
    return answerYes;
}

void RecordingHost::setCurrentPath(const QString& path) {
    currentpath = path;
    events << QStringLiteral("currentpath:") + path;
}

void RecordingHost::loadpicturefile(const QString& path) {
    // Written before the callback, so the event stays even when onThumbnail throws.
    events << QStringLiteral("thumbnail:") + path;
    if (onThumbnail)
        onThumbnail(path);
}

void RecordingHost::selectPropertyPage(int index) {
    page = index;
    events << QStringLiteral("page:%1").arg(index);
}

void RecordingHost::setWorkerStatus(int worker, const QString& text) {
    // The list has four places, so worker must be 0 to 3.
    workerStatus[worker] = text;
    events << QStringLiteral("worker:%1:").arg(worker) + text;
}

void RecordingHost::setWorkerProgress(int worker, int value) {
    workerProgress[worker] = value;
    events << QStringLiteral("bar:%1:%2").arg(worker).arg(value);
}

void RecordingHost::resetPreviewAndPanel() {
    events << QStringLiteral("resetpanel");
    if (onResetPanel)
        onResetPanel();
}

void RecordingHost::resetPerFileTab(bool stopVideo) {
    events << QStringLiteral("resettab:%1").arg(int(stopVideo));
    if (onResetTab)
        onResetTab(stopVideo);
}

void RecordingHost::resetDateEntries(const DateValue& moment) {
    events << QStringLiteral("resetdates");
    if (onResetDates)
        onResetDates(moment);
}

void RecordingHost::handleUncaughtError(std::exception_ptr error) {
    events << QStringLiteral("uncaught");
    uncaught.append(error);
}

// Matches letter by letter and keeps the rest as it is: the prefix bar: turns bar:2:50 into 2:50.
QStringList RecordingHost::eventsOf(const QString& prefix) const {
    QStringList found;
    for (const QString& event : events) {
        if (event.startsWith(prefix))
            found.append(event.mid(prefix.size()));
    }
    return found;
}

ListTest::ListTest() {
    FileTypes1::Initialize();
    // The lambda keeps a pointer to the fixture; list is a member and cannot outlive it.
    list.setPause(
        [this](double seconds) { host.events << QStringLiteral("pause:%1").arg(seconds); });
}

QString ListTest::makeFolder(const QString& name) const {
    const QString path = file(name);
    // Missing parents are made too, and a folder that exists already counts as success.
    EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
    return path;
}

QString ListTest::jpeg(const QString& name) const {
    // Built before original, whose initialiser needs its path, and kept to the end of the run.
    static QTemporaryDir once;
    static const QString original = [] {
        const QString path = makeImage(once.path(), QStringLiteral("original.jpg"));
        writeTags(path, {QStringLiteral("-ExifIFD:CreateDate=2019:05:06 07:08:09")});
        return path;
    }();
    const QString path = file(name);
    // QFile::copy does not overwrite, so a file left under this name has to go first.
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(original, path)) << path.toStdString();
    return path;
}

QString ListTest::junk(const QString& name) const {
    const QString path = file(name);
    writeAll(path, "not a picture at all\n");
    return path;
}

QStringList ListTest::column(int column) const {
    QStringList cells;
    for (int row = 0; row < model.rows(); ++row)
        cells.append(model.cell(row, column));
    return cells;
}

QUrl local(const QString& path) {
    return QUrl::fromLocalFile(path);
}

} // namespace qs::test
