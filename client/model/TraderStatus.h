#pragma once

#include <QMetaType>
#include <QtGlobal>

// Connection state of a trading account. Only TraderStatus_Normal allows orders.
enum TraderStatus : qint32 {
    TraderStatus_NotConnected = 0,
    TraderStatus_Connecting = 1,
    TraderStatus_LoggingIn = 2,
    TraderStatus_Confirming = 3,
    TraderStatus_LoginFailed = 4,
    TraderStatus_Normal = 5,
    TraderStatus_ConfirmFailed = 6,
    TraderStatus_Disconnecting = 7,
    TraderStatus_Disconnected = 8,
    TraderStatus_ConnectError = 9,
};

Q_DECLARE_METATYPE(TraderStatus)
