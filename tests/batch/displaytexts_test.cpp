/*
 * Compares the date texts of DisplayTexts with those QLocale builds from the same formats, over
 * many locales and time zones. One DisplayTexts object serves all samples of a locale, so a result
 * that wrongly carried over from an earlier value would show.
 */
#include "batch/displaytexts.h"
#include "tests/support/printers.h"

#include <ctime>
#include <gtest/gtest.h>

using namespace qs;

namespace {

// Sets the local zone for the life of the object.
class LocalZone {
public:
    // Both members are read before the body replaces TZ. tzset follows each change so that the C
    // library takes up the new zone.
    explicit LocalZone(const char* zone)
        : old_(qgetenv("TZ")), hadOld_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~LocalZone() {
        if (hadOld_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        ::tzset();
    }

private:
    QByteArray old_;
    // qgetenv gives an empty array for an unset variable and for an empty one, so this flag
    // decides between restoring and removing.
    bool hadOld_;
};

// Years run from 1 to 9751 in steps of 250, then to 9999. Days stay at 28 or below, so each date
// exists in its month and can be dereferenced.
std::vector<DateValue> samples() {
    std::vector<DateValue> values;
    for (int i = 0; i < 40; ++i)
        values.push_back(*DateValue::make(1 + i * 250, 1 + i % 12, 1 + i % 28, (i * 5) % 24,
                                          (i * 7) % 60, (i * 11) % 60));
    values.push_back(*DateValue::make(2024, 2, 29, 0, 0, 0));
    values.push_back(*DateValue::make(2024, 2, 29, 12, 0, 0)); // the same day again
    values.push_back(*DateValue::make(9999, 12, 31, 23, 59, 59));
    return values;
}

TEST(DisplayTexts, AreTheLocalesOwnShortDateAndLongTime) {
    // Zone names with the letters of other fields in them (CAT holds an "a", the
    // AM/PM field) and formats with quoted text and 12-hour clocks.
    for (const char* zone : {"UTC", "Europe/Berlin", "Africa/Maputo", "America/Sao_Paulo"}) {
        const LocalZone local(zone);
        for (const char* name : {"C", "en_US", "de_DE", "fr_CA", "pt_PT", "ja_JP", "ko_KR", "ar_EG",
                                 "fa_IR", "hi_IN", "zh_CN", "ca_ES", "bg_BG", "sq_AL"}) {
            const QLocale locale{QString::fromLatin1(name)};
            DisplayTexts texts(locale);
            for (const DateValue& value : samples()) {
                const QString expected =
                    locale.toString(value.date(), DateValue::displayDateFormat(locale)) + u' ' +
                    locale.toString(value.time(), DateValue::displayTimeFormat(locale));
                EXPECT_EQ(texts.text(value), expected)
                    << name << " " << zone << " " << value.sqlText().toStdString();
            }
        }
    }
}

TEST(DisplayTexts, MatchTheDateValuesOwnTextInTheUsersLocale) {
    DisplayTexts texts;
    for (const DateValue& value : samples())
        EXPECT_EQ(texts.text(value), value.displayText());
}

} // namespace
