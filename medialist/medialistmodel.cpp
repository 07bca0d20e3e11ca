/*
 * Holds the list's texts and file identities in two parallel vectors and tells attached views of
 * changes to the texts through Qt's model signals. Appending, removing, clearing and sorting
 * change both vectors together, so row n of one belongs to row n of the other. Access by plain row
 * number goes through check(), which throws before anything is read or written. Cell writes emit
 * dataChanged at once or, while a BatchedChanges lives, only widen a row range that endBatch()
 * reports.
 */
#include "medialist/medialistmodel.h"

#include <algorithm>
#include <numeric>

namespace qs {

int MediaListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows();
}

int MediaListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kMediaRowCells;
}

QVariant MediaListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows() || index.column() >= kMediaRowCells)
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return rows_[size_t(index.row())][size_t(index.column())];
}

void MediaListModel::appendRow(const MediaRow& row, const RowIdentity& identity) {
    const int at = rows();
    beginInsertRows(QModelIndex(), at, at);
    rows_.push_back(row);
    identities_.push_back(identity);
    endInsertRows();
}

void MediaListModel::appendRow(const QStringList& cells, const RowIdentity& identity) {
    // Checked before the copy, since std::copy would run past the end of the fixed array with more
    // than 17 texts.
    if (cells.size() > kMediaRowCells)
        throw OutOfRangeError(QStringLiteral("A list row has %1 cells, not %2.")
                                  .arg(kMediaRowCells)
                                  .arg(cells.size()));
    MediaRow row;
    std::copy(cells.begin(), cells.end(), row.begin());
    appendRow(row, identity);
}

void MediaListModel::check(int row, int column) const {
    if (row < 0 || row >= rows() || column < 0 || column >= kMediaRowCells)
        throw OutOfRangeError(QStringLiteral("Out of bounds: cell (%1, %2) of a list of %3 rows.")
                                  .arg(row)
                                  .arg(column)
                                  .arg(rows()));
}

const QString& MediaListModel::cell(int row, int column) const {
    check(row, column);
    return rows_[size_t(row)][size_t(column)];
}

void MediaListModel::setCell(int row, int column, const QString& text) {
    check(row, column);
    rows_[size_t(row)][size_t(column)] = text;
    if (batchDepth_ > 0) {
        // The batch keeps one span and not a list of rows: writes to rows 7 and 3 give 3 to 7, and
        // the untouched rows between are reported too.
        batchFirstRow_ = batchFirstRow_ < 0 ? row : std::min(batchFirstRow_, row);
        batchLastRow_ = std::max(batchLastRow_, row);
        return;
    }
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
}

MediaListModel::BatchedChanges::BatchedChanges(MediaListModel& model) : model_(model) {
    ++model_.batchDepth_;
}

// Batches nest by the depth count; only the end that brings it back to 0 reports.
MediaListModel::BatchedChanges::~BatchedChanges() {
    if (--model_.batchDepth_ == 0)
        model_.endBatch();
}

void MediaListModel::endBatch() {
    const int first = batchFirstRow_;
    // Rows may have been removed since they were written, so the span is cut to those left: rows 5
    // to 8 written and 7 rows left report 5 to 6.
    const int last = std::min(batchLastRow_, rows() - 1);
    // Emptied before the signal, so that a slot that opens a batch of its own starts with no rows.
    batchFirstRow_ = batchLastRow_ = -1;
    if (first < 0 || first > last)
        return;
    emit dataChanged(index(first, 0), index(last, kMediaRowCells - 1),
                     {Qt::DisplayRole, Qt::EditRole});
}

const MediaRow& MediaListModel::row(int row) const {
    check(row, 0);
    return rows_[size_t(row)];
}

const RowIdentity& MediaListModel::identity(int row) const {
    check(row, 0);
    return identities_[size_t(row)];
}

void MediaListModel::renewIdentities(
    const std::vector<std::pair<RowIdentity, RowIdentity>>& renewed) {
    // Each row is matched against the identities from before the run only: a new file may have
    // the inode that an old one of another row had.
    for (RowIdentity& identity : identities_) {
        for (const auto& [before, after] : renewed) {
            if (!identity.sameFile(before))
                continue;
            const bool link = identity.link;
            identity = after;
            identity.link = link;
            // One match ends the search: with the pairs A to B and B to C, a row of file A becomes
            // B and is not carried on to C.
            break;
        }
    }
}

void MediaListModel::removeAllRows() {
    beginResetModel();
    rows_.clear();
    identities_.clear();
    batchFirstRow_ = batchLastRow_ = -1;
    endResetModel();
}

void MediaListModel::removeMediaRow(int row) {
    check(row, 0);
    beginRemoveRows(QModelIndex(), row, row);
    rows_.erase(rows_.begin() + row);
    identities_.erase(identities_.begin() + row);
    endRemoveRows();
}

void MediaListModel::updatefulldate(int row) {
    // setCell() checks too, but only after its text argument has been built from rows_ without a
    // check.
    check(row, fulldate);
    setCell(row, fulldate,
            datessummary(rows_[size_t(row)][iCreationDate], rows_[size_t(row)][iModificationDate],
                         rows_[size_t(row)][iExifDate]));
}

void MediaListModel::sortByFilename() {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return QString::compare(rows_[size_t(a)][iFilename], rows_[size_t(b)][iFilename],
                                Qt::CaseInsensitive) < 0;
    });
    std::vector<MediaRow> sorted;
    sorted.reserve(rows_.size());
    std::vector<RowIdentity> identities;
    identities.reserve(rows_.size());
    // The inverse of order: the names c, a, b give order {1, 2, 0} and newPlace {2, 0, 1}, so old
    // row 0 is now row 2.
    std::vector<int> newPlace(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(rows_[size_t(order[i])]));
        identities.push_back(identities_[size_t(order[i])]);
        newPlace[size_t(order[i])] = int(i);
    }
    rows_ = std::move(sorted);
    identities_ = std::move(identities);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    // changePersistentIndexList() pairs the two lists by position, so after keeps the order of
    // before.
    for (const QModelIndex& old : before)
        after.append(index(newPlace[size_t(old.row())], old.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int MediaListModel::findRowByPath(const QString& path, int from) const {
    // A negative from starts at row 0. A path may be listed twice; calling again with the found
    // row plus one gives the next.
    for (int i = std::max(from, 0); i < rows(); ++i) {
        if (rows_[size_t(i)][iFullPath] == path)
            return i;
    }
    return -1;
}

} // namespace qs
