#pragma once

#include <QMetaType>

// State of an algorithmic order; the values 0 to 2 are also the commands
// of the conditional-order list (run or resume, pause, stop).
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

    StrategyStatus_Run = StrategyStatus_Running,
    StrategyStatus_Pause = StrategyStatus_Paused,
    StrategyStatus_Stop = StrategyStatus_Stopped,
};

Q_DECLARE_METATYPE(StrategyStatus)
