#pragma once

#include "form/trade/ISpinBoxPriceProvider.h"
#include "localCondOrder/CondOrderDialogServices.h"
#include "localCondOrder/manager/LocalGridCondManager.h"
#include "model/GridCondModel.h"
#include "model/OrderInputModel.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class LocalGridOrderConfirmDialogClass;
}

// The grid-order dialog: "新增网格单" makes one grid order per account of an
// entered order, "网格单修改" changes the five parameters of one stored grid
// order. Records go to the grid engine (LocalGridCondManager), which stores
// them on the store thread and answers on the GUI thread; the dialog waits
// for the answers (the window keeps running) and says which accounts it
// refused or the store refused before it closes. GUI thread.
class LocalGridOrderConfirmDialog : public QDialog, public ISpinBoxPriceProvider
{
    Q_OBJECT

public:
    LocalGridOrderConfirmDialog(const OrderInputModel &order, QWidget *parent = nullptr,
                                CondOrderDialogServices services = {});
    LocalGridOrderConfirmDialog(GridCondModel grid, QWidget *parent = nullptr, CondOrderDialogServices services = {});
    ~LocalGridOrderConfirmDialog() override;

    // The cycle box: "连续" is 0.
    double valueFromText(const QString &text, bool *ok) override;
    QString textFromValue(double value) override;

public slots:
    void okBtnSlot();

private:
    void setupForm();
    void applyCombinationLock();
    // The cycle count as typed ("连续" is 0), cut to a whole number; none
    // after telling the trader, for a text that is no count from 0 to the
    // box's maximum. The box's range admits a sign, so a typed "-5" stays
    // for this refusal instead of turning into "连续" (no limit).
    std::optional<int> typedCycles();
    // The OK button waits for count answers of the engine.
    void awaitAnswers(int count);
    // One answer: a refusal shown (failure when the engine gave no words),
    // the dialog closed after the last.
    LocalGridCondManager::Answer answerer(const QString &failure);

    std::unique_ptr<Ui::LocalGridOrderConfirmDialogClass> ui;
    const CondOrderDialogServices services;
    OrderInputModel order;
    // 0 new grid orders, 1 modify one.
    int mode = 0;
    GridCondModel grid;
    int m_awaited = 0;
};
