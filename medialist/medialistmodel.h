#pragma once

#include "medialist/mediarow.h"
#include "medialist/rowidentity.h"
#include "platform/errors.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <utility>
#include <vector>

namespace qs {

// A row or column index outside the list.
class OutOfRangeError : public Error {
public:
    using Error::Error;
};

// The rows of the main window's list: one MediaRow of 17 text cells per loaded file. The
// loaders, the date commands, the run and the tests work on this model, never on the view,
// so they run without a window. Rows are not unique and are kept in the order in which
// they were appended until sortByFilename().
class MediaListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // The cell's text for the display and edit roles.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int rows() const { return int(rows_.size()); }

    // Appends after the last row, with the identity of its file taken when it was loaded.
    void appendRow(const MediaRow& row, const RowIdentity& identity = {});
    // The same from cell texts: fewer than 17 leave the remaining cells empty, more raise
    // OutOfRangeError.
    void appendRow(const QStringList& cells, const RowIdentity& identity = {});

    // Raise OutOfRangeError for an index outside the list; nothing is written then.
    const QString& cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    const MediaRow& row(int row) const;
    // The identity of the row's file taken at load (none for a row appended from cell texts).
    // Raises OutOfRangeError for a row outside the list.
    const RowIdentity& identity(int row) const;
    // After a run has replaced files by new ones (of the same name): each row whose identity is
    // the first of a pair takes the file of its second, its link flag kept.
    void renewIdentities(const std::vector<std::pair<RowIdentity, RowIdentity>>& renewed);

    void removeAllRows();
    // Removes one row; the rows after it move up. Raises OutOfRangeError for a row outside
    // the list, removing nothing. Persistent indexes of the other rows move with them.
    void removeMediaRow(int row);

    // Rebuilds the row's Dates summary (cell fulldate) from its display dates, cells 1 to
    // 3, which the caller has written first. Raises OutOfRangeError for a row outside the
    // list, writing nothing.
    void updatefulldate(int row);

    // Sorts all rows ascending by the file name (cell 0), letter case ignored; rows with
    // equal names keep their order. Persistent indexes (the view's selection and current
    // index) move with their rows.
    void sortByFilename();

    // The first row at or after from whose full path is path, or -1. After a sort the
    // main window finds its current row again with it.
    int findRowByPath(const QString& path, int from = 0) const;

    // While one lives, cell writes report no change of their own; when the last one ends,
    // the rows written meanwhile are reported in one dataChanged, so a list-wide command
    // over thousands of rows makes the view repaint once and not once per cell.
    class BatchedChanges {
    public:
        explicit BatchedChanges(MediaListModel& model);
        ~BatchedChanges();
        BatchedChanges(const BatchedChanges&) = delete;
        BatchedChanges& operator=(const BatchedChanges&) = delete;

    private:
        MediaListModel& model_;
    };

private:
    void check(int row, int column) const;
    void endBatch();

    std::vector<MediaRow> rows_;
    std::vector<RowIdentity> identities_; // one per row
    int batchDepth_ = 0;
    int batchFirstRow_ = -1; // the rows written during the batch, -1 for none
    int batchLastRow_ = -1;
};

} // namespace qs
