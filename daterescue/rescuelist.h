#pragma once

#include "medialist/dropacceptance.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <QUrl>

class QMimeData;

namespace qs {

// The rows of the Date Rescue list: one full path per row, in the order of loading. A path
// can be listed more than once; nothing is sorted and no date is kept.
class RescueListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    int rows() const { return int(paths_.size()); }
    const QString& path(int row) const { return paths_.at(row); }
    const QStringList& paths() const { return paths_; }

    void append(const QString& path);
    void removeAllRows();

private:
    QStringList paths_;
};

// The list's view. It takes drags of folders and of files of the supported types
// (FileTypes1::All()) and hands every accepted drop on as its items.
class RescueListView : public QTableView {
    Q_OBJECT

public:
    explicit RescueListView(QWidget* parent = nullptr);

signals:
    void itemsDropped(const QList<QUrl>& items);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool takes(const QMimeData* data) const;
    void setDropping(bool dropping);

    DropAcceptance acceptance_;
    bool dropping_ = false; // a drag that the list takes is over it
};

} // namespace qs
