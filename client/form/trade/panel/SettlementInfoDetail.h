#pragma once

#include "manager/trade/ITraderDataSingleAccountListener.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class TraderDataManager;

namespace Ui {
class SettlementInfoDetailClass;
}

// An account's settlement statement of a chosen trading day or month: the
// query goes to the account's trade unit and the answer comes back through
// the trader data's listener interface. GUI thread, run modally.
class SettlementInfoDetail : public QDialog, public ITraderDataSingleAccountListener
{
    Q_OBJECT

public:
    // Sends a day ("yyyyMMdd") or month ("yyyyMM") query for the account.
    using Query = std::function<void(const QString &accountKey, const QString &date)>;

    // An empty query uses the process-wide trade engine, a null traders the
    // process-wide trader data.
    explicit SettlementInfoDetail(QString accountKey, QWidget *parent = nullptr, Query query = {},
                                  TraderDataManager *traders = nullptr);
    ~SettlementInfoDetail() override;

    void settlementInfoQueried(TraderData *account, const LOCSettlementInfo &info) override;

private:
    QString accountKey;
    QString dateText;
    std::unique_ptr<Ui::SettlementInfoDetailClass> ui;
    Query query;
    TraderDataManager *traders = nullptr;
};
