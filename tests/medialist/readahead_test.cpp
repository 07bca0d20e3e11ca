#include "medialist/readahead.h"
#include "platform/pause.h"
#include "tests/medialist/listfixture.h"
#include "tests/support/appfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>

using namespace qs;
using namespace qs::test;

namespace {

// Loads with the real readers and the loader's real pauses, so that the loader meets files that
// the readers have read, are reading and have not begun, as it does in the application.
class ReadAheadTest : public ListTest {
protected:
    ReadAheadTest() {
        app.linkRealExiftool();
        state.p = typefilterextensions(QString::fromLatin1(kIncludeAllSupportedFileTypes));
        list.setPause([this](double seconds) {
            pauseSeconds(seconds);
            if (duringPause)
                duringPause();
        });
    }

    // Every cell of every row, row after row.
    static QList<QStringList> rows(const MediaListModel& rows) {
        QList<QStringList> all;
        for (int row = 0; row < rows.rows(); ++row) {
            QStringList cells;
            for (int cell = 0; cell < kMediaRowCells; ++cell)
                cells << rows.cell(row, cell);
            all << cells;
        }
        return all;
    }

    // The rows that the same scan gives without readers, into a model of its own.
    QList<QStringList> rowsWithoutReadAhead(const QString& folder) {
        MediaListModel alone;
        MediaList reading(alone, state, host);
        reading.setReadAhead(false);
        reading.setPause([](double) {});
        reading.loadrecursive(folder, true, folder);
        return rows(alone);
    }

    // The shapes whose reading differs: an embedded date through exiv2 and through exiftool,
    // a video, HEIC, a file that fails the media check, odd names, a link, a sub-folder.
    QString makeTable() {
        const QString root = makeFolder(QStringLiteral("table"));
        makeFolder(QStringLiteral("table/sub folder"));
        for (int i = 0; i < 12; ++i)
            jpeg(QStringLiteral("table/IMG_%1.jpg").arg(i, 2, 10, QChar(u'0')));
        const QString undated = jpeg(QStringLiteral("table/no capture date.JPG"));
        writeTags(undated, {QStringLiteral("-ExifIFD:CreateDate="),
                            QStringLiteral("-XMP-xmp:CreateDate=2018:01:02 03:04:05")});
        jpeg(QStringLiteral("table/-leading 'quote' \xc3\xa9t\xc3\xa9.jpg"));
        jpeg(QStringLiteral("table/sub folder/inner.jpg"));
        makeVideo(root, QStringLiteral("clip.mp4"), QStringLiteral("2019-05-06T07:08:09Z"));
        makeHeic(root, QStringLiteral("phone.heic"));
        writeAll(root + QStringLiteral("/broken.jpg"),
                 QByteArray("\xFF\xD8\xFF\xE0 not a picture"));
        QFile::link(root + QStringLiteral("/IMG_03.jpg"), root + QStringLiteral("/link.jpg"));
        return root;
    }

    AppFolder app;
    std::function<void()> duringPause;
};

} // namespace

// The rows of a scan with readers are the rows of a scan without them, cell for cell, whichever
// files the readers had read by the time the loader reached them.
TEST_F(ReadAheadTest, RowsAreThoseOfALoadWithoutReadAhead) {
    const QString root = makeTable();
    list.loadrecursive(root, true, root);
    EXPECT_EQ(rows(model), rowsWithoutReadAhead(root));
    EXPECT_EQ(model.rows(), 18) << "the broken file adds no row";
}

// A result read ahead is used only while the file is the one that was read and unchanged: a
// change of its device, inode, size, modification time or change time alone has the loader read
// the file again. Each change is made in what the file system reports, after the read.
TEST_F(ReadAheadTest, AResultReadAheadIsUsedOnlyWhileTheFileIsUnchanged) {
    const QString path = jpeg(QStringLiteral("IMG_0001.jpg"));
    const QString kind = QStringLiteral("pic");
    const FileFacts expected = readfacts(path, kind);
    ASSERT_TRUE(expected.good);
    struct Change {
        const char* what;
        void (*apply)(FileIdentity& identity);
    };
    const Change changes[] = {
        {"nothing", [](FileIdentity&) {}},
        {"device", [](FileIdentity& identity) { ++identity.device; }},
        {"inode", [](FileIdentity& identity) { ++identity.inode; }},
        {"size", [](FileIdentity& identity) { ++identity.size; }},
        {"modification seconds", [](FileIdentity& identity) { ++identity.modifiedSeconds; }},
        {"modification nanoseconds",
         [](FileIdentity& identity) { ++identity.modifiedNanoseconds; }},
        {"change seconds", [](FileIdentity& identity) { ++identity.changedSeconds; }},
        {"change nanoseconds", [](FileIdentity& identity) { ++identity.changedNanoseconds; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        std::atomic<bool> changed{false};
        ReadAhead readers([&](const QString& file) {
            FileIdentity identity = fileidentity(file);
            if (changed)
                change.apply(identity);
            return identity;
        });
        readers.expect({{path, kind}});
        readers.waitUntilIdle();
        changed = true;
        const FileFacts facts = readers.take(path, kind);
        const bool unchanged = &change == &changes[0];
        EXPECT_EQ(readers.takenReadAhead(), unchanged ? 1 : 0);
        EXPECT_EQ(readers.readOnTheSpot(), unchanged ? 0 : 1);
        EXPECT_EQ(facts.good, expected.good);
        EXPECT_EQ(facts.dates.exifdate, expected.dates.exifdate);
    }
}

// A file that changes during the load, and one that another file replaces under its name, are
// read again: their rows hold what they hold when the loader reaches them, whether the readers
// had read them before the change, were reading them or had not begun.
TEST_F(ReadAheadTest, AFileChangedDuringTheLoadIsReadAgain) {
    makeFolder(QStringLiteral("changing"));
    QStringList paths;
    for (int i = 0; i < 25; ++i)
        paths << jpeg(QStringLiteral("changing/IMG_%1.jpg").arg(i, 2, 10, QChar(u'0')));
    QString edited;
    QString replaced;
    bool changed = false;
    duringPause = [&] {
        if (changed)
            return;
        changed = true;
        // Two files that the loader has not reached yet.
        QStringList ahead;
        for (const QString& path : paths)
            if (!column(iFullPath).contains(path))
                ahead << path;
        ASSERT_GE(ahead.size(), 2);
        edited = ahead[0];
        replaced = ahead[1];
        // A new embedded date with the modification time kept (-P).
        writeTags(edited, {QStringLiteral("-P"),
                           QStringLiteral("-ExifIFD:CreateDate=2001:02:03 04:05:06")});
        // Another file of the same size and times takes the name.
        const QString other = file(QStringLiteral("other.jpg"));
        QFile::copy(replaced, other);
        writeTags(other, {QStringLiteral("-P"),
                          QStringLiteral("-ExifIFD:CreateDate=2002:03:04 05:06:07")});
        ASSERT_EQ(std::rename(QFile::encodeName(other).constData(),
                              QFile::encodeName(replaced).constData()),
                  0);
    };
    const QString folder = file(QStringLiteral("changing"));
    list.loadrecursive(folder, false, folder);
    ASSERT_TRUE(changed);
    EXPECT_EQ(rows(model), rowsWithoutReadAhead(folder));
    const QStringList loaded = column(iFullPath);
    EXPECT_EQ(model.cell(int(loaded.indexOf(edited)), oExifDate),
              QStringLiteral("2001-02-03 04:05:06"));
    EXPECT_EQ(model.cell(int(loaded.indexOf(replaced)), oExifDate),
              QStringLiteral("2002-03-04 05:06:07"));
}

// With a builder, each thumbnail is built on a reader thread after its row and announced when
// it is there; with thumbnails off nothing is built.
TEST_F(ReadAheadTest, ThumbnailsAreBuiltBesideTheLoadAndAnnouncedWhenReady) {
    makeFolder(QStringLiteral("thumbs"));
    for (int i = 0; i < 12; ++i)
        jpeg(QStringLiteral("thumbs/IMG_%1.jpg").arg(i, 2, 10, QChar(u'0')));
    std::mutex mutex;
    QStringList built;
    std::set<QThread*> threads;
    list.setThumbnailBuilder([&](const QString& path) {
        const std::lock_guard lock(mutex);
        built << path;
        threads.insert(QThread::currentThread());
    });
    // Announced as the main window hears it: queued onto this thread.
    QObject receiver;
    QStringList announced;
    std::set<QThread*> announcedOn;
    QObject::connect(&list, &MediaList::thumbnailReady, &receiver, [&](const QString& path) {
        announced << path;
        announcedOn.insert(QThread::currentThread());
    });
    const QString folder = file(QStringLiteral("thumbs"));

    host.thumbnails = false;
    list.loadrecursive(folder, false, folder);
    list.readAhead()->waitUntilIdle();
    EXPECT_TRUE(built.isEmpty());

    host.thumbnails = true;
    list.loadrecursive(folder, false, folder);
    list.readAhead()->waitUntilIdle();
    EXPECT_TRUE(host.eventsOf(QStringLiteral("thumbnail:")).isEmpty())
        << "the host builds none itself";
    QStringList expected = column(iFullPath).mid(12);
    QStringList got = built;
    expected.sort();
    got.sort();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(threads.count(QThread::currentThread()), 0u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return announced.size() == 12; }));
    EXPECT_EQ(announcedOn, std::set<QThread*>{QThread::currentThread()});
}
