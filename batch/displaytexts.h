#pragma once

#include "mediadates/datevalue.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <QVarLengthArray>
#include <optional>
#include <vector>

namespace qs {

// The display date text of many dates in a row (the user's short date, a blank, the long
// time), the same text as DateValue::displayText() but fast enough for a command over a
// list of ten thousand rows. Qt reads the format anew at every call; here the formats are
// read once into a list of fields. Formats with fields that this does not know, or whose result
// differs from Qt's for any of a set of probe dates, are left to Qt.
class DisplayTexts {
public:
    explicit DisplayTexts(const QLocale& locale = QLocale::system());

    QString text(const DateValue& value);

    // One field or literal text of a format.
    struct Piece {
        enum class Kind {
            Literal,
            Day,
            DayName,
            Month,
            MonthName,
            Year,
            Hour24,
            Hour12,
            Minute,
            Second,
            AmPm
        };
        Kind kind;
        int width = 0; // digits, or the name's length (3: short, 4: long)
        QString text;  // the literal, or the AM/PM texts' case ("A" or "a")
    };

private:
    using Buffer = QVarLengthArray<char16_t, 96>;
    void append(Buffer& out, const std::vector<Piece>& pieces, const DateValue& value) const;
    QString dateText(const QDate& date);
    QString timeText(const QTime& time);

    QLocale locale_;
    // The locale's names, read once: each QLocale call looks them up anew.
    QString monthNames_[2][13]; // [0] short, [1] long, by month 1 to 12
    QString dayNames_[2][8];    // by day of the week 1 to 7
    QString amPm_[2][2];        // [0] upper, [1] lower case; then AM, PM
    std::optional<std::vector<Piece>> datePieces_;
    std::optional<std::vector<Piece>> timePieces_;
    // The display formats (DateValue::displayDateFormat, displayTimeFormat).
    QString dateFormat_;
    QString timeFormat_;
    QHash<qint64, QString> dates_; // by Julian day, when Qt formats the dates
    QHash<int, QString> times_;    // by second of the day, when Qt formats the times
};

} // namespace qs
