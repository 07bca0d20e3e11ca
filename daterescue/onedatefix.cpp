#include "daterescue/onedatefix.h"

#include "mediadates/datereader.h"
#include "mediadates/datetexts.h"
#include "medialist/extensionlists.h"
#include "medialist/folderitems.h"
#include "platform/errors.h"
#include "platform/filetimes.h"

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

bool isrescuevideo(const QString& path) {
    return mediakind(QFileInfo(path).fileName(), fileloaderlists()) == QStringLiteral("mov");
}

std::optional<DateValue> rescueembeddeddate(const QString& path) {
    // A pipe or device named like a photo or video would hold the reader.
    if (!existsasfile(path))
        return std::nullopt;
    const filedates dates =
        getfiledate(path, mediakind(QFileInfo(path).fileName(), fileloaderlists()));
    if (dates.exiftest != QStringLiteral("good"))
        return std::nullopt;
    return dates.exifdate;
}

RescueDate choosedate(const QString& path, RescueDateSource source, const DateValue& now,
                      const DateValue& preset) {
    switch (source) {
    case RescueDateSource::Current:
        return {now};
    case RescueDateSource::Exif:
        if (const auto embedded = rescueembeddeddate(path))
            return {*embedded};
        return {preset, true};
    case RescueDateSource::Preset:
        break;
    }
    return {preset};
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
    if (!QFileInfo::exists(path)) {
        result.reason = kNotThere;
        return result;
    }
    const RescueDate chosen = choosedate(path, source, now, preset);
    const DateValue& date = chosen.date;
    result.fellBack = chosen.fellBack;
    const auto before = filetimes::modificationTime(path);
    bool moved = false; // the system set another date than the one asked for
    try {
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
            moved = !written.written() && filetimes::modificationTime(path) != before;
        } else {
            const std::time_t when = date.toTime();
            const auto creation = filetimes::setCreationTime(path, when);
            filetimes::setModificationTime(path, when);
            result.changed = filetimes::modificationTime(path) == when;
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
    QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        name = path;
    if (result.changed) {
        ++changed_;
        creationLeftOut_ = creationLeftOut_ || !result.creationSet;
        if (result.fellBack && ++fellBackCount_ <= kNamedFailures)
            fellBack_.append(name);
        return;
    }
    if (++failureCount_ <= kNamedFailures)
        failures_.append(name + QStringLiteral(": ") + result.reason);
}

RescueMessage RescueSummary::message() const {
    RescueMessage message;
    QStringList parts;
    // "3 of 7 files <what>:", the first names, and how many more there are.
    const auto listing = [this](const char* what, int count, const QList<QString>& named) {
        QStringList lines{QStringLiteral("%1 of %2 %3 %4:")
                              .arg(count)
                              .arg(files_)
                              .arg(files_ == 1 ? QStringLiteral("file") : QStringLiteral("files"))
                              .arg(QLatin1String(what))};
        lines.append(named);
        if (count > named.size())
            lines.append(QStringLiteral("... and %1 more.").arg(count - named.size()));
        return lines.join(u'\n');
    };
    if (failureCount_ == 0) {
        message.text = QString::fromLatin1(kDatesChanged);
    } else {
        message.warning = true;
        message.text = QString::fromLatin1(changed_ == 0 ? kNoDatesChanged : kSomeDatesNotChanged);
        parts.append(listing("could not be changed", failureCount_, failures_));
    }
    if (fellBackCount_ > 0)
        parts.append(listing(kGotThePresetDate, fellBackCount_, fellBack_));
    if (creationLeftOut_)
        parts.append(QString::fromLatin1(kOnlyModificationDates));
    message.informative = parts.join(QStringLiteral("\n\n"));
    return message;
}

} // namespace qs
