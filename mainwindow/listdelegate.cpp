/*
 * Paints each cell in one of two ways: the thumbnail column draws a picture from the thumbnail
 * cache, and the other columns draw wrapped text. Both start from the same background. Painting a
 * thumbnail also records in the model that the row's file has been seen, so paint() is not purely
 * a reader.
 */
#include "mainwindow/listdelegate.h"

#include "medialist/medialistmodel.h"
#include "preview/thumbnailcache.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPainter>
#include <QPixmapCache>

namespace qs {

namespace {
constexpr int kThumbnailColumn = 13;
constexpr int kTextTop = 14;
constexpr int kTextPixels = 12;
constexpr int kSelectedTextPixels = 14;
} // namespace

bool isdarkpalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

// The model is held by reference and must outlive the delegate. Both switches are called without a
// test, so each must hold a function.
ListDelegate::ListDelegate(MediaListModel& model, Switches switches, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), switches_(std::move(switches)) {}

QPixmap ListDelegate::thumbnail(const QString& mediaPath) {
    const QString entry = thumbnailcachepath(mediaPath);
    const QFileInfo info(entry);
    if (!info.isFile())
        return {};
    // A rewritten thumbnail has a new modification time and so a new key, which keeps the old
    // picture from being shown.
    const QString key = entry + u'|' + QString::number(info.lastModified().toMSecsSinceEpoch());
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    if (!picture.load(entry))
        return {};
    QPixmapCache::insert(key, picture);
    return picture;
}

void ListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    painter->save();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette& palette = option.palette;
    if (selected)
        painter->fillRect(option.rect, palette.color(QPalette::Highlight));
    else if (!isdarkpalette(palette))
        painter->fillRect(option.rect, Qt::white);

    const int row = index.row();
    if (index.column() == kThumbnailColumn) {
        if (!switches_.loading() && switches_.thumbnails() && row < model_.rows()) {
            const QString path = model_.cell(row, iFullPath);
            if (QFileInfo::exists(path)) {
                const QPixmap picture = thumbnail(path);
                if (!picture.isNull()) {
                    // A picture 120 pixels wide is drawn 60 wide; in an 80 pixel cell it starts
                    // (80 - 60) / 2 = 10 from the left. One wider than the cell starts at the
                    // cell's left edge.
                    const QSize half = picture.size() / 2;
                    const int left =
                        std::max(0, (option.rect.width() - half.width()) / 2) + option.rect.left();
                    painter->drawPixmap(QRect(QPoint(left, option.rect.top()), half), picture);
                }
                // Written only when it differs, so a repaint caused by this change does not write
                // again.
                if (model_.cell(row, ithumb) != QLatin1String("true"))
                    model_.setCell(row, ithumb, QStringLiteral("true"));
            }
        }
        // The early return needs its own restore to match the save at the top.
        painter->restore();
        return;
    }

    QFont font = option.font;
    font.setPixelSize(selected ? kSelectedTextPixels : kTextPixels);
    font.setBold(selected);
    font.setItalic(selected);
    painter->setFont(font);
    painter->setPen(
        palette.color(selected ? QPalette::HighlightedText
                               : (isdarkpalette(palette) ? QPalette::Text : QPalette::Window)));
    // Replaces the pen set just above: an unselected row in a light palette was filled with white,
    // so its text is black.
    if (!selected && !isdarkpalette(palette))
        painter->setPen(Qt::black);
    const QRect text(option.rect.left(), option.rect.top() + kTextTop, option.rect.width() - 3,
                     option.rect.height() - kTextTop);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

} // namespace qs
