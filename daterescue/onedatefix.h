#pragma once

#include "mediadates/datevalue.h"
#include "mediadates/writeresult.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The one-date fix of the Date Rescue window, without the window: for one file it picks a
// date (the current moment, the file's embedded date or the preset date) and sets both
// file-system dates to it, directly or through datetack for dates before 1971. It never writes
// embedded metadata.
namespace qs {

// The texts of the date-type pop-up, in its order.
inline constexpr const char* kCurrentDate = "Current Date";
inline constexpr const char* kExifDate = "EXIF Date";
inline constexpr const char* kPresetDate = "Preset Date";

enum class RescueDateSource { Current, Exif, Preset };
// The source that a date-type text names, letter case ignored; none for any other text.
std::optional<RescueDateSource> rescuedatesource(const QString& text);

// Dates in an earlier year go through datetack, later ones are set directly.
inline constexpr int kFirstDirectYear = 1971;

// Whether the embedded date is read as a video's, as the main list reads it: the video
// endings of Load Files (mov, mp4, m4v, 3gp, avi, ...) in any letter case.
bool isrescuevideo(const QString& path);
// The embedded date as the main list shows it: the list's date reader with the media kind
// that the list gives the name (a photo's capture date, DateTimeOriginal before
// DateTimeDigitized and then what exiftool reads; a video's QuickTime date on the local
// clock). None when the list finds no date there, or the path is no regular file.
std::optional<DateValue> rescueembeddeddate(const QString& path);

// The date that the source gives for a file; fellBack when the preset date stands in for an
// embedded date that cannot be had.
struct RescueDate {
    DateValue date;
    bool fellBack = false;
};
RescueDate choosedate(const QString& path, RescueDateSource source, const DateValue& now,
                      const DateValue& preset);

// The tool date text of a date: 'MM/DD/YYYY HH:MM:SS' with the single quotes. The year
// always has four digits, so that datetack never reads year 5 as "05".
QString tooldatetext(const DateValue& date);

// What the fix did to one file.
struct RescueFileResult {
    bool changed = false;
    bool creationSet = false; // the creation date was set as well
    bool fellBack = false;    // the file has no embedded date and got the preset date
    QString reason;           // why the file was not changed
};

// Starts datetack for one file with the two tool date texts.
using ToolSetter = std::function<WriteResult(const QString& path, const QString& creation,
                                             const QString& modification)>;

// The fix for one listed file: a missing file is left alone; otherwise the date is chosen and
// both dates are set to it. The system's refusals come back as the reason, not as errors.
RescueFileResult rescuefile(const QString& path, RescueDateSource source, const DateValue& now,
                            const DateValue& preset, const ToolSetter& tool);

// The closing message of a fix.
struct RescueMessage {
    QString text;
    QString informative;
    bool warning = false;
};

inline constexpr const char* kDatesChanged = "The File Dates have been changed";
inline constexpr const char* kSomeDatesNotChanged = "Some File Dates could not be changed";
inline constexpr const char* kNoDatesChanged = "The File Dates could not be changed";
inline constexpr const char* kOnlyModificationDates =
    "This system cannot change a file's creation date, so only the modification dates were set.";
// Said of the files that got the preset date under "EXIF Date": the main list shows no EXIF
// date for them either.
inline constexpr const char* kGotThePresetDate = "had no EXIF date and got the preset date";
// How many of the files that were not changed, or that got the preset date in place of
// their embedded date, the message names.
inline constexpr int kNamedFailures = 5;

// Collects the results of one fix and tells the user what happened, truthfully.
class RescueSummary {
public:
    void add(const QString& path, const RescueFileResult& result);
    int files() const { return files_; }
    int changed() const { return changed_; }
    RescueMessage message() const;

private:
    int files_ = 0;
    int changed_ = 0;
    bool creationLeftOut_ = false;
    QList<QString> failures_; // "name: reason"
    int failureCount_ = 0;
    QList<QString> fellBack_; // names
    int fellBackCount_ = 0;
};

} // namespace qs
