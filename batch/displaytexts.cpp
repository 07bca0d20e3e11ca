#include "batch/displaytexts.h"

namespace qs {

namespace {

// Reads the quoted text that starts at i, as Qt's formats do: '' outside a quoted text is
// one quote, '' inside one is one quote, an unclosed quote runs to the end.
QString readQuoted(const QString& format, qsizetype& i) {
    ++i;
    if (i == format.size())
        return {};
    if (format[i] == u'\'') {
        ++i;
        return QStringLiteral("'");
    }
    QString text;
    while (i < format.size()) {
        if (format[i] == u'\'') {
            if (i + 1 < format.size() && format[i + 1] == u'\'') {
                text += u'\'';
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        text += format[i++];
    }
    return text;
}

// The format with every zone-name field ("t") replaced by zone as quoted text; empty when
// a quote inside a literal would make the rewritten format ambiguous.
QString withZoneName(const QString& format, const QString& zone) {
    QString result;
    QString literal; // literal text waiting to be written as one quoted piece
    bool safe = !zone.contains(u'\'');
    const auto flush = [&] {
        if (literal.isEmpty())
            return;
        safe = safe && !literal.contains(u'\'');
        result += u'\'' + literal + u'\'';
        literal.clear();
    };
    qsizetype i = 0;
    while (i < format.size()) {
        if (format[i] == u'\'') {
            literal += readQuoted(format, i);
        } else if (format[i] == u't') {
            literal += zone;
            ++i;
        } else {
            flush();
            result += format[i++];
        }
    }
    flush();
    return safe ? result : QString();
}

} // namespace

DisplayTexts::DisplayTexts(const QLocale& locale) : locale_(locale) {
    const QString format = locale_.timeFormat(QLocale::LongFormat);
    timeFormat_ = withZoneName(format, locale_.toString(QTime(12, 0, 0), QStringLiteral("t")));
}

QString DisplayTexts::timeText(const QTime& time) const {
    if (timeFormat_.isEmpty())
        return locale_.toString(time, QLocale::LongFormat);
    return locale_.toString(time, timeFormat_);
}

QString DisplayTexts::text(const DateValue& value) {
    const QDate date = value.date();
    auto day = dates_.find(date.toJulianDay());
    if (day == dates_.end())
        day = dates_.insert(date.toJulianDay(), locale_.toString(date, QLocale::ShortFormat));
    const QTime time = value.time();
    auto second = times_.find(time.msecsSinceStartOfDay() / 1000);
    if (second == times_.end())
        second = times_.insert(time.msecsSinceStartOfDay() / 1000, timeText(time));
    return *day + u' ' + *second;
}

} // namespace qs
