#pragma once

#include "manager/trade/ITraderDataSingleAccountListener.h"

#include <atomic>
#include <functional>

class TraderDataManager;

// The time engine's door of an account's login: a time order due while its
// account was not logged in (the client starting, a link down) is checked
// as soon as the account may send (logged in, its statement confirmed), not
// only at the next 15 s check, which may fall past the order's window.
//
// Threads: open and close on the GUI thread; the trader data calls the
// listener operations there, and ready hands the account to the engine's
// thread.
class TimeCondLoginDoor : public ITraderDataSingleAccountListener
{
public:
    // Called when an account logged in, or its statement was confirmed: it
    // may send now, unless the other is still missing.
    explicit TimeCondLoginDoor(std::function<void()> ready);
    ~TimeCondLoginDoor() override;

    // Listens to the trader data (whose registration tells every account's
    // status again) until close.
    void open(TraderDataManager &traders);
    void close();

    void traderStatusChanged(TraderData *data, TraderStatus status) override;
    void settlementInfoConfirmChanged(TraderData *data, const LOCSettlementInfoConfirm &confirm,
                                      bool unconfirmed) override;

private:
    std::function<void()> m_ready;
    std::atomic<TraderDataManager *> m_traders{nullptr};
};
