/*
 * Carries out the date page's commands by rewriting the date cells of the list rows. The fixed,
 * shift and spread commands each have one internal function that takes the selection as a pointer:
 * the public "All" forms pass null, the "Selected" forms the address of their predicate. Each pass
 * goes through eachRow, which settles row order and numbering, and hands its results to writeDate,
 * the one place that sets date cells. A date that cannot be read or computed travels as an empty
 * optional, which leaves the cells alone. Cells and menu items are looked up by the numeric value
 * of DateKind, so its order matters.
 */
#include "batch/datecommands.h"

#include "batch/displaytexts.h"
#include "mediadates/datetexts.h"
#include "medialist/mediarow.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace qs {

namespace {

// Beyond these no result can stay within years 1 to 9999; checking first keeps the
// arithmetic below far from overflow.
constexpr qint64 kMaxMonths = 12 * 10000;
// Counting every year as a leap year makes this limit a little wider than the real range; it only
// keeps the numbers small, and addMonths and addSeconds still decide whether a result exists.
constexpr qint64 kMaxDays = 366 * 10000;
// 316,224,000,000, which needs 64 bits.
constexpr qint64 kMaxSeconds = kMaxDays * 86400;

// The cells of each date kind, in the order of the kinds.
struct KindCells {
    DateKind kind;
    int display;
    int target;
};
constexpr std::array<KindCells, 3> kKinds = {
    {{DateKind::Creation, iCreationDate, sCreationDate},
     {DateKind::Modification, iModificationDate, sModificationDate},
     {DateKind::Exif, iExifDate, sExifDate}}};

// The lookups below index the table by the enum's value, so swapping two entries in either one
// must stop the build instead of sending dates to another kind's cells.
static_assert(kKinds[size_t(DateKind::Modification)].kind == DateKind::Modification &&
              kKinds[size_t(DateKind::Exif)].kind == DateKind::Exif);

} // namespace

int displayCell(DateKind kind) {
    return kKinds[size_t(kind)].display;
}

int targetCell(DateKind kind) {
    return kKinds[size_t(kind)].target;
}

namespace {

// Hands back a reference to one of its arguments, so the result lives only as long as they do;
// callers pass members of an object that outlasts the use.
template <typename T>
const T& ofKind(DateKind kind, const T& creation, const T& modification, const T& exif) {
    switch (kind) {
    case DateKind::Creation:
        return creation;
    case DateKind::Modification:
        return modification;
    case DateKind::Exif:
        return exif;
    }
    // Reached only by a value that is none of the enumerators.
    return creation;
}

// The row's target date of a kind; none when the cell holds no date.
std::optional<DateValue> targetDate(const MediaListModel& model, int row, DateKind kind) {
    try {
        // Only DateTextError counts as "no date"; any other exception leaves the command.
        return sqldatetodate(model.cell(row, targetCell(kind)));
    } catch (const DateTextError&) {
        return std::nullopt;
    }
}

// Which kinds a write reaches.
struct Kinds {
    bool creation = false;
    bool modification = false;
    bool exif = false;
    bool has(DateKind kind) const { return ofKind(kind, creation, modification, exif); }
};

Kinds onlyKind(DateKind kind) {
    return {kind == DateKind::Creation, kind == DateKind::Modification, kind == DateKind::Exif};
}

// What a command needs to turn its results into cell texts, made once per press.
struct CellTexts {
    // Reads the locale's names and formats when constructed and keeps texts for later rows, so one
    // object has to serve the whole pass; one per row would lose that gain.
    DisplayTexts display;
    LocalClock clock;
};

// Writes a date into the named kinds of a row, each as every command writes a date: the
// display cell first, then the target cell. No date: the cells stay. A time that the local
// clock skips becomes the first moment after the gap in every kind, the moment that the file
// dates will get.
void writeDate(MediaListModel& model, CellTexts& texts, int row, Kinds kinds,
               const std::optional<DateValue>& result) {
    if (!result)
        return;
    // Both texts come from the adjusted date, so the display and target cells cannot disagree
    // about a time in a gap.
    const DateValue date = texts.clock.shown(*result);
    const QString display = texts.display.text(date);
    const QString sql = date.sqlText();
    for (const KindCells& cells : kKinds) {
        if (kinds.has(cells.kind)) {
            model.setCell(row, cells.display, display);
            model.setCell(row, cells.target, sql);
        }
    }
}

// The one pass of every command: the row count taken once, every row visited top to
// bottom and its Dates summary rebuilt; change(row, n) runs for the rows taking part, n
// counting them from 0. Without a selection every row takes part.
void eachRow(MediaListModel& model, const RowSelection* isSelected,
             const std::function<void(int row, int handled)>& change) {
    const MediaListModel::BatchedChanges batch(model);
    // An empty list gives -1, and the loop does not run.
    const int last = model.rows() - 1;
    int handled = 0;
    for (int row = 0; row <= last; ++row) {
        // The counter moves only for rows taking part: with rows 2 and 5 selected, they get n = 0
        // and n = 1.
        if (isSelected == nullptr || (*isSelected)(row))
            change(row, handled++);
        // Comes after the change so that the summary can reflect the new cells, and also runs for
        // rows that took no part.
        model.updatefulldate(row);
    }
}

// Puts the new date together from two halves, each from the entry or from the row. With only
// changeDate set, an entry of 5 March 2024 and a row at 1 January 2020 14:30:00 give 5 March 2024
// 14:30:00.
std::optional<DateValue> fixedDate(const MediaListModel& model, int row, DateKind kind,
                                   const FixedDateLine& line) {
    if (!line.changeDate && !line.changeTime)
        return std::nullopt;
    std::optional<DateValue> own;
    // The row's own date is read only when a half of it is kept. With both boxes ticked, a cell
    // without a date therefore still receives one.
    if (!line.changeDate || !line.changeTime) {
        own = targetDate(model, row, kind);
        if (!own)
            return std::nullopt;
    }
    const DateValue& datePart = line.changeDate ? line.date : *own;
    const DateValue& timePart = line.changeTime ? line.time : *own;
    return DateValue::fromDateTime(datePart.date(), timePart.time());
}

void changeFixedDates(MediaListModel& model, const FixedDateValues& values,
                      const RowSelection* isSelected) {
    CellTexts texts;
    eachRow(model, isSelected, [&](int row, int) {
        for (const KindCells& cells : kKinds) {
            const DateKind kind = cells.kind;
            const FixedDateLine& line =
                ofKind(kind, values.creation, values.modification, values.exif);
            // Each kind reads and writes only its own cells, so a kind without a readable date
            // does not hold back the other two.
            writeDate(model, texts, row, onlyKind(kind), fixedDate(model, row, kind, line));
        }
    });
}

void shiftDates(MediaListModel& model, const VariableDateValues& values,
                const RowSelection* isSelected) {
    // Leaves before the pass, so not even the summaries are rebuilt.
    if (values.direction == ShiftDirection::DoNothing)
        return;
    CellTexts texts;
    eachRow(model, isSelected, [&](int row, int) {
        for (const KindCells& cells : kKinds) {
            const DateKind kind = cells.kind;
            if (!ofKind(kind, values.creation, values.modification, values.exif))
                continue;
            if (const auto own = targetDate(model, row, kind))
                writeDate(model, texts, row, onlyKind(kind),
                          shiftedDate(*own, values.interval, values.direction));
        }
    });
}

void spreadDates(MediaListModel& model, const IncrementalDateValues& values,
                 const RowSelection* isSelected) {
    const DateValue start =
        DateValue::fromDateTime(values.startDate.date(), values.startTime.time());
    // Widened before multiplying. A step of 5 minutes is 300 seconds, so the row with n = 3 lands
    // 900 seconds after the start; a negative step runs backwards.
    const qint64 stepSeconds = qint64(values.step) * (values.unit == StepUnit::Minutes ? 60 : 1);
    const Kinds kinds{values.creation, values.modification, values.exif};
    CellTexts texts;
    eachRow(model, isSelected, [&](int row, int handled) {
        if (!kinds.creation && !kinds.modification && !kinds.exif)
            return;
        // Counted from the start, not from the previous row: a row that writeDate moves out of a
        // daylight-saving gap does not push the later rows along.
        const qint64 offset = stepSeconds * handled;
        const std::optional<DateValue> date =
            std::llabs(offset) > kMaxSeconds ? std::nullopt : start.addSeconds(offset);
        writeDate(model, texts, row, kinds, date);
    });
}

std::optional<DateKind> kindOfText(const QString& kind) {
    if (kind == u"creationdate")
        return DateKind::Creation;
    if (kind == u"modificationdate")
        return DateKind::Modification;
    if (kind == u"exifdate")
        return DateKind::Exif;
    return std::nullopt;
}

} // namespace

RowSelection selectionSnapshot(const QItemSelectionModel& selection, int rowCount) {
    // Shared, because the returned function can be copied; all copies then read the same flags,
    // and later changes of the selection do not reach them.
    auto selected = std::make_shared<std::vector<bool>>(size_t(std::max(rowCount, 0)), false);
    for (const QItemSelectionRange& range : selection.selection()) {
        // Ranges below a parent item do not number rows of the list itself.
        if (range.parent().isValid())
            continue;
        // Clipped to the list: a range of rows 3 to 9 with a rowCount of 6 marks 3, 4 and 5.
        const int last = std::min(range.bottom(), rowCount - 1);
        for (int row = std::max(range.top(), 0); row <= last; ++row)
            (*selected)[size_t(row)] = true;
    }
    return [selected](int row) {
        // The negative test must come first, since the cast would turn -1 into a huge index.
        return row >= 0 && size_t(row) < selected->size() && (*selected)[size_t(row)];
    };
}

ShiftDirection shiftDirectionFromIndex(int selectedRowIndex) {
    if (selectedRowIndex < 1)
        return ShiftDirection::DoNothing;
    return selectedRowIndex == 1 ? ShiftDirection::Add : ShiftDirection::Subtract;
}

StepUnit stepUnitFromText(const QString& text) {
    return text == u"Minutes" ? StepUnit::Minutes : StepUnit::Seconds;
}

// Takes an optional sign and the digits after it, then stops: "12.5" gives 12, "-3 days" gives -3,
// and a lone "-" gives 0.
int popupNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == u'-' || trimmed[end] == u'+'))
        ++end;
    while (end < trimmed.size() && trimmed[end] >= u'0' && trimmed[end] <= u'9')
        ++end;
    bool ok = false;
    // Fails on an empty piece and also on digits too long for 64 bits, so both give 0. A number
    // that fits 64 bits but not int is clamped instead: "3000000000" becomes 2147483647.
    const qint64 number = trimmed.left(end).toLongLong(&ok);
    if (!ok)
        return 0;
    return int(std::clamp<qint64>(number, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

std::optional<DateValue> shiftedDate(const DateValue& date, const DateInterval& interval,
                                     ShiftDirection direction) {
    if (direction == ShiftDirection::DoNothing)
        return date;
    const qint64 sign = direction == ShiftDirection::Add ? 1 : -1;
    // The fields are summed with their signs, so 1 year and -12 months cancel out.
    const qint64 months = qint64(interval.years) * 12 + interval.months;
    const qint64 seconds =
        qint64(interval.hours) * 3600 + qint64(interval.minutes) * 60 + interval.seconds;
    if (std::llabs(months) > kMaxMonths || std::llabs(interval.days) > kMaxDays ||
        std::llabs(seconds) > kMaxSeconds)
        return std::nullopt;
    // Wall-clock days are 86,400 seconds each, so days and time go in one step.
    std::optional<DateValue> result = date;
    // The limit checked above lets the month count fit an int. Months go first, and the order
    // shows: 31 January 2023 plus 1 month and 1 day goes to 28 February, then 1 March. Subtracting
    // is no exact undo, as 28 February less 1 month is 28 January.
    if (months != 0)
        result = result->addMonths(int(sign * months));
    const qint64 totalSeconds = qint64(interval.days) * 86400 + seconds;
    // The month step may already have left the valid years, so the result is tested before it is
    // used again.
    if (result && totalSeconds != 0)
        result = result->addSeconds(sign * totalSeconds);
    return result;
}

bool fixedDatesPlausible(const FixedDateValues& values) {
    // Equal values pass.
    return values.creation.date <= values.modification.date;
}

FixedDateOutcome changeFixedDatesAll(MediaListModel& model, const FixedDateValues& values) {
    if (!fixedDatesPlausible(values))
        return FixedDateOutcome::Refused;
    changeFixedDates(model, values, nullptr);
    return FixedDateOutcome::Done;
}

void changeFixedDatesSelected(MediaListModel& model, const FixedDateValues& values,
                              const RowSelection& isSelected) {
    // The pointer is never null here, so the predicate must hold a callable; calling an empty
    // std::function throws.
    changeFixedDates(model, values, &isSelected);
}

void shiftDatesAll(MediaListModel& model, const VariableDateValues& values) {
    shiftDates(model, values, nullptr);
}

void shiftDatesSelected(MediaListModel& model, const VariableDateValues& values,
                        const RowSelection& isSelected) {
    shiftDates(model, values, &isSelected);
}

void spreadDatesAll(MediaListModel& model, const IncrementalDateValues& values) {
    spreadDates(model, values, nullptr);
}

void spreadDatesSelected(MediaListModel& model, const IncrementalDateValues& values,
                         const RowSelection& isSelected) {
    spreadDates(model, values, &isSelected);
}

void setalltodate(MediaListModel& model, const QString& kind) {
    const std::optional<DateKind> source = kindOfText(kind);
    if (!source)
        return;
    CellTexts texts;
    eachRow(model, nullptr, [&](int row, int) {
        // The source date is read before any cell of the row is written. The source kind is
        // rewritten too, which brings its display text in line, and a row whose source cell holds
        // no date keeps all three kinds.
        writeDate(model, texts, row, {true, true, true}, targetDate(model, row, *source));
    });
}

// The order must match kKinds, because startDateFromFirstRow turns an item's position into its
// kind.
QStringList startDateMenuItems() {
    return {QStringLiteral("Set to First File's Creation Date"),
            QStringLiteral("Set to First File's Modification Date"),
            QStringLiteral("Set to First File's EXIF Date")};
}

std::optional<DateValue> startDateFromFirstRow(const MediaListModel& model, const QString& item) {
    if (model.rows() == 0 || item.trimmed().isEmpty())
        return std::nullopt;
    const QStringList items = startDateMenuItems();
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Compared untrimmed and in full, so an item with extra blanks around it matches nothing.
        if (item == items[i])
            return targetDate(model, 0, kKinds[size_t(i)].kind);
    }
    return std::nullopt;
}

} // namespace qs
