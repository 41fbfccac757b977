/*
 * Builds two INI texts around the ports of a simulator and writes them into one folder. write()
 * asks for the ports while it fills the texts, so the simulator has to know them by then. The
 * result is true only when both files were written.
 */
#include "support/SimulatedClientConfig.h"

#include "support/SimulatorProcess.h"

#include <QDir>
#include <QFile>

namespace {

// Truncating keeps the tail of a longer earlier text from staying behind. The folder has to exist
// already, since open() creates the file but no folder.
bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

} // namespace

const QString SimulatedClientConfig::brokerName = QStringLiteral("本地模拟期货一");
const QString SimulatedClientConfig::otherKindBrokerName = QStringLiteral("本地模拟期货三");

bool SimulatedClientConfig::write(const QString &dataDir, const SimulatorProcess &sim)
{
    const auto port = [&](const char *name) { return QString::number(sim.port(QLatin1String(name))); };
    const QString defaults = QStringLiteral("[Config]\nSegment=vorbek\n\n"
                                            "[MarketAdress]\nInner1Name=本地行情站点1\nInner1IP=127.0.0.1\n"
                                            "Inner1Port=%1\nInner1HttpPort=%2\nInner1Url=/vktquote2/\n"
                                            "LastInnerIP=\n\n"
                                            "[Service]\nUpgradeHost=127.0.0.1\nUpgradePort=%3\n"
                                            "IpLookupHost=127.0.0.1\nIpLookupPort=%4\n\n"
                                            "[Market]\nTokenSegment=mirok_te_lu_sa_bo_273\n")
                                 .arg(port("market_tcp"), port("market"), QString::number(sim.upgradePort()),
                                      QString::number(sim.ipLookupPort()));
    // %3 stands in both entries and arg() fills each place, so the two brokers share the
    // broker_tcp port and differ in their ids, name and kind.
    const QString brokers = QStringLiteral("12\n[Broker]\nBrokerListStr=\"9001;9999;%1;VKTSIM;mn;127.0.0.1:%3;"
                                           "simulator_app;0000000000000000;simulator|"
                                           "9004;6666;%2;CYD;mn;127.0.0.1:%3;"
                                           "simulator_app;0000000000000000;simulator\"\n")
                                .arg(brokerName, otherKindBrokerName, port("broker_tcp"));
    const QDir dir(dataDir);
    // A failed first write skips the second, so after false the folder may hold a new file beside
    // an old or absent one.
    return writeFile(dir.filePath(QStringLiteral("DefaultConfig.ini")), defaults)
           && writeFile(dir.filePath(QStringLiteral("BrokerConfig.ini")), brokers);
}
