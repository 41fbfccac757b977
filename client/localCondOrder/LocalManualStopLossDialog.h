#pragma once

#include "localCondOrder/CondOrderDialogServices.h"
#include "model/InstrumentModel.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LocalPriceCondOrderModel.h"

#include <QDialog>

#include <memory>
#include <optional>

class QDoubleSpinBox;

namespace Ui {
class LocalManualStopLossDialogClass;
}

// "手动止盈止损": take-profit, stop-loss and trailing stop prices for one
// position of one account, turned on "保存" into price-conditional orders
// that close the position (isStopLossProfit 2) and handed to the price
// engine through its signalAddAnnouncedPriceCondOrderModel, which says
// "用户添加持仓条件单：…" once it stored the order (or that it did not). The
// take-profit and the stop of the same offset share an identifier, so that
// the engine drops the one when the other fires. The prices and the close volume are taken as
// typed (a price of 0 leaves its side out) or refused naming the field. The
// dialog keeps nothing after it closes and works on the copy of the position
// it was opened with. GUI thread.
class LocalManualStopLossDialog : public QDialog
{
public:
    LocalManualStopLossDialog(LOCInvestorPositionModel position, QWidget *parent = nullptr,
                              CondOrderDialogServices services = {});
    ~LocalManualStopLossDialog() override;

    // Sets the box to the calculator's price: the base price chosen moved
    // by the distance chosen, away from the position's side for a
    // take-profit and towards it for a stop (stopSide). The box stays as it
    // is for an unknown instrument, an instrument without tick or multiple,
    // and an average price of a position of 0.
    void setCalculatedPrice(const double &paramValue, const int &paramType, const int &basePriceType,
                            QDoubleSpinBox *target, bool stopSide);

private:
    // One side's choices read from the form.
    struct Side {
        bool stop = false;
        int orderPriceChoice = 0;
        int adjustTicks = 0;
    };

    // What the form shows, as typed.
    struct Entries {
        double takeProfit = 0.0;
        double stopPrice = 0.0;
        double trailing = 0.0;
        int closeVolume = 0;
        int profitTicks = 0;
        int stopTicks = 0;
    };
    // Nothing (after the box naming the field) when a box holds what no
    // order takes; the close volume is read only when a side has a price.
    std::optional<Entries> typedEntries();
    void save();
    void openCalculator(QDoubleSpinBox *target, bool stopSide);
    void setConditionTexts(int directionIndex);
    // Builds the side's first order and, on SHFE and INE, the order of the
    // other offset; sends those with a volume. Returns how many were sent.
    int buildSide(const Side &side, LocalPriceCondOrderModel order, const InstrumentModel &instrument,
                  int closeVolume, const QUuid &first, const QUuid &second);
    // Hands the order and its announcement to the engine when its volume is
    // above 0.
    bool send(const LocalPriceCondOrderModel &order);
    bool isLong() const;

    std::unique_ptr<Ui::LocalManualStopLossDialogClass> ui;
    const LOCInvestorPositionModel position;
    const CondOrderDialogServices services;
};
