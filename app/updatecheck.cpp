/*
 * Asks the website for the current version number, compares it with the application's own and
 * offers the download when it is newer. CheckforUpdates sends the request and returns at once;
 * when the reply finishes, conclude reads it, lets judgeupdate decide and talks to the user
 * through the speaker_ callbacks. The show flag travels with the request and silences everything
 * but a newer version. The site is carried along too, so the version and the installer come from
 * the same address.
 */
#include "app/updatecheck.h"

#include "app/app.h"
#include "platform/places.h"

#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSysInfo>
#include <QTextStream>
#include <QTimer>
#include <QVersionNumber>

namespace qs {

// This is a line reader, not an XML parser: the key must stand alone on its line and its value on
// the very next one. Letter case in the key is ignored. A missing file, a missing key or a key on
// the last line gives kNotFound.
QString getplistinfo(const QString& key) {
    QFile file(places::executableFolder() + QStringLiteral("/../Info.plist"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString::fromLatin1(kNotFound);
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    const QString wanted = QStringLiteral("<key>") + key.trimmed() + QStringLiteral("</key>");
    while (!stream.atEnd()) {
        if (stream.readLine().trimmed().compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        if (stream.atEnd())
            return QString::fromLatin1(kNotFound);
        const QString value = stream.readLine().trimmed();
        // "<string>" and "</string>" are 8 and 9 characters long.
        return value.length() > 17 ? value.mid(8, value.length() - 17) : QString();
    }
    return QString::fromLatin1(kNotFound);
}

bool messagedlg(const QString& message) {
    return askyesno(nullptr, message.trimmed(), QStringLiteral("messagedlg"));
}

QString currentversiontext() {
    const QString version = getplistinfo(QString::fromLatin1(pappversion));
    const int third = [&] {
        int dots = 0;
        for (int i = 0; i < version.size(); ++i)
            if (version[i] == u'.' && ++dots == 3)
                return i;
        return int(version.size());
    }();
    return version.left(third);
}

QUrl versionfileurl(const QString& websiteurl) {
    return QUrl(websiteurl + QStringLiteral("/ver/quillstamp.txt"));
}

QUrl installerurl(const QString& websiteurl, bool arm) {
    return QUrl(websiteurl + (arm ? QStringLiteral("/download/quillstamp-arm64.dmg")
                                  : QStringLiteral("/download/quillstamp.dmg")));
}

namespace {
// The whole text is a version number: digits separated by single dots.
QVersionNumber wholeversion(const QString& text) {
    // fromString stops at the first character that does not fit and reports its position. For
    // "4.3.7 beta" that is 5 out of 10, so the text is refused instead of being read as 4.3.7.
    qsizetype suffix = 0;
    const QVersionNumber version = QVersionNumber::fromString(text, &suffix);
    return suffix == text.size() ? version : QVersionNumber();
}
} // namespace

UpdateOutcome judgeupdate(int status, const QByteArray& body, const QString& current,
                          QString* reply) {
    // The text is handed out before any verdict, so the caller has it even when the outcome is
    // Unreachable.
    const QString text = QString::fromUtf8(body).trimmed();
    if (reply != nullptr)
        *reply = text;
    if (status != 200 || text.isEmpty())
        return UpdateOutcome::Unreachable;
    // This has to come before the version is parsed, since a text with letters is no version
    // number and would end as Unreachable.
    if (text.contains(QStringLiteral("google"), Qt::CaseInsensitive))
        return UpdateOutcome::UpToDate;
    const QVersionNumber offered = wholeversion(text);
    if (offered.isNull())
        return UpdateOutcome::Unreachable;
    const QVersionNumber own = wholeversion(current);
    // Without a version of its own (no Info.plist) the application offers nothing.
    if (own.isNull() || QVersionNumber::compare(offered, own) <= 0)
        return UpdateOutcome::UpToDate;
    return UpdateOutcome::Newer;
}

UpdateCheck::UpdateCheck(QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)),
      arm_(QSysInfo::currentCpuArchitecture() == QLatin1String("arm64")) {
    // exec() returns only when the box is closed, so conclude emits finished after the user has
    // dismissed the message.
    speaker_.message = [](const QString& text) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Quillstamp"), text,
                        QMessageBox::Ok);
        box.setObjectName(QStringLiteral("updatemessage"));
        box.exec();
    };
    speaker_.ask = &messagedlg;
    speaker_.open = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

void UpdateCheck::CheckforUpdates(bool show) {
    const QString site = websiteurl();
    QNetworkRequest request(versionfileurl(site));
    // A redirect is not followed; its status is not 200, so judgeupdate takes it as Unreachable.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeout_);
    QNetworkReply* reply = network_->get(request);
    // The transfer's own time-out starts again with every byte that comes; this one bounds
    // the whole check, however slowly a server answers.
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit->start(timeout_);
    // abort() makes the reply finish with an error, so an oversized or timed-out reply still
    // reaches conclude, with an empty body.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kLongestReplyBytes)
            reply->abort();
    });
    // With this as the context, the handler is not called once the UpdateCheck is gone. The reply
    // is released through deleteLater because it is still emitting its signal here.
    connect(reply, &QNetworkReply::finished, this, [this, reply, show, site] {
        reply->deleteLater();
        try {
            conclude(reply, show, site);
        } catch (...) {
            handleUncaughtError(std::current_exception());
        }
    });
}

void UpdateCheck::conclude(QNetworkReply* reply, bool show, const QString& site) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // One byte more than the limit is read to tell a full reply from one that is too long. If the
    // limit were 64, a body of 64 bytes would be kept and one of 65 cleared.
    QByteArray body = reply->error() == QNetworkReply::NoError ? reply->read(kLongestReplyBytes + 1)
                                                               : QByteArray();
    // A reply too long for a version file counts as no reply.
    if (body.size() > kLongestReplyBytes)
        body.clear();
    QString text;
    const UpdateOutcome outcome = judgeupdate(status, body, currentversiontext(), &text);
    switch (outcome) {
    case UpdateOutcome::Unreachable:
        if (show)
            speaker_.message(QString::fromLatin1(kUnreachableMessage));
        break;
    case UpdateOutcome::UpToDate:
        if (show)
            speaker_.message(QString::fromLatin1(kUpToDateMessage));
        break;
    case UpdateOutcome::Newer:
        // This question is asked whatever show says, so the quiet check at start-up can still
        // offer a download.
        if (speaker_.ask(QStringLiteral("There is an Updated Version ") + text +
                         QStringLiteral(" available. Do You Want to Download It Now ?")))
            speaker_.open(installerurl(site, arm_));
        break;
    }
    emit finished(outcome, text);
}

} // namespace qs
