#pragma once

#include "form/trade/AccountOrderItem.h"
#include "form/trade/OrderConfirmRow.h"
#include "form/trade/OrderConfirmRowWidgets.h"
#include "form/trade/OrderRequestModel.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

class CheckBoxTableHeaderView;
class QSpinBox;

namespace Ui {
class OrderConfirmDialog;
}

// "下单确认": shows one order request as a summary line and one row per
// account; the user drops accounts, edits volumes and picks a delay per
// account. On 确定 `resultItems` holds the kept rows and each kept account's
// delay choice is remembered in UserSettingManager until the program ends.
// A row's volume and delay are taken as typed: a number outside the box's
// range (more than the account can close, say) or no number is refused
// naming the account's field and the dialog stays open; what to do with a
// row of volume 0 is the caller's. The accounts whose ratio share of the
// order is 0 lots (OrderRequestModel::zeroShareAccounts) follow the rows
// as rows of their own, unticked, closed to ticking and saying why: they are
// named to the trader and never returned. Lives on the caller's stack for
// one exec(); GUI thread only.
class OrderConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    // Volume range of an opening order's row; a larger requested volume
    // widens it, so the dialog never sends less than was asked.
    static constexpr int kOpenVolumeMaximum = 1000;
    static constexpr int kDelayMaximum = 999;

    explicit OrderConfirmDialog(QWidget *parent = nullptr);
    ~OrderConfirmDialog() override;

    // Runs the dialog for the request over parent: the items to dispatch
    // when accepted, none otherwise.
    static std::optional<QList<AccountOrderItem>> confirm(QWidget *parent, const OrderRequestModel &request);

    // Once, before exec(). A close carries one closable entry per item, in
    // the order of the items.
    void setOrderData(const OrderRequestModel &request);

    // Rewrites "共%1手" from every row's volume, ticked or not.
    void updateVolumeTotal();

    // Filled by okButtonClicked; final once exec() returned Accepted.
    QList<AccountOrderItem> resultItems;
    // The critical box of a refused row (title, text); tests put in their own.
    std::function<void(const QString &title, const QString &text)> showMessage;

public slots:
    void okButtonClicked(bool checked = false);
    void resetButtonClicked(bool checked = false);
    void accountSelectAllCheckBoxStatusChanged(int column, bool state);
    void tableCellChangedSlot(int row, int column);

private:
    void buildTable();
    QString priceText() const;
    QString detailText() const;
    void fillRow(int row);
    // A row of an account whose ratio share is 0 lots: listed, never sent.
    void fillZeroShareRow(int row, const QString &accountName);
    // A closing row's volume box takes no more than the account can close;
    // a close-and-reverse takes all of it.
    void limitToClosable(QSpinBox *volume, int row);

    OrderRequestModel orderRequest;
    QList<OrderConfirmRowWidgets> rowWidgets;
    CheckBoxTableHeaderView *headerView = nullptr;
    QList<OrderConfirmRow> rows;
    std::unique_ptr<Ui::OrderConfirmDialog> ui;
};
