/*
 * Checks DateValue, a date and time without a zone, against fixed expectations, and then the
 * functions that tie it to the local clock. Values come from at(), and the tests that depend on a
 * zone run their body through inZone, which changes the TZ variable of the whole process for that
 * time. Most tests walk a table of inputs and expected results. Two go on with a sweep, one
 * through a whole year in small steps and one through the locales that Qt knows.
 */
#include "mediadates/datevalue.h"

#include <QLocale>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace qs;

namespace {
// Dereferences the result of make without a look, so the arguments must form a real date between
// the years 1 and 9999. Left-out time parts mean midnight.
DateValue at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return *DateValue::make(y, mo, d, h, mi, s);
}

// Runs the body with TZ set to the zone, restoring the previous zone afterwards.
template <typename Body> void inZone(const char* zone, Body body) {
    // qgetenv gives an empty array both for an unset variable and for an empty one, so the next
    // line records which of the two it was. Both must be read before qputenv overwrites TZ.
    const QByteArray previous = qgetenv("TZ");
    const bool had = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);
    // The C library keeps the zone it has parsed, and tzset makes it read TZ again. The same call
    // is needed after the restore, or later tests could still convert with this zone.
    tzset();
    // An ASSERT_ in the body returns from the lambda only, so the zone is restored after a failed
    // check too.
    body();
    if (had)
        qputenv("TZ", previous);
    else
        qunsetenv("TZ");
    tzset();
}
} // namespace

TEST(DateValue, MakeTakesOnlyRealDates) {
    // 2020 is a leap year and 2019 is not, so 29 February passes here and is refused below. The
    // years 1 and 9999 are the ends of the range, and the last two checks lie one year outside it.
    EXPECT_TRUE(DateValue::make(2020, 2, 29, 23, 59, 59));
    EXPECT_TRUE(DateValue::make(1, 1, 1, 0, 0, 0));
    EXPECT_TRUE(DateValue::make(9999, 12, 31, 23, 59, 59));
    EXPECT_FALSE(DateValue::make(2019, 2, 29, 0, 0, 0));
    EXPECT_FALSE(DateValue::make(2019, 4, 31, 0, 0, 0));
    EXPECT_FALSE(DateValue::make(2019, 0, 1, 0, 0, 0));
    EXPECT_FALSE(DateValue::make(2019, 1, 1, 24, 0, 0));
    EXPECT_FALSE(DateValue::make(0, 1, 1, 0, 0, 0));
    EXPECT_FALSE(DateValue::make(10000, 1, 1, 0, 0, 0));
}

TEST(DateValue, SqlTextHasNineteenCharacters) {
    EXPECT_EQ(at(1969, 7, 20, 20, 17, 40).sqlText(), QStringLiteral("1969-07-20 20:17:40"));
    // The year is padded to four digits, which keeps the length fixed: 10 characters for the date,
    // one blank and 8 for the time.
    EXPECT_EQ(at(5, 1, 2, 3, 4, 5).sqlText(), QStringLiteral("0005-01-02 03:04:05"));
    EXPECT_EQ(DateValue::now().sqlText().size(), 19);
}

TEST(DateValue, ComparesInWallClockOrder) {
    EXPECT_LT(at(2019, 5, 6, 7, 8, 9), at(2019, 5, 6, 7, 8, 10));
    // The year decides before the smaller month, day and time of the later value.
    EXPECT_LT(at(2018, 12, 31, 23, 59, 59), at(2019, 1, 1));
    EXPECT_EQ(at(2019, 5, 6), at(2019, 5, 6, 0, 0, 0));
}

TEST(DateValue, ArithmeticStaysOnTheWallClock) {
    EXPECT_EQ(*at(2019, 12, 31, 23, 59, 59).addSeconds(1), at(2020, 1, 1));
    EXPECT_EQ(*at(2020, 1, 1).addSeconds(-1), at(2019, 12, 31, 23, 59, 59));
    EXPECT_EQ(*at(2020, 3, 1).addDays(-1), at(2020, 2, 29));
    // A month or year step that lands on a missing day takes the last day of that month: 31
    // January plus one month is 28 February 2021, with the hour kept.
    EXPECT_EQ(*at(2021, 1, 31, 10).addMonths(1), at(2021, 2, 28, 10));
    EXPECT_EQ(*at(2020, 2, 29).addYears(1), at(2021, 2, 28));
    EXPECT_EQ(at(2020, 1, 2).secondsSince(at(2020, 1, 1, 23)), 3600);
    // A result outside the years 1 to 9999 comes back empty instead of wrapping or stopping at the
    // limit. June 9999 plus seven months would be January 10000.
    EXPECT_FALSE(at(9999, 12, 31, 23, 59, 59).addSeconds(1));
    EXPECT_FALSE(at(1, 1, 1).addDays(-1));
    EXPECT_FALSE(at(9999, 6, 1).addMonths(7));
}

TEST(DateValue, PointInTimeUsesTheLocalZone) {
    inZone("Europe/Berlin", [] {
        // Berlin is two hours ahead of UTC in May, so this is 05:08:09 UTC. The dates of 1904 and
        // 1969 below lie before the epoch and check that negative times survive the round trip.
        EXPECT_EQ(at(2019, 5, 6, 7, 8, 9).toTime(), std::time_t(1557119289));
        EXPECT_EQ(DateValue::fromTime(1557119289), at(2019, 5, 6, 7, 8, 9));
        EXPECT_EQ(DateValue::fromTime(at(1904, 1, 1).toTime()), at(1904, 1, 1));
        EXPECT_EQ(DateValue::fromTime(at(1969, 7, 20, 20, 17, 40).toTime()),
                  at(1969, 7, 20, 20, 17, 40));
        // 02:30 on 31 March 2019 does not exist in Berlin: it is the first moment after the
        // gap, as datetack reads it.
        EXPECT_EQ(DateValue::fromTime(at(2019, 3, 31, 2, 30).toTime()), at(2019, 3, 31, 3, 0));
    });
}

// A time that the local clock skips becomes the first moment after the gap; the commands' fast
// finder of the gaps agrees with that rule everywhere, in zones that skip an hour, half an hour
// (Lord Howe) or a whole day (Samoa at the end of 2011).
TEST(DateValue, TimesInAGapOfTheLocalClockBecomeTheFirstMomentAfterIt) {
    struct Case {
        const char* zone;
        DateValue asked;
        DateValue shown;
    };
    // Berlin's clock jumps from 02:00 to 03:00, so the first two rows are the ends of the gap and
    // the next two its neighbours, which stay as they are. 02:30 on 31 October happens twice and
    // stays too. Lord Howe skips only half an hour, so 02:15 becomes 02:30.
    const Case cases[] = {
        {"Europe/Berlin", at(2021, 3, 28, 2, 0, 0), at(2021, 3, 28, 3, 0, 0)},
        {"Europe/Berlin", at(2021, 3, 28, 2, 59, 59), at(2021, 3, 28, 3, 0, 0)},
        {"Europe/Berlin", at(2021, 3, 28, 1, 59, 59), at(2021, 3, 28, 1, 59, 59)},
        {"Europe/Berlin", at(2021, 3, 28, 3, 0, 0), at(2021, 3, 28, 3, 0, 0)},
        {"Europe/Berlin", at(2021, 10, 31, 2, 30, 0), at(2021, 10, 31, 2, 30, 0)},
        {"America/Los_Angeles", at(2021, 3, 14, 2, 30, 0), at(2021, 3, 14, 3, 0, 0)},
        {"Australia/Lord_Howe", at(2021, 10, 3, 2, 15, 0), at(2021, 10, 3, 2, 30, 0)},
        {"Pacific/Apia", at(2011, 12, 30, 12, 0, 0), at(2011, 12, 31, 0, 0, 0)},
        {"UTC", at(2021, 3, 28, 2, 30, 0), at(2021, 3, 28, 2, 30, 0)},
    };
    for (const Case& c : cases) {
        inZone(c.zone, [&] {
            SCOPED_TRACE(testing::Message() << c.zone << ' ' << c.asked.sqlText().toStdString());
            EXPECT_EQ(c.asked.onLocalClock(), c.shown);
            // Made inside the zone's body, so one LocalClock never meets two zones. It must agree
            // with onLocalClock and with the round trip through toTime.
            LocalClock clock;
            EXPECT_EQ(clock.shown(c.asked), c.shown);
            EXPECT_EQ(DateValue::fromTime(c.asked.toTime()), c.shown);
        });
    }
    const std::pair<const char*, int> years[] = {{"Europe/Berlin", 2021},
                                                 {"America/Los_Angeles", 2021},
                                                 {"Australia/Lord_Howe", 2021},
                                                 {"Pacific/Apia", 2011}};
    for (const auto& [zone, year] : years) {
        inZone(zone, [&, year = year] {
            LocalClock clock;
            // The step is 433 seconds, which shares no factor with 3600, so the samples drift
            // through the minutes and seconds of the hour. A gap of half an hour still gets at
            // least four of them. The first mismatch ends the sweep of that zone only.
            for (DateValue t = at(year, 1, 1); t.year() == year; t = *t.addSeconds(7 * 60 + 13))
                ASSERT_EQ(clock.shown(t), t.onLocalClock())
                    << zone << ' ' << t.sqlText().toStdString();
        });
    }
}

// The offset that a tag with a zone gets is that of the date's own moment, not today's, and the
// wall clock with it names that moment: in a gap the wall clock is the first one after it.
TEST(DateValue, ZonedGivesTheWallClockAndOffsetOfTheDatesOwnMoment) {
    struct Case {
        const char* zone;
        DateValue asked;
        DateValue wall;
        const char* offset;
    };
    // In a gap the offset is the one that holds after it, as in the Berlin row of 28 March with
    // +02:00. Kathmandu moved from +05:30 to +05:45 as 1986 began and skipped 15 minutes, so 00:10
    // becomes 00:15. Kiritimati had no 31 December 1994.
    const Case cases[] = {
        {"Europe/Berlin", at(2021, 1, 15, 12, 0, 0), at(2021, 1, 15, 12, 0, 0), "+01:00"},
        {"Europe/Berlin", at(2021, 7, 15, 12, 0, 0), at(2021, 7, 15, 12, 0, 0), "+02:00"},
        {"Europe/Berlin", at(2021, 3, 28, 2, 30, 0), at(2021, 3, 28, 3, 0, 0), "+02:00"},
        {"America/St_Johns", at(2021, 1, 15, 12, 0, 0), at(2021, 1, 15, 12, 0, 0), "-03:30"},
        {"America/St_Johns", at(2021, 7, 15, 12, 0, 0), at(2021, 7, 15, 12, 0, 0), "-02:30"},
        {"Asia/Kathmandu", at(1985, 12, 31, 23, 50, 0), at(1985, 12, 31, 23, 50, 0), "+05:30"},
        {"Asia/Kathmandu", at(1986, 1, 1, 0, 10, 0), at(1986, 1, 1, 0, 15, 0), "+05:45"},
        {"Australia/Lord_Howe", at(2021, 1, 15, 12, 0, 0), at(2021, 1, 15, 12, 0, 0), "+11:00"},
        {"Australia/Lord_Howe", at(2021, 7, 15, 12, 0, 0), at(2021, 7, 15, 12, 0, 0), "+10:30"},
        {"Pacific/Chatham", at(2021, 1, 15, 12, 0, 0), at(2021, 1, 15, 12, 0, 0), "+13:45"},
        {"Pacific/Kiritimati", at(1994, 12, 31, 12, 0, 0), at(1995, 1, 1, 0, 0, 0), "+14:00"},
        {"UTC", at(2021, 7, 15, 12, 0, 0), at(2021, 7, 15, 12, 0, 0), "+00:00"},
        // Local mean time, +00:53:28, to the minute.
        {"Europe/Berlin", at(1890, 6, 1, 12, 0, 0), at(1890, 6, 1, 12, 0, 0), "+00:53"},
    };
    for (const Case& c : cases) {
        inZone(c.zone, [&] {
            SCOPED_TRACE(testing::Message() << c.zone << ' ' << c.asked.sqlText().toStdString());
            const ZonedDate zoned = c.asked.zoned();
            EXPECT_EQ(zoned.wall, c.wall);
            EXPECT_EQ(zoned.offsetText(), QString::fromLatin1(c.offset));
            // Wall clock less offset gives UTC: 12:00 at +01:00 takes away 60 * 60 seconds and
            // leaves 11:00.
            const qint64 utc = zoned.wall.secondsSince(at(1970, 1, 1)) - zoned.offsetMinutes * 60;
            // The offset holds whole minutes, so the two need not be equal. For Berlin in 1890 the
            // true offset is 28 seconds more than 00:53, which is the difference allowed for here.
            EXPECT_LT(std::abs(utc - qint64(c.asked.toTime())), 30);
        });
    }
}

TEST(DateValue, DisplayTextIsTheShortDateWithFourDigitYearAndTheLongTimeWithoutZone) {
    struct Case {
        const char* locale;
        const char* text;
    };
    // With the year 1850 a two-digit year would show as 50 and fail. Day and month differ, so a
    // swapped order shows as well.
    const Case cases[] = {
        {"en_US", "5/6/1850 7:08:09 PM"}, {"de_DE", "06.05.1850 19:08:09"},
        {"fr_FR", "06/05/1850 19:08:09"}, {"ja_JP", "1850/05/06 19時08分09秒"},
        {"en_GB", "06/05/1850 19:08:09"},
    };
    const DateValue value = at(1850, 5, 6, 19, 8, 9);
    for (const Case& c : cases) {
        const QLocale locale{QString::fromLatin1(c.locale)};
        const QString text = locale.toString(value.date(), DateValue::displayDateFormat(locale)) +
                             u' ' +
                             locale.toString(value.time(), DateValue::displayTimeFormat(locale));
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.locale;
    }
    // The machine's locale is not fixed, so the expected text is built from the same two formats
    // rather than written out.
    const QLocale system = QLocale::system();
    EXPECT_EQ(value.displayText(),
              system.toString(value.date(), DateValue::displayDateFormat(system)) + u' ' +
                  system.toString(value.time(), DateValue::displayTimeFormat(system)));
}

// The dates carry no zone, so the time format loses its zone field together with what only
// the zone needs: brackets, the separator before it and the blanks. Quoted literals stay.
TEST(DateValue, DisplayTimeDropsTheZoneWithItsBracketsAndSeparators) {
    // Literals stay wherever they stand, in front as in nds_DE or at the end as in bg_BG, whose
    // full stop is kept too.
    const std::pair<const char*, const char*> named[] = {
        {"fa_IR", "H:mm:ss"},      {"ca", "H:mm:ss"},
        {"es_ES", "H:mm:ss"},      {"eu_ES", "HH:mm:ss"},
        {"hr_HR", "HH:mm:ss"},     {"uz_UZ", "H:mm:ss"},
        {"zh_TW", "APh:mm:ss"},    {"zh_HK", "APh:mm:ss"},
        {"be_BY", "HH:mm:ss"},     {"sq_AL", "h:mm:ss AP"},
        {"my_MM", "HH:mm:ss"},     {"nds_DE", "'Klock' H.mm:ss"},
        {"bg_BG", "H:mm:ss 'ч'."}, {"fr_CA", "HH 'h' mm 'min' ss 's'"},
        {"de_DE", "HH:mm:ss"},
    };
    for (const auto& [name, format] : named)
        EXPECT_EQ(DateValue::displayTimeFormat(QLocale(QString::fromLatin1(name))).toStdString(),
                  format)
            << name;

    const QTime time(19, 8, 9);
    // What must not stand at either end of a formatted time. The full stop is left out, since the
    // Bulgarian format ends with one.
    const QString punctuation = QStringLiteral(",;:()[]{}\u060C\u3001\uFF0C\uFF08\uFF09");
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                          QLocale::AnyTerritory)) {
        SCOPED_TRACE(locale.name().toStdString() + " " +
                     locale.timeFormat(QLocale::LongFormat).toStdString());
        const QString format = DateValue::displayTimeFormat(locale);
        // The pattern letters outside quoted literals.
        QString letters;
        // Each apostrophe flips the state, so "HH 'h' mm" yields HHmm. A doubled apostrophe flips
        // it twice and changes nothing.
        bool quoted = false;
        for (const QChar c : format) {
            if (c == u'\'')
                quoted = !quoted;
            else if (!quoted && c.unicode() < 128 && c.isLetter())
                letters += c;
        }
        // The letter t is Qt's field for the zone. It may still occur inside a quoted literal,
        // which is why only the collected letters are searched.
        EXPECT_FALSE(letters.contains(u't')) << format.toStdString();
        EXPECT_FALSE(letters.contains(u'B')) << format.toStdString();
        EXPECT_TRUE(letters.contains(u'h') || letters.contains(u'H')) << format.toStdString();
        EXPECT_TRUE(letters.contains(u'm') && letters.contains(u's')) << format.toStdString();
        const QString text = locale.toString(time, format);
        // front() and back() need at least one character, so an empty text has to end the test
        // here.
        ASSERT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.front().isSpace() || punctuation.contains(text.front()))
            << text.toStdString();
        EXPECT_FALSE(text.back().isSpace() || punctuation.contains(text.back()))
            << text.toStdString();
        // Blanks are taken out first, so that brackets with only a blank left between them are
        // found as well.
        QString joined = text;
        joined.remove(u' ');
        for (const char* empty : {"()", "[]", "\uFF08\uFF09"})
            EXPECT_FALSE(joined.contains(QString::fromUtf8(empty))) << text.toStdString();
    }
}
