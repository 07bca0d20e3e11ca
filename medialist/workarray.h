#pragma once

#include <QString>
#include <vector>

namespace qs {

// The work array of a run: a two-dimensional text array given by its upper bounds, so
// bounds (0, 0) hold one row of one cell and a bound of -1 holds none in that direction.
class WorkArray {
public:
    WorkArray() { resize(0, 0); }

    // New bounds; every cell is empty afterwards.
    void resize(int lastRow, int lastColumn);

    int lastRow() const { return lastRow_; }
    int lastColumn() const { return lastColumn_; }

    // Raise OutOfRangeError outside the bounds.
    const QString& at(int row, int column) const;
    QString& at(int row, int column);

private:
    size_t place(int row, int column) const;

    int lastRow_ = -1;
    int lastColumn_ = -1;
    std::vector<QString> cells_;
};

} // namespace qs
