#pragma once

#include <QList>
#include <QString>

#include <functional>

class QSettings;

// One market-data server: the TCP push channel at IP:Port and the HTTP API at
// "http://IP:HttpPort" + Url.
struct MarketServerAddress
{
    QString Name;
    QString IP;
    int Port = 0;
    int HttpPort = 0;
    // Path prefix of the HTTP API, with leading and trailing "/".
    QString Url;

    // IP and Url not blank, both ports within 1..65535.
    bool isValid() const;
};

MarketServerAddress defaultInnerMarketServer();
MarketServerAddress defaultOuterMarketServer();

// The servers' values lie in DefaultConfig.ini under the prefix immediately
// followed by the field name ("MarketAdress/Inner1IP"). Strings are trimmed; a
// missing or non-numeric port reads as 0; a missing name is defaultName.
MarketServerAddress readMarketServer(QSettings &settings, const QString &prefix,
                                     const QString &defaultName);
// The valid domestic servers 1, 2, 3 in that order. A missing or unreadable
// file reads as empty.
QList<MarketServerAddress> readInnerMarketServers(const QString &configPath);
// The configured overseas server when valid, otherwise the default one; its
// validity goes to *configured when given.
MarketServerAddress readOuterMarketServer(const QString &configPath, bool *configured = nullptr);
// The IP of the domestic server chosen last time, trimmed; empty when none.
QString readLastInnerIP(const QString &configPath);
// Remembers the chosen domestic server's IP; false (and logged) when the file
// could not be written.
bool writeLastInnerIP(const QString &configPath, const QString &ip);

// Offers the servers to the user, the one whose IP is lastInnerIP preselected;
// true with *selected set when the user accepted a choice.
using MarketServerPicker = std::function<bool(const QList<MarketServerAddress> &servers,
                                              const QString &lastInnerIP,
                                              MarketServerAddress *selected)>;
// The whole start-up choice against DefaultConfig.ini at configPath: offers
// the configured domestic servers through pick (not called when there are
// none), remembers an accepted valid choice in "MarketAdress/LastInnerIP", and
// stores the chosen domestic server and the configured overseas server in
// currentInnerMarketServer, currentOuterMarketServer and outerMarketConfigured.
void chooseMarketServers(const QString &configPath, const MarketServerPicker &pick);

// The servers of this run: defaults until main stores the user's choice and
// the configured overseas server, read-only afterwards.
extern MarketServerAddress currentInnerMarketServer;
extern MarketServerAddress currentOuterMarketServer;
extern bool outerMarketConfigured;
