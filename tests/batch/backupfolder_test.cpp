/*
 * Runs the choice of a backup folder against real directories, with a scripted host in place of
 * the main window. selectBackupFolder gets a choice and a host; tests pass the same pair again
 * because the choice carries the accepted folder from one call to the next. After a call they
 * compare three results that must agree: the host's field, the choice's members and the bookmark
 * file in the support folder. That folder's path does not come from the fixture's temporary
 * directory, so the fixture removes it before and after each test.
 */
#include "batch/backupfolder.h"
#include "platform/bookmark.h"
#include "platform/errors.h"
#include "platform/places.h"
#include "tests/support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qs;
using namespace qs::test;

namespace {

// The main window as the choice sees it: a field, and a dialog that answers from a list
// ("" cancels) and records where it started.
class DialogHost : public BackupFolderHost {
public:
    // Used from the front, one per dialog, so the order here is the order of the
    // selectBackupFolder calls.
    QStringList answers;
    QStringList prompts;
    QStringList startFolders;
    QString field;

    QString chooseBackupFolder(const QString& prompt, const QString& startFolder) override {
        prompts.append(prompt);
        startFolders.append(startFolder);
        // takeFirst needs a non-empty list; a host that has run out of answers therefore cancels.
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString backupFolderText() const override { return field; }
    void setBackupFolderText(const QString& text) override { field = text; }
    void showMessage(const QString& text) override { messages.append(text); }
    QStringList messages;
};

class BackupFolder : public ::testing::Test {
protected:
    BackupFolder() {
        // Each test starts without a support folder of its own.
        QDir(places::supportFolder()).removeRecursively();
    }
    // Removing a folder that is already gone counts as success, so a test may delete it itself.
    ~BackupFolder() override { QDir(places::supportFolder()).removeRecursively(); }

    // GoogleTest builds a new fixture for each test, so folders made here are never seen by
    // another test.
    QTemporaryDir disk;
    DialogHost host;
    BackupFolderChoice choice;

    // The returned path has no slash at the end; expectations about the field add it themselves.
    QString folder(const QString& name) const {
        const QString path = disk.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    static QString bookmarkFile() {
        return places::supportFolder() + QStringLiteral("/scopedfolder.sf");
    }
};

TEST_F(BackupFolder, AChoiceFillsTheFieldAndTheBookmarkAndIsWhereTheNextDialogStarts) {
    const QString first = folder(QStringLiteral("Backups of Ünïcode 'quotes' -dash"));
    const QString second = folder(QStringLiteral("b"));
    host.field = QStringLiteral("/restored/from/settings/");
    host.answers = {first, second};

    selectBackupFolder(choice, host);
    EXPECT_EQ(
        host.prompts,
        QStringList({QStringLiteral("Select Where You Want to Save the Original Photos In")}));
    EXPECT_EQ(host.startFolders, QStringList({places::picturesFolder()}))
        << "the field's text is not where the first dialog starts";
    EXPECT_EQ(host.field, first + u'/') << "the plain path, one slash at the end";
    EXPECT_EQ(choice.thesavefolder, first);
    // The bookmark holds the path as the bytes the file system uses, which is why the name has a
    // non-ASCII letter.
    EXPECT_EQ(choice.scopedfolder, QFile::encodeName(first));
    EXPECT_EQ(readAll(bookmarkFile()), QFile::encodeName(first));

    // A second choice starts in the first and replaces the bookmark file whole.
    selectBackupFolder(choice, host);
    EXPECT_EQ(host.startFolders.last(), first);
    EXPECT_EQ(host.field, second + u'/');
    EXPECT_EQ(readAll(bookmarkFile()), QFile::encodeName(second));
    EXPECT_EQ(entries(places::supportFolder()), QStringList({QStringLiteral("scopedfolder.sf")}))
        << "no temporary file is left beside it";
}

TEST_F(BackupFolder, CancelChangesNothing) {
    const QString chosen = folder(QStringLiteral("chosen"));
    host.answers = {chosen, QString()};
    selectBackupFolder(choice, host);
    const BackupFolderChoice before = choice;

    selectBackupFolder(choice, host);
    // Shows that the second call did open a dialog, so the unchanged values below come from the
    // cancel.
    EXPECT_EQ(host.startFolders.last(), chosen);
    EXPECT_EQ(host.field, chosen + u'/');
    EXPECT_EQ(choice.thesavefolder, before.thesavefolder);
    EXPECT_EQ(choice.scopedfolder, before.scopedfolder);
    EXPECT_EQ(readAll(bookmarkFile()), QFile::encodeName(chosen));

    // A cancel before any choice writes no file at all.
    QDir(places::supportFolder()).removeRecursively();
    // The support folder has just been removed and this host has no answers, so a bookmark file
    // found below could only come from the cancelled call.
    BackupFolderChoice fresh;
    DialogHost cancelling;
    selectBackupFolder(fresh, cancelling);
    EXPECT_TRUE(cancelling.field.isEmpty());
    EXPECT_TRUE(fresh.thesavefolder.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(bookmarkFile()));
}

TEST_F(BackupFolder, ARelativePathIsRefusedWhenChosenAndWhenRestored) {
    const QString chosen = folder(QStringLiteral("chosen"));
    // One full path, then three that do not begin with a slash. The tilde is not expanded, so
    // "~/Pictures" counts as relative too.
    host.answers = {chosen, QStringLiteral("backups"), QStringLiteral("./b/"),
                    QStringLiteral("~/Pictures")};
    selectBackupFolder(choice, host);
    const BackupFolderChoice before = choice;
    for (int refused = 1; refused <= 3; ++refused) {
        selectBackupFolder(choice, host);
        // The count also proves that the accepted first choice showed no message: after the first
        // refusal it must be 1, not 2. It is an ASSERT because last() below needs a non-empty
        // list.
        ASSERT_EQ(host.messages.size(), refused);
        EXPECT_TRUE(host.messages.last().contains(QStringLiteral("not a full path")))
            << host.messages.last().toStdString();
        EXPECT_EQ(host.field, chosen + u'/');
        EXPECT_EQ(choice.thesavefolder, before.thesavefolder);
        EXPECT_EQ(readAll(bookmarkFile()), QFile::encodeName(chosen));
    }

    // Restoring looks at the form of the path: this folder is not created here, yet its text comes
    // back unchanged.
    EXPECT_EQ(restoredBackupFolder(QStringLiteral("/photos/backups/")),
              QStringLiteral("/photos/backups/"));
    EXPECT_EQ(restoredBackupFolder(QString()), QString());
    EXPECT_EQ(restoredBackupFolder(QStringLiteral("photos/backups/")), QString());
}

TEST_F(BackupFolder, TheRootFolderShowsOneSlash) {
    // A slash is added only where none ends the path: "/a/b" becomes "/a/b/", while "/" must not
    // become "//".
    EXPECT_EQ(backupFolderFieldText(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(backupFolderFieldText(QStringLiteral("/a/b/")), QStringLiteral("/a/b/"));
    EXPECT_EQ(backupFolderFieldText(QStringLiteral("/a/b")), QStringLiteral("/a/b/"));
    host.answers = {QStringLiteral("/")};
    selectBackupFolder(choice, host);
    EXPECT_EQ(host.field, QStringLiteral("/"));
    EXPECT_EQ(choice.thesavefolder, QStringLiteral("/"));
}

TEST_F(BackupFolder, TheNextDialogStartsInTheFolderALinkLeadsTo) {
    const QString real = folder(QStringLiteral("real"));
    const QString link = disk.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(real, link));
    host.answers = {link};
    selectBackupFolder(choice, host);
    EXPECT_EQ(host.field, link + u'/') << "the field shows what was chosen";
    // Only this member holds the resolved path; the field and the bookmark keep the link as
    // chosen. Resolving the expected path too keeps the test valid where the temporary directory
    // itself lies behind a link.
    EXPECT_EQ(choice.thesavefolder, QFileInfo(real).canonicalFilePath());
    EXPECT_EQ(choice.scopedfolder, QFile::encodeName(link));
}

TEST_F(BackupFolder, AMissingSupportFolderIsMadeAndAnUnwritableOneRaisesAfterTheChoice) {
    const QString chosen = folder(QStringLiteral("chosen"));
    host.answers = {chosen, chosen};
    QDir(places::supportFolder()).removeRecursively();
    selectBackupFolder(choice, host);
    EXPECT_EQ(readAll(bookmarkFile()), QFile::encodeName(chosen));

    // A file where the support folder belongs: the folder cannot be made, not even by root.
    const QString support = places::supportFolder();
    QDir(support).removeRecursively();
    writeAll(support, "in the way");
    BackupFolderChoice other;
    DialogHost blocked;
    blocked.answers = {chosen};
    EXPECT_THROW(selectBackupFolder(other, blocked), PlatformError);
    // The field and the choice are set before the bookmark is saved, so both keep the new folder
    // when the save throws.
    EXPECT_EQ(blocked.field, chosen + u'/');
    EXPECT_EQ(other.thesavefolder, chosen);
    EXPECT_EQ(other.scopedfolder, QFile::encodeName(chosen));
    EXPECT_EQ(readAll(support), QByteArray("in the way"));
    // The fixture's cleanup removes a folder, not a plain file; left here, this one would block
    // the support folder for the next test.
    QFile::remove(support);
}

} // namespace
