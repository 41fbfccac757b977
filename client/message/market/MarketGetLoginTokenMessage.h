#pragma once

#include "message/market/MarketMessageBase.h"

// The HTTP request for the login token that opens a market-data connection,
// and its answer. The HTTP sender records what it sent in random, segment and
// datetime and puts the decoded token into token (or sets result and message
// on failure). Used on the market-data manager's thread.
class MarketGetLoginTokenMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    MarketGetLoginTokenMessage() = default;

    // The token as it may appear in a log line: its first four characters (none
    // when it is short), "***" and its length; an empty token stays empty.
    static QString maskedToken(const QString &token);

    // Masks the token: the text ends up in log files.
    QString toString() override;

    QString random;
    QString segment;
    // Milliseconds since the epoch.
    qint64 datetime = 0;
    QString token;

protected:
    // "token" is read only when result is 0; every answer is accepted.
    bool fromJsonImpl(const QJsonObject &answer) override;
    // Adds a fresh "random" text, "segment" and the current "datetime".
    void toJsonImpl(QJsonObject &request) override;
};
