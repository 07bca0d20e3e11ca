// Each list-wide date command over a list of 10,000 rows, all rows and the selected-rows
// form with every other row selected, with a view's selection model over the list.
#include "batch/datecommands.h"
#include "medialist/mediarow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr int kRuns = 5;

void fill(qs::MediaListModel& model) {
    model.removeAllRows();
    for (int i = 0; i < kRows; ++i) {
        qs::filedates dates;
        dates.creationdate = *qs::DateValue::make(2010, 1, 1 + i % 28, i % 24, i % 60, 1);
        dates.modificationdate = *dates.creationdate.addDays(400);
        dates.exifdate = *dates.creationdate.addSeconds(-3600);
        dates.exiftest = QStringLiteral("good");
        const QString name = QStringLiteral("IMG_%1.JPG").arg(i, 5, 10, QChar(u'0'));
        model.appendRow(
            qs::makemediarow(name, QStringLiteral("/photos/") + name, dates, qs::RowCells::All));
    }
}

// The best of kRuns, in milliseconds; the list is filled and prepared anew before each
// run.
double best(qs::MediaListModel& model, const std::function<void()>& prepare,
            const std::function<void()>& command) {
    double fastest = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        fill(model);
        prepare();
        QElapsedTimer timer;
        timer.start();
        command();
        fastest = std::min(fastest, double(timer.nsecsElapsed()) / 1e6);
    }
    return fastest;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qs::MediaListModel model;
    QItemSelectionModel selection(&model);
    const auto selectEveryOtherRow = [&] {
        QItemSelection rows;
        for (int row = 0; row < kRows; row += 2)
            rows.select(model.index(row, 0), model.index(row, qs::kMediaRowCells - 1));
        selection.select(rows, QItemSelectionModel::ClearAndSelect);
    };
    // What the main window does at a press of a selected-rows button: read the view's
    // selection once.
    const auto selected = [&] { return qs::selectionSnapshot(selection, model.rows()); };

    qs::FixedDateValues fixed;
    fixed.creation = {*qs::DateValue::make(2015, 8, 9, 0, 0, 0),
                      *qs::DateValue::make(2000, 1, 1, 7, 6, 5), true, true};
    fixed.modification = {*qs::DateValue::make(2016, 1, 1, 0, 0, 0), {}, true, false};
    fixed.exif = {{}, *qs::DateValue::make(2000, 1, 1, 8, 0, 0), false, true};
    qs::VariableDateValues shift{qs::ShiftDirection::Add, {1, 1, 1, 1, 1, 1}, true, true, true};
    qs::IncrementalDateValues spread;
    spread.startDate = spread.startTime = *qs::DateValue::make(2021, 3, 4, 10, 0, 0);
    spread.step = 30;
    spread.creation = spread.modification = spread.exif = true;

    struct Command {
        const char* name;
        std::function<void()> run;
        bool selectedRows() const { return QByteArray(name).contains("selected"); }
    };
    const Command commands[] = {
        {"fixed, all rows", [&] { qs::changeFixedDatesAll(model, fixed); }},
        {"fixed, selected rows", [&] { qs::changeFixedDatesSelected(model, fixed, selected()); }},
        {"variable, all rows", [&] { qs::shiftDatesAll(model, shift); }},
        {"variable, selected rows", [&] { qs::shiftDatesSelected(model, shift, selected()); }},
        {"incremental, all rows", [&] { qs::spreadDatesAll(model, spread); }},
        {"incremental, selected rows", [&] { qs::spreadDatesSelected(model, spread, selected()); }},
        {"set all to creation date",
         [&] { qs::setalltodate(model, QStringLiteral("creationdate")); }},
        {"start date from the first row",
         [&] { qs::startDateFromFirstRow(model, qs::startDateMenuItems().first()); }},
    };
    // A word on the command line runs only the commands whose names hold it.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::printf("%d rows, best of %d runs\n", kRows, kRuns);
    for (const Command& command : commands)
        if (QString::fromLatin1(command.name).contains(only))
            std::printf("%-32s %8.2f ms\n", command.name,
                        best(
                            model,
                            [&] {
                                if (command.selectedRows())
                                    selectEveryOtherRow();
                            },
                            command.run));

    if (!only.isEmpty())
        return 0;
    // For comparison: asking the selection model row by row instead of a snapshot.
    const double perRow = best(model, selectEveryOtherRow, [&] {
        qs::shiftDatesSelected(model, shift, [&](int row) { return selection.isRowSelected(row); });
    });
    std::printf("%-32s %8.2f ms\n", "variable, isRowSelected per row", perRow);
    return 0;
}
