#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace qs {

// The value of a key in the running application's Info.plist (Contents/Info.plist,
// beside the executable folder): the line after the key's line without its first 8 and
// last 9 characters, or "Not Found".
QString getplistinfo(const QString& key);
inline constexpr const char* kNotFound = "Not Found";
inline constexpr const char* pappversion = "CFBundleVersion";

// A Yes/No question with the question icon; true for "Yes".
bool messagedlg(const QString& message);

// The application's own version: the bundle version cut before its third ".".
QString currentversiontext();

inline constexpr const char* kUnreachableMessage =
    "Our Update Server cannot be reached at the moment. Please try again later";
inline constexpr const char* kUpToDateMessage = "You are currently up to date";
// The longest wait for the whole check.
inline constexpr int kUpdateTimeoutMilliseconds = 10000;
// A version file holds a version number and perhaps some blanks; a longer reply is no version
// file and is not read further.
inline constexpr qint64 kLongestReplyBytes = 64;

// The three addresses that the check builds on the maker's web address.
QUrl versionfileurl(const QString& websiteurl);
QUrl installerurl(const QString& websiteurl, bool arm);

// What a reply means. Only an answer with status 200 whose trimmed body is a version number
// counts; anything else cannot be told from an unreachable server. A body that mentions
// "google" (a portal page that answers for every address) counts as up to date.
enum class UpdateOutcome { Unreachable, UpToDate, Newer };
UpdateOutcome judgeupdate(int status, const QByteArray& body, const QString& current,
                          QString* reply);

// The update check: one GET of the version file, asynchronous, so that the window never
// waits for it. With show false only a newer version speaks.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    struct Speaker {
        std::function<void(const QString&)> message; // a plain box with OK
        std::function<bool(const QString&)> ask;     // messagedlg
        std::function<void(const QUrl&)> open;       // the browser
    };

    explicit UpdateCheck(QObject* parent = nullptr);

    void setSpeaker(Speaker speaker) { speaker_ = std::move(speaker); }
    void setTimeout(int milliseconds) { timeout_ = milliseconds; }
    // Whether the machine has an Apple-silicon style arm64 processor; replaceable in tests.
    void setArm(bool arm) { arm_ = arm; }

    void CheckforUpdates(bool show);

signals:
    void finished(qs::UpdateOutcome outcome, const QString& reply);

private:
    void conclude(QNetworkReply* reply, bool show, const QString& site);

    QNetworkAccessManager* network_;
    Speaker speaker_;
    int timeout_ = kUpdateTimeoutMilliseconds;
    bool arm_;
};

} // namespace qs
