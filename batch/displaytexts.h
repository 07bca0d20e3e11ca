#pragma once

#include "mediadates/datevalue.h"

#include <QHash>
#include <QLocale>
#include <QString>

namespace qs {

// The display date text of many dates in a row (the user's short date, a blank, the long
// time), the same text as DateValue::displayText() but fast enough for a command over a
// list of ten thousand rows: each date and each time of day is formatted once, and the
// time zone name of the long time is looked up once instead of at every time (Qt asks the
// operating system each time, which costs a file-system walk).
class DisplayTexts {
public:
    explicit DisplayTexts(const QLocale& locale = QLocale::system());

    QString text(const DateValue& value);

private:
    QString timeText(const QTime& time) const;

    QLocale locale_;
    // The long time format with its zone names written in as quoted text; empty when the
    // format cannot be rewritten safely, and then every time is formatted as Qt does.
    QString timeFormat_;
    QHash<qint64, QString> dates_; // by Julian day
    QHash<int, QString> times_;    // by second of the day
};

} // namespace qs
