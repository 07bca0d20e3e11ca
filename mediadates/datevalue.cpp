#include "mediadates/datevalue.h"

#include "platform/localtime.h"

#include <QLocale>
#include <algorithm>

namespace qs {

namespace {
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;
constexpr qint64 kSecondsPerDay = 86400;
} // namespace

std::optional<DateValue> DateValue::make(int year, int month, int day, int hour, int minute,
                                         int second) {
    if (year < kFirstYear || year > kLastYear)
        return std::nullopt;
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return std::nullopt;
    return DateValue(year, month, day, hour, minute, second);
}

std::optional<DateValue> DateValue::fromQDate(const QDate& date, const QTime& time) {
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return make(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}

DateValue DateValue::now() {
    return fromTime(std::time(nullptr));
}

DateValue DateValue::fromDateTime(const QDate& date, const QTime& time) {
    return fromQDate(date, time).value_or(DateValue());
}

DateValue DateValue::fromTime(std::time_t when) {
    struct tm local {};
    if (::localtime_r(&when, &local) == nullptr)
        return DateValue();
    return make(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec)
        .value_or(DateValue());
}

std::time_t DateValue::toTime() const {
    if (const auto moment = localtime::localMoment(year_, month_, day_, hour_, minute_, second_))
        return *moment;
    // Only a system whose clock cannot reach the year names no moment for it; the wall clock
    // read as UTC is then as near as any.
    return std::time_t(
        localtime::detail::wallSeconds(year_, month_, day_, hour_, minute_, second_));
}

DateValue DateValue::onLocalClock() const {
    const auto moment = localtime::localMoment(year_, month_, day_, hour_, minute_, second_);
    if (!moment)
        return *this;
    // The first moment after a gap always shows a later wall clock than the time asked for;
    // a moment that the date type cannot show (DateValue()) never does.
    const DateValue shown = fromTime(*moment);
    return shown > *this ? shown : *this;
}

ZonedDate DateValue::zoned() const {
    ZonedDate zoned{onLocalClock()};
    if (const auto seconds = localtime::utcOffset(toTime()))
        zoned.offsetMinutes = int((*seconds + (*seconds < 0 ? -30 : 30)) / 60);
    return zoned;
}

QString ZonedDate::offsetText() const {
    const int minutes = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    return QStringLiteral("%1%2:%3")
        .arg(QChar(offsetMinutes < 0 ? u'-' : u'+'))
        .arg(minutes / 60, 2, 10, QChar(u'0'))
        .arg(minutes % 60, 2, 10, QChar(u'0'));
}

namespace {
qint64 wallSecondsOf(const DateValue& value) {
    return localtime::detail::wallSeconds(value.year(), value.month(), value.day(), value.hour(),
                                          value.minute(), value.second());
}
} // namespace

const LocalClock::Gaps& LocalClock::gapsOf(int year) {
    auto found = gaps_.find(year);
    if (found != gaps_.end())
        return *found;
    Gaps gaps;
    // Offsets are sampled every six hours from two days before the year to two days after it
    // (no zone changes its offset twice within six hours); where the offset grows, the moment
    // of the change is found to the second, and the clock skips from the old offset's wall
    // time to the new one's.
    constexpr qint64 kStep = localtime::detail::kStep;
    constexpr qint64 kMargin = 2 * 86400;
    const qint64 from = localtime::detail::wallSeconds(year, 1, 1, 0, 0, 0) - kMargin;
    const qint64 to = localtime::detail::wallSeconds(year + 1, 1, 1, 0, 0, 0) + kMargin;
    std::optional<qint64> before = localtime::utcOffset(std::time_t(from));
    for (qint64 t = from; before && t < to; t += kStep) {
        const std::optional<qint64> after = localtime::utcOffset(std::time_t(t + kStep));
        if (!after)
            break;
        if (*after > *before) {
            qint64 low = t;          // still the old offset
            qint64 high = t + kStep; // the new one
            while (high - low > 1) {
                const qint64 middle = low + (high - low) / 2;
                const std::optional<qint64> at = localtime::utcOffset(std::time_t(middle));
                (at && *at == *before ? low : high) = middle;
            }
            gaps.emplace_back(high + *before, high + *after);
        }
        before = after;
    }
    return *gaps_.insert(year, std::move(gaps));
}

DateValue LocalClock::shown(const DateValue& value) {
    const qint64 wall = wallSecondsOf(value);
    for (const auto& [first, end] : gapsOf(value.year())) {
        if (wall >= first && wall < end)
            return value.addSeconds(end - wall).value_or(value);
    }
    return value;
}

std::optional<DateValue> DateValue::addSeconds(qint64 seconds) const {
    const qint64 total = qint64(hour_) * 3600 + minute_ * 60 + second_ + seconds;
    qint64 days = total / kSecondsPerDay;
    qint64 rest = total % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        days -= 1;
    }
    const QDate newDate = date().addDays(days);
    return fromQDate(newDate, QTime(int(rest / 3600), int(rest / 60 % 60), int(rest % 60)));
}

std::optional<DateValue> DateValue::addDays(qint64 days) const {
    return fromQDate(date().addDays(days), time());
}

std::optional<DateValue> DateValue::addMonths(int months) const {
    return fromQDate(date().addMonths(months), time());
}

std::optional<DateValue> DateValue::addYears(int years) const {
    return fromQDate(date().addYears(years), time());
}

qint64 DateValue::secondsSince(const DateValue& other) const {
    const qint64 days = other.date().daysTo(date());
    const qint64 ownSeconds = qint64(hour_) * 3600 + minute_ * 60 + second_;
    const qint64 otherSeconds = qint64(other.hour_) * 3600 + other.minute_ * 60 + other.second_;
    return days * kSecondsPerDay + ownSeconds - otherSeconds;
}

QString DateValue::sqlText() const {
    // Written digit by digit: QString::arg() takes about 2 microseconds per text, too slow
    // for the list-wide commands, which make tens of thousands of them at a press.
    QString text(19, Qt::Uninitialized);
    QChar* out = text.data();
    const auto put = [&out](int number, int digits) {
        for (int i = digits - 1; i >= 0; --i) {
            out[i] = QChar(u'0' + number % 10);
            number /= 10;
        }
        out += digits;
    };
    const auto separator = [&out](char16_t character) { *out++ = QChar(character); };
    put(year_, 4);
    separator(u'-');
    put(month_, 2);
    separator(u'-');
    put(day_, 2);
    separator(u' ');
    put(hour_, 2);
    separator(u':');
    put(minute_, 2);
    separator(u':');
    put(second_, 2);
    return text;
}

namespace {

// Applies edit to each run of one pattern letter outside quoted literals.
template <typename Edit> QString editLetterRuns(const QString& format, QChar letter, Edit edit) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            ++i;
        } else if (!quoted && c == letter) {
            qsizetype end = i;
            while (end < format.size() && format[end] == letter)
                ++end;
            out += edit(end - i);
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// A format in its parts: a run of one pattern letter, a quoted literal with its quotes, or
// one character of plain text.
struct FormatPart {
    QString text;
    QChar field; // the letter of a run; null for a literal
};

std::vector<FormatPart> formatParts(const QString& format) {
    std::vector<FormatPart> parts;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype end = i + 1;
        if (c == u'\'') {
            while (end < format.size() && format[end] != u'\'')
                ++end;
            end = std::min(end + 1, format.size());
            parts.push_back({format.mid(i, end - i), QChar()});
        } else if (c.unicode() < 128 && c.isLetter()) {
            while (end < format.size() && format[end] == c)
                ++end;
            parts.push_back({format.mid(i, end - i), c});
        } else {
            parts.push_back({QString(c), QChar()});
        }
        i = end;
    }
    return parts;
}

bool isBlank(const FormatPart& part) {
    return part.field.isNull() && part.text.size() == 1 && part.text[0].isSpace();
}

// What ties a field to the one before it ("19:08:09, UTC"), blanks included.
bool isSeparator(const FormatPart& part) {
    static const QString separators = QStringLiteral(",\u060C\u3001\uFF0C"); // , ، 、 ，
    return isBlank(part) ||
           (part.field.isNull() && part.text.size() == 1 && separators.contains(part.text[0]));
}

// The closing bracket of an opening one; empty for any other part.
QString closingBracket(const FormatPart& part) {
    static const QString opening = QStringLiteral("([{\uFF08\u3010"); // ( [ { （ 【
    static const QString closing = QStringLiteral(")]}\uFF09\u3011");
    if (!part.field.isNull() || part.text.size() != 1)
        return {};
    const qsizetype at = opening.indexOf(part.text[0]);
    return at < 0 ? QString() : QString(closing[at]);
}

// Takes the zone field out of a time format together with what only it needs: the brackets
// around it, the separator before it (or after it, when it comes first) and the blanks.
void removeZone(std::vector<FormatPart>& parts) {
    const auto isZone = [](const FormatPart& part) { return part.field == u't'; };
    for (auto zone = std::find_if(parts.begin(), parts.end(), isZone); zone != parts.end();
         zone = std::find_if(parts.begin(), parts.end(), isZone)) {
        const auto count = qsizetype(parts.size());
        qsizetype from = zone - parts.begin();
        qsizetype to = from; // inclusive
        qsizetype left = from - 1;
        while (left >= 0 && isBlank(parts[left]))
            --left;
        qsizetype right = to + 1;
        while (right < count && isBlank(parts[right]))
            ++right;
        if (left >= 0 && right < count) {
            const QString closing = closingBracket(parts[left]);
            if (!closing.isEmpty() && parts[right].field.isNull() && parts[right].text == closing) {
                from = left;
                to = right;
            }
        }
        const bool somethingBefore =
            std::any_of(parts.begin(), parts.begin() + from,
                        [](const FormatPart& part) { return !isSeparator(part); });
        if (somethingBefore) {
            while (from > 0 && isSeparator(parts[from - 1]))
                --from;
        } else {
            from = 0;
            while (to + 1 < count && isSeparator(parts[to + 1]))
                ++to;
        }
        parts.erase(parts.begin() + from, parts.begin() + to + 1);
    }
}

} // namespace

QString DateValue::displayDateFormat(const QLocale& locale) {
    return editLetterRuns(locale.dateFormat(QLocale::ShortFormat), u'y',
                          [](qsizetype) { return QStringLiteral("yyyy"); });
}

QString DateValue::displayTimeFormat(const QLocale& locale) {
    std::vector<FormatPart> parts = formatParts(locale.timeFormat(QLocale::LongFormat));
    removeZone(parts);
    // "B", the locale's period of the day ("下午7:08:09" in Taiwan), is no field that Qt
    // knows: it would be shown as the letter. Qt's nearest is its AM/PM text, which it shows
    // as the locale's own words.
    const bool hasAmPm = std::any_of(parts.begin(), parts.end(), [](const FormatPart& part) {
        return part.field == u'a' || part.field == u'A';
    });
    QString format;
    for (const FormatPart& part : parts)
        format += part.field == u'B' ? (hasAmPm ? QString() : QStringLiteral("AP")) : part.text;
    return format.trimmed();
}

QString DateValue::displayText() const {
    // The user's locale does not change while the application runs.
    static const QLocale locale = QLocale::system();
    static const QString dateFormat = displayDateFormat(locale);
    static const QString timeFormat = displayTimeFormat(locale);
    return locale.toString(date(), dateFormat) + u' ' + locale.toString(time(), timeFormat);
}

} // namespace qs
