#pragma once

#include "form/trade/panel/TradePanelServices.h"
#include "manager/trade/TraderDataManager.h"
#include "model/AccountModel.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class EditAccountRatioDialogClass;
}

// Changes one account's volume ratio, the factor order entry multiplies the
// entered volume by while ratio ordering is on. Saves the ratio itself and
// closes only once the store answered that it was stored (the window runs
// meanwhile); a refusal is shown in the dialog. GUI thread, run modally.
class EditAccountRatioDialog : public QDialog
{
    Q_OBJECT

public:
    // Writes the account to the database and answers on the GUI thread.
    using Save =
        std::function<void(const AccountModel &account, unsigned fields, TradePanelServices::StoreAnswer answer)>;

    // Ratios outside (0, kMaxRatio] would switch an account off without a
    // word or multiply every order; they are refused.
    static constexpr double kMaxRatio = 100.0;

    // An empty save uses TradeAccountInfoManager, a null traders the
    // process-wide trader data (for its ratio signal).
    EditAccountRatioDialog(TraderDataManager::TraderData *account, QWidget *parent = nullptr, Save save = {},
                           TraderDataManager *traders = nullptr);
    ~EditAccountRatioDialog() override;

    // The ratio of a text: a number in (0, kMaxRatio], otherwise nothing.
    static std::optional<double> parseRatio(const QString &text);

    // The value last read from the line edit; 0 until confirmed.
    double ratio = 0.0;

private:
    void confirm(TraderDataManager::TraderData *account, const Save &save, TraderDataManager *traders);
    void answered(const QString &tradeId, bool stored, const QString &words, TraderDataManager *traders);

    std::unique_ptr<Ui::EditAccountRatioDialogClass> ui;
};
