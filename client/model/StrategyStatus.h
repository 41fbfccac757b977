#pragma once

#include <QMetaType>

// State of an algorithmic order.
enum StrategyStatus : qint32 {
    // "未开始"
    StrategyStatus_NotStarted = -1,
    // "运行中"
    StrategyStatus_Running = 0,
    // "暂停"
    StrategyStatus_Paused = 1,
    // "已停止"
    StrategyStatus_Stopped = 2,
    // "已完成"
    StrategyStatus_Finished = 3,
};

Q_DECLARE_METATYPE(StrategyStatus)
