/*
 * Drives a real preview pane with generated media files and checks what it shows, plays and writes
 * on the tab. A test adds a row to the list model, hands its index to Dopreviewrow, then reads
 * back the photo label, the player and the labels that the recording host collected. Photo results
 * are read straight after the call, while playing, position and video frames arrive through the
 * event loop and are waited for with a time limit. One pane lives through a whole test, so the
 * order of the selections is part of what is checked.
 */
#include "medialist/medialistmodel.h"
#include "preview/fitrules.h"
#include "preview/previewpane.h"
#include "tests/preview/mediafiles.h"
#include "tests/support/damaged.h"
#include "tests/support/shapes.h"

#include <QFile>
#include <QLabel>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <gtest/gtest.h>

using namespace qs;
using namespace qs::test;

namespace {

// The application chooses its video backend before the application object exists; so does
// this test program, before main.
const bool kBackendChosen = [] {
    choosevideobackend();
    return true;
}();

// Keeps the labels in the order they were set, so a test can read the last one and also tell from
// the count whether a call came at all.
class RecordingTab : public PreviewHost {
public:
    QStringList labels;
    void setPerFileTabLabel(const QString& label) override { labels << label; }
    QString label() const { return labels.isEmpty() ? QString() : labels.last(); }
};

class PreviewPaneTest : public ::testing::Test {
protected:
    // At this fixed size the label's contents rectangle is 488 x 250, and the expected picture
    // sizes in the tests follow from it.
    PreviewPaneTest() {
        EXPECT_TRUE(kBackendChosen);
        pane.imagepreview()->setFixedSize(492, 254);
        pane.show();
    }

    // Appends a row with just the file name and the full path filled in and returns its index,
    // which is the last one. The other cells stay empty.
    int addrow(const QString& path) {
        QStringList cells(kMediaRowCells);
        cells[iFilename] = QFileInfo(path).fileName();
        cells[iFullPath] = path;
        model.appendRow(cells);
        return model.rows() - 1;
    }
    // isVisibleTo asks about the widgets' state within the pane, so the answer does not depend on
    // the window being on the screen. Both are checked, since showing one has to hide the other.
    bool photoshown() const {
        return pane.imagepreview()->isVisibleTo(&pane) && !pane.videoplayer()->isVisibleTo(&pane);
    }
    bool videoshown() const {
        return !pane.imagepreview()->isVisibleTo(&pane) && pane.videoplayer()->isVisibleTo(&pane);
    }
    QSize shown() const { return pane.imagepreview()->pixmap().size(); }
    // Runs the event loop until the player plays, for at most 10 s. It returns at once when
    // something already plays, so it proves a new start only after playback has stopped.
    bool waitplaying() {
        return QTest::qWaitFor([&] { return pane.isplaying(); }, 10000);
    }

    // The order matters: the pane is built from model and tab, so it comes last, and it is
    // destroyed first, before the temporary folder is removed with its files.
    QTemporaryDir media;
    MediaListModel model;
    RecordingTab tab;
    PreviewPane pane{model, tab};
};

} // namespace

TEST_F(PreviewPaneTest, OpensWithThePlayerHiddenAndNamedControls) {
    EXPECT_TRUE(photoshown());
    EXPECT_EQ(pane.findChild<QLabel*>(QStringLiteral("imagepreview")), pane.imagepreview());
    for (const char* name :
         {"videoplayer", "videoplayerplay", "videoplayerposition", "videoplayervolume"}) {
        QWidget* control = pane.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_FALSE(control->accessibleName().isEmpty()) << name;
    }
}

TEST_F(PreviewPaneTest, PhotoIsFittedIntoTheViewer) {
    const QSize viewer = pane.imagepreview()->contentsRect().size();
    ASSERT_EQ(viewer, QSize(488, 250));
    const int photo = addrow(
        makeJpeg(media.path(), QStringLiteral("IMG_1.JPG"), QSize(1000, 700), QColor(40, 90, 220)));
    pane.Dopreviewrow(photo);
    EXPECT_TRUE(photoshown());
    EXPECT_EQ(tab.label(), QString::fromLatin1(kPhotoTabLabel));
    // The height decides: 700 is scaled to 250, and 1000 * 250 / 700 = 357.1 gives a width of 357.
    EXPECT_EQ(shown(), QSize(357, 250));

    const int heic = addrow(makeHeic(media.path(), QStringLiteral("Img_2.Heic")));
    pane.Dopreviewrow(heic);
    EXPECT_EQ(shown(), QSize(128, 96)) << "never enlarged";

    // A photo that cannot be decoded clears the viewer and keeps the photo state.
    pane.Dopreviewrow(addrow(makeJunk(media.path(), QStringLiteral("letter.jpg"))));
    EXPECT_TRUE(pane.imagepreview()->pixmap().isNull());
    EXPECT_TRUE(photoshown());
    EXPECT_EQ(tab.label(), QString::fromLatin1(kPhotoTabLabel));
}

TEST_F(PreviewPaneTest, SwitchesBetweenVideoPhotoAndOtherFiles) {
    const int photo = addrow(
        makeJpeg(media.path(), QStringLiteral("a.jpg"), QSize(534, 300), QColor(40, 90, 220)));
    const int mp4 = addrow(makeVideo(media.path(), QStringLiteral("clip.mp4")));
    const int mov = addrow(makeVideo(media.path(), QStringLiteral("clip two.MOV")));
    const int avif = addrow(makeJunk(media.path(), QStringLiteral("still.avif")));
    const QString gone =
        makeJpeg(media.path(), QStringLiteral("gone.jpg"), QSize(64, 48), QColor(40, 90, 220));
    const int missing = addrow(gone);
    QFile::remove(gone);

    pane.Dopreviewrow(photo);
    // Scaled to a height of 250, 534 x 300 would be exactly 445 wide; the expected result of the
    // fit is one pixel less.
    EXPECT_EQ(shown(), QSize(444, 250));

    pane.Dopreviewrow(mp4);
    EXPECT_TRUE(videoshown());
    EXPECT_EQ(tab.label(), QString::fromLatin1(kVideoTabLabel));
    EXPECT_TRUE(waitplaying()) << "the video starts playing on selection";

    pane.Dopreviewrow(photo);
    EXPECT_FALSE(pane.isplaying());
    EXPECT_TRUE(photoshown());
    EXPECT_EQ(tab.label(), QString::fromLatin1(kPhotoTabLabel));
    EXPECT_EQ(shown(), QSize(444, 250));

    pane.Dopreviewrow(mov);
    EXPECT_TRUE(waitplaying());
    // The file name has a space in it, so this also shows that the path survives the way into the
    // source URL and back.
    EXPECT_EQ(pane.player()->source().toLocalFile(), model.cell(mov, iFullPath));

    // A file of neither list after a video: the video stops, the viewer's picture goes, the
    // player stays visible and the tab keeps its label.
    const int labels = int(tab.labels.size());
    pane.Dopreviewrow(avif);
    EXPECT_FALSE(pane.isplaying());
    EXPECT_TRUE(videoshown());
    EXPECT_TRUE(pane.imagepreview()->pixmap().isNull());
    // Comparing the count also catches a repeated call with the same label, which label() would
    // not show.
    EXPECT_EQ(tab.labels.size(), labels);

    // A missing file only stops a playing video.
    pane.Dopreviewrow(mp4);
    // Unless a video really plays here, the check below that it was stopped would prove nothing.
    ASSERT_TRUE(waitplaying());
    pane.Dopreviewrow(missing);
    EXPECT_FALSE(pane.isplaying());
    EXPECT_TRUE(videoshown());
    EXPECT_EQ(tab.label(), QString::fromLatin1(kVideoTabLabel));

    // A row that does not exist changes nothing and raises nothing.
    pane.Dopreviewrow(99);
    EXPECT_TRUE(videoshown());
}

TEST_F(PreviewPaneTest, BrokenVideoShowsThePlayerWithoutAMessage) {
    pane.Dopreviewrow(addrow(makeJunk(media.path(), QStringLiteral("broken.mp4"))));
    EXPECT_TRUE(videoshown());
    EXPECT_EQ(tab.label(), QString::fromLatin1(kVideoTabLabel));
    // Lets events run while the broken file is still selected, so that a late error from the
    // player can arrive before the next row is chosen.
    QTest::qWait(300);
    pane.Dopreviewrow(addrow(
        makeJpeg(media.path(), QStringLiteral("after.jpg"), QSize(64, 48), QColor(40, 90, 220))));
    EXPECT_TRUE(photoshown());
    EXPECT_EQ(shown(), QSize(64, 48));
}

TEST_F(PreviewPaneTest, StepPausesAndMovesByAFrame) {
    pane.Dopreviewrow(addrow(makeVideo(media.path(), QStringLiteral("steps.mp4"))));
    ASSERT_TRUE(waitplaying());
    auto* forward = pane.findChild<QToolButton*>(QStringLiteral("videoplayerstepforward"));
    ASSERT_NE(forward, nullptr);
    forward->click();
    // The state is read without waiting, so the click itself has to pause.
    EXPECT_EQ(pane.player()->playbackState(), QMediaPlayer::PausedState);
    // Read after the pause, so that playback cannot move the position any more and only the second
    // click can.
    const qint64 at = pane.player()->position();
    forward->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.player()->position() > at; }, 5000));
}

TEST_F(PreviewPaneTest, PlaysH264Mp4AndHevcMov) {
    const QString hevc = media.filePath(QStringLiteral("hevc clip.mov"));
    int status = 0;
    // Makes 3 s of a 320 x 240 test pattern at 25 frames a second with a tone, as HEVC and AAC.
    // The hvc1 tag marks the HEVC track in the way that Apple's players accept.
    run(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"),
         QStringLiteral("error"),
         QStringLiteral("-y"),
         QStringLiteral("-f"),
         QStringLiteral("lavfi"),
         QStringLiteral("-i"),
         QStringLiteral("testsrc=duration=3:size=320x240:rate=25"),
         QStringLiteral("-f"),
         QStringLiteral("lavfi"),
         QStringLiteral("-i"),
         QStringLiteral("sine=duration=3"),
         QStringLiteral("-c:v"),
         QStringLiteral("libx265"),
         QStringLiteral("-tag:v"),
         QStringLiteral("hvc1"),
         QStringLiteral("-pix_fmt"),
         QStringLiteral("yuv420p"),
         QStringLiteral("-c:a"),
         QStringLiteral("aac"),
         QStringLiteral("-shortest"),
         hevc},
        &status);
    ASSERT_EQ(status, 0);
    for (const QString& video : {makeVideo(media.path(), QStringLiteral("h264.mp4")), hevc}) {
        pane.Dopreviewrow(addrow(video));
        ASSERT_TRUE(waitplaying()) << video.toStdString();
        // The playing state alone does not show that the picture moves. For the HEVC clip 200 ms
        // are five frames of 40 ms.
        EXPECT_TRUE(QTest::qWaitFor([&] { return pane.player()->position() > 200; }, 10000))
            << "the picture moves on: " << video.toStdString();
        EXPECT_EQ(pane.player()->error(), QMediaPlayer::NoError);
    }
}

// Every frame reaches the widget in a form that it can draw: Qt's own conversion of some
// of them (planar 4:2:2) writes past the end of its picture.
TEST_F(PreviewPaneTest, ShowsTheShapesThatCamerasWrite) {
    pane.Dopreviewrow(addrow(makeVideo(media.path(), QStringLiteral("first.mp4"))));
    ASSERT_TRUE(waitplaying());
    auto* view = pane.findChild<QVideoWidget*>(QStringLiteral("videoplayerview"));
    ASSERT_NE(view, nullptr);
    QVideoFrame frame;
    // Goes before frame does: the pane still shows a frame when it stops at its end.
    const QObject receiver;
    QObject::connect(view->videoSink(), &QVideoSink::videoFrameChanged, &receiver,
                     [&](const QVideoFrame& shown) { frame = shown; });
    for (const VideoShape& shape : videoShapes()) {
        SCOPED_TRACE(shape.name);
        pane.Dopreviewrow(addrow(makeVideo(media.path(), shape)));
        ASSERT_TRUE(waitplaying());
        // Frames of the clip before can still be on their way.
        const QSize turned = shape.rotation % 180 != 0 ? shape.size.transposed() : shape.size;
        // A rotation of 90 or 270 swaps the sides, one of 180 does not. Either size ends the wait,
        // so it does not matter whether the frame comes as stored or turned.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return frame.size() == shape.size || frame.size() == turned; }, 10000))
            << frame.size();
        EXPECT_EQ(pane.player()->error(), QMediaPlayer::NoError);
        // Qt 6.4's drawing without a GPU shears frames of odd widths and shows 10-bit ones
        // black; the picture is looked at only where it draws them right.
        const bool drawnRight = shape.rotation == 0 && shape.size.width() % 2 == 0 &&
                                !QByteArray(shape.pixelFormat).contains("10");
        if (drawnRight) {
            EXPECT_TRUE(showsBothHalves(frame.toImage()));
        }
    }
}
// A song under a video's name plays as a video without a picture: its cover is no video, and
// handing it to the player as one brings the application down. A video after it shows its
// frames again.
TEST_F(PreviewPaneTest, ASongUnderAVideoNamePlaysItsSoundAndTheNextVideoItsPictures) {
    auto* forward = pane.findChild<QToolButton*>(QStringLiteral("videoplayerstepforward"));
    auto* back = pane.findChild<QToolButton*>(QStringLiteral("videoplayerstepback"));
    ASSERT_NE(forward, nullptr);
    ASSERT_NE(back, nullptr);
    for (const QString& song : makeMisnamedSongs(media.path())) {
        SCOPED_TRACE(QFileInfo(song).fileName().toStdString());
        pane.Dopreviewrow(addrow(song));
        ASSERT_TRUE(waitplaying());
        EXPECT_TRUE(videoshown());
        EXPECT_EQ(tab.label(), QString::fromLatin1(kVideoTabLabel));
        QTest::qWait(200);
        forward->click();
        back->click();
        // A step leaves the player paused, so it has to be started again before the wait.
        pane.player()->play();
        EXPECT_TRUE(waitplaying());
        EXPECT_EQ(pane.player()->error(), QMediaPlayer::NoError);
    }
    auto* view = pane.findChild<QVideoWidget*>(QStringLiteral("videoplayerview"));
    ASSERT_NE(view, nullptr);
    // Starts as an invalid size, which cannot equal 160 x 120 before a frame has arrived. Only the
    // size is kept, so the test holds no frame when the pane closes.
    QSize frame;
    const QObject receiver;
    QObject::connect(view->videoSink(), &QVideoSink::videoFrameChanged, &receiver,
                     [&](const QVideoFrame& shown) { frame = shown.size(); });
    pane.Dopreviewrow(addrow(makeVideo(media.path(), QStringLiteral("after.mp4"))));
    ASSERT_TRUE(waitplaying());
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame == QSize(160, 120); }, 10000)) << frame;
}
