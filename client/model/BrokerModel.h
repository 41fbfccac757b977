#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// One broker (trading server) entry: either an entry of the broker
// configuration file or a user-defined broker row.
class BrokerModel
{
public:
    // Parts of a configuration entry: id;code;name;serverType;tab;
    // addresses (","-separated);appId;authCode;productInfo.
    static constexpr int configEntryPartCount = 9;

    // Fills `broker` from one ";"-separated entry of the broker configuration
    // file. Returns false, logging why, for an entry with fewer than nine
    // parts or whose id is not a positive number; `broker` is then untouched.
    static bool parseConfigEntry(const QString &entry, BrokerModel &broker);

    qint64 id = 0;
    // Passed to the broker API; the adapters use the part after the first ","
    // when the code contains one.
    QString brokerCode;
    QString brokerName;
    // Custom flag of a user-defined broker; 0 for configured brokers.
    quint8 customFlag = 0;
    // Selects the broker adapter kind.
    QString serverType;
    // Heading under which the broker catalogue lists the broker: the first
    // character of the name for configured brokers (a NUL character for an
    // empty name), empty for user-defined brokers, which are not stored with
    // one.
    QString groupKey;
    // Tab of the broker-selection dialog; "custom" for user-defined brokers,
    // whose app id, authentication code and product info the user types.
    QString brokerTab;
    // Defaults that the login dialog offers.
    QString appId;
    QString authCode;
    QString productInfo;
    // Trade front addresses.
    QStringList tradeAddresses;
};

Q_DECLARE_METATYPE(BrokerModel)
