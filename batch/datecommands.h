#pragma once

#include "mediadates/datevalue.h"
#include "medialist/medialistmodel.h"

#include <QItemSelectionModel>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The list-wide date commands of the page "All Photos Properties": they rewrite the target
// and display dates of the list's rows and their Dates summary, never a file; the next run
// writes the targets into the media files. Each command takes the row count once, visits
// the rows top to bottom in one pass without letting events in (a Clear List in the middle
// would pull the rows away), rebuilds every visited row's Dates summary, and reports its
// changes to the view in one batch. They do not look at the run state: a run works on its
// own copy of the rows.
//
// Dates are wall-clock values: a shift or a step counts wall-clock time, and a result that
// falls in a daylight-saving gap of the local zone becomes the first moment after it in every
// kind, the moment that the run gives the file dates. A result outside years 1 to 9999, or a
// target cell that holds no date where one must be read, leaves both cells of that date kind
// of that row as they were.
namespace qs {

// The three date kinds, in the order in which every command handles them.
enum class DateKind { Creation, Modification, Exif };
// The list cells of a kind: the date shown and the target date.
int displayCell(DateKind kind);
int targetCell(DateKind kind);

// Whether row N of the list is selected. The view knows; the model does not.
using RowSelection = std::function<bool(int row)>;

// The selection of a view as it stands now, read once: asking the selection model row by
// row costs a walk over all its ranges each time, far too slow on a large list with many
// separate selected rows. Rows from rowCount on count as not selected.
RowSelection selectionSnapshot(const QItemSelectionModel& selection, int rowCount);

// --- What the page's controls hold at the press ---------------------------------------

// One line of the page "Fixed Date Change Settings".
struct FixedDateLine {
    DateValue date; // the date entry's value; its year, month and day reach the rows
    DateValue time; // the time entry's value; its hour, minute and second reach the rows
    bool changeDate = false;
    bool changeTime = false;
};

struct FixedDateValues {
    FixedDateLine creation;     // dCreationDateall, dCreationTimeall and their boxes
    FixedDateLine modification; // dmodificationdateall, dmodificationtimeall, ...
    FixedDateLine exif;         // dexifdateall, dexiftimeall, ...
};

// The popup allbatchaddsubtract: "Do Nothing", "Add", "Subtract".
enum class ShiftDirection { DoNothing, Add, Subtract };
// Below 1 (also no selected row, -1) does nothing, 1 adds, any other index subtracts.
ShiftDirection shiftDirectionFromIndex(int selectedRowIndex);

struct DateInterval {
    int years = 0;
    int months = 0;
    int days = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};

// The page "Variable Date Change Settings".
struct VariableDateValues {
    ShiftDirection direction = ShiftDirection::DoNothing; // allbatchaddsubtract
    DateInterval interval;     // allyear, allmonth, allday, allhour, allminutes, allseconds
    bool creation = false;     // allcreationtime
    bool modification = false; // allmodificationtime
    bool exif = false;         // allexiftime
};

// The popup inctype: "Seconds" or "Minutes".
enum class StepUnit { Seconds, Minutes };
// Exactly "Minutes" is minutes; any other text counts as seconds.
StepUnit stepUnitFromText(const QString& text);

// The number at the start of a popup row's text, any fraction dropped; 0 when the text
// starts with none. The interval's and the step's popups are read this way.
int popupNumber(const QString& text);

// The page "Incremental Date Change Settings".
struct IncrementalDateValues {
    DateValue startDate;               // incdate: its year, month and day
    DateValue startTime;               // inctime: its hour, minute and second
    int step = 1;                      // incvalue
    StepUnit unit = StepUnit::Seconds; // inctype
    bool creation = false;             // inccreationdate
    bool modification = false;         // incmodificationdate
    bool exif = false;                 // incexifdate
};

// Everything the page holds; the main window fills it from its controls at each press.
struct DatePageValues {
    FixedDateValues fixed;
    VariableDateValues variable;
    IncrementalDateValues incremental;
};

// --- The commands -------------------------------------------------------------------

// The refusal of "Update All on List" of the fixed date change, shown in a modal message.
inline constexpr const char* kModificationBeforeCreation =
    "The Modification Date cannot be set earlier than the Creation Date";

enum class FixedDateOutcome { Done, Refused };

// Whether the fixed date change on all rows may run: the creation date entry's value must
// not be later than the modification date entry's, comparing the whole date-time values that
// the entries hold (the date and the time of day kept with it). Neither the boxes, the time
// entries nor the rows play a part.
bool fixedDatesPlausible(const FixedDateValues& values);

// "Update All on List" of the fixed date change. Refused (nothing read or changed; the
// caller shows kModificationBeforeCreation) when the test above fails, also on an empty
// list. Otherwise every row: each kind with a ticked box gets the entry's date and/or time
// and keeps its own other part.
FixedDateOutcome changeFixedDatesAll(MediaListModel& model, const FixedDateValues& values);
// "Update Selected on List": the same on the selected rows, without the test.
void changeFixedDatesSelected(MediaListModel& model, const FixedDateValues& values,
                              const RowSelection& isSelected);

// "Update All on List" of the variable date change: every ticked kind of every row is
// moved by the interval, forwards or backwards. "Do Nothing" does nothing at all.
void shiftDatesAll(MediaListModel& model, const VariableDateValues& values);
// "Update Selected on List": the same on the selected rows.
void shiftDatesSelected(MediaListModel& model, const VariableDateValues& values,
                        const RowSelection& isSelected);

// The interval added (Add) or subtracted (Subtract) in wall-clock terms: first the months
// (years count as twelve; a day that the month lacks becomes its last day), then the days,
// then the hours, minutes and seconds. None outside years 1 to 9999; DoNothing gives the
// date back.
std::optional<DateValue> shiftedDate(const DateValue& date, const DateInterval& interval,
                                     ShiftDirection direction);

// "Update All on List" of the incremental date change: row n (from 0) gets the start
// plus n steps in every ticked kind.
void spreadDatesAll(MediaListModel& model, const IncrementalDateValues& values);
// "Update Selected on List": the n-th selected row from the top (from 0) gets the start
// plus n steps; the other rows keep their dates.
void spreadDatesSelected(MediaListModel& model, const IncrementalDateValues& values,
                         const RowSelection& isSelected);

// Sets, on every row, the three target and display dates to that row's own target date
// of one kind: "creationdate", "modificationdate" or "exifdate"; any other text does
// nothing. The dates read at load stay.
void setalltodate(MediaListModel& model, const QString& kind);

// The items of the menu of the button "Start Date / Time", in order.
QStringList startDateMenuItems();
// The start date that choosing item gives: row 0's target date of the item's kind, for
// incdate (its date) and inctime (its time). None when the list has no row, the text is
// blank or none of the items, or the cell holds no date; then nothing changes.
std::optional<DateValue> startDateFromFirstRow(const MediaListModel& model, const QString& item);

} // namespace qs
