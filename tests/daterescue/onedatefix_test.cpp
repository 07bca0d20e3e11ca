/*
 * Checks the date change of the rescue window: first its helpers for the tool's date text, the
 * date source and the video endings, then Change Now on real files. ChangeNow::run fills the list,
 * sets the date type and the preset and starts the command; the tests then read the modification
 * times from disk and the recorded messages. Photos and videos are made with a known old
 * modification time, so a file that was left alone is noticed. Each run ends in one message, and
 * tests with several runs find theirs by its position.
 */
#include "controls/dateentries.h"
#include "daterescue/onedatefix.h"
#include "mediadates/datetexts.h"
#include "medialist/medialist.h"
#include "platform/errors.h"
#include "platform/filetimes.h"
#include "tests/daterescue/rescuefixture.h"
#include "tests/medialist/listfixture.h"
#include "tests/support/unprivileged.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace qs;
using namespace qs::test;

namespace {

DateValue at(int year, int month, int day, int hour, int minute, int second) {
    // The optional is dereferenced without a test, so the fields passed in must form a date that
    // exists.
    return *DateValue::make(year, month, day, hour, minute, second);
}

std::optional<DateValue> modified(const QString& path) {
    const auto when = filetimes::modificationTime(path);
    // An empty result compares unequal to any date, so an expectation on an unreadable file fails
    // without a crash.
    if (!when)
        return std::nullopt;
    return DateValue::fromTime(*when);
}

} // namespace

TEST(ToolDateText, HasTwoDigitFieldsAndAFourDigitYear) {
    // The single quotes are part of the text and reach datetack as they stand. The month comes
    // first.
    EXPECT_EQ(tooldatetext(at(1970, 12, 31, 23, 59, 59)), QStringLiteral("'12/31/1970 23:59:59'"));
    EXPECT_EQ(tooldatetext(at(1905, 1, 2, 3, 4, 5)), QStringLiteral("'01/02/1905 03:04:05'"));
    EXPECT_EQ(tooldatetext(at(905, 1, 2, 3, 4, 5)), QStringLiteral("'01/02/0905 03:04:05'"));
    EXPECT_EQ(tooldatetext(at(5, 10, 20, 0, 0, 0)), QStringLiteral("'10/20/0005 00:00:00'"));
}

TEST(DateSource, IsNamedByThePopUpTextInAnyLetterCase) {
    EXPECT_EQ(rescuedatesource(QStringLiteral("exif date")), RescueDateSource::Exif);
    EXPECT_EQ(rescuedatesource(QStringLiteral("Current Date")), RescueDateSource::Current);
    EXPECT_EQ(rescuedatesource(QStringLiteral("PRESET DATE")), RescueDateSource::Preset);
    // An unknown text gives no source at all; there is no default to fall back on.
    EXPECT_EQ(rescuedatesource(QStringLiteral("Tomorrow")), std::nullopt);
    // The main list's video endings.
    for (const char* video : {"/a/CLIP.MOV", "/a/c.Qt", "/a/c.3gp", "/a/c.3GPP", "/a/c.avi",
                              "/a/c.m4v", "/a/c.mqv", "/a/c.3g2"})
        EXPECT_TRUE(isrescuevideo(QString::fromLatin1(video))) << video;
    // /a/mov has no dot and thus no ending, and in c.mov.jpg only the last ending counts.
    for (const char* other : {"/a/mov", "/a/c.mts", "/a/c.jpg", "/a/c.heic", "/a/c.mov.jpg"})
        EXPECT_FALSE(isrescuevideo(QString::fromLatin1(other))) << other;
}

// The fix through the window, on real files with the real exiftool and datetack.
class ChangeNow : public RescueTest {
protected:
    // Both tools are put in the application's place for them before a test runs the command. Tests
    // that need a missing or different tool replace these links afterwards.
    ChangeNow() {
        app.linkRealExiftool();
        app.linkBuiltDatetack();
    }

    // Runs Change Now over the paths with the date type and preset.
    void run(const QStringList& paths, const char* type, const DateValue& preset) {
        daterescuemodule* rescue = window();
        // The window is kept between runs of one test, so rows of an earlier run would be changed
        // and counted again.
        rescue->clearlist();
        for (const QString& path : paths)
            rescue->rows().append(path);
        rescue->datetype()->setCurrentText(QString::fromLatin1(type));
        // The preset is spread over two controls, one for the day and one for the time, so both
        // have to be set.
        rescue->DateControl1()->setDateValue(preset);
        rescue->TimeControl1()->setTimeValue(preset);
        rescue->changenow();
    }

    // A JPEG with a digitised date as exiftool writes it without checking (# : no conversion).
    QString photo(const QString& name, const QString& digitized = {}) {
        const QString path = makeImage(media.path(), name);
        if (!digitized.isEmpty())
            writeTags(path, {QStringLiteral("-ExifIFD:CreateDate#=") + digitized});
        // Set last, because writing tags changes the file and with it this time. No test expects 9
        // September 1999, so the value shows a file that was not changed.
        setModificationTime(path, at(1999, 9, 9, 9, 9, 9).toTime());
        return path;
    }
    QString video(const QString& name, const QString& creation) {
        const QString path = makeVideo(media.path(), name, creation);
        setModificationTime(path, at(1999, 9, 9, 9, 9, 9).toTime());
        return path;
    }

    const DateValue preset = at(2001, 2, 3, 4, 5, 6);
};

TEST_F(ChangeNow, PicksTheDateByTheDecisionTable) {
    const QString mp4 = video(QStringLiteral("clip.mp4"), QStringLiteral("2019-05-06T07:08:09Z"));
    const QString mov = video(QStringLiteral("CLIP2.MOV"), QStringLiteral("2017-01-02T03:04:05Z"));
    const QString avi = file(QStringLiteral("clip.avi"));
    // The content is that of the MP4 and only the ending differs, so the expected date is the same
    // as for clip.mp4.
    ASSERT_TRUE(QFile::copy(mp4, avi)); // a video by its name, read by exiftool
    const QString dated = photo(QStringLiteral("dated.jpg"), QStringLiteral("2018:03:04 05:06:07"));
    const QString plain = photo(QStringLiteral("plain.jpg"));
    const QString zeros = photo(QStringLiteral("zeros.jpg"), QStringLiteral("0000:00:00 00:00:00"));
    const QString month13 =
        photo(QStringLiteral("month13.jpg"), QStringLiteral("2018:13:04 05:06:07"));
    const QString blank = photo(QStringLiteral("blank.jpg"), QStringLiteral("    "));
    // The message names files in list order, so this order is also that of the names expected
    // further down.
    const QStringList all{mp4, mov, avi, dated, plain, zeros, month13, blank};

    struct Expected {
        QString path;
        DateValue date;
    };
    // The last four have no usable date: no tag at all, only zeros, a thirteenth month and only
    // spaces. Each of them falls back to the preset.
    const Expected exif[] = {
        {mp4, at(2019, 5, 6, 7, 8, 9)}, // as stored, no time-zone conversion
        {mov, at(2017, 1, 2, 3, 4, 5)},
        {avi, at(2019, 5, 6, 7, 8, 9)},
        {dated, at(2018, 3, 4, 5, 6, 7)},
        {plain, preset},
        {zeros, preset},
        {month13, preset},
        {blank, preset},
    };
    run(all, "EXIF Date", preset);
    for (const Expected& row : exif)
        EXPECT_EQ(modified(row.path), row.date) << row.path.toStdString();

    // A preset other than the one before, so the four files that already carry the first preset
    // have to change again.
    run(all, "Preset Date", at(1999, 1, 1, 0, 0, 0));
    for (const QString& path : all)
        EXPECT_EQ(modified(path), at(1999, 1, 1, 0, 0, 0)) << path.toStdString();

    // The command reads the clock at some moment of its own, so the date is only held between
    // readings taken before and after it.
    const DateValue before = DateValue::now();
    run(all, "Current Date", preset);
    const DateValue after = DateValue::now();
    for (const QString& path : all) {
        SCOPED_TRACE(path.toStdString());
        const auto date = modified(path);
        ASSERT_TRUE(date.has_value());
        EXPECT_GE(*date, before);
        EXPECT_LE(*date, after);
    }
    ASSERT_EQ(dialogs->messages.size(), 3);
    for (const RescueMessage& message : dialogs->messages)
        EXPECT_EQ(message.text, QStringLiteral("The File Dates have been changed"));
    // Paragraphs are parted by an empty line. Only the first is compared, since a note on creation
    // dates can follow on systems that cannot set them.
    EXPECT_EQ(dialogs->messages[0].informative.split(QStringLiteral("\n\n")).first(),
              QStringLiteral("4 of 8 files had no EXIF date and got the preset date:\nplain.jpg\n"
                             "zeros.jpg\nmonth13.jpg\nblank.jpg"));
    EXPECT_FALSE(dialogs->messages[1].informative.contains(QStringLiteral("preset")));
    EXPECT_EQ(tagValue(dated, QStringLiteral("ExifIFD:CreateDate")),
              QStringLiteral("2018:03:04 05:06:07"))
        << "no embedded date is ever written";
}

// Under "EXIF Date" a file gets the date that the main list shows for it, read by the same
// reader; a file for which the list shows none gets the preset, and the message names it.
TEST_F(ChangeNow, TheEmbeddedDateIsTheOneTheMainListShows) {
    // The zone is fixed because the 3GP date depends on it: Berlin is two hours ahead of UTC in
    // April, so 06:07:08Z becomes 08:07:08.
    const LocalZone zone("Europe/Berlin");
    // Phones that fill DateTimeDigitized with a fixed junk date beside a true capture date.
    const QString junk = photo(QStringLiteral("junk digitized.jpg"));
    // The two tags disagree on purpose: a reader that took CreateDate would give 2002 in place of
    // 2016.
    writeTags(junk, {QStringLiteral("-ExifIFD:DateTimeOriginal=2016:07:08 09:10:11"),
                     QStringLiteral("-ExifIFD:CreateDate=2002:12:08 12:00:00")});
    const QString original = photo(QStringLiteral("original only.JPG"));
    writeTags(original, {QStringLiteral("-ExifIFD:DateTimeOriginal=2015:01:02 03:04:05")});
    const QString heic = makeHeic(media.path(), QStringLiteral("phone.heic"));
    // As a phone writes it; the list finds its date through exiftool.
    writeTags(heic, {QStringLiteral("-ExifIFD:DateTimeOriginal=2014:05:06 07:08:09"),
                     QStringLiteral("-ExifIFD:CreateDate=2014:05:06 07:08:09")});
    // A 3GP keeps its dates in UTC; the list shows them on the local clock.
    const QString clip = video(QStringLiteral("phone.3gp"), QStringLiteral("2013-04-05T06:07:08Z"));
    const QString none = photo(QStringLiteral("no date.jpg"));
    const QStringList paths{junk, original, heic, clip, none};

    // The main list's rows of the same files.
    MediaListModel model;
    BusyState busy;
    MainState state{busy};
    RecordingHost host;
    MediaList list{model, state, host};
    // Rows are added in the order of paths, so row n of the model belongs to paths[n]; the
    // comparison below relies on this.
    for (const QString& path : paths)
        ASSERT_TRUE(
            list.addmediarow(path, QFileInfo(path).fileName(), fileloaderlists(), RowCells::All))
            << path.toStdString();

    run(paths, "EXIF Date", preset);
    QStringList fellBack;
    for (int row = 0; row < model.rows(); ++row) {
        const QString& path = paths[row];
        SCOPED_TRACE(path.toStdString());
        // The expected date comes from the list's own cells and not from a constant, so both
        // readers have to agree on each file.
        const bool listed = model.cell(row, oexifgood) == QStringLiteral("good");
        const DateValue expected = listed ? sqldatetodate(model.cell(row, oExifDate)) : preset;
        ASSERT_TRUE(modified(path).has_value());
        EXPECT_EQ(modified(path)->sqlText(), expected.sqlText());
        if (!listed)
            fellBack.append(QFileInfo(path).fileName());
    }
    // If the list read no dates at all, the loop above would still pass with presets throughout.
    // Naming the one file without a date rules that out.
    EXPECT_EQ(fellBack, QStringList{QStringLiteral("no date.jpg")})
        << "only these have no date in the list";
    EXPECT_EQ(modified(junk), at(2016, 7, 8, 9, 10, 11)) << "the capture date, not the junk";
    EXPECT_EQ(modified(original), at(2015, 1, 2, 3, 4, 5));
    EXPECT_EQ(modified(heic), at(2014, 5, 6, 7, 8, 9));
    EXPECT_EQ(modified(clip), at(2013, 4, 5, 8, 7, 8)) << "UTC on the local clock";
    ASSERT_EQ(dialogs->messages.size(), 1);
    EXPECT_EQ(dialogs->messages[0].text, QStringLiteral("The File Dates have been changed"));
    // Falling back to the preset is told in the message but does not make it a warning.
    EXPECT_FALSE(dialogs->messages[0].warning);
    EXPECT_EQ(dialogs->messages[0].informative.split(QStringLiteral("\n\n")).first(),
              QStringLiteral("1 of 5 files had no EXIF date and got the preset date:\n"
                             "no date.jpg"));
}

TEST_F(ChangeNow, AVideoGetsThePresetWhenExiftoolIsMissingOrSaysNoDate) {
    const QString mp4 = video(QStringLiteral("clip.mp4"), QStringLiteral("2019-05-06T07:08:09Z"));
    // Without the tool the embedded date of 2019 cannot be read, and the file must get the preset
    // instead of being reported as unchanged.
    QFile::remove(app.exiftool());
    run({mp4}, "EXIF Date", preset);
    EXPECT_EQ(modified(mp4), preset);

    // The answer has the right tag name but no date in it. The next run uses another preset, so
    // the date left by the first run cannot pass for its result.
    app.installStandInExiftool(QStringLiteral("echo 'CreateDate: sometime last year'"));
    run({mp4}, "EXIF Date", at(2002, 2, 2, 2, 2, 2));
    EXPECT_EQ(modified(mp4), at(2002, 2, 2, 2, 2, 2));
    // The tool is asked once for the file, and the exact order of its arguments is held below.
    // QuickTimeUTC makes exiftool read QuickTime dates as UTC.
    ASSERT_EQ(app.standInCalls().size(), 1);
    EXPECT_EQ(
        app.standInCalls()[0],
        (QStringList{mp4, QStringLiteral("-CreateDate"), QStringLiteral("-a"), QStringLiteral("-S"),
                     QStringLiteral("-api"), QStringLiteral("QuickTimeUTC")}));
}

TEST_F(ChangeNow, DatesBefore1971GoThroughDatetackAndLaterOnesDirectly) {
    // datetack as the application starts it, with a log of its arguments in front.
    const QString log = media.filePath(QStringLiteral("datetack.log"));
    // Each argument goes to the log on a line of its own, then exec hands the same arguments to
    // the built tool, so the file is really changed. arg() fills in %1 and %2, while the %s meant
    // for printf has no number and stays.
    writeScript(app.resources() + QStringLiteral("/datetack"),
                QStringLiteral("for a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                               "exec '%2' \"$@\"")
                    .arg(log, QStringLiteral(QS_TEST_APP_DIR "/Contents/Resources/datetack")));
    // The space in the name shows that the path arrives as one argument.
    const QString path = photo(QStringLiteral("old photo.jpg"));

    // The last second that still goes through datetack; the run below takes the next one, 1
    // January 1971 at midnight.
    run({path}, "Preset Date", at(1970, 12, 31, 23, 59, 59));
    EXPECT_EQ(modified(path), at(1970, 12, 31, 23, 59, 59));
    const QString tooltext = QStringLiteral("'12/31/1970 23:59:59'");
    // The same text is given for the creation and the modification date. The list must match as a
    // whole, so a second call of the tool would show here too.
    EXPECT_EQ(QString::fromUtf8(readAll(log)).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("-cDate"), tooltext, QStringLiteral("-mDate"), tooltext,
                           QStringLiteral("-file"), path}));
    ASSERT_EQ(dialogs->messages.size(), 1);
    EXPECT_EQ(dialogs->messages[0].text, QStringLiteral("The File Dates have been changed"))
        << "datetack's refusal of the creation date alone counts as changed";

    // The log is only made when the script runs, so after this its absence proves that the tool
    // was not used.
    QFile::remove(log);
    run({path}, "Preset Date", at(1971, 1, 1, 0, 0, 0));
    EXPECT_EQ(modified(path), at(1971, 1, 1, 0, 0, 0));
    EXPECT_FALSE(QFile::exists(log)) << "1971 is set directly";
}

TEST_F(ChangeNow, TellsTheTruthAboutWhatWasChanged) {
    const QString a = photo(QStringLiteral("a.jpg"));
    const QString gone = photo(QStringLiteral("gone.jpg"));
    const QString b = photo(QStringLiteral("b.jpg"));
    // The path stays in the list while its file is gone, as when a file is deleted after loading.
    QFile::remove(gone);
    const QString note = QStringLiteral("This system cannot change a file's creation date, so only "
                                        "the modification dates were set.");

    run({a, b}, "Preset Date", preset);
    run({a, gone, b}, "Preset Date", preset);
    EXPECT_EQ(modified(b), preset) << "a missing file does not stop the fix";
    QFile::remove(app.resources() + QStringLiteral("/datetack"));
    // A date before 1971 needs the tool that was just removed. The file keeps the preset from the
    // runs above, which the next line checks.
    run({a}, "Preset Date", at(1960, 6, 6, 6, 6, 6));
    EXPECT_EQ(modified(a), preset) << "left as it was";

    ASSERT_EQ(dialogs->messages.size(), 3);
    const RescueMessage& allChanged = dialogs->messages[0];
    EXPECT_EQ(allChanged.text, QStringLiteral("The File Dates have been changed"));
    EXPECT_FALSE(allChanged.warning);
    const RescueMessage& someMissing = dialogs->messages[1];
    EXPECT_EQ(someMissing.text, QStringLiteral("Some File Dates could not be changed"));
    EXPECT_TRUE(someMissing.warning);
    const RescueMessage& noDatetack = dialogs->messages[2];
    EXPECT_EQ(noDatetack.text, QStringLiteral("The File Dates could not be changed"));
    // No note on creation dates follows here on any system, because no modification date was set
    // either.
    EXPECT_EQ(noDatetack.informative,
              QStringLiteral("1 of 1 file could not be changed:\na.jpg: datetack is missing, so a "
                             "date before 1971 cannot be set."));
    // Where creation dates can be set, full success has nothing to add. Elsewhere the note stands
    // alone after a full success and comes after the list of failures when only some files were
    // changed.
    if (filetimes::canSetCreationTime()) {
        EXPECT_EQ(allChanged.informative, QString());
    } else {
        EXPECT_EQ(allChanged.informative, note);
        EXPECT_EQ(someMissing.informative,
                  QStringLiteral("1 of 3 files could not be changed:\ngone.jpg: The file is not "
                                 "there.\n\n") +
                      note);
    }
}

// A date that the file system cannot hold is moved to its limit by the system, silently.
TEST_F(ChangeNow, SaysSoWhenTheFileSystemCannotHoldTheDate) {
    const QString old = photo(QStringLiteral("old.jpg"));
    const QString late = photo(QStringLiteral("late.jpg"));
    // One file for each run, so message i belongs to cases[i].
    run({old}, "Preset Date", at(1850, 6, 6, 6, 6, 6));
    run({late}, "Preset Date", at(2500, 6, 6, 6, 6, 6));
    ASSERT_EQ(dialogs->messages.size(), 2);
    const struct {
        QString path;
        DateValue date;
    } cases[] = {{old, at(1850, 6, 6, 6, 6, 6)}, {late, at(2500, 6, 6, 6, 6, 6)}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].path.toStdString());
        const RescueMessage& message = dialogs->messages[i];
        const auto date = modified(cases[i].path);
        ASSERT_TRUE(date.has_value());
        // Whether 1850 and 2500 fit depends on the file system under the test, so both outcomes
        // are accepted. What counts is that the message agrees with the date read back: success if
        // it was kept, otherwise the date it became.
        if (*date == cases[i].date) {
            EXPECT_EQ(message.text, QStringLiteral("The File Dates have been changed"));
        } else {
            EXPECT_EQ(message.text, QStringLiteral("The File Dates could not be changed"));
            EXPECT_TRUE(message.informative.contains(
                QStringLiteral("The file system cannot hold this date; the modification date "
                               "became ") +
                date->displayText()))
                << message.informative.toStdString();
        }
    }
}

TEST_F(ChangeNow, NamesTheFirstFewFilesThatWereNotChanged) {
    QStringList paths;
    for (int i = 1; i <= 7; ++i)
        paths.append(file(QStringLiteral("missing%1.jpg").arg(i)));
    // None of the seven files was created, so each one fails.
    run(paths, "Current Date", preset);
    ASSERT_EQ(dialogs->messages.size(), 1);
    const QStringList lines = dialogs->messages[0].informative.split(u'\n');
    // One heading, five named files and the closing line make seven; the other two files are only
    // counted.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines.first(), QStringLiteral("7 of 7 files could not be changed:"));
    EXPECT_EQ(lines[5], QStringLiteral("missing5.jpg: The file is not there."));
    EXPECT_EQ(lines.last(), QStringLiteral("... and 2 more."));
}

TEST_F(ChangeNow, ReportsTheSystemsRefusal) {
    if (!continueUnprivileged())
        return;
    // Checked on its own, because the expected refusal cannot occur for root.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may change the dates of any file";
    // The root folder belongs to root: its dates cannot be set by anyone else.
    run({QStringLiteral("/")}, "Preset Date", preset);
    ASSERT_EQ(dialogs->messages.size(), 1);
    EXPECT_EQ(dialogs->messages[0].text, QStringLiteral("The File Dates could not be changed"));
    // EPERM is the system's answer when someone other than the owner sets explicit times; its own
    // wording must reach the user.
    EXPECT_TRUE(dialogs->messages[0].informative.contains(systemMessage(EPERM)))
        << dialogs->messages[0].informative.toStdString();
}

TEST_F(ChangeNow, AnEmptyListShowsTheIndicatorAndTheMessage) {
    daterescuemodule* rescue = window();
    QList<bool> shown;
    // The hook runs while the message is up, so it shows that the indicator is hidden only after
    // the user has been told.
    dialogs->duringTell = [&] { shown.append(rescue->ProgressWheel1()->isVisible()); };
    rescue->changenow();
    EXPECT_EQ(shown, QList<bool>{true});
    EXPECT_FALSE(rescue->ProgressWheel1()->isVisible());
    ASSERT_EQ(dialogs->messages.size(), 1);
    // With no files there are no failures, so an empty list is told as a success.
    EXPECT_EQ(dialogs->messages[0].text, QStringLiteral("The File Dates have been changed"));
    EXPECT_EQ(dialogs->messages[0].informative, QString());
}

TEST_F(ChangeNow, OtherCommandsAndClosingWaitWhileItRuns) {
    // Each exiftool read takes longer than the fix goes without letting events through.
    const QString clip = video(QStringLiteral("clip.mp4"), QStringLiteral("2019-05-06T07:08:09Z"));
    // The same clip three times gives the command several slow reads, with gaps between files in
    // which the timer below can fire.
    const QStringList paths{clip, clip, clip};
    daterescuemodule* rescue = window();
    for (const QString& path : paths)
        rescue->rows().append(path);
    rescue->datetype()->setCurrentText(QStringLiteral("EXIF Date"));
    // Were loadfiles or the drop to go ahead during the run, late.jpg would show up as an
    // additional row.
    dialogs->chosenFiles = {photo(QStringLiteral("late.jpg"))};
    int handled = 0;
    // Runs from the fix's own event processing, between two files.
    QTimer::singleShot(0, rescue, [&] {
        ++handled;
        EXPECT_TRUE(rescue->isbusy());
        // While the window is busy these calls must return without effect: the rows stay, no file
        // dialog opens, and no second message comes from the nested changenow.
        rescue->clearlist();
        rescue->changenow();
        rescue->loadfiles();
        rescue->filelisting_DropObject(urls(dialogs->chosenFiles));
        EXPECT_FALSE(rescue->close()) << "closing waits";
    });
    setModificationTime(clip, at(1999, 9, 9, 9, 9, 9).toTime());
    rescue->changenow();
    // The expectations inside the handler count only if it ran, and it must run just once.
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(rows(), paths);
    EXPECT_EQ(dialogs->messages.size(), 1);
    EXPECT_EQ(dialogs->fileDialogs.size(), 0);
    EXPECT_EQ(modified(clip), at(2019, 5, 6, 7, 8, 9));

    // Turns null when the window is deleted, which a plain pointer could not tell.
    QPointer<daterescuemodule> closing = rescue;
    // The refused close is made up for once the command has ended, from the event loop. Five
    // rounds bound the wait, so a close that never comes fails the test and does not hang it.
    for (int i = 0; i < 5 && daterescue.existing(); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(daterescue.existing(), nullptr) << "the waiting close happened";
    // processEvents() called outside a running event loop leaves deferred deletions pending, so
    // they are sent by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
}

TEST_F(ChangeNow, ALinkedFileGetsTheDateAtItsTarget) {
    const QString target = photo(QStringLiteral("target.jpg"));
    const QString link = file(QStringLiteral("link.jpg"));
    ASSERT_TRUE(QFile::link(target, link));
    // The link is listed twice, so the second pass meets a target that already has the date; that
    // counts as changed too.
    run({link, link}, "Preset Date", preset);
    EXPECT_EQ(modified(target), preset);
    ASSERT_EQ(dialogs->messages.size(), 1);
    EXPECT_EQ(dialogs->messages[0].text, QStringLiteral("The File Dates have been changed"));
}
