#pragma once

#include <QObject>

// Context object of start-up's splash-text connection. It lives on the GUI
// thread, so texts that the market-data manager emits on its own thread arrive
// queued; deleting it ends the connection.
class MarketManagerSignalReceiveInMain : public QObject
{
    Q_OBJECT
};
