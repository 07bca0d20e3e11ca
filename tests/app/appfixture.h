#pragma once

#include <QHostAddress>
#include <QString>
#include <QTcpServer>

namespace qs::test {

// A web address where nothing answers, so the start-up update check stays on this machine.
inline QString closedSite() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("https://127.0.0.1:%1").arg(probe.serverPort());
}

} // namespace qs::test
