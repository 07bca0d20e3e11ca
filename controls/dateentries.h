#pragma once

#include "mediadates/datevalue.h"

#include <QDateEdit>
#include <QTimeEdit>

namespace qs {

// The date entry of the windows. Its value is a whole date and time of which it shows the
// calendar date; the time part is kept from the last assignment, so a limit that compares
// the whole value (not later than now) sees what the code put in.
//
// valueChanged() is emitted for every change by the user and for every assignment by code,
// also when the new value equals the old one: the per-file panel and the fixed-date group
// are built on that. Typed text is taken when editing ends, never digit by digit, so "2",
// "20", "202" is not clamped on the way to "2024". The range reaches far below 1904, so the
// windows' own limits apply and not the control's.
class DateEntry : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEntry(QWidget* parent = nullptr);

    DateValue dateValue() const;
    void setDateValue(const DateValue& value);
    int year() const { return date().year(); }
    // Keeps month and day (29 February becomes 28 February in a common year).
    void setYear(int year);

signals:
    void valueChanged();

private:
    void assign(const QDate& date);
    QTime timePart_;
    bool assigning_ = false;
};

// The time entry with seconds. Its value is a whole date and time of which it shows and
// edits the time of day; the date part is kept from the last assignment. Signals as for
// DateEntry.
class TimeEntry : public QTimeEdit {
    Q_OBJECT
public:
    explicit TimeEntry(QWidget* parent = nullptr);

    DateValue timeValue() const;
    void setTimeValue(const DateValue& value);
    int hours() const { return time().hour(); }
    int minutes() const { return time().minute(); }
    int seconds() const { return time().second(); }

signals:
    void valueChanged();

private:
    QDate datePart_;
    bool assigning_ = false;
};

} // namespace qs
