#pragma once

#include <QMetaType>

// State of a price- or time-conditional order.
enum LocalCondOrderState : qint32 {
    // "正常": waiting for its condition.
    LocalCondOrderState_Normal = 0,
    // "已触发"
    LocalCondOrderState_Triggered = 1,
    // "已过期"
    LocalCondOrderState_Expired = 2,
    // "暂停"
    LocalCondOrderState_Paused = 3,
};

Q_DECLARE_METATYPE(LocalCondOrderState)
