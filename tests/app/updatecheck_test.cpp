// The update check against an HTTPS server that the test runs on the loopback address, and
// the Info.plist reader on real files.
#include "app/app.h"
#include "app/updatecheck.h"

#include "platform/places.h"
#include "platform/preferences.h"
#include "tests/support/appfolder.h"
#include "tests/support/fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace qs {
namespace {

// A certificate for 127.0.0.1, made once by openssl, which the client is told to trust: the
// check speaks only https.
const QSslConfiguration& serverTls() {
    // The lambda runs on the first call and its result is kept, so openssl runs once per process
    // however many servers are made. The folder is static too, so the key files stay until the
    // program ends.
    static const QSslConfiguration config = [] {
        static QTemporaryDir dir;
        const QString key = dir.filePath("key.pem");
        const QString certificate = dir.filePath("certificate.pem");
        int status = -1;
        // The client connects by address, so the certificate has to carry that address as a
        // subjectAltName of type IP for the host check to pass. The -nodes option leaves the key
        // without a passphrase, which lets QSslKey read it directly below.
        test::run("openssl",
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key,
                   "-out", certificate},
                  &status);
        EXPECT_EQ(status, 0);
        QSslConfiguration server = QSslConfiguration::defaultConfiguration();
        const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificate);
        EXPECT_EQ(chain.size(), 1);
        server.setLocalCertificateChain(chain);
        QFile keyFile(key);
        EXPECT_TRUE(keyFile.open(QIODevice::ReadOnly));
        server.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
        // The client side is a changed copy of the default configuration, put back as the default.
        // Requests made without a configuration of their own therefore accept this certificate
        // from here to the end of the process, so this has to run before the first check connects.
        QSslConfiguration client = QSslConfiguration::defaultConfiguration();
        client.addCaCertificates(chain);
        QSslConfiguration::setDefaultConfiguration(client);
        return server;
    }();
    return config;
}

// Answers every request with one fixed response, or never when response is empty; with a
// pace, the body one byte at a time at that pace.
class VersionServer {
public:
    // The TLS settings are in place before listening starts. Port 0 lets the system pick a free
    // port, which site() reads back, so servers in different tests do not collide on a fixed
    // number.
    explicit VersionServer(QByteArray response, int paceMs = 0) : response_(std::move(response)) {
        server_.setSslConfiguration(serverTls());
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [=, this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
                    // A request can arrive in pieces, so it is collected until the blank line that
                    // ends its head. The buffer belongs to the server, not to the connection, and
                    // is not cleared: a second check against the same server appends to it, and
                    // request() still begins with the first request.
                    request_ += socket->readAll();
                    // With an empty response the connection stays open and silent, which leaves
                    // the client to its own time-out.
                    if (!request_.contains("\r\n\r\n") || response_.isEmpty())
                        return;
                    if (paceMs <= 0) {
                        socket->write(response_);
                        socket->disconnectFromHost();
                        return;
                    }
                    // The head at once, then the body byte by byte.
                    sent_ = response_.indexOf("\r\n\r\n") + 4;
                    socket->write(response_.left(sent_));
                    // The timer is a child of the socket and goes away with it, so no tick reaches
                    // a deleted socket.
                    auto* pace = new QTimer(socket);
                    QObject::connect(pace, &QTimer::timeout, socket, [this, socket, pace] {
                        // The connection is closed on the tick after the last byte: a body of 45
                        // bytes takes 45 ticks, and the 46th disconnects.
                        if (sent_ >= response_.size()) {
                            pace->stop();
                            socket->disconnectFromHost();
                            return;
                        }
                        socket->write(response_.mid(sent_++, 1));
                    });
                    pace->start(paceMs);
                });
            }
        });
    }
    QString site() const {
        return QStringLiteral("https://127.0.0.1:%1").arg(server_.serverPort());
    }
    QByteArray request() const { return request_; }
    // Stays 0 unless a pace was given, since the unpaced branch writes the response without
    // counting.
    qsizetype sent() const { return sent_; }

private:
    QSslServer server_;
    QByteArray response_;
    QByteArray request_;
    qsizetype sent_ = 0;
};

// Content-Length is taken from the body, so a reply is complete in itself. The extra text is set
// between two header lines and must therefore end with its own line break, as the Location header
// in the redirect case does.
QByteArray reply(int status, const QByteArray& body, const QByteArray& extra = {}) {
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: text/plain\r\n" + extra +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

// Each value is written on the line below its key, which is the layout that getplistinfo reads.
// The four-part version is the one the tests vary.
void writePlist(const test::AppFolder& folder, const QString& version) {
    QDir().mkpath(folder.path() + "/Contents");
    test::writeAll(folder.path() + "/Contents/Info.plist",
                   ("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n"
                    "\t<key>CFBundleName</key>\n\t<string>Quillstamp</string>\n"
                    "\t<key>CFBundleVersion</key>\n\t<string>" +
                    version + "</string>\n</dict>\n</plist>\n")
                       .toUtf8());
}

// Collects what an UpdateCheck says through its three callbacks: plain messages, yes-or-no
// questions and addresses to open. The answer is what the question callback returns, yes by
// default.
struct Said {
    QStringList messages;
    QStringList questions;
    QList<QUrl> opened;
    bool answer = true;
};

// Runs one check against the server and returns what it said.
Said check(const QString& site, bool show, bool arm = false, int timeout = 3000) {
    preferences::writeText(kWebsiteKey, site);
    // The callbacks hold this object by reference, so it is declared before the check and outlives
    // it.
    Said said;
    UpdateCheck updates;
    updates.setTimeout(timeout);
    updates.setArm(arm);
    updates.setSpeaker({[&](const QString& text) { said.messages << text; },
                        [&](const QString& text) {
                            said.questions << text;
                            return said.answer;
                        },
                        [&](const QUrl& url) { said.opened << url; }});
    QSignalSpy done(&updates, &UpdateCheck::finished);
    updates.CheckforUpdates(show);
    // The spy waits 5 seconds longer than the check's own time-out, so a server that does not
    // answer is reported by the check itself and not as a failed wait. The signal has to come from
    // the event loop, because wait() does not count one emitted inside CheckforUpdates.
    EXPECT_TRUE(done.wait(timeout + 5000));
    return said;
}

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override { writePlist(folder, "4.3.7.625"); }
    void TearDown() override { preferences::writeText(kWebsiteKey, QString()); }
    test::AppFolder folder;
};

TEST_F(UpdateCheckTest, OutcomesAgainstTheServer) {
    const QString unreachable = kUnreachableMessage;
    const QString current = kUpToDateMessage;
    const QString offer =
        "There is an Updated Version 4.3.8 available. Do You Want to Download It Now ?";
    struct Case {
        const char* what;
        QByteArray response;
        QString shown;   // with show true
        QString offered; // the question, asked also with show false
    };
    // The installed version compares as 4.3.7, without its fourth part, so a reply of 4.3.7 counts
    // as equal. Surrounding white space is trimmed, but a body of 105 bytes is refused even though
    // it starts with a newer version. The word google, in mixed case here, suppresses the offer of
    // 4.9.9, and a 404 counts as unreachable even with a valid version in its body.
    const QList<Case> cases{
        {"equal", reply(200, "4.3.7"), current, {}},
        {"newer", reply(200, "4.3.8"), {}, offer},
        {"older", reply(200, "4.3.6"), current, {}},
        {"trimmed", reply(200, "\n  4.3.8 \r\n\n"), {}, offer},
        {"google with a higher number", reply(200, "4.9.9 GooGle"), current, {}},
        {"error page", reply(200, "<html><body>Oops</body></html>"), unreachable, {}},
        {"not found", reply(404, "4.3.8"), unreachable, {}},
        {"redirect is not followed",
         reply(302, "", "Location: http://127.0.0.1:1/ver\r\n"),
         unreachable,
         {}},
        {"empty", reply(200, ""), unreachable, {}},
        {"longer than a version file", reply(200, "4.3.8" + QByteArray(100, ' ')), unreachable, {}},
    };
    for (const Case& c : cases) {
        // A new server for each case starts with an empty request buffer, so the check of the
        // request line sees this case's first request.
        VersionServer server(c.response);
        const Said asked = check(server.site(), true);
        EXPECT_EQ(asked.messages, c.shown.isEmpty() ? QStringList() : QStringList{c.shown})
            << c.what;
        EXPECT_EQ(asked.questions, c.offered.isEmpty() ? QStringList() : QStringList{c.offered})
            << c.what;
        EXPECT_TRUE(server.request().startsWith("GET /ver/quillstamp.txt HTTP/1.1")) << c.what;

        // The same reply without show: messages are dropped, while the question about a newer
        // version is still asked.
        const Said silent = check(server.site(), false);
        EXPECT_EQ(silent.messages, QStringList()) << c.what;
        EXPECT_EQ(silent.questions, asked.questions) << c.what;
    }
}

TEST_F(UpdateCheckTest, VersionsCompareAsNumbers) {
    writePlist(folder, "4.3.9.700");
    // Compared as text, 4.3.10 would sort before 4.3.9 because 1 comes before 9; as numbers, 10 is
    // greater than 9 and the update is offered.
    VersionServer server(reply(200, "4.3.10"));
    const Said said = check(server.site(), false);
    ASSERT_EQ(said.questions.size(), 1);
    EXPECT_TRUE(said.questions.first().contains("4.3.10"));
}

TEST_F(UpdateCheckTest, YesOpensTheInstallerOfTheProcessor) {
    // A two-part version is enough: 5 against 4 decides in the first part.
    VersionServer server(reply(200, "5.0"));
    Said said = check(server.site(), false, /*arm=*/true);
    EXPECT_EQ(said.opened, QList<QUrl>{QUrl(server.site() + "/download/quillstamp-arm64.dmg")});
    said = check(server.site(), false, /*arm=*/false);
    EXPECT_EQ(said.opened, QList<QUrl>{QUrl(server.site() + "/download/quillstamp.dmg")});
}

TEST_F(UpdateCheckTest, NoOpensNothing) {
    VersionServer server(reply(200, "5.0"));
    preferences::writeText(kWebsiteKey, server.site());
    Said said;
    said.answer = false;
    UpdateCheck updates;
    // Wired by hand because check() answers yes. Show is true in this test, so it also proves that
    // a refusal is not followed by a message.
    updates.setSpeaker({[&](const QString& text) { said.messages << text; },
                        [&](const QString&) { return false; },
                        [&](const QUrl& url) { said.opened << url; }});
    QSignalSpy done(&updates, &UpdateCheck::finished);
    updates.CheckforUpdates(true);
    ASSERT_TRUE(done.wait(5000));
    EXPECT_TRUE(said.opened.isEmpty());
    EXPECT_TRUE(said.messages.isEmpty());
}

TEST_F(UpdateCheckTest, NoServerAndTimeOutCannotBeReached) {
    QString closedSite;
    {
        // The probe borrows a free port and gives it up at the end of the block, which leaves an
        // address where nothing listens and the connection is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedSite = QStringLiteral("https://127.0.0.1:%1").arg(probe.serverPort());
    }
    EXPECT_EQ(check(closedSite, true).messages, QStringList{kUnreachableMessage});
    EXPECT_EQ(check(closedSite, false).messages, QStringList());

    // Braces are needed here: with parentheses the line would declare a function. The empty
    // response makes the server accept the connection and stay silent, so the 300 ms time-out ends
    // the check.
    VersionServer silent{QByteArray()};
    EXPECT_EQ(check(silent.site(), true, false, 300).messages, QStringList{kUnreachableMessage});
}

// A server that sends its reply a byte at a time keeps the check no longer than its time-out.
TEST_F(UpdateCheckTest, TheTimeOutBoundsTheWholeCheck) {
    // The body is 5 + 40 = 45 bytes, about 4.5 seconds at 100 ms a byte, against a time-out of 1
    // second. A time-out that started again with each byte received would not fire.
    const QByteArray response = reply(200, "4.3.8" + QByteArray(40, ' '));
    VersionServer slow(response, 100);
    const Said said = check(slow.site(), true, false, 1000);
    EXPECT_EQ(said.messages, QStringList{kUnreachableMessage});
    EXPECT_TRUE(said.questions.isEmpty());
    EXPECT_LT(slow.sent(), response.size()) << "the check waited for the whole reply";
}

// An accepted setting is https with a host and, if given, a port; outer spaces and a final slash
// are removed. Another scheme, a missing host, a user name, a path or a query makes websiteurl()
// fall back to the built-in site.
TEST_F(UpdateCheckTest, OnlyAnHttpsAddressOfAHostIsTaken) {
    const QString builtin = kDefaultWebsite;
    const struct {
        const char* setting;
        QString taken;
    } cases[] = {
        {"https://updates.example.org", "https://updates.example.org"},
        {" https://updates.example.org:8443/ ", "https://updates.example.org:8443"},
        {"http://updates.example.org", builtin},
        {"ftp://updates.example.org", builtin},
        {"file:///etc", builtin},
        {"https://", builtin},
        {"https://user@updates.example.org", builtin},
        {"https://updates.example.org/elsewhere", builtin},
        {"https://updates.example.org?x=1", builtin},
        {"updates.example.org", builtin},
        {"", builtin},
    };
    for (const auto& c : cases) {
        preferences::writeText(kWebsiteKey, c.setting);
        EXPECT_EQ(websiteurl(), c.taken) << c.setting;
    }
}

// With no installed version to compare against, even 9.9.9 leads to the up-to-date message and not
// to an offer.
TEST_F(UpdateCheckTest, WithoutInfoPlistNothingIsOffered) {
    QFile::remove(folder.path() + "/Contents/Info.plist");
    EXPECT_EQ(getplistinfo("CFBundleVersion"), "Not Found");
    VersionServer server(reply(200, "9.9.9"));
    const Said said = check(server.site(), true);
    EXPECT_EQ(said.messages, QStringList{kUpToDateMessage});
    EXPECT_TRUE(said.questions.isEmpty());
}

TEST(GetPlistInfoTest, ReadsTheLineAfterTheKey) {
    test::AppFolder folder;
    writePlist(folder, "1.2.3.4");
    EXPECT_EQ(getplistinfo("CFBundleVersion"), "1.2.3.4");
    EXPECT_EQ(getplistinfo("  cfbundleversion "), "1.2.3.4") << "trimmed, any case";
    EXPECT_EQ(getplistinfo("CFBundleName"), "Quillstamp");
    EXPECT_EQ(getplistinfo("CFBundleIdentifier"), "Not Found");
    EXPECT_EQ(currentversiontext(), "1.2.3");
    writePlist(folder, "1.2");
    EXPECT_EQ(currentversiontext(), "1.2");
    // A value on the key's own line is not found.
    test::writeAll(folder.path() + "/Contents/Info.plist",
                   "<key>CFBundleVersion</key><string>4.3.7</string>\n");
    EXPECT_EQ(getplistinfo("CFBundleVersion"), "Not Found");
}

TEST(GetPlistInfoTest, TheBuiltApplicationFolderCarriesItsVersion) {
    places::setApplicationFolder(QS_TEST_APP_DIR);
    EXPECT_EQ(getplistinfo("CFBundleVersion"), "4.3.7.625");
    EXPECT_EQ(currentversiontext(), "4.3.7");
    // The folder is set back so that the built application's path does not carry over into later
    // tests.
    places::setApplicationFolder(QString());
}

} // namespace
} // namespace qs
