#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class LocalManualStopLossPriceDialogClass;
}

// The stop-price calculator "计算止盈止损价": asks for a base price, a kind of
// distance and its size, and keeps the answer for the manual stop-loss
// dialog, which computes the price (LocalManualStopLossDialog::
// setCalculatedPrice). The size is taken as typed or refused naming the
// field, the calculator staying open. GUI thread; one modal question.
class LocalManualStopLossPriceDialog : public QDialog
{
public:
    explicit LocalManualStopLossPriceDialog(QWidget *parent = nullptr);
    ~LocalManualStopLossPriceDialog() override;

    // The answer, set by "确认": the distance's size (a fraction of the
    // position's margin for the margin kind, 0.1 being a tenth), its kind
    // (0 ticks, 1 amount, 2 margin ratio) and the base price (0 average
    // position price, 1 position cost, 2 last price).
    double paramValue = 0.0;
    int paramType = 0;
    int basePriceType = 0;

    // The critical box of a refused size (title, text); the opener puts in
    // its own.
    std::function<void(const QString &title, const QString &text)> showMessage;

private:
    std::unique_ptr<Ui::LocalManualStopLossPriceDialogClass> ui;
};
