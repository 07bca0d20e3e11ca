/*
 * Keeps the text cells row after row in one flat vector; both at overloads go through place, which
 * checks the bounds and works out the index.
 */
#include "medialist/workarray.h"

#include "medialist/medialistmodel.h"

#include <algorithm>

namespace qs {

void WorkArray::resize(int lastRow, int lastColumn) {
    lastRow_ = std::max(lastRow, -1);
    lastColumn_ = std::max(lastColumn, -1);
    cells_.assign(size_t(lastRow_ + 1) * size_t(lastColumn_ + 1), QString());
}

size_t WorkArray::place(int row, int column) const {
    if (row < 0 || row > lastRow_ || column < 0 || column > lastColumn_)
        throw OutOfRangeError(
            QStringLiteral("Out of bounds: cell (%1, %2) of the work array.").arg(row).arg(column));
    // A row holds lastColumn_ + 1 cells: with a last column of 2, cell (1, 2) is at 1 * 3 + 2 = 5.
    return size_t(row) * size_t(lastColumn_ + 1) + size_t(column);
}

const QString& WorkArray::at(int row, int column) const {
    return cells_[place(row, column)];
}

QString& WorkArray::at(int row, int column) {
    return cells_[place(row, column)];
}

} // namespace qs
