/*
 * Two edits that each show one half of a date and time and carry the other half along unseen. A
 * change by the user reaches valueChanged() through Qt's own change signal, while an assignment by
 * code mutes that path and emits once itself.
 */
#include "controls/dateentries.h"

#include <QLocale>

namespace qs {

namespace {
// QDateTimeEdit cannot go below the year 100.
const QDate kEarliestDate(100, 1, 1);
const QDate kLatestDate(9999, 12, 31);
} // namespace

DateEntry::DateEntry(QWidget* parent) : QDateEdit(parent), timePart_(0, 0, 0) {
    setDateRange(kEarliestDate, kLatestDate);
    setDisplayFormat(DateValue::displayDateFormat(QLocale::system()));
    setCalendarPopup(true);
    setKeyboardTracking(false);
    setDate(QDate::currentDate());
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!assigning_)
            emit valueChanged();
    });
}

DateValue DateEntry::dateValue() const {
    return DateValue::fromDateTime(date(), timePart_);
}

// Qt signals only a date that differs, so the emit here covers an equal one, and the flag prevents
// a second signal for a new one.
void DateEntry::assign(const QDate& newDate) {
    assigning_ = true;
    setDate(newDate);
    assigning_ = false;
    emit valueChanged();
}

void DateEntry::setDateValue(const DateValue& value) {
    // Set before assign(), whose signal may lead a listener to read dateValue() at once.
    timePart_ = value.time();
    assign(value.date());
}

void DateEntry::setYear(int year) {
    const QDate current = date();
    QDate wanted(year, current.month(), current.day());
    if (!wanted.isValid())
        wanted = QDate(year, current.month(), 28);
    // Year 50 ends at 1 January 100, giving up month and day.
    assign(qBound(kEarliestDate, wanted, kLatestDate));
}

TimeEntry::TimeEntry(QWidget* parent) : QTimeEdit(parent), datePart_(QDate::currentDate()) {
    setDisplayFormat(QStringLiteral("HH:mm:ss"));
    setKeyboardTracking(false);
    setTime(QTime(0, 0, 0));
    connect(this, &QTimeEdit::timeChanged, this, [this] {
        if (!assigning_)
            emit valueChanged();
    });
}

DateValue TimeEntry::timeValue() const {
    return DateValue::fromDateTime(datePart_, time());
}

void TimeEntry::setTimeValue(const DateValue& value) {
    datePart_ = value.date();
    assigning_ = true;
    setTime(value.time());
    assigning_ = false;
    emit valueChanged();
}

} // namespace qs
