#include "localCondOrder/manager/TimeCondLoginDoor.h"

#include "manager/trade/TraderDataManager.h"

TimeCondLoginDoor::TimeCondLoginDoor(std::function<void()> ready)
    : m_ready(std::move(ready))
{
}

TimeCondLoginDoor::~TimeCondLoginDoor()
{
    close();
}

void TimeCondLoginDoor::open(TraderDataManager &traders)
{
    if (traders.addSingleAccountListener(this))
        m_traders.store(&traders);
}

void TimeCondLoginDoor::close()
{
    if (TraderDataManager *traders = m_traders.exchange(nullptr))
        traders->removeSingleAccountListener(this);
}

// A login tells the statement's state before the account turns normal; a
// statement the trader confirms later opens the door then. The check itself
// asks whether the account may send.
void TimeCondLoginDoor::traderStatusChanged(TraderData *data, TraderStatus status)
{
    if (data && status == TraderStatus_Normal)
        m_ready();
}

void TimeCondLoginDoor::settlementInfoConfirmChanged(TraderData *data, const LOCSettlementInfoConfirm &,
                                                     bool unconfirmed)
{
    if (data && !unconfirmed)
        m_ready();
}
