#pragma once

#include "model/BrokerModel.h"

#include <QDialog>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

// Defines a trading server of the user's own (a custom broker): name, broker
// id, interface type and up to maxTradeAddresses front addresses. Mode 0
// adds one, mode 1 edits `broker`; the broker list changes only once the
// database took the change (TradeBrokerInfoManager). GUI thread only.
class CustomBrokerDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int maxTradeAddresses = 10;

    explicit CustomBrokerDialog(QWidget *parent = nullptr);

    // Whole-text check of one front address "a.b.c.d:port": each part 0-255
    // and the port 0-65535, all without leading zeros.
    static bool isValidTradeAddress(const QString &address);

    // Fills the editors from `broker` unless mode is 0.
    void loadBroker();

    int mode = 0;
    BrokerModel broker;

public slots:
    void addTradeAddressClickedSlot(bool checked = false);
    void deleteTradeAddressClickedSlot(bool checked = false);
    void tradeAddressSelectChangedSlot(int index);
    void saveButtonClickedSlot(bool checked = false);

private:
    void buildForm();
    // Name, broker id, interface type and the front addresses with their
    // add and delete buttons.
    QGridLayout *addBrokerRows();
    // "保存" and "取消", at the right of the bottom row.
    QHBoxLayout *addSaveButtons();
    // The address list and editor as wide as the widest address.
    void fitAddressFields();
    void critical(const QString &title, const QString &text);
    // The store's answer to a save.
    void answered(bool stored, const QString &words);

    QLineEdit *edtBrokerServerName = nullptr;
    QLineEdit *edtBrokerID = nullptr;
    QComboBox *cboBrokerType = nullptr;
    QComboBox *cboTradeServer = nullptr;
    QLineEdit *edtTradeServer = nullptr;
    QPushButton *btnTradeServerAdd = nullptr;
    QPushButton *btnTradeServerDelete = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
};
