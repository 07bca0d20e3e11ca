/*
 * Checks two helpers of the command controls without opening a window: the limit on entered dates
 * and the list of year counts. The current moment is passed in, so the results do not depend on
 * the clock.
 */
#include "mainwindow/commandcontrols.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

using namespace qs;

namespace {

DateValue at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    // The result is dereferenced unchecked, so pass only dates that exist.
    return *DateValue::make(year, month, day, hour, minute, second);
}

TEST(EntryDateLimit, KeepsDatesBetween1904AndNow) {
    const DateValue now = at(2025, 6, 15, 12, 30, 0);
    // Below 1904 only the year is replaced: 1896-02-29 08:00:00 becomes 1904-02-29 08:00:00, which
    // exists because 1904 is a leap year. Both limits are inclusive.
    const struct {
        DateValue value;
        std::optional<DateValue> limited;
    } cases[] = {
        {at(1899, 1, 1), at(1904, 1, 1)},
        {at(1, 2, 28, 23, 59, 59), at(1904, 2, 28, 23, 59, 59)},
        {at(1896, 2, 29, 8, 0, 0), at(1904, 2, 29, 8, 0, 0)},
        {at(1903, 12, 31, 23, 59, 59), at(1904, 12, 31, 23, 59, 59)},
        {at(1904, 1, 1), std::nullopt},
        {at(2000, 7, 4, 1, 2, 3), std::nullopt},
        {now, std::nullopt},
        {at(2025, 6, 15, 12, 30, 1), now},
        {at(9999, 12, 31), now},
    };
    for (const auto& c : cases) {
        const auto limited = limitedEntryDate(c.value, now);
        EXPECT_EQ(limited ? limited->sqlText() : QString(),
                  c.limited ? c.limited->sqlText() : QString())
            << c.value.sqlText().toStdString();
        // A limited value is within the limits: the second change it raises keeps it.
        if (limited) {
            EXPECT_FALSE(limitedEntryDate(*limited, now));
        }
    }
}

TEST(AllyearRows, RunFromZeroToTheYearsSince1900) {
    const QStringList rows = allyearRows(2025);
    // 2025 - 1900 = 125, and the row for 0 makes it 126.
    ASSERT_EQ(rows.size(), 126);
    EXPECT_EQ(rows.first(), QStringLiteral("0"));
    EXPECT_EQ(rows[25], QStringLiteral("25"));
    EXPECT_EQ(rows.last(), QStringLiteral("125"));
    EXPECT_EQ(allyearRows(1900), QStringList({QStringLiteral("0")}));
}

} // namespace
