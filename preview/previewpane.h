#pragma once

#include <QString>
#include <QWidget>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QSlider;
class QToolButton;
class QVBoxLayout;
class QVideoSink;
class QVideoWidget;

namespace qs {

class MediaListModel;

// What the preview pane needs of the window around it: the label of the per-file tab.
class PreviewHost {
public:
    virtual ~PreviewHost() = default;
    // The label of the per-file page of the tab panel under the list.
    virtual void setPerFileTabLabel(const QString& label) = 0;
};

inline constexpr const char* kPhotoTabLabel = "This Photo Properties";
inline constexpr const char* kVideoTabLabel = "This Video Properties";

// Chooses Qt Multimedia's FFmpeg backend unless the environment already names one: it plays
// H.264 and HEVC here, where the default backend needs more plugins. Call it before the
// application object is made.
void choosevideobackend();

// The preview pane of the per-file page: the viewer imagepreview for photos and the player
// videoplayer for videos, in one place; exactly one of them is visible after a preview.
class PreviewPane : public QWidget {
    Q_OBJECT

public:
    PreviewPane(const MediaListModel& model, PreviewHost& host, QWidget* parent = nullptr);
    ~PreviewPane() override;

    // Shows the file of the row's full path: a video plays in the player, a photo is shown
    // fitted in the viewer, any other file only clears the viewer. A playing video stops
    // first, whatever the file; a missing file changes nothing else. Never raises.
    void Dopreviewrow(int row);

    // The viewer shows no picture.
    void clearpicture();
    // Stops the video when it is playing.
    void stopvideo();
    bool isplaying() const;

    QLabel* imagepreview() const { return imagepreview_; }
    QWidget* videoplayer() const { return videoplayer_; }
    // The player, made on the first video; nullptr before.
    QMediaPlayer* player() const { return player_; }

private:
    void imagepreview_Opening();
    void videoplayer_Opening();
    void showphoto(const QString& path);
    void playvideo(const QString& path);
    void updateplaybutton();
    void ensureplayer();
    // Pauses and moves by one frame, forward (1) or back (-1).
    void step(int frames);

    const MediaListModel& model_;
    PreviewHost& host_;
    QLabel* imagepreview_ = nullptr;
    QWidget* videoplayer_ = nullptr;
    QVBoxLayout* playerlayout_ = nullptr;
    QVideoWidget* video_ = nullptr;
    QToolButton* playpause_ = nullptr;
    QToolButton* stepback_ = nullptr;
    QToolButton* stepforward_ = nullptr;
    QSlider* position_ = nullptr;
    QSlider* volume_ = nullptr;
    QMediaPlayer* player_ = nullptr;
    // Takes the player's frames and hands them on to video_, drawable (see previewpane.cpp).
    QVideoSink* relay_ = nullptr;
    QAudioOutput* audio_ = nullptr;
};

} // namespace qs
