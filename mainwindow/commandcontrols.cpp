#include "mainwindow/commandcontrols.h"

namespace qs {

std::optional<DateValue> limitedEntryDate(const DateValue& value, const DateValue& now) {
    if (value.year() < kFirstEntryYear) {
        // 1904 is a leap year, so every month and day of another year exists in it.
        return DateValue::make(kFirstEntryYear, value.month(), value.day(), value.hour(),
                               value.minute(), value.second());
    }
    if (value > now)
        return now;
    return std::nullopt;
}

QStringList allyearRows(int currentYear) {
    QStringList rows;
    for (int year = 0; year <= currentYear - 1900; ++year)
        rows.append(QString::number(year));
    return rows;
}

} // namespace qs
