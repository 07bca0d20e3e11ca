/*
 * Turns date values into the locale's display text without asking Qt to format each one. The
 * constructor loads the names, splits the date and time formats into pieces and compares what
 * append makes of them with Qt's own text for a set of probes. Pieces that cannot be parsed or
 * that differ are dropped, each half on its own. text() then renders from the pieces, or takes a
 * dropped half from dateText or timeText, which ask the locale once per distinct day or second and
 * keep the answer.
 */
#include "batch/displaytexts.h"

namespace qs {

namespace {

using Piece = DisplayTexts::Piece;
using Kind = DisplayTexts::Piece::Kind;

// Reads the quoted text that starts at i, as Qt's formats do: '' outside a quoted text is
// one quote, '' inside one is one quote, an unclosed quote runs to the end.
QString readQuoted(const QString& format, qsizetype& i) {
    // Expects i on the opening quote and leaves it just past what was read, so both callers can go
    // on from there. A lone quote at the end of the format gives an empty text.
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

void addLiteral(std::vector<Piece>& pieces, const QString& text) {
    // Joins neighbouring literals, so that quoted text and the separators around it become one
    // piece.
    if (!pieces.empty() && pieces.back().kind == Kind::Literal)
        pieces.back().text += text;
    else
        pieces.push_back({Kind::Literal, 0, text});
}

// The fields of a date or time format; none for a field this does not render.
std::optional<std::vector<Piece>> parse(const QString& format) {
    // An a anywhere outside quotes makes h a 12-hour field, even when it comes later, as in "h:mm
    // a". The whole format is therefore scanned before any field is read.
    bool hasAmPm = false;
    for (qsizetype i = 0; i < format.size();) {
        if (format[i] == u'\'')
            readQuoted(format, i);
        else if (format[i++].toLower() == u'a')
            hasAmPm = true;
    }
    std::vector<Piece> pieces;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c == u'\'') {
            addLiteral(pieces, readQuoted(format, i));
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        const int n = int(run);
        switch (c.unicode()) {
        case u'd':
            if (n > 4)
                return std::nullopt;
            // The run length is kept as the width: for one or two letters it is the least number
            // of digits, for three the short name and for four the long one.
            pieces.push_back({n <= 2 ? Kind::Day : Kind::DayName, n, {}});
            break;
        case u'M':
            if (n > 4)
                return std::nullopt;
            pieces.push_back({n <= 2 ? Kind::Month : Kind::MonthName, n, {}});
            break;
        case u'y':
            if (n != 2 && n != 4)
                return std::nullopt;
            pieces.push_back({Kind::Year, n, {}});
            break;
        case u'H':
        case u'h':
        case u'm':
        case u's': {
            if (n > 2)
                return std::nullopt;
            Kind kind = Kind::Minute;
            if (c == u'H' || c == u'h')
                kind = c == u'h' && hasAmPm ? Kind::Hour12 : Kind::Hour24;
            else if (c == u's')
                kind = Kind::Second;
            pieces.push_back({kind, n, {}});
            break;
        }
        case u'a':
        case u'A':
            if (n > 1)
                return std::nullopt;
            // The letter itself is kept, since its case later picks upper or lower case text. A
            // following p belongs to the same field, so run grows to step over it.
            pieces.push_back({Kind::AmPm, 0, QString(c)});
            if (i + 1 < format.size() && format[i + 1].toLower() == u'p')
                ++run;
            break;
        default:
            // Qt's fields are ASCII letters; other letters (時, 시, ...) are text.
            if (c.unicode() < 128 && c.isLetter())
                return std::nullopt; // a field this does not know (z, g, ...)
            addLiteral(pieces, QString(run, c));
        }
        i += run;
    }
    return pieces;
}

template <typename Buffer> void appendNumber(Buffer& out, int number, int width) {
    // Digits are collected from the last to the first and written out in reverse; the do loop
    // gives 0 its one digit. Width is only a minimum: 7 at width 2 gives "07", 12 at width 1 gives
    // "12". The number must not be negative, and eight places are ample for a year up to 9999.
    char16_t digits[8];
    int count = 0;
    do {
        digits[count++] = char16_t(u'0' + number % 10);
        number /= 10;
    } while (number > 0 && count < 8);
    for (int pad = count; pad < width; ++pad)
        out.append(u'0');
    while (count > 0)
        out.append(digits[--count]);
}

template <typename Buffer> void appendText(Buffer& out, const QString& text) {
    out.append(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

QString toString(const QVarLengthArray<char16_t, 96>& buffer) {
    return QString(reinterpret_cast<const QChar*>(buffer.data()), buffer.size());
}

} // namespace

DisplayTexts::DisplayTexts(const QLocale& locale) : locale_(locale) {
    // Form 0 holds the short names and form 1 the long ones. Months and days are stored under
    // their own numbers from 1, so append can index with them directly. All names must be loaded
    // before the probes below, which render through append.
    for (int form = 0; form < 2; ++form) {
        const auto format = form == 0 ? QLocale::ShortFormat : QLocale::LongFormat;
        for (int month = 1; month <= 12; ++month)
            monthNames_[form][month] = locale_.monthName(month, format);
        for (int day = 1; day <= 7; ++day)
            dayNames_[form][day] = locale_.dayName(day, format);
    }
    amPm_[0][0] = locale_.amText().toUpper();
    amPm_[0][1] = locale_.pmText().toUpper();
    amPm_[1][0] = locale_.amText().toLower();
    amPm_[1][1] = locale_.pmText().toLower();
    dateFormat_ = DateValue::displayDateFormat(locale_);
    timeFormat_ = DateValue::displayTimeFormat(locale_);
    datePieces_ = parse(dateFormat_);
    timePieces_ = parse(timeFormat_);

    // Qt stays the judge: a format whose fields give any other text for the probes is
    // left to it.
    const auto sameAsQt = [this] {
        // Years of one to four digits and months and days of one and two bring out differences in
        // padding. No day goes past 28, so each probe is a real date and the result of make can be
        // dereferenced.
        for (const int year : {1, 9, 99, 100, 999, 1000, 1904, 1999, 2024, 9999}) {
            for (const int month : {1, 2, 9, 10, 12}) {
                for (const int day : {1, 9, 10, 28}) {
                    Buffer mine;
                    append(mine, *datePieces_, *DateValue::make(year, month, day, 0, 0, 0));
                    if (toString(mine) != locale_.toString(QDate(year, month, day), dateFormat_))
                        return false;
                }
            }
        }
        return true;
    };
    // The test for pieces comes first because the probe function dereferences them.
    if (datePieces_ && !sameAsQt())
        datePieces_.reset();
    const auto sameTimesAsQt = [this] {
        // Each hour is tried, as the 12-hour number and the am or pm text depend on it. Minute and
        // second differ in each probe (0 and 59, 5 and 54), so mixing them up would show.
        for (int hour = 0; hour < 24; ++hour) {
            for (const int minute : {0, 5, 10, 59}) {
                const QTime time(hour, minute, 59 - minute);
                Buffer mine;
                append(mine, *timePieces_, DateValue::fromDateTime(QDate(2000, 1, 1), time));
                if (toString(mine) != locale_.toString(time, timeFormat_))
                    return false;
            }
        }
        return true;
    };
    if (timePieces_ && !sameTimesAsQt())
        timePieces_.reset();
}

void DisplayTexts::append(Buffer& out, const std::vector<Piece>& pieces,
                          const DateValue& value) const {
    for (const Piece& piece : pieces) {
        switch (piece.kind) {
        case Kind::Literal:
            appendText(out, piece.text);
            break;
        case Kind::Day:
            appendNumber(out, value.day(), piece.width);
            break;
        case Kind::DayName:
            appendText(out, dayNames_[piece.width == 3 ? 0 : 1][value.date().dayOfWeek()]);
            break;
        case Kind::Month:
            appendNumber(out, value.month(), piece.width);
            break;
        case Kind::MonthName:
            appendText(out, monthNames_[piece.width == 3 ? 0 : 1][value.month()]);
            break;
        case Kind::Year:
            // A two-digit year keeps its leading zero: 1904 gives 4, padded to "04".
            appendNumber(out, piece.width == 2 ? value.year() % 100 : value.year(), piece.width);
            break;
        case Kind::Hour24:
            appendNumber(out, value.hour(), piece.width);
            break;
        case Kind::Hour12:
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            appendNumber(out, value.hour() % 12 == 0 ? 12 : value.hour() % 12, piece.width);
            break;
        case Kind::Minute:
            appendNumber(out, value.minute(), piece.width);
            break;
        case Kind::Second:
            appendNumber(out, value.second(), piece.width);
            break;
        case Kind::AmPm:
            appendText(out, amPm_[piece.text == u"A" ? 0 : 1][value.hour() < 12 ? 0 : 1]);
            break;
        }
    }
}

QString DisplayTexts::dateText(const QDate& date) {
    auto day = dates_.find(date.toJulianDay());
    if (day == dates_.end())
        day = dates_.insert(date.toJulianDay(), locale_.toString(date, dateFormat_));
    return *day;
}

QString DisplayTexts::timeText(const QTime& time) {
    // Keyed by the second of the day, so the cache holds at most 86,400 texts.
    const int second = time.msecsSinceStartOfDay() / 1000;
    auto found = times_.find(second);
    if (found == times_.end()) {
        found = times_.insert(second, locale_.toString(time, timeFormat_));
    }
    return *found;
}

QString DisplayTexts::text(const DateValue& value) {
    // The usual case fills one buffer and makes a single string; below, each half chooses between
    // its pieces and the cache separately.
    if (datePieces_ && timePieces_) {
        Buffer out;
        append(out, *datePieces_, value);
        out.append(u' ');
        append(out, *timePieces_, value);
        return toString(out);
    }
    QString out;
    if (datePieces_) {
        Buffer date;
        append(date, *datePieces_, value);
        out = toString(date);
    } else {
        out = dateText(value.date());
    }
    out += u' ';
    if (timePieces_) {
        Buffer time;
        append(time, *timePieces_, value);
        out += toString(time);
    } else {
        out += timeText(value.time());
    }
    return out;
}

} // namespace qs
