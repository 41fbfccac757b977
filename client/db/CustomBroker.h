#pragma once

#include "db/SqlEntityMapping.h"

#include <QString>

// One of the user's own broker servers (one BrokerModel). A row of the table CustomBroker.
class CustomBroker
{
public:
    CustomBroker() = default;
    CustomBroker(const CustomBroker &other) = default;
    CustomBroker &operator=(const CustomBroker &other) = default;
    virtual ~CustomBroker() = default;

    static const SqlEntityMapping<CustomBroker> &mapping();

    int id = 0;
    QString broker_cd;
    QString broker_name;
    QString server_type;
    // The trade front addresses joined with ";".
    QString trade_address;
    QString broker_tab;
    // The one-byte custom flag of BrokerModel, widened.
    int custom_flag = 0;
};
