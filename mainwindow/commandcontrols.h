#pragma once

#include "mediadates/datevalue.h"

#include <QStringList>
#include <optional>

// The rules of the date commands' own controls that do not need a window.
namespace qs {

inline constexpr int kFirstEntryYear = 1904;

// The limit of the fixed-date group's date entries (and of the per-file panel's): a year
// before 1904 becomes 1904, month, day and time of day kept; otherwise a value later than
// now becomes now (an equal value is kept). The value to assign to the entry, or none when
// it is within the limits.
std::optional<DateValue> limitedEntryDate(const DateValue& value, const DateValue& now);

// The rows of the year popup allyear: "0", "1", ... up to the current year minus 1900.
QStringList allyearRows(int currentYear);

} // namespace qs
