/*
 * Holds the listed paths as a one-column table and takes drops for it. The view only decides
 * whether a drag is acceptable and emits itemsDropped with the URLs; it adds no rows itself. The
 * dropping_ flag links the drag handlers to paintEvent, which draws a border while it is set.
 */
#include "daterescue/rescuelist.h"

#include "medialist/filetypes.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>

namespace qs {

// A table has no child rows, so a valid parent gets 0, as Qt's models require.
int RescueListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows();
}

int RescueListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant RescueListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows() || index.column() != 0)
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
        return paths_.at(index.row());
    return {};
}

QVariant RescueListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QStringLiteral("Filenames");
    return QAbstractTableModel::headerData(section, orientation, role);
}

// The new row's index is the current count, for example 3 when three rows exist, and views must be
// told before the list grows. The same path can be added twice.
void RescueListModel::append(const QString& path) {
    beginInsertRows(QModelIndex(), rows(), rows());
    paths_.append(path);
    endInsertRows();
}

void RescueListModel::removeAllRows() {
    if (paths_.isEmpty())
        return;
    beginResetModel();
    paths_.clear();
    endResetModel();
}

RescueListView::RescueListView(QWidget* parent)
    : QTableView(parent), acceptance_([] {
          // The type registry must be built before the acceptance looks the names up.
          FileTypes1::Initialize();
          return FileTypes1::All();
      }()) {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(true);
}

bool RescueListView::takes(const QMimeData* data) const {
    return data != nullptr && data->hasUrls() && acceptance_.acceptsDrop(data->urls());
}

void RescueListView::setDropping(bool dropping) {
    if (dropping_ == dropping)
        return;
    dropping_ = dropping;
    viewport()->update();
}

void RescueListView::dragEnterEvent(QDragEnterEvent* event) {
    if (!takes(event->mimeData())) {
        event->ignore();
        return;
    }
    // Copy is forced because a source that is told of a move may delete its originals.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setDropping(true);
}

// The data is checked again on each move, but the border is left as dragEnterEvent set it.
void RescueListView::dragMoveEvent(QDragMoveEvent* event) {
    if (!takes(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void RescueListView::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropping(false);
    event->accept();
}

void RescueListView::dropEvent(QDropEvent* event) {
    // Cleared before the check, so that the border also goes when the drop is refused.
    setDropping(false);
    if (!takes(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit itemsDropped(event->mimeData()->urls());
}

void RescueListView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (!dropping_)
        return;
    // The drop indicator: the list's edge in the highlight colour while a drag is over it.
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // The pen is 2 wide and centred on the line, so an inset of 1 keeps the whole stroke inside
    // the viewport.
    painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
}

} // namespace qs
