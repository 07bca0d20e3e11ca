/*
 * Drops files, folders and links on the media list and checks the rows, the labels and the order
 * of the steps. Most tests call dropwalk() directly and look at its result at once. The last two
 * go through filelisting_DropObject(), which only queues the walk, so they have to turn the event
 * loop before rows appear. The model holds the rows, the host records what the window would show,
 * and the state tells whether a load is running.
 */
#include "medialist/extensionlists.h"
#include "tests/medialist/listfixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

using namespace qs;
using namespace qs::test;

namespace {

QList<QUrl> urls(const QStringList& paths) {
    QList<QUrl> items;
    for (const QString& path : paths)
        items.append(local(path));
    return items;
}

// Lets the event loop run until done() or the time is up.
bool waitFor(const std::function<bool()>& done, int milliseconds = 5000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace

using Drop = ListTest;

TEST_F(Drop, AddsFilesAndFoldersInDragOrder) {
    const QString a = jpeg(QStringLiteral("A.jpg"));
    const QString folder = makeFolder(QStringLiteral("F"));
    jpeg(QStringLiteral("F/f1.jpg"));
    makeImage(folder, QStringLiteral("f2.png"));
    makeFolder(QStringLiteral("F/sub"));
    jpeg(QStringLiteral("F/sub/f3.jpeg"));
    const QString b = makeVideo(media.path(), QStringLiteral("B.mov"));
    state.p = typefilterextensions(QStringLiteral("Include All Supported Photo Types"));
    // Set beforehand, together with the page and the path, so that the checks below can see which
    // of them the walk changes.
    state.gotprog = true;
    host.page = 2;
    host.currentpath = QStringLiteral("/before");

    list.dropwalk(urls({a, folder, b}));

    // Two files dropped by themselves and three from the folder, one of them a level deeper.
    ASSERT_EQ(model.rows(), 5);
    EXPECT_EQ(model.cell(0, iFullPath), a);
    EXPECT_EQ(model.cell(4, iFullPath), b);
    // Drag order holds between the dropped items. Within the folder no order is asked for, so its
    // three names are sorted before comparing.
    QStringList fromFolder = names().mid(1, 3);
    fromFolder.sort();
    EXPECT_EQ(fromFolder, (QStringList{"f1.jpg", "f2.png", "f3.jpeg"}));
    // Rows of files dropped by themselves carry "false"; those that came through the folder have
    // an empty cell.
    EXPECT_EQ(column(ithumb), (QStringList{"false", "", "", "", "false"}));
    EXPECT_EQ(model.cell(4, oexifgood), QStringLiteral("bad")) << "read as a video";
    // The path moves once for each dropped item and not for the files found inside the folder.
    EXPECT_EQ(host.eventsOf(QStringLiteral("currentpath:")), (QStringList{a, folder, b}));
    EXPECT_EQ(host.events.mid(0, 3),
              (QStringList{"enabled:0", "status:Status : Loading Photos && Videos to List",
                           "pause:0.04"}));
    EXPECT_EQ(host.counter, QStringLiteral("5 Photos"));
    EXPECT_EQ(host.status, QString());
    EXPECT_EQ(host.page, 2) << "a drop that adds rows leaves the page alone";
    EXPECT_TRUE(host.listEnabled);
    EXPECT_FALSE(state.isloadinglist());
    EXPECT_FALSE(state.gotprog);
    EXPECT_FALSE(host.busy);
}

TEST_F(Drop, EachRowKeepsTheIdentityOfItsFileAndWhetherItWasALink) {
    const QString photo = jpeg(QStringLiteral("photo.jpg"));
    const QString link = file(QStringLiteral("link.jpg"));
    ASSERT_TRUE(QFile::link(photo, link));
    list.dropwalk(urls({photo, link}));
    ASSERT_EQ(model.rows(), 2);
    // The link leads to the same file, so both rows are the same by sameFile(); only the link flag
    // tells them apart.
    EXPECT_TRUE(model.identity(0).sameFile(model.identity(1)));
    EXPECT_EQ(model.identity(0), rowidentity(photo));
    EXPECT_FALSE(model.identity(0).link);
    EXPECT_TRUE(model.identity(1).link);
}

TEST_F(Drop, TakesOnlyItsOwnExtensionsInAnyLetterCase) {
    // The suffix alone decides whether a file is added. c.Mov holds no video and still gets its
    // row, marked "bad".
    const QStringList added{jpeg(QStringLiteral("a.JpG")), makeHeic(media.path(), "b.heic"),
                            junk(QStringLiteral("c.Mov")), jpeg(QStringLiteral("h.pef")),
                            jpeg(QStringLiteral("i.MEF"))};
    // Decodable photos all, under names that drops do not add.
    const QStringList passed{
        jpeg(QStringLiteral("d.avi")),          jpeg(QStringLiteral("e.mpg")),
        jpeg(QStringLiteral("f.mts")),          jpeg(QStringLiteral("g.x3f")),
        jpeg(QStringLiteral("noextension")),    makeFolder(QStringLiteral("Tool.app")),
        makeFolder(QStringLiteral("TOOL2.APP"))};
    // A photo inside each .app folder would turn up as a row if the walk went into such folders.
    jpeg(QStringLiteral("Tool.app/inside.jpg"));
    jpeg(QStringLiteral("TOOL2.APP/inside.jpg"));
    state.p = typefilterextensions(QString());
    // The refused items stand before and after the accepted ones, so passing one over must neither
    // end the walk nor disturb what follows.
    list.dropwalk(urls(passed + added + passed));
    EXPECT_EQ(column(iFullPath), added);
    EXPECT_EQ(column(oexifgood), (QStringList{"good", "bad", "bad", "good", "good"}));
    EXPECT_EQ(host.currentpath, passed.last()) << "the path moves to every item, apps too";
}

TEST_F(Drop, FoldersFollowTheLastFolderLoadsFilterAndFilesDoNot) {
    const QString folder = makeFolder(QStringLiteral("F"));
    jpeg(QStringLiteral("F/in.jpg"));
    makeImage(folder, QStringLiteral("in.png"));
    const QString loose = jpeg(QStringLiteral("loose.jpg"));

    list.dropwalk(urls({folder, loose}));
    EXPECT_EQ(names(), QStringList{"loose.jpg"}) << "before any folder load, folders add nothing";

    state.loadfoldertype = QStringLiteral("Include Only PNG Images");
    // Even a cancelled folder load puts its type filter into force for later drops.
    list.loadfolders(); // cancelled
    model.removeAllRows();
    list.dropwalk(urls({folder, loose}));
    // The loose JPEG comes in although the filter admits only PNG: it applies to the folder's
    // content alone.
    EXPECT_EQ(names(), (QStringList{"in.png", "loose.jpg"}));
}

TEST_F(Drop, EndsTheWalkAtTheFirstItemWithoutALocalFile) {
    const QString a = jpeg(QStringLiteral("a.jpg"));
    const QString b = jpeg(QStringLiteral("b.jpg"));
    // b.jpg is a good photo behind the web address, so its absence shows that the walk stopped and
    // did not merely skip one item.
    list.dropwalk({local(a), QUrl(QStringLiteral("https://example.com/c.jpg")), local(b)});
    EXPECT_EQ(column(iFullPath), QStringList{a});
    EXPECT_EQ(host.currentpath, a);
    EXPECT_EQ(host.counter, QStringLiteral("1 Photo"));
    EXPECT_TRUE(host.listEnabled);
    EXPECT_FALSE(state.isloadinglist());
}

TEST_F(Drop, RefreshesTheCounterAtEveryHundredthCountedFile) {
    QStringList photos;
    for (int i = 1; i <= 250; ++i)
        photos << jpeg(QStringLiteral("%1.jpg").arg(i));
    list.dropwalk(urls(photos));
    EXPECT_EQ(host.eventsOf(QStringLiteral("counter:")),
              (QStringList{"100 Photos", "200 Photos", "250 Photos"}));
    // One pause of 0.04 opens the walk, and one of 0.1 follows at each of the two refreshes; the
    // closing count of 250 has none.
    EXPECT_EQ(host.eventsOf(QStringLiteral("pause:")), (QStringList{"0.04", "0.1", "0.1"}));

    // A missing 100th file counts, so the next refresh comes with the 200th.
    model.removeAllRows();
    host.events.clear();
    // Index 99 is the 100th file. At the 200th counted file there are 199 rows, and at the end
    // 249.
    QFile::remove(photos[99]);
    list.dropwalk(urls(photos));
    EXPECT_EQ(host.eventsOf(QStringLiteral("counter:")), (QStringList{"199 Photos", "249 Photos"}));
}

TEST_F(Drop, ADropThatAddsNothingShowsTheFirstPage) {
    // Starts away from the first page, so that the return to page 0 can be seen.
    host.page = 3;
    list.dropwalk(urls({jpeg(QStringLiteral("x.avi"))}));
    EXPECT_EQ(model.rows(), 0);
    EXPECT_EQ(host.page, 0);
    EXPECT_EQ(host.counter, QStringLiteral("0 Photos"));
}

TEST_F(Drop, TheWalkRunsAfterTheDropEventAndNotDuringAnotherLoad) {
    const QString a = jpeg(QStringLiteral("a.jpg"));
    EXPECT_TRUE(list.filelisting_DropObject(urls({a})));
    EXPECT_EQ(model.rows(), 0) << "nothing happens inside the drop event";
    EXPECT_TRUE(waitFor([&] { return model.rows() == 1; }));

    // A drop while the application is busy is taken, and walked once it is idle again.
    for (Busy kind : {Busy::Loading, Busy::Running, Busy::Reverting, Busy::Rescuing}) {
        // Each kind adds one row after its release, so the count runs from 1 before the loop to 5
        // after it.
        const int before = model.rows();
        BusyClaim claim(busy, kind);
        ASSERT_TRUE(claim);
        EXPECT_TRUE(list.filelisting_DropObject(urls({a})));
        // Runs the event loop for 300 ms, so that a walk which ignored the claim would have the
        // time to add its row.
        waitFor([] { return false; }, 300);
        EXPECT_EQ(model.rows(), before) << int(kind);
        claim.release();
        EXPECT_TRUE(waitFor([&] { return model.rows() == before + 1; })) << int(kind);
    }

    // A load that starts between the drop and its walk: the walk waits for its end.
    EXPECT_TRUE(list.filelisting_DropObject(urls({a})));
    // Claimed before the event loop turns again, and so ahead of the queued walk.
    BusyClaim load(busy, Busy::Loading);
    waitFor([] { return false; }, 300);
    EXPECT_EQ(model.rows(), 5);
    load.release();
    EXPECT_TRUE(waitFor([&] { return model.rows() == 6; }));

    // An error of the walk goes to the top-level handler after the closing steps.
    host.thumbnails = true;
    // The thumbnail step fails after the row has been added, which is why the counter still
    // reaches seven.
    host.onThumbnail = [](const QString&) { throw Error(QStringLiteral("no thumbnail")); };
    EXPECT_TRUE(list.filelisting_DropObject(urls({a})));
    ASSERT_TRUE(waitFor([&] { return !host.uncaught.isEmpty(); }));
    EXPECT_THROW(std::rethrow_exception(host.uncaught[0]), Error);
    EXPECT_FALSE(state.isloadinglist());
    EXPECT_TRUE(host.listEnabled);
    EXPECT_EQ(host.counter, QStringLiteral("7 Photos"));
}

// A pause turns the event loop, so a drop queued meanwhile must not walk inside it.
TEST_F(Drop, ADropArrivingDuringAnotherLoadsFirstPauseWaitsForIt) {
    const QString a = jpeg(QStringLiteral("a.jpg"));
    const QString b = jpeg(QStringLiteral("b.jpg"));
    const QString c = jpeg(QStringLiteral("c.jpg"));
    bool taken = false;
    bool first = true;
    // Only the first pause drops c.jpg. The flag is cleared before events are processed, so a
    // pause reached from inside them returns at once and does not drop it again.
    list.setPause([&](double) {
        if (!std::exchange(first, false))
            return;
        taken = list.filelisting_DropObject(urls({c}));
        // The queued drop's timer fires here.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    });

    struct Case {
        const char* during;
        std::function<void()> start;
    };
    const Case cases[] = {
        {"a drop",
         [&] {
             ASSERT_TRUE(list.filelisting_DropObject(urls({a})));
             ASSERT_TRUE(list.filelisting_DropObject(urls({b})));
         }},
        {"Load Files",
         [&] {
             // The drop is queued first, but the load starts in the same call, before any timer
             // can fire. b.jpg therefore waits for a.jpg and c.jpg comes last, as in the first
             // case.
             ASSERT_TRUE(list.filelisting_DropObject(urls({b})));
             host.chosenFiles = QStringList{a};
             list.loadfiles();
         }},
    };
    for (const Case& test : cases) {
        model.removeAllRows();
        first = true;
        taken = false;
        test.start();
        ASSERT_TRUE(waitFor([&] { return model.rows() == 3; })) << test.during;
        // Leaves time for a walk that wrongly runs twice to show itself as a fourth row.
        waitFor([] { return false; }, 200);
        EXPECT_TRUE(taken) << test.during;
        EXPECT_EQ(names(), (QStringList{"a.jpg", "b.jpg", "c.jpg"})) << test.during;
        EXPECT_FALSE(state.isloadinglist()) << test.during;
        EXPECT_TRUE(host.listEnabled) << test.during;
    }
}
