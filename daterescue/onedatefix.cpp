/*
 * Applies one date to both file-system dates of a file and puts the outcomes into words.
 * rescuefile checks that the file exists, lets choosedate pick the date, sets it directly or
 * through the tool callback, and returns a RescueFileResult. RescueSummary takes these results one
 * by one and builds the closing message from its counts. An embedded date that cannot be had falls
 * back to the preset, so it never counts as a failure.
 */
#include "daterescue/onedatefix.h"

#include "mediadates/datereader.h"
#include "mediadates/datetexts.h"
#include "medialist/folderitems.h"
#include "platform/errors.h"
#include "platform/filetimes.h"
#include "platform/imagesource.h"

#include <QFileInfo>
#include <exception>

namespace qs {

namespace {
const QString kNotThere = QStringLiteral("The file is not there.");
const QString kNoDatetack =
    QStringLiteral("datetack is missing, so a date before 1971 cannot be set.");
} // namespace

// The whole text must match apart from letter case. Nothing is trimmed, so "exif date" gives Exif
// but "EXIF Date " with a trailing blank gives none.
std::optional<RescueDateSource> rescuedatesource(const QString& text) {
    const auto is = [&](const char* name) {
        return text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is(kCurrentDate))
        return RescueDateSource::Current;
    if (is(kExifDate))
        return RescueDateSource::Exif;
    if (is(kPresetDate))
        return RescueDateSource::Preset;
    return std::nullopt;
}

// Only the part after the last dot counts: "clip.old.MP4" is a video, "clip.mp4.txt" is read as an
// image.
bool isrescuevideo(const QString& path) {
    static const QStringList videos{QStringLiteral("mov"), QStringLiteral("m4v"),
                                    QStringLiteral("moov"), QStringLiteral("mp4"),
                                    QStringLiteral("qt")};
    return videos.contains(QFileInfo(path).suffix().toLower());
}

std::optional<DateValue> rescuevideodate(const QString& path) {
    // A pipe or device named like a video would hold exiftool until its time-out.
    if (!existsasfile(path))
        return std::nullopt;
    // The kind passed is "mov" for every video extension, so an mp4 is read in the same way.
    // exifdate is used only when exiftest is "good".
    const filedates dates = getfiledate(path, QStringLiteral("mov"));
    if (dates.exiftest != QStringLiteral("good"))
        return std::nullopt;
    return dates.exifdate;
}

std::optional<DateValue> rescueimagedate(const QString& path) {
    if (!existsasfile(path))
        return std::nullopt;
    try {
        const auto text = imagesource::exifDateTimeDigitized(path);
        // A blank text counts as no date and is turned away before the parser sees it.
        if (!text || text->trimmed().isEmpty())
            return std::nullopt;
        return sqldatetodate(*text);
    } catch (const std::exception&) {
        // Whatever stops the read (no image, no Exif block, no real date) leaves the preset.
        return std::nullopt;
    }
}

// The fallback is decided for each file: in an Exif run, a photo without an embedded date gets the
// preset while its neighbours keep their own. No clock is read here; now is returned as it was
// passed in.
DateValue choosedate(const QString& path, RescueDateSource source, const DateValue& now,
                     const DateValue& preset) {
    switch (source) {
    case RescueDateSource::Current:
        return now;
    case RescueDateSource::Exif:
        return (isrescuevideo(path) ? rescuevideodate(path) : rescueimagedate(path))
            .value_or(preset);
    case RescueDateSource::Preset:
        break;
    }
    return preset;
}

// Month comes before day: 5 March 1969, 07:08:09 gives '03/05/1969 07:08:09', quotes included.
QString tooldatetext(const DateValue& date) {
    return u'\'' + padifsingle(date.month()) + u'/' + padifsingle(date.day()) + u'/' +
           QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0')) + u' ' +
           padifsingle(date.hour()) + u':' + padifsingle(date.minute()) + u':' +
           padifsingle(date.second()) + u'\'';
}

RescueFileResult rescuefile(const QString& path, RescueDateSource source, const DateValue& now,
                            const DateValue& preset, const ToolSetter& tool) {
    RescueFileResult result;
    // QFileInfo::exists follows symbolic links, so a link whose target is gone is also reported as
    // not there.
    if (!QFileInfo::exists(path)) {
        result.reason = kNotThere;
        return result;
    }
    const DateValue date = choosedate(path, source, now, preset);
    // Kept for the datetack branch, where a changed modification date after a failed call shows
    // that the file was altered all the same.
    const auto before = filetimes::modificationTime(path);
    bool moved = false; // the system set another date than the one asked for
    try {
        // Only the year decides: 31 December 1970 goes through datetack, 1 January 1971 is set
        // directly.
        if (date.year() < kFirstDirectYear) {
            const QString text = tooldatetext(date);
            const WriteResult written = tool(path, text, text);
            result.changed = written.written();
            // datetack's exit status 0 means that both dates are what was asked for.
            result.creationSet = written.written() && written.detail.isEmpty();
            if (written.outcome == WriteResult::Outcome::Skipped)
                result.reason = kNoDatetack;
            else if (!written.written())
                result.reason = written.detail;
            // When this is true, the file-system message below replaces the reason taken from the
            // tool.
            moved = !written.written() && filetimes::modificationTime(path) != before;
        } else {
            const std::time_t when = date.toTime();
            const auto creation = filetimes::setCreationTime(path, when);
            filetimes::setModificationTime(path, when);
            // Success is judged by reading the date back, because a file system may store another
            // one without reporting an error. A date that cannot be read back counts as not
            // changed.
            result.changed = filetimes::modificationTime(path) == when;
            // Any result but Done leaves the file changed with creationSet false, which the
            // summary reports as a note and not as a failure.
            result.creationSet = creation == filetimes::SetResult::Done;
            moved = !result.changed;
        }
    } catch (const Error& error) {
        result.changed = false;
        result.reason = error.message();
        return result;
    }
    // A file system takes only the dates that it can hold and moves any other to its nearest
    // limit without a word (ext4: 13 December 1901 to 2446).
    if (moved) {
        const auto after = filetimes::modificationTime(path);
        result.reason =
            after ? QStringLiteral("The file system cannot hold this date; the modification date "
                                   "became %1.")
                        .arg(DateValue::fromTime(*after).displayText())
                  : QStringLiteral("The file system cannot hold this date.");
    }
    return result;
}

void RescueSummary::add(const QString& path, const RescueFileResult& result) {
    ++files_;
    if (result.changed) {
        ++changed_;
        // Once set, this stays set: a single changed file without its creation date is enough for
        // the note.
        creationLeftOut_ = creationLeftOut_ || !result.creationSet;
        return;
    }
    // Every failure is counted, but only the first kNamedFailures are kept by name. The name is
    // empty for a path that ends in a slash, so the whole path is shown then.
    ++failureCount_;
    if (failures_.size() < kNamedFailures) {
        const QString name = QFileInfo(path).fileName();
        failures_.append((name.isEmpty() ? path : name) + QStringLiteral(": ") + result.reason);
    }
}

// With 9 files, 2 of them changed, the text is kSomeDatesNotChanged and the details start with "7
// of 9 files could not be changed:", then five named files and "... and 2 more."
RescueMessage RescueSummary::message() const {
    RescueMessage message;
    QStringList parts;
    if (failureCount_ == 0) {
        message.text = QString::fromLatin1(kDatesChanged);
    } else {
        message.warning = true;
        message.text = QString::fromLatin1(changed_ == 0 ? kNoDatesChanged : kSomeDatesNotChanged);
        QStringList lines{QStringLiteral("%1 of %2 %3 could not be changed:")
                              .arg(failureCount_)
                              .arg(files_)
                              .arg(files_ == 1 ? QStringLiteral("file") : QStringLiteral("files"))};
        lines.append(failures_);
        if (failureCount_ > failures_.size())
            lines.append(QStringLiteral("... and %1 more.").arg(failureCount_ - failures_.size()));
        parts.append(lines.join(u'\n'));
    }
    if (creationLeftOut_)
        parts.append(QString::fromLatin1(kOnlyModificationDates));
    message.informative = parts.join(QStringLiteral("\n\n"));
    return message;
}

} // namespace qs
