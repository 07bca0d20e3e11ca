#pragma once

#include "mediadates/datevalue.h"
#include "platform/errors.h"

#include <QString>

// Conversions between the three date texts of the system:
//   SQL date-time text  YYYY-MM-DD HH:MM:SS  (the list, the work array)
//   EXIF date text      YYYY:MM:DD HH:MM:SS  (metadata writers, exiftool output)
//   tool date text      'MM/DD/YYYY HH:MM:SS' (datetack; the quotes belong to the text)
// All readers take the six fields at fixed positions (0, 5, 8, 11, 14, 17) and skip the
// separators, so SQL and EXIF texts read alike and anything after the seconds is ignored.
namespace qs {

// A text that does not hold a real date at the fixed positions.
class DateTextError : public Error {
public:
    using Error::Error;
};

// SQL date-time or EXIF date text to a date value. Throws DateTextError for a text shorter
// than 19 characters, a field that is not all digits, or fields that name no real date
// (month 13, 30 February, all zeros, ...).
DateValue sqldatetodate(const QString& text);

// SQL date-time text to tool date text, copying the characters of the six fields.
// Throws DateTextError for a text shorter than 19 characters.
QString sqldatetosdate(const QString& text);

// SQL date-time text to EXIF date text, copying the characters of the six fields.
// Throws DateTextError for a text shorter than 19 characters.
QString sqldatetodateexiftool(const QString& text);

// The number in decimal, with a "0" in front when that is one character long.
QString padifsingle(qint64 number);

// Whether the text begins with an EXIF date text "%Y:%m:%d %H:%M:%S" laid out exactly at
// the fixed positions that sqldatetodate reads, with strptime's field ranges. What follows
// the seconds does not matter.
bool matchesexifpattern(const QString& text);

} // namespace qs
