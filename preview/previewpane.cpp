#include "preview/previewpane.h"

#include "medialist/medialistmodel.h"
#include "platform/videoframes.h"
#include "preview/fitrules.h"
#include "preview/previewpicture.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <algorithm>
#include <cstring>

namespace qs {

namespace {
// The viewer's and the player's size in the window's layout.
constexpr QSize kViewerSize(488, 250);
constexpr QSize kPlayerSize(472, 250);
constexpr int kStartVolume = 80;
// The step of a video whose frame rate is not known.
constexpr double kDefaultFrameRate = 30;
// How long reading a video's header to see what it holds may take.
constexpr std::chrono::milliseconds kHeaderLimit{5000};
} // namespace

namespace {
// Qt 6.4 draws planar 4:2:2 frames (8-bit H.264 of some cameras) through a conversion that
// writes past the end of its picture wherever the window has no GPU path (software
// rendering, the offscreen platform), which brings the application down. Such a frame goes
// on as 4:2:0, every other chroma row, which every path draws; other frames go on as
// they are. A frame that cannot be mapped gives an empty frame: no picture, no crash.
QVideoFrame drawableframe(const QVideoFrame& frame) {
    if (frame.pixelFormat() != QVideoFrameFormat::Format_YUV422P)
        return frame;
    const QVideoFrameFormat from = frame.surfaceFormat();
    // The new format takes over the size, viewport, colour and direction settings, so that the
    // frame is drawn as the original would be, apart from the halved chroma rows.
    QVideoFrameFormat format(from.frameSize(), QVideoFrameFormat::Format_YUV420P);
    format.setViewport(from.viewport());
    format.setScanLineDirection(from.scanLineDirection());
    format.setFrameRate(from.frameRate());
    format.setColorSpace(from.colorSpace());
    format.setColorTransfer(from.colorTransfer());
    format.setColorRange(from.colorRange());
    format.setMirrored(from.isMirrored());
    QVideoFrame source(frame);
    QVideoFrame converted(format);
    if (!source.map(QVideoFrame::ReadOnly))
        return {};
    if (!converted.map(QVideoFrame::WriteOnly)) {
        source.unmap();
        return {};
    }
    const int width = frame.width();
    const int height = frame.height();
    bool copied = source.planeCount() == 3 && converted.planeCount() == 3;
    for (int plane = 0; copied && plane < 3; ++plane) {
        // Plane 0 is brightness at full size; planes 1 and 2 are colour at half width, with every
        // other source row taken. For 1920 x 1080 that is 1080 rows of 1920 bytes, then 540 rows
        // of 960 bytes from source rows 0, 2, 4 up to 1078. Odd sizes round up: height 5 gives 3
        // rows, from 0, 2 and 4.
        const int rows = plane == 0 ? height : (height + 1) / 2;
        const int step = plane == 0 ? 1 : 2;
        const int bytes = plane == 0 ? width : (width + 1) / 2;
        const qint64 in = source.bytesPerLine(plane);
        const qint64 out = converted.bytesPerLine(plane);
        // Checks the plane before its first memcpy: a row has to fit in both strides, and the last
        // row has to end within the mapped memory. On the source side the last row counts only its
        // picture bytes, because its padding need not exist. A failed check ends both loops.
        copied = rows > 0 && bytes <= in && bytes <= out &&
                 in * (qint64(rows - 1) * step) + bytes <= source.mappedBytes(plane) &&
                 out * rows <= converted.mappedBytes(plane);
        for (int row = 0; copied && row < rows; ++row)
            std::memcpy(converted.bits(plane) + out * row,
                        source.bits(plane) + in * qint64(row) * step, size_t(bytes));
    }
    // Both mappings end before the result is judged, so the failing path releases them too.
    source.unmap();
    converted.unmap();
    if (!copied)
        return {};
    // Times and rotation belong to the frame and not to its format, so they are copied separately.
    converted.setStartTime(frame.startTime());
    converted.setEndTime(frame.endTime());
    converted.setRotationAngle(frame.rotationAngle());
    converted.setMirrored(frame.mirrored());
    return converted;
}
} // namespace

void choosevideobackend() {
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

PreviewPane::PreviewPane(const MediaListModel& model, PreviewHost& host, QWidget* parent)
    : QWidget(parent), model_(model), host_(host) {
    setObjectName(QStringLiteral("previewpane"));

    imagepreview_ = new QLabel(this);
    imagepreview_->setObjectName(QStringLiteral("imagepreview"));
    imagepreview_->setAccessibleName(QStringLiteral("Preview"));
    imagepreview_->setAlignment(Qt::AlignCenter);
    imagepreview_->setMinimumSize(kViewerSize);
    imagepreview_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    videoplayer_ = new QWidget(this);
    videoplayer_->setObjectName(QStringLiteral("videoplayer"));
    videoplayer_->setAccessibleName(QStringLiteral("Video Player"));
    videoplayer_->setMinimumSize(kPlayerSize);
    videoplayer_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    playpause_ = new QToolButton(videoplayer_);
    playpause_->setObjectName(QStringLiteral("videoplayerplay"));
    playpause_->setAutoRaise(true);
    const auto stepbutton = [this](const char* name, QStyle::StandardPixmap icon,
                                   const QString& text) {
        auto* button = new QToolButton(videoplayer_);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoRaise(true);
        button->setIcon(style()->standardIcon(icon));
        button->setToolTip(text);
        button->setAccessibleName(text);
        return button;
    };
    stepback_ = stepbutton("videoplayerstepback", QStyle::SP_MediaSeekBackward,
                           QStringLiteral("Step Back"));
    stepforward_ = stepbutton("videoplayerstepforward", QStyle::SP_MediaSeekForward,
                              QStringLiteral("Step Forward"));
    position_ = new QSlider(Qt::Horizontal, videoplayer_);
    position_->setObjectName(QStringLiteral("videoplayerposition"));
    position_->setAccessibleName(QStringLiteral("Position"));
    position_->setToolTip(QStringLiteral("Position"));
    auto* volumeLabel = new QLabel(videoplayer_);
    volumeLabel->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(16, 16));
    volumeLabel->setAccessibleName(QStringLiteral("Volume"));
    volume_ = new QSlider(Qt::Horizontal, videoplayer_);
    volume_->setObjectName(QStringLiteral("videoplayervolume"));
    volume_->setAccessibleName(QStringLiteral("Volume"));
    volume_->setToolTip(QStringLiteral("Volume"));
    volume_->setRange(0, 100);
    // No handler is connected yet, so this only sets the slider; ensureplayer reads it when it
    // makes the audio output, as it does for changes made before the first video.
    volume_->setValue(kStartVolume);
    volume_->setMaximumWidth(80);
    volumeLabel->setBuddy(volume_);

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(2, 0, 2, 0);
    controls->addWidget(playpause_);
    controls->addWidget(stepback_);
    controls->addWidget(stepforward_);
    controls->addWidget(position_, 1);
    controls->addWidget(volumeLabel);
    controls->addWidget(volume_);
    playerlayout_ = new QVBoxLayout(videoplayer_);
    playerlayout_->setContentsMargins(0, 0, 0, 0);
    playerlayout_->setSpacing(2);
    // Item 0 is a stretch that holds the video's place until ensureplayer swaps it for the video
    // widget, so nothing may be inserted before it.
    playerlayout_->addStretch(1);
    playerlayout_->addLayout(controls);

    // Both controls lie in one place; their visibility alone decides which one is seen.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(imagepreview_, 0, 0);
    layout->addWidget(videoplayer_, 0, 0);

    connect(playpause_, &QToolButton::clicked, this, [this] {
        if (isplaying())
            player_->pause();
        else if (player_ != nullptr)
            player_->play();
    });
    connect(stepback_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(stepforward_, &QToolButton::clicked, this, [this] { step(1); });
    // sliderMoved comes from the user's dragging and not from setValue, so the updates from
    // positionChanged do not seek the player again. Positions are milliseconds.
    connect(position_, &QSlider::sliderMoved, this, [this](int position) {
        if (player_ != nullptr)
            player_->setPosition(position);
    });
    connect(volume_, &QSlider::valueChanged, this, [this](int volume) {
        if (audio_ != nullptr)
            audio_->setVolume(volume / 100.0);
    });
    updateplaybutton();

    imagepreview_Opening();
    videoplayer_Opening();
}

PreviewPane::~PreviewPane() {
    // Playback stops while the widgets and sinks still exist; as child objects they are deleted
    // after this body has run.
    if (player_ != nullptr)
        player_->stop();
}

void PreviewPane::ensureplayer() {
    if (player_ != nullptr)
        return;
    // Made on the first video, so that a window that never plays one never starts the
    // multimedia backend.
    video_ = new QVideoWidget(videoplayer_);
    video_->setObjectName(QStringLiteral("videoplayerview"));
    video_->setAccessibleName(QStringLiteral("Video"));
    // takeAt hands the stretch over to the caller, so it is deleted here. The null test above
    // makes this run once; a second run would take out the video widget's item.
    delete playerlayout_->takeAt(0);
    playerlayout_->insertWidget(0, video_, 1);
    player_ = new QMediaPlayer(this);
    audio_ = new QAudioOutput(this);
    audio_->setVolume(volume_->value() / 100.0);
    relay_ = new QVideoSink(this);
    // The player feeds relay_ instead of the widget, so that drawableframe gets each frame before
    // it is drawn.
    player_->setVideoSink(relay_);
    // On the thread that delivers the frame, as the player would give it to the widget.
    QVideoSink* shown = video_->videoSink();
    connect(
        relay_, &QVideoSink::videoFrameChanged, relay_,
        [shown](const QVideoFrame& frame) { shown->setVideoFrame(drawableframe(frame)); },
        Qt::DirectConnection);
    connect(player_, &QMediaPlayer::playbackStateChanged, this, [this] { updateplaybutton(); });
    // Slider steps are milliseconds, and an int holds about 24 days of them.
    connect(player_, &QMediaPlayer::durationChanged, this,
            [this](qint64 duration) { position_->setRange(0, int(duration)); });
    connect(player_, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        if (!position_->isSliderDown())
            position_->setValue(int(position));
    });
}

void PreviewPane::imagepreview_Opening() {
    // The groove frame of an image well.
    imagepreview_->setFrameStyle(QFrame::Box | QFrame::Sunken);
}

void PreviewPane::videoplayer_Opening() {
    videoplayer_->hide();
}

void PreviewPane::Dopreviewrow(int row) {
    try {
        // Read before anything is stopped: when the lookup throws, the present picture or video
        // goes on untouched.
        const QString path = model_.cell(row, iFullPath);
        stopvideo();
        // For a missing file the playing video has been stopped, but the pane keeps what it
        // showed.
        if (!QFileInfo::exists(path))
            return;
        switch (previewkind(path)) {
        case PreviewKind::Video:
            playvideo(path);
            return;
        case PreviewKind::Photo:
            showphoto(path);
            return;
        case PreviewKind::Other:
            clearpicture();
            return;
        }
    } catch (const std::exception&) {
        // A row that has gone meanwhile shows nothing new.
    }
}

void PreviewPane::playvideo(const QString& path) {
    host_.setPerFileTabLabel(QString::fromLatin1(kVideoTabLabel));
    imagepreview_->hide();
    videoplayer_->show();
    ensureplayer();
    // Qt 6.4's FFmpeg backend crashes when it plays sound without an audio device, so the
    // sound goes out only where there is one.
    player_->setAudioOutput(QMediaDevices::audioOutputs().isEmpty() ? nullptr : audio_);
    // Qt 6.4's FFmpeg backend takes a song's cover art for its video and, drawing it, divides
    // by the cover's frame rate of zero, which brings the application down. A file whose only
    // pictures are covers (a song under a video's name) plays without a picture: its sound.
    if (videoframes::coversOnly(path, kHeaderLimit)) {
        player_->setVideoSink(nullptr);
        video_->videoSink()->setVideoFrame(QVideoFrame());
    } else {
        player_->setVideoSink(relay_);
    }
    player_->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    player_->play();
}

void PreviewPane::showphoto(const QString& path) {
    host_.setPerFileTabLabel(QString::fromLatin1(kPhotoTabLabel));
    imagepreview_->show();
    videoplayer_->hide();
    const QSize viewer = imagepreview_->contentsRect().size();
    try {
        const QImage picture = loadpicture(path, viewer);
        if (picture.isNull()) {
            clearpicture();
            return;
        }
        imagepreview_->setPixmap(QPixmap::fromImage(picture));
        imagepreview_->update();
    } catch (...) {
        // An exception empties the label just as a null picture does, so the previous photo does
        // not stay on under the new row.
        clearpicture();
    }
}

void PreviewPane::clearpicture() {
    imagepreview_->clear();
}

void PreviewPane::stopvideo() {
    // A paused video is left as it is, since isplaying() is false for it.
    if (isplaying())
        player_->stop();
}

bool PreviewPane::isplaying() const {
    return player_ != nullptr && player_->playbackState() == QMediaPlayer::PlayingState;
}

void PreviewPane::step(int frames) {
    if (player_ == nullptr || player_->source().isEmpty())
        return;
    player_->pause();
    // A missing frame rate reads as 0 and falls back to 30. One frame is cut to whole
    // milliseconds: 25 per second gives 40, 30 gives 33. The step below is at least 1, so that a
    // rate above 1000 still moves the position.
    const double rate = player_->metaData().value(QMediaMetaData::VideoFrameRate).toDouble();
    const qint64 frame = qint64(1000.0 / (rate > 0 ? rate : kDefaultFrameRate));
    const qint64 target = player_->position() + frames * std::max<qint64>(frame, 1);
    // A step back of 33 from position 10 lands on 0. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp requires.
    player_->setPosition(std::clamp<qint64>(target, 0, std::max<qint64>(player_->duration(), 0)));
}

// Runs once from the constructor, when no player exists and the button says Play, and then on each
// change of the playback state.
void PreviewPane::updateplaybutton() {
    const bool playing = isplaying();
    playpause_->setIcon(
        style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    const QString text = playing ? QStringLiteral("Pause") : QStringLiteral("Play");
    playpause_->setToolTip(text);
    playpause_->setAccessibleName(text);
}

} // namespace qs
