/*
 * Checks the date and time entry widgets: when they signal a change, which parts of a value they
 * keep, and how they take typed digits. Values go in through the setters or simulated keys and are
 * read back through the getters, with a QSignalSpy counting valueChanged.
 */
#include "controls/dateentries.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace qs {
namespace {

// The result of make is dereferenced unchecked, so pass only dates and times that exist.
DateValue at(int y, int mo, int d, int h, int mi, int s) {
    return *DateValue::make(y, mo, d, h, mi, s);
}

TEST(DateEntryTest, EveryAssignmentSignalsOnceEvenWithTheSameValue) {
    DateEntry entry;
    QSignalSpy spy(&entry, &DateEntry::valueChanged);
    entry.setDateValue(at(2020, 5, 6, 7, 8, 9));
    entry.setDateValue(at(2020, 5, 6, 7, 8, 9));
    // The year is already 2020, yet this counts as the third signal.
    entry.setYear(2020);
    EXPECT_EQ(spy.count(), 3);

    TimeEntry time;
    QSignalSpy timeSpy(&time, &TimeEntry::valueChanged);
    time.setTimeValue(at(2020, 5, 6, 7, 8, 9));
    time.setTimeValue(at(2020, 5, 6, 7, 8, 9));
    EXPECT_EQ(timeSpy.count(), 2);
}

TEST(DateEntryTest, KeepsTheHiddenPartOfTheAssignedValue) {
    DateEntry date;
    date.setDateValue(at(1850, 2, 3, 23, 59, 58));
    EXPECT_EQ(date.dateValue(), at(1850, 2, 3, 23, 59, 58)); // far below Qt's usual 1752 minimum
    EXPECT_EQ(date.year(), 1850);

    TimeEntry time;
    time.setTimeValue(at(2001, 12, 31, 13, 14, 15));
    EXPECT_EQ(time.timeValue(), at(2001, 12, 31, 13, 14, 15));
    EXPECT_EQ(time.hours(), 13);
    EXPECT_EQ(time.minutes(), 14);
    EXPECT_EQ(time.seconds(), 15);
}

TEST(DateEntryTest, SetYearKeepsMonthAndDayAndMendsTheLeapDay) {
    DateEntry entry;
    entry.setDateValue(at(2024, 2, 29, 10, 0, 0));
    entry.setYear(2023);
    // 2023 has no 29 February, so the day falls to 28 and the time stays 10:00:00.
    EXPECT_EQ(entry.dateValue(), at(2023, 2, 28, 10, 0, 0));
    entry.setYear(1700);
    EXPECT_EQ(entry.dateValue(), at(1700, 2, 28, 10, 0, 0));
}

TEST(DateEntryTest, TypedDigitsAreNotClampedOnTheWay) {
    TimeEntry entry;
    entry.setTimeValue(at(2020, 1, 1, 1, 2, 3));
    QSignalSpy spy(&entry, &TimeEntry::valueChanged);
    entry.show();
    entry.setFocus();
    entry.setSelectedSection(QDateTimeEdit::HourSection);
    // A lone 2 could still become 20 to 23, so it must stay pending; the second 2 and Return make
    // it 22.
    QTest::keyClicks(&entry, QStringLiteral("2"));
    EXPECT_EQ(spy.count(), 0); // nothing is taken until the editing ends
    QTest::keyClicks(&entry, QStringLiteral("2"));
    QTest::keyClick(&entry, Qt::Key_Return);
    EXPECT_EQ(entry.hours(), 22);
    EXPECT_GE(spy.count(), 1);
}

} // namespace
} // namespace qs
