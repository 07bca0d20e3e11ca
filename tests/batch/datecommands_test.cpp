/*
 * Tests the commands that rewrite the three target dates of media rows: fixed values, shifts by an
 * interval, spreads with a growing step and the copy of one kind to the others. The fixture tests
 * fill a MediaListModel through addRow, run a command on the whole list or through a RowSelection,
 * and compare the target cells with the expected SQL texts. The dates as loaded sit in cells of
 * their own, so an edit can be told from the original. Further tests cover the start date taken
 * from the first row, the selection snapshot and the reading of popup texts.
 */
#include "batch/datecommands.h"
#include "mediadates/datetexts.h"
#include "medialist/mediarow.h"
#include "tests/support/fixtures.h"
#include "tests/support/printers.h"

#include <QSignalSpy>
#include <ctime>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace qs;

namespace {

// The optional that make returns is dereferenced unchecked, so pass only dates and times that
// exist.
DateValue at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return *DateValue::make(year, month, day, hour, minute, second);
}

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// A list of rows as the loaders make them, from the rows' three target dates.
class DateCommands : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the list starts empty; tests that loop
    // over cases must clear it themselves.
    MediaListModel model;

    // Targets and loaded dates start out equal, so a later difference between them is the work of
    // a command. The texts may be unreadable as dates; display copes with that.
    void addRow(const char* creation, const char* modification, const char* exif) {
        const int n = model.rows();
        const QString name = QStringLiteral("photo %1.jpg").arg(n);
        QStringList cells(kMediaRowCells);
        cells[iFilename] = name;
        cells[iFullPath] = QStringLiteral("/media/") + name;
        cells[sCreationDate] = q(creation);
        cells[sModificationDate] = q(modification);
        cells[sExifDate] = q(exif);
        // Adding 0, 1 or 2 to the creation cell's index relies on the creation, modification and
        // EXIF cells being adjacent and in this order in all three groups.
        for (int kind = 0; kind < 3; ++kind) {
            cells[iCreationDate + kind] = display(cells[sCreationDate + kind]);
            cells[oCreationDate + kind] = cells[sCreationDate + kind];
        }
        cells[oexifgood] = QStringLiteral("good");
        cells[14] = name;
        // Deliberately out of date. A command that goes through the list rebuilds this summary, so
        // finding the text afterwards proves that the row was not visited.
        cells[fulldate] = QStringLiteral("stale");
        cells[ithumb] = QStringLiteral("false");
        model.appendRow(cells);
    }
    void addRows(int count) {
        for (int i = 0; i < count; ++i)
            addRow("2010-01-01 01:01:01", "2011-02-02 02:02:02", "2012-03-03 03:03:03");
    }

    // Text that cannot be read as a date is returned unchanged instead of letting the exception
    // end the test, so rows with junk or empty dates can be added too.
    static QString display(const QString& sql) {
        try {
            return sqldatetodate(sql).displayText();
        } catch (const DateTextError&) {
            return sql;
        }
    }

    // The three target dates of a row.
    QStringList targets(int row) const {
        return {model.cell(row, sCreationDate), model.cell(row, sModificationDate),
                model.cell(row, sExifDate)};
    }
    // The dates as they were when the row was added. Commands leave these cells alone, so
    // comparing targets with them shows whether a row was changed.
    QStringList loaded(int row) const {
        return {model.cell(row, oCreationDate), model.cell(row, oModificationDate),
                model.cell(row, oExifDate)};
    }

    // Every row's display cells match its targets and its Dates summary was rebuilt from
    // them.
    void expectRowsConsistent() const {
        for (int row = 0; row < model.rows(); ++row) {
            for (int kind = 0; kind < 3; ++kind) {
                const QString& target = model.cell(row, sCreationDate + kind);
                // A full SQL text such as "2015-08-09 07:06:05" has 19 characters. An empty or
                // unreadable target fails here, so tests that keep such cells do not call this
                // check.
                EXPECT_EQ(target.size(), 19) << "row " << row;
                EXPECT_EQ(model.cell(row, iCreationDate + kind), display(target))
                    << "row " << row << " kind " << kind;
            }
            EXPECT_EQ(model.cell(row, fulldate),
                      datessummary(model.cell(row, iCreationDate),
                                   model.cell(row, iModificationDate), model.cell(row, iExifDate)))
                << "row " << row;
        }
    }

    // The set is captured by value, so the returned function outlives the argument. Rows outside
    // the set, and all rows for an empty set, give false.
    RowSelection selecting(std::set<int> rows) {
        return [rows](int row) { return rows.count(row) > 0; };
    }
};

// ---------------------------------------------------------------- fixed date change

FixedDateLine line(bool changeDate, bool changeTime) {
    // The date entry's hidden time and the time entry's hidden date must never reach a row.
    return {at(2015, 8, 9, 23, 59, 59), at(1990, 1, 1, 7, 6, 5), changeDate, changeTime};
}

TEST_F(DateCommands, FixedChangeGivesEachKindTheTickedPartsOnly) {
    struct Case {
        bool date, time;
        const char* row0;
        const char* row1;
    };
    // With only the date ticked, the first row becomes 2015-08-09 but keeps its own 11:22:33; with
    // only the time ticked, it keeps 2001-02-28 and takes 07:06:05. A 23:59:59 or a 1990-01-01 in
    // a result would come from the hidden half of an entry.
    const Case cases[] = {
        {true, true, "2015-08-09 07:06:05", "2015-08-09 07:06:05"},
        {true, false, "2015-08-09 11:22:33", "2015-08-09 00:00:59"},
        {false, true, "2001-02-28 07:06:05", "1899-12-31 07:06:05"},
        {false, false, "2001-02-28 11:22:33", "1899-12-31 00:00:59"},
    };
    const char* const before[2] = {"2001-02-28 11:22:33", "1899-12-31 00:00:59"};
    for (int kind = 0; kind < 3; ++kind) {
        for (const Case& c : cases) {
            // The previous case has changed the rows, and an unticked part is expected to keep the
            // starting value, so each case needs new ones.
            model.removeAllRows();
            addRow(before[0], before[0], before[0]);
            addRow(before[1], before[1], before[1]);
            FixedDateValues values;
            // The creation entry stays earlier than the modification entry: no refusal.
            values.creation.date = at(1904, 1, 1);
            // One day after the date that line gives, so the order still holds when the creation
            // entry is the one replaced below. When the modification entry is replaced, 1904 is
            // still earlier.
            values.modification.date = at(2015, 8, 10);
            // The pointers let the kind index choose which entry is filled. The other two have no
            // box ticked, so their dates must stay.
            FixedDateLine* lines[3] = {&values.creation, &values.modification, &values.exif};
            *lines[kind] = line(c.date, c.time);
            ASSERT_EQ(changeFixedDatesAll(model, values), FixedDateOutcome::Done);
            for (int row = 0; row < 2; ++row) {
                // Starts from the old date in all three places and replaces one, so a change that
                // spills into another kind is caught as well.
                QStringList expected(3, q(before[row]));
                expected[kind] = q(row == 0 ? c.row0 : c.row1);
                EXPECT_EQ(targets(row), expected)
                    << "kind " << kind << " date " << c.date << " time " << c.time;
            }
            expectRowsConsistent();
        }
    }
}

TEST_F(DateCommands, FixedChangeOnAllRowsRefusesACreationDateAfterTheModificationDate) {
    addRows(2);
    const QStringList before = targets(0);
    FixedDateValues values;
    values.creation = {at(2020, 5, 2), at(2020, 1, 1, 8), true, true};
    // The modification entry is one second earlier than the creation entry's midnight of 2 May,
    // the smallest difference that is refused.
    values.modification = {at(2020, 5, 1, 23, 59, 59), at(2020, 1, 1, 9), true, true};
    values.exif = line(true, true);
    EXPECT_FALSE(fixedDatesPlausible(values));
    EXPECT_EQ(changeFixedDatesAll(model, values), FixedDateOutcome::Refused);
    EXPECT_EQ(targets(0), before);
    EXPECT_EQ(model.cell(0, fulldate), q("stale")) << "no row is visited";

    // Also when only the EXIF boxes are ticked, and on an empty list.
    values.creation.changeDate = values.creation.changeTime = false;
    // The entries' values are compared even when neither of their boxes is ticked, although they
    // would then reach no row.
    values.modification.changeDate = values.modification.changeTime = false;
    EXPECT_EQ(changeFixedDatesAll(model, values), FixedDateOutcome::Refused);
    // The refusal depends on the entries alone, so a list without rows reports Refused and not
    // Done.
    MediaListModel empty;
    EXPECT_EQ(changeFixedDatesAll(empty, values), FixedDateOutcome::Refused);

    // The selected-rows form makes no test.
    changeFixedDatesSelected(model, values, selecting({1}));
    EXPECT_EQ(targets(0), before);
    // The same values that were refused for the whole list are applied here. Only the EXIF boxes
    // are still ticked, so row 1 gets 2015-08-09 07:06:05 in that kind.
    EXPECT_EQ(targets(1)[2], q("2015-08-09 07:06:05"));
}

TEST_F(DateCommands, FixedChangeComparesTheWholeValuesOfTheDateEntries) {
    addRows(1);
    const QStringList before = targets(0);
    FixedDateValues values;
    // The same calendar date, the creation entry holding a later time of day: refused.
    values.creation = {at(2020, 5, 1, 23, 0, 0), at(2020, 1, 1, 8), true, false};
    // 23:00 against 01:00 on one day is enough for a refusal, though only the dates are ticked and
    // these times of day would not be written to a row.
    values.modification = {at(2020, 5, 1, 1, 0, 0), at(2020, 1, 1, 9), true, false};
    EXPECT_FALSE(fixedDatesPlausible(values));
    EXPECT_EQ(changeFixedDatesAll(model, values), FixedDateOutcome::Refused);
    EXPECT_EQ(targets(0), before);
    // Equal values pass; the time entries play no part.
    values.modification.date = values.creation.date;
    EXPECT_TRUE(fixedDatesPlausible(values));
    EXPECT_EQ(changeFixedDatesAll(model, values), FixedDateOutcome::Done);
    // Only the date boxes are ticked, so each kind keeps the time of day it had in the row:
    // 01:01:01 and 02:02:02.
    EXPECT_EQ(targets(0)[0], q("2020-05-01 01:01:01"));
    EXPECT_EQ(targets(0)[1], q("2020-05-01 02:02:02"));
}

TEST_F(DateCommands, FixedChangeOnSelectedRowsTouchesOnlyThem) {
    addRows(5);
    FixedDateValues values;
    values.creation = line(true, true);
    // Only the time is ticked for EXIF, so a selected row goes from 2012-03-03 03:03:03 to
    // 2012-03-03 07:06:05.
    values.exif = line(false, true);
    changeFixedDatesSelected(model, values, selecting({1, 3}));
    for (int row = 0; row < 5; ++row) {
        const bool selected = row == 1 || row == 3;
        EXPECT_EQ(targets(row),
                  selected ? QStringList({q("2015-08-09 07:06:05"), q("2011-02-02 02:02:02"),
                                          q("2012-03-03 07:06:05")})
                           : QStringList({q("2010-01-01 01:01:01"), q("2011-02-02 02:02:02"),
                                          q("2012-03-03 03:03:03")}))
            << "row " << row;
    }
    // This covers the unselected rows too, whose summaries began as "stale": the selected form
    // changes the dates of the chosen rows only but rebuilds the summary of every row.
    expectRowsConsistent();
}

// ------------------------------------------------------------- variable date change

TEST(ShiftedDate, AddsAndSubtractsInWallClockTerms) {
    // The interval lists years, months, days, hours, minutes and seconds. A month or year step
    // that lands on a day the month lacks takes its last day: 31 January plus one month is 28
    // February in 2021 and 29 February in 2020.
    struct Case {
        const char* from;
        DateInterval interval;
        ShiftDirection direction;
        const char* to; // empty: outside years 1 to 9999
    };
    using enum ShiftDirection;
    // In the case with a one in each place, 1999-12-31 plus a year and a month is 2001-01-31, a
    // day more is 2001-02-01, and 23:59:59 plus 1:01:01 runs over midnight to 2001-02-02 01:01:00.
    // The last case has fields that fit an int but whose totals, such as the hours counted in
    // seconds, do not; it must give no result instead of a wrapped date.
    const Case cases[] = {
        {"2020-01-01 10:00:00", {0, 0, 1, 0, 0, 0}, Add, "2020-01-02 10:00:00"},
        {"2023-05-10 23:45:00", {0, 0, 0, 1, 30, 0}, Add, "2023-05-11 01:15:00"},
        {"1950-07-01 12:00:00", {100, 0, 0, 0, 0, 0}, Subtract, "1850-07-01 12:00:00"},
        {"2021-01-31 08:00:00", {0, 1, 0, 0, 0, 0}, Add, "2021-02-28 08:00:00"},
        {"2020-01-31 08:00:00", {0, 1, 0, 0, 0, 0}, Add, "2020-02-29 08:00:00"},
        {"2020-02-29 08:00:00", {1, 0, 0, 0, 0, 0}, Add, "2021-02-28 08:00:00"},
        {"2020-03-31 08:00:00", {0, 1, 0, 0, 0, 0}, Subtract, "2020-02-29 08:00:00"},
        {"2020-03-01 00:00:00", {0, 0, 0, 0, 0, 1}, Subtract, "2020-02-29 23:59:59"},
        {"1900-03-01 00:00:00", {0, 0, 1, 0, 0, 0}, Subtract, "1900-02-28 00:00:00"},
        {"1999-12-31 23:59:59", {1, 1, 1, 1, 1, 1}, Add, "2001-02-02 01:01:00"},
        {"2001-02-01 01:01:00", {1, 1, 1, 1, 1, 1}, Subtract, "1999-12-30 23:59:59"},
        {"2024-06-15 12:00:00", {0, 0, 0, 0, 0, 0}, Add, "2024-06-15 12:00:00"},
        {"2024-06-15 12:00:00", {5, 5, 5, 5, 5, 5}, DoNothing, "2024-06-15 12:00:00"},
        {"9999-12-31 23:00:00", {0, 0, 0, 2, 0, 0}, Add, ""},
        {"0050-01-01 00:00:00", {60, 0, 0, 0, 0, 0}, Subtract, ""},
        {"2000-01-01 00:00:00",
         {2'000'000'000, 2'000'000'000, 2'000'000'000, 2'000'000'000, 2'000'000'000, 2'000'000'000},
         Add,
         ""},
    };
    for (const Case& c : cases) {
        const auto result = shiftedDate(sqldatetodate(q(c.from)), c.interval, c.direction);
        // A missing result becomes a null QString, which Qt compares as equal to the empty text in
        // the table.
        EXPECT_EQ(result ? result->sqlText() : QString(), q(c.to)) << c.from;
    }
}

TEST_F(DateCommands, ShiftMovesEachTickedKindFromItsOwnTarget) {
    addRow("2020-01-01 10:00:00", "2021-06-15 08:30:00", "2022-02-02 02:02:02");
    addRow("9999-12-31 12:00:00", "2000-02-28 00:00:00", "2022-02-02 02:02:02");
    VariableDateValues values;
    values.direction = ShiftDirection::Add;
    // The other parts of the interval stay zero, so the times of day must come through unchanged.
    values.interval.days = 1;
    values.creation = values.modification = true;
    shiftDatesAll(model, values);
    EXPECT_EQ(targets(0), QStringList({q("2020-01-02 10:00:00"), q("2021-06-16 08:30:00"),
                                       q("2022-02-02 02:02:02")}));
    // Beyond 9999 the creation cells stay; the same row's modification date still moves.
    EXPECT_EQ(targets(1), QStringList({q("9999-12-31 12:00:00"), q("2000-02-29 00:00:00"),
                                       q("2022-02-02 02:02:02")}));
    expectRowsConsistent();

    // A second press moves again.
    shiftDatesAll(model, values);
    // The shift starts from the current target, 2020-01-02, and not from the loaded date, so
    // repeated commands add up.
    EXPECT_EQ(targets(0)[0], q("2020-01-03 10:00:00"));
    EXPECT_EQ(loaded(0), QStringList({q("2020-01-01 10:00:00"), q("2021-06-15 08:30:00"),
                                      q("2022-02-02 02:02:02")}));
}

TEST_F(DateCommands, ShiftDoesNothingForDoNothingOrNoTickedKind) {
    addRows(3);
    VariableDateValues values;
    // The direction is left at its default, DoNothing. A full interval and three ticked kinds make
    // sure that the direction alone stops the command.
    values.interval = {1, 2, 3, 4, 5, 6};
    values.creation = values.modification = values.exif = true;
    QSignalSpy changes(&model, &MediaListModel::dataChanged);
    shiftDatesAll(model, values);
    shiftDatesSelected(model, values, selecting({0, 1, 2}));
    EXPECT_EQ(changes.count(), 0) << "Do Nothing reads no row";
    EXPECT_EQ(model.cell(0, fulldate), q("stale"));

    // Unlike DoNothing, a real direction makes the command go through the rows even when no kind
    // is ticked. No date moves, but the "stale" summaries are rebuilt, which the check at the end
    // requires.
    values.direction = ShiftDirection::Subtract;
    values.creation = values.modification = values.exif = false;
    shiftDatesAll(model, values);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(targets(row), loaded(row));
    expectRowsConsistent();
}

TEST_F(DateCommands, ShiftOnSelectedRowsTouchesOnlyThem) {
    addRows(10);
    VariableDateValues values;
    values.direction = ShiftDirection::Subtract;
    // 2012 - 110 = 1902. That is earlier than the 1904 limit of the date entries, which does not
    // apply to shifted dates.
    values.interval.years = 110;
    values.exif = true;
    shiftDatesSelected(model, values, selecting({2, 5}));
    for (int row = 0; row < 10; ++row) {
        const bool selected = row == 2 || row == 5;
        EXPECT_EQ(targets(row)[2], selected ? q("1902-03-03 03:03:03") : q("2012-03-03 03:03:03"));
        EXPECT_EQ(targets(row)[0], q("2010-01-01 01:01:01"));
    }
    expectRowsConsistent();

    // With nothing selected the dates stay at 1902; another shift would have given 1792.
    shiftDatesSelected(model, values, selecting({}));
    EXPECT_EQ(targets(2)[2], q("1902-03-03 03:03:03"));
}

// ---------------------------------------------------------- incremental date change

TEST_F(DateCommands, SpreadGivesRowNTheStartPlusNSteps) {
    struct Case {
        const char* start;
        int step;
        StepUnit unit;
        int row;
        const char* expected; // empty: the row keeps its dates
    };
    using enum StepUnit;
    // Row n gets the start plus n times the step: row 15 at 100 minutes is 1500 minutes or 25
    // hours later, so 10:00 on 4 March becomes 11:00 on 5 March. From 9999-12-31 23:59:58, row 1
    // still fits at 23:59:59, while row 2 would pass the last year and is left alone.
    const Case cases[] = {
        {"2021-03-04 10:00:00", 30, Seconds, 0, "2021-03-04 10:00:00"},
        {"2021-03-04 10:00:00", 30, Seconds, 1, "2021-03-04 10:00:30"},
        {"2021-03-04 10:00:00", 30, Seconds, 3, "2021-03-04 10:01:30"},
        {"2021-03-04 10:00:00", 100, Minutes, 15, "2021-03-05 11:00:00"},
        {"2021-12-31 23:59:00", 1, Minutes, 1, "2022-01-01 00:00:00"},
        {"2021-03-04 10:00:00", 100, Seconds, 1, "2021-03-04 10:01:40"},
        {"2024-02-29 23:59:59", 7, Seconds, 0, "2024-02-29 23:59:59"},
        {"1850-06-30 23:59:00", 60, Minutes, 2, "1850-07-01 01:59:00"},
        {"9999-12-31 23:59:58", 1, Seconds, 1, "9999-12-31 23:59:59"},
        {"9999-12-31 23:59:58", 1, Seconds, 2, ""},
    };
    for (const Case& c : cases) {
        model.removeAllRows();
        // Makes the tested row the last one in the list, so its steps are counted from row 0.
        addRows(c.row + 1);
        IncrementalDateValues values;
        const DateValue start = sqldatetodate(q(c.start));
        // Only the date of the date entry and the time of the time entry count.
        values.startDate = DateValue::fromDateTime(start.date(), QTime(13, 14, 15));
        // A 1970-01-01 or a 13:14:15 in the result would show that the wrong half of an entry was
        // used.
        values.startTime = DateValue::fromDateTime(QDate(1970, 1, 1), start.time());
        values.step = c.step;
        values.unit = c.unit;
        values.modification = true;
        spreadDatesAll(model, values);
        // An empty expectation stands for the modification date that addRows gave the row.
        const QString expected = *c.expected ? q(c.expected) : q("2011-02-02 02:02:02");
        EXPECT_EQ(targets(c.row),
                  QStringList({q("2010-01-01 01:01:01"), expected, q("2012-03-03 03:03:03")}))
            << c.start << " step " << c.step << " row " << c.row;
        expectRowsConsistent();
    }
}

TEST_F(DateCommands, SpreadOnSelectedRowsCountsTheSelectedRowsOnly) {
    addRows(12);
    IncrementalDateValues values;
    values.startDate = values.startTime = at(2021, 3, 4, 10, 0, 0);
    values.step = 2;
    values.unit = StepUnit::Minutes;
    values.creation = values.exif = true;
    // The step count goes up per selected row and not per list position: rows 2, 5 and 9 get 0, 1
    // and 2 steps of two minutes. Counted by position, row 9 would be at 10:18.
    spreadDatesSelected(model, values, selecting({2, 5, 9}));
    const std::map<int, QString> expected = {{2, q("2021-03-04 10:00:00")},
                                             {5, q("2021-03-04 10:02:00")},
                                             {9, q("2021-03-04 10:04:00")}};
    for (int row = 0; row < 12; ++row) {
        const auto it = expected.find(row);
        if (it == expected.end()) {
            EXPECT_EQ(targets(row), loaded(row)) << "row " << row;
        } else {
            EXPECT_EQ(targets(row), QStringList({it->second, q("2011-02-02 02:02:02"), it->second}))
                << "row " << row;
        }
    }
    expectRowsConsistent();
}

TEST_F(DateCommands, SpreadWithNoTickedKindChangesNoDate) {
    addRows(3);
    IncrementalDateValues values;
    values.startDate = values.startTime = at(2000, 1, 1);
    spreadDatesAll(model, values);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(targets(row), loaded(row));
    expectRowsConsistent();
}

// A result that the local clock skips becomes the first moment after the gap, in the list and
// in every kind alike, so that the embedded date and the file date that a run sets from it
// name one moment; a time that is not skipped stays as it is.
TEST_F(DateCommands, ResultsInADaylightSavingGapBecomeTheFirstMomentAfterIt) {
    // The gap exists only in the process's local zone, so this object must live until the last
    // command has run. On 28 March 2021 Berlin's clocks go from 02:00 straight to 03:00.
    const qs::test::LocalZone zone("Europe/Berlin");
    addRow("2021-03-28 02:30:00", "2021-03-27 02:30:00", "2021-03-28 01:59:30");

    VariableDateValues shift;
    shift.direction = ShiftDirection::Add;
    // One day after 2021-03-27 02:30 is 02:30 on the 28th, which is skipped. The result is 03:00,
    // the end of the gap, and not 03:30.
    shift.interval.days = 1;
    shift.modification = true;
    shiftDatesAll(model, shift);
    FixedDateValues fixed;
    fixed.creation = {at(2021, 3, 28), at(2000, 1, 1, 2, 15, 0), true, true};
    // Equal to the creation entry's date, so the command is not refused. Its boxes stay unticked
    // and the shifted modification date is kept.
    fixed.modification.date = at(2021, 3, 28);
    changeFixedDatesAll(model, fixed);
    EXPECT_EQ(targets(0), QStringList({q("2021-03-28 03:00:00"), q("2021-03-28 03:00:00"),
                                       q("2021-03-28 01:59:30")}));

    addRows(2);
    IncrementalDateValues spread;
    // Row 1 comes to 02:00:00 and row 2 to 02:00:30. Both lie in the gap and become 03:00:00, so
    // the steps are counted on the wall clock first and each result is moved afterwards.
    spread.startDate = spread.startTime = at(2021, 3, 28, 1, 59, 30);
    spread.step = 30;
    spread.exif = true;
    spreadDatesAll(model, spread);
    EXPECT_EQ(targets(0)[2], q("2021-03-28 01:59:30"));
    EXPECT_EQ(targets(1)[2], q("2021-03-28 03:00:00"));
    EXPECT_EQ(targets(2)[2], q("2021-03-28 03:00:00"));

    // A time that occurs twice in autumn is a real time and stays.
    fixed = {};
    fixed.creation = {at(2021, 10, 31), at(2000, 1, 1, 2, 30, 0), true, true};
    fixed.modification.date = at(2021, 10, 31);
    changeFixedDatesAll(model, fixed);
    EXPECT_EQ(targets(2)[0], q("2021-10-31 02:30:00"));
    // Copying goes through the same treatment of local times, so the repeated 02:30 must come out
    // unchanged in all three kinds.
    setalltodate(model, q("creationdate"));
    EXPECT_EQ(targets(1), QStringList(3, q("2021-10-31 02:30:00")));
    expectRowsConsistent();
}

// The spread across the spring change: 02:00 and 02:30 do not exist on 28 March 2021 in Berlin,
// and the rows that land there show, and will be given, 03:00 in all three kinds.
TEST_F(DateCommands, SpreadAcrossTheSpringChangeNamesRealMoments) {
    const qs::test::LocalZone zone("Europe/Berlin");
    addRows(9);
    IncrementalDateValues spread;
    spread.startDate = spread.startTime = at(2021, 3, 27, 23, 30);
    spread.step = 30;
    spread.unit = StepUnit::Minutes;
    spread.creation = spread.modification = spread.exif = true;
    spreadDatesAll(model, spread);
    // Rows 5 and 6 come to 02:00 and 02:30 and are moved to 03:00. Row 7 reaches 03:00 by its own
    // count, 23:30 plus 210 minutes, so three rows in a row share one date.
    const char* expected[] = {"2021-03-27 23:30:00", "2021-03-28 00:00:00", "2021-03-28 00:30:00",
                              "2021-03-28 01:00:00", "2021-03-28 01:30:00", "2021-03-28 03:00:00",
                              "2021-03-28 03:00:00", "2021-03-28 03:00:00", "2021-03-28 03:30:00"};
    for (int row = 0; row < 9; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(targets(row), QStringList(3, q(expected[row])));
        const DateValue date = sqldatetodate(q(expected[row]));
        // A wall-clock time inside the gap has no moment of its own and could not survive the way
        // to a time value and back, so equality shows that the listed date exists in this zone.
        EXPECT_EQ(DateValue::fromTime(date.toTime()), date) << "the file date is the same moment";
    }
    expectRowsConsistent();
}

// ------------------------------------------------------------------------ Set All

TEST_F(DateCommands, SetAllGivesEachRowItsOwnDateOfOneKind) {
    const struct {
        const char* kind;
        // The position of the kind in the list that targets returns.
        int source;
    } kinds[] = {{"creationdate", 0}, {"modificationdate", 1}, {"exifdate", 2}};
    for (const auto& k : kinds) {
        model.removeAllRows();
        // All six dates differ, so taking the date from a wrong kind or from the other row cannot
        // pass unnoticed.
        addRow("2021-03-14 09:26:53", "2022-01-01 00:00:00", "2019-05-04 10:20:30");
        addRow("1899-01-02 03:04:05", "1999-12-31 23:59:59", "2000-02-29 12:00:00");
        const QStringList loaded0 = loaded(0), loaded1 = loaded(1);
        // Read before the command runs, because it overwrites the targets of the other two kinds.
        const QString own0 = targets(0)[k.source], own1 = targets(1)[k.source];
        setalltodate(model, q(k.kind));
        EXPECT_EQ(targets(0), QStringList(3, own0)) << k.kind;
        EXPECT_EQ(targets(1), QStringList(3, own1)) << k.kind;
        EXPECT_EQ(loaded(0), loaded0);
        EXPECT_EQ(loaded(1), loaded1);
        const QString shown = display(own0);
        EXPECT_EQ(model.cell(0, fulldate), datessummary(shown, shown, shown));
        expectRowsConsistent();
    }
}

TEST_F(DateCommands, SetAllWithAnUnknownKindOrAnEmptyListDoesNothing) {
    MediaListModel empty;
    setalltodate(empty, q("creationdate"));
    EXPECT_EQ(empty.rows(), 0);
    addRows(1);
    const QStringList before = targets(0);
    // The kind is matched with its case. "CreationDate" is unknown, and the command then ends
    // without visiting a row, as the "stale" summary shows.
    setalltodate(model, q("CreationDate"));
    EXPECT_EQ(targets(0), before);
    EXPECT_EQ(model.cell(0, fulldate), q("stale"));
}

// A cell that holds no date where one must be read leaves that kind as it was; the other
// kinds and rows go on.
TEST_F(DateCommands, UnreadableTargetCellsStayAndTheCommandGoesOn) {
    // One unreadable kind, one good and one empty, followed by an ordinary row, to show that
    // neither the rest of the row nor the next row is skipped.
    addRow("not a date", "2011-02-02 02:02:02", "");
    addRows(1);
    VariableDateValues shift;
    shift.direction = ShiftDirection::Add;
    shift.interval.seconds = 1;
    shift.creation = shift.modification = shift.exif = true;
    shiftDatesAll(model, shift);
    EXPECT_EQ(targets(0), QStringList({q("not a date"), q("2011-02-02 02:02:03"), QString()}));
    EXPECT_EQ(targets(1)[0], q("2010-01-01 01:01:02"));

    // The source cell of row 0 cannot be read, so there is nothing to copy and even its readable
    // modification date stays.
    setalltodate(model, q("creationdate"));
    EXPECT_EQ(targets(0), QStringList({q("not a date"), q("2011-02-02 02:02:03"), QString()}));

    // Date and time from the entries need nothing of the cell.
    FixedDateValues fixed;
    fixed.modification.date = at(2015, 8, 10);
    fixed.creation = line(true, true);
    // With only the date ticked, the time has to come from the cell. The EXIF cell is empty, so
    // that kind is left as it was, while creation has both parts ticked and replaces the
    // unreadable text.
    fixed.exif = line(true, false);
    changeFixedDatesAll(model, fixed);
    EXPECT_EQ(targets(0),
              QStringList({q("2015-08-09 07:06:05"), q("2011-02-02 02:02:03"), QString()}));
}

// ------------------------------------------------------- start date from the first row

TEST_F(DateCommands, StartDateComesFromTheFirstRowsTargets) {
    const QStringList items = startDateMenuItems();
    // Asserted and not just expected, because the three items are indexed below and passed back as
    // the commands' choice.
    ASSERT_EQ(items, QStringList({q("Set to First File's Creation Date"),
                                  q("Set to First File's Modification Date"),
                                  q("Set to First File's EXIF Date")}));
    EXPECT_FALSE(startDateFromFirstRow(model, items[0])) << "empty list";

    // 1850 and 2100 must come back as they are: this lookup does not apply the limits of the date
    // entries.
    addRow("2019-07-04 08:15:30", "1850-01-01 00:00:00", "2100-12-31 23:59:59");
    addRows(1);
    model.setCell(0, sModificationDate, q("1850-01-01 00:00:01")); // an edit after load
    const QString expected[3] = {q("2019-07-04 08:15:30"), q("1850-01-01 00:00:01"),
                                 q("2100-12-31 23:59:59")};
    for (int i = 0; i < 3; ++i) {
        const auto date = startDateFromFirstRow(model, items[i]);
        ASSERT_TRUE(date) << items[i].toStdString();
        EXPECT_EQ(date->sqlText(), expected[i]);
    }
    // A text that is none of the menu items gives no date.
    EXPECT_FALSE(startDateFromFirstRow(model, q("   ")));
    EXPECT_FALSE(startDateFromFirstRow(model, items[0] + u' ')) << "compared untrimmed";
    // An unreadable cell in the first row gives no date; the second row's good EXIF date is not
    // used instead.
    model.setCell(0, sExifDate, q("junk"));
    EXPECT_FALSE(startDateFromFirstRow(model, items[2]));
}

// ------------------------------------------------------------------- common traits

TEST_F(DateCommands, EachCommandReportsItsChangesInOneBatch) {
    addRows(500);
    QSignalSpy changes(&model, &MediaListModel::dataChanged);
    // One dataChanged signal must span rows 0 to 499, even when a command moves the date of row 3
    // alone. The assertion leaves only this lambda when it fails, so the spy is then not cleared
    // and the checks after it fail too.
    const auto expectOneBatch = [&](const char* command) {
        ASSERT_EQ(changes.count(), 1) << command;
        // The first two arguments of dataChanged are the top left and bottom right index of the
        // changed block.
        EXPECT_EQ(changes[0][0].toModelIndex().row(), 0) << command;
        EXPECT_EQ(changes[0][1].toModelIndex().row(), 499) << command;
        changes.clear();
    };
    FixedDateValues fixed;
    fixed.creation = line(true, true);
    // Equal dates pass the order check; a refused command would send no signal to count.
    fixed.modification.date = fixed.creation.date;
    ASSERT_EQ(changeFixedDatesAll(model, fixed), FixedDateOutcome::Done);
    expectOneBatch("fixed");
    VariableDateValues shift{ShiftDirection::Add, {0, 0, 1, 0, 0, 0}, true, true, true};
    shiftDatesSelected(model, shift, selecting({3}));
    expectOneBatch("variable");
    IncrementalDateValues spread;
    spread.exif = true;
    spreadDatesAll(model, spread);
    expectOneBatch("incremental");
    setalltodate(model, q("exifdate"));
    expectOneBatch("set all");
    expectRowsConsistent();
}

TEST_F(DateCommands, TheSelectionSnapshotHoldsTheViewsSelectedRows) {
    addRows(8);
    QItemSelectionModel selection(&model);
    // Select without Clear adds to what is selected, so row 2 survives the second call. Rows
    // widens each index to its whole row.
    const auto selectRows = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    selection.select(model.index(2, 0), selectRows);
    selection.select(QItemSelection(model.index(5, 0), model.index(6, 0)), selectRows);
    const RowSelection selected = selectionSnapshot(selection, model.rows());
    selection.clearSelection(); // a snapshot: later changes do not reach it
    std::vector<int> rows;
    // Rows -1, 8 and 9 lie outside the list of eight and must read as not selected.
    for (int row = -1; row <= 9; ++row)
        if (selected(row))
            rows.push_back(row);
    EXPECT_EQ(rows, (std::vector<int>{2, 5, 6}));
}

TEST(PageValues, PopupTextsReadAsTheCommandsTakeThem) {
    // Qt's combo boxes report -1 when no item is current, and that has to mean no change.
    EXPECT_EQ(shiftDirectionFromIndex(-1), ShiftDirection::DoNothing);
    EXPECT_EQ(shiftDirectionFromIndex(0), ShiftDirection::DoNothing);
    EXPECT_EQ(shiftDirectionFromIndex(1), ShiftDirection::Add);
    EXPECT_EQ(shiftDirectionFromIndex(2), ShiftDirection::Subtract);
    EXPECT_EQ(stepUnitFromText(q("Minutes")), StepUnit::Minutes);
    EXPECT_EQ(stepUnitFromText(q("Seconds")), StepUnit::Seconds);
    // The unit is compared with its case, and a text that does not match falls back to seconds.
    EXPECT_EQ(stepUnitFromText(q("minutes")), StepUnit::Seconds);
    // Leading blanks are skipped and reading stops at the first character that does not fit, so
    // "3.9" gives 3 and "12abc" gives 12. Without a number at the front the result is 0, and a
    // value too large for an int stops at the largest one, 2147483647.
    const struct {
        const char* text;
        int number;
    } numbers[] = {{"0", 0},   {"126", 126},  {" 7", 7},
                   {"3.9", 3}, {"12abc", 12}, {"", 0},
                   {"x1", 0},  {"-4", -4},    {"99999999999", 2147483647}};
    for (const auto& n : numbers)
        EXPECT_EQ(popupNumber(q(n.text)), n.number) << n.text;
}

} // namespace
