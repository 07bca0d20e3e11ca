/*
 * Tests how date texts are read, checked and rewritten. sqldatetodate takes its six numbers from
 * fixed positions and throws a DateTextError for what is no real date, two other functions copy
 * the same fields into the texts that other tools take, and matchesexifpattern looks at the form
 * of a text without building a date. The work is done by tables of literal texts, whose odd rows
 * mark the limits of each function.
 */
#include "mediadates/datetexts.h"

#include <gtest/gtest.h>

using namespace qs;

namespace {
// The six numbers of a row must form a real date, since the test dereferences what DateValue::make
// returns without a check.
struct Reading {
    const char* text;
    int year, month, day, hour, minute, second;
};
} // namespace

TEST(DateTexts, SqlAndExifTextsReadAtFixedPositions) {
    // Digits are taken from places 0, 5, 8, 11, 14 and 17, so whatever follows the 19th character,
    // such as a zone, a fraction or a second line, has no effect on the value.
    const Reading cases[] = {
        {"1969-07-20 20:17:40", 1969, 7, 20, 20, 17, 40},
        {"1969:07:20 20:17:40", 1969, 7, 20, 20, 17, 40},
        {"1904-01-01 00:00:00", 1904, 1, 1, 0, 0, 0},
        {"2019:05:06 07:08:09\n", 2019, 5, 6, 7, 8, 9},
        {"2019:05:06 07:08:09+02:00", 2019, 5, 6, 7, 8, 9},
        {"2019:05:06 07:08:09.123\nCreateDate: 2001:01:01 00:00:00", 2019, 5, 6, 7, 8, 9},
        {"2020-02-29 23:59:59", 2020, 2, 29, 23, 59, 59},
        {"9999-12-31 23:59:59", 9999, 12, 31, 23, 59, 59},
        {"2019x05y06z07a08b09", 2019, 5, 6, 7, 8, 9}, // separators are never read
    };
    for (const Reading& c : cases) {
        SCOPED_TRACE(c.text);
        const DateValue value = sqldatetodate(QString::fromUtf8(c.text));
        EXPECT_EQ(value, *DateValue::make(c.year, c.month, c.day, c.hour, c.minute, c.second));
    }
}

TEST(DateTexts, TextsWithoutARealDateRaise) {
    // Some rows have the full 19 characters and still fail: in "2019-5-06 07:08:09x" the one-digit
    // month moves the later fields, so the place of the month holds "5-".
    const char* cases[] = {
        "",
        "2019-05-06 07:08",
        "2019-13-01 00:00:00",
        "2019-02-30 00:00:00",
        "2019-04-31 12:00:00",
        "0000:00:00 00:00:00",
        "2019-00-10 00:00:00",
        "2019-05-06 24:00:00",
        "2019-05-06 23:60:00",
        "                   ",
        " 2019:05:06 07:08:0",
        "2019-5-06 07:08:09x",
        "abcd-ef-gh ij:kl:mn",
        "-019-05-06 07:08:09",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(sqldatetodate(QString::fromUtf8(text)), DateTextError);
    }
}

TEST(DateTexts, ToolAndExifTextsCopyTheFields) {
    EXPECT_EQ(sqldatetosdate(QStringLiteral("1969-07-20 20:17:40")),
              QStringLiteral("'07/20/1969 20:17:40'"));
    EXPECT_EQ(sqldatetosdate(QStringLiteral("1904-01-01 00:00:00")),
              QStringLiteral("'01/01/1904 00:00:00'"));
    EXPECT_EQ(sqldatetodateexiftool(QStringLiteral("1969-07-20 20:17:40")),
              QStringLiteral("1969:07:20 20:17:40"));
    EXPECT_EQ(sqldatetodateexiftool(QStringLiteral("1904-01-01 00:00:00")),
              QStringLiteral("1904:01:01 00:00:00"));
    EXPECT_THROW(sqldatetosdate(QStringLiteral("1904-01-01")), DateTextError);
    EXPECT_THROW(sqldatetodateexiftool(QStringLiteral("1904-01-01")), DateTextError);
}

TEST(DateTexts, PadIfSingle) {
    // Two is the least width, not a fixed one: 1969 keeps its four digits, and -5 already has two
    // characters and gets no zero.
    const std::pair<qint64, const char*> cases[] = {{0, "00"},  {7, "07"},      {10, "10"},
                                                    {59, "59"}, {1969, "1969"}, {-5, "-5"}};
    for (const auto& [number, text] : cases)
        EXPECT_EQ(padifsingle(number), QString::fromLatin1(text)) << number;
}

TEST(DateTexts, ExifPatternAgreesWithTheFixedPositions) {
    // The pattern is tied to the start of the text but not to its end, so a zone may follow while
    // a leading space fails.
    const std::pair<const char*, bool> cases[] = {
        {"2019:05:06 07:08:09", true},
        {"2019:05:06 07:08:09+02:00", true},
        {"2019:05:06 07:08:09\nCreateDate: x", true},
        {"2019:02:30 07:08:09", true}, // strptime's day range; the reader then rejects it
        {"0000:00:00 00:00:00", false},
        {"2019:13:06 07:08:09", false},
        {" 2019:05:06 07:08:09", false},
        {"19:05:06 07:08:09", false},
        {"2019:5:06 07:08:09", false},
        {"2019:05:06  7:08:09", false},
        {"2019:05:06 24:08:09", false},
        {"2019-05-06 07:08:09", false},
        {"2019:05:06 07:08", false},
        {"", false},
        {"garbage", false},
    };
    for (const auto& [text, matches] : cases)
        EXPECT_EQ(matchesexifpattern(QString::fromUtf8(text)), matches) << text;
}
