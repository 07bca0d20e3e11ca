#pragma once

#include <QStyledItemDelegate>
#include <functional>

namespace qs {

class MediaListModel;

// Paints the list's cells: the selection in the palette's highlight, white rows in a light
// palette and none in a dark one, the cell text wrapped from 14 pixels below the top (bold
// italic and larger in a selected row), and in the thumbnail column the cached thumbnail at
// half its size. Decoded thumbnails are kept in QPixmapCache under their path and
// modification time, so a repaint decodes no JPEG again.
class ListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Switches {
        std::function<bool()> thumbnails; // "Enable Thumbnails" is ticked
        std::function<bool()> loading;    // a loader is filling the list
    };
    ListDelegate(MediaListModel& model, Switches switches, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The decoded thumbnail of a media file, from the cache; a null pixmap when there is none.
    static QPixmap thumbnail(const QString& mediaPath);

private:
    MediaListModel& model_;
    Switches switches_;
};

// A dark palette: the window colour is darker than its text.
bool isdarkpalette(const QPalette& palette);

} // namespace qs
