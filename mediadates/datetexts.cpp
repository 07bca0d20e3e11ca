/*
 * Reads and rewrites date texts by cutting six fields at fixed positions. Parsing goes through
 * number and DateValue::make, which together reject bad digits and impossible dates, while the two
 * text-to-text conversions check only the length and copy characters. matchesexifpattern is the
 * stricter test of layout but the looser one of the calendar.
 */
#include "mediadates/datetexts.h"

namespace qs {

namespace {
constexpr qsizetype kDateTextLength = 19;

struct Field {
    qsizetype start;
    qsizetype length;
};
// In "2024:03:09 14:05:07" kMonth takes "03" and kSecond "07", ending at 17 + 2 = 19, the required
// length.
constexpr Field kYear{0, 4}, kMonth{5, 2}, kDay{8, 2}, kHour{11, 2}, kMinute{14, 2}, kSecond{17, 2};

// Runs before any field is read, because number indexes the text without a bounds check of its
// own.
void requireLength(const QString& text) {
    if (text.size() < kDateTextLength)
        throw DateTextError(QStringLiteral("\"%1\" is not a date text").arg(text));
}

QString cut(const QString& text, Field field) {
    return text.mid(field.start, field.length);
}

// The field's number, or -1 when the field is not all ASCII digits.
int number(const QString& text, Field field) {
    int value = 0;
    for (qsizetype i = field.start; i < field.start + field.length; ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            return -1;
        // "59" gives 5, then 5 * 10 + 9 = 59. No sign is accepted, so -1 can only mean a bad
        // field.
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

bool within(int value, int low, int high) {
    return value >= low && value <= high;
}
} // namespace

DateValue sqldatetodate(const QString& text) {
    requireLength(text);
    // A -1 from number needs no check here: make refuses it in any of the six places.
    const auto value =
        DateValue::make(number(text, kYear), number(text, kMonth), number(text, kDay),
                        number(text, kHour), number(text, kMinute), number(text, kSecond));
    if (!value)
        throw DateTextError(QStringLiteral("\"%1\" does not name a date").arg(text.left(19)));
    return *value;
}

QString sqldatetosdate(const QString& text) {
    requireLength(text);
    // "2024-03-09 14:05:07" becomes '03/09/2024 14:05:07', quotes included.
    return u'\'' + cut(text, kMonth) + u'/' + cut(text, kDay) + u'/' + cut(text, kYear) + u' ' +
           cut(text, kHour) + u':' + cut(text, kMinute) + u':' + cut(text, kSecond) + u'\'';
}

QString sqldatetodateexiftool(const QString& text) {
    requireLength(text);
    return cut(text, kYear) + u':' + cut(text, kMonth) + u':' + cut(text, kDay) + u' ' +
           cut(text, kHour) + u':' + cut(text, kMinute) + u':' + cut(text, kSecond);
}

QString padifsingle(qint64 number) {
    const QString text = QString::number(number);
    // The length counts a minus sign: 7 gives "07", but -7 is already two characters and stays
    // "-7".
    return text.size() == 1 ? u'0' + text : text;
}

bool matchesexifpattern(const QString& text) {
    if (text.size() < kDateTextLength)
        return false;
    if (text.at(4) != u':' || text.at(7) != u':' || text.at(10) != u' ' || text.at(13) != u':' ||
        text.at(16) != u':')
        return false;
    // Days are not checked against the month, so "2024:02:30 10:00:00" matches here and still
    // makes sqldatetodate throw. Callers that parse after a match must expect that. Second 60
    // passes too.
    return number(text, kYear) >= 0 && within(number(text, kMonth), 1, 12) &&
           within(number(text, kDay), 1, 31) && within(number(text, kHour), 0, 23) &&
           within(number(text, kMinute), 0, 59) && within(number(text, kSecond), 0, 60);
}

} // namespace qs
