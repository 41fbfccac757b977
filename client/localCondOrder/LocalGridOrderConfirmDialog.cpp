/*
 * Reads a grid order's parameters from the form, hands them to the grid engine on OK and stays
 * open until the engine has answered. One constructor prepares new grids for the accounts of an
 * entered order (mode 0), the other loads a stored grid to be modified (mode 1). okBtnSlot checks
 * the input and sets the number of answers to wait for before it calls the engine. The callback
 * made by answerer counts them down, and the last one closes the dialog.
 */
#include "localCondOrder/LocalGridOrderConfirmDialog.h"

#include "db/StoreRefusal.h"
#include "localCondOrder/CondOrderRowText.h"
#include "localCondOrder/DialogNumberBox.h"
#include "localCondOrder/manager/LocalGridCondManager.h"

#include "ui_LocalGridOrderConfirmDialog.h"

#include <QPointer>

#include <cmath>

namespace {

GridCondModel newGrid()
{
    GridCondModel grid;
    grid.buyParam = 1;
    grid.sellParam = 1;
    return grid;
}

} // namespace

LocalGridOrderConfirmDialog::LocalGridOrderConfirmDialog(const OrderInputModel &order, QWidget *parent,
                                                         CondOrderDialogServices services)
    : QDialog(parent)
    , ui(new Ui::LocalGridOrderConfirmDialogClass)
    , services(std::move(services))
    , order(order)
    , grid(newGrid())
{
    ui->setupUi(this);
    setWindowTitle(tr("新增网格单"));
    mode = 0;
    const QString accounts = CondOrderRowText::accounts(order.accounts);
    ui->label->setText(tr("合约：%1 账号：%2").arg(order.instrumentId, accounts));
    ui->spnCycleNum->provider = this;
    ui->spnBuyParam->setValue(grid.buyParam);
    ui->spnSellParam->setValue(grid.sellParam);
    // Must be set before applyCombinationLock, which looks the instrument up by this field.
    grid.instrumentid = order.instrumentId;
    applyCombinationLock();
    setupForm();
}

LocalGridOrderConfirmDialog::LocalGridOrderConfirmDialog(GridCondModel stored, QWidget *parent,
                                                         CondOrderDialogServices services)
    : QDialog(parent)
    , ui(new Ui::LocalGridOrderConfirmDialogClass)
    , services(std::move(services))
    , grid(std::move(stored))
{
    ui->setupUi(this);
    setWindowTitle(tr("网格单修改"));
    mode = 1;
    ui->label->setText(tr("合约：%1").arg(grid.instrumentid));
    ui->cbNowOrder->setEnabled(false);
    ui->spnCycleNum->provider = this;
    ui->cbAllTraded->setChecked(grid.isAllTraded);
    ui->spnBuyParam->setValue(grid.buyParam);
    ui->spnSellParam->setValue(grid.sellParam);
    ui->rbTriggerPriceType->setCurrentIndex(grid.triggerPriceType);
    ui->spnCycleNum->setValue(grid.cycleNum);
    // Runs after the stored values are in the form, so that for a combination the forced choices
    // replace them.
    applyCombinationLock();
    setupForm();
}

LocalGridOrderConfirmDialog::~LocalGridOrderConfirmDialog() = default;

void LocalGridOrderConfirmDialog::setupForm()
{
    // The display text comes from the provider, installed only now.
    ui->spnCycleNum->setValue(ui->spnCycleNum->value());
    ui->cbNowOrder->hide();
    ui->label_13->hide();
    connect(ui->okPtn, &QPushButton::clicked, this, &LocalGridOrderConfirmDialog::okBtnSlot);
    connect(ui->pushButton_2, &QPushButton::clicked, this, &QDialog::close);
}

void LocalGridOrderConfirmDialog::applyCombinationLock()
{
    InstrumentModel instrument;
    // An instrument that is not found is treated like an ordinary one: both inputs stay free.
    if (!services.findInstrument(grid.instrumentid, &instrument) || instrument.category != InstrumentModel::Combination)
        return;
    // A combination fills as a whole at its order price.
    ui->cbAllTraded->setChecked(true);
    ui->cbAllTraded->setEnabled(false);
    ui->rbTriggerPriceType->setCurrentIndex(1);
    ui->rbTriggerPriceType->setEnabled(false);
}

// The inverse of textFromValue. Text that is no number also gives 0, the value of 连续, so only ok
// tells the two apart; ok may be null.
double LocalGridOrderConfirmDialog::valueFromText(const QString &text, bool *ok)
{
    if (text == tr("连续")) {
        if (ok)
            *ok = true;
        return 0.0;
    }
    return text.toDouble(ok);
}

QString LocalGridOrderConfirmDialog::textFromValue(double value)
{
    // Six significant digits: 12 shows as 12 and 999999 in full, while 1000000 would turn into
    // 1e+06.
    return value == 0.0 ? tr("连续") : QString::number(value, 'g', 6);
}

// Judges the text in the box and not its value, so that an entry out of range is refused with a
// message. An empty result means the message has been shown.
std::optional<int> LocalGridOrderConfirmDialog::typedCycles()
{
    const QString typed = ui->spnCycleNum->text().trimmed();
    if (typed == tr("连续"))
        return 0;
    bool number = false;
    const double cycles = typed.toDouble(&number);
    const double most = ui->spnCycleNum->maximum();
    // The range is tested before the cast, since converting a double beyond int's range is
    // undefined; NaN fails the comparisons and is refused too. An entry of 2.7 passes and becomes
    // 2.
    if (number && cycles >= 0.0 && cycles <= most)
        return static_cast<int>(std::trunc(cycles));
    services.message(this, QMessageBox::Critical, tr("参数错误"),
                     tr("循环次数%1必须是0到%2之间的数（0为连续）").arg(typed, QString::number(std::trunc(most))));
    return std::nullopt;
}

void LocalGridOrderConfirmDialog::okBtnSlot()
{
    grid.isAllTraded = ui->cbAllTraded->isChecked();
    const TypedNumberRule::Typed buy = DialogNumberBox::read(tr("多单参数"), ui->spnBuyParam);
    const TypedNumberRule::Typed sell = DialogNumberBox::read(tr("空单参数"), ui->spnSellParam);
    // Both boxes have been read by now, but only the first refusal is shown, and the dialog stays
    // open for a correction.
    for (const TypedNumberRule::Typed &typed : {buy, sell}) {
        if (typed.refusal) {
            services.message(this, QMessageBox::Critical, typed.refusal->title, typed.refusal->text);
            return;
        }
    }
    grid.buyParam = int(buy.value);
    grid.sellParam = int(sell.value);
    const std::optional<int> cycles = typedCycles();
    // Tests whether there is a result, not whether it is zero: 0 cycles is valid and means 连续.
    if (!cycles)
        return;
    grid.cycleNum = *cycles;
    grid.triggerPriceType = ui->rbTriggerPriceType->currentIndex();

    LocalGridCondManager &engine = services.gridCondEngine();
    if (mode == 1) {
        // The trader must not take the old parameters for the new ones:
        // a refusal is shown before the dialog closes.
        awaitAnswers(1);
        engine.updateGridCondInfo(grid, answerer(tr("网格单修改失败！")));
        return;
    }
    grid.instrumentid = order.instrumentId;
    QList<GridCondModel> added;
    // grid serves as the template: each pass puts in one account, and append stores a copy.
    for (const OrderInputAccount &account : qAsConst(order.accounts)) {
        grid.accountId = account.accountId;
        grid.accountName = account.accountName;
        bool duplicate = false;
        for (const GridCondModel &stored : engine.gridConds())
            duplicate |= stored.instrumentid == grid.instrumentid && stored.accountId == grid.accountId;
        // Only this account is left out. If A already has a grid on the instrument and B has none,
        // A is named in the box and B's grid is still added.
        if (duplicate) {
            services.message(this, QMessageBox::Critical, tr("错误"),
                             tr("账号%1合约%2不能重复添加").arg(account.accountName, grid.instrumentid));
            continue;
        }
        added.append(grid);
    }
    // With nothing to send no answer would come, and waiting for one would keep the dialog open.
    if (added.isEmpty()) {
        accept();
        return;
    }
    // Set before the call, so that an answer given during it already finds the count. One answer
    // is expected per grid: three grids count 3, 2, 1, 0.
    awaitAnswers(added.size());
    engine.addGridCondInfo(added, answerer(tr("网格单添加失败！")));
}

void LocalGridOrderConfirmDialog::awaitAnswers(int count)
{
    m_awaited = count;
    // Keeps a second click from sending the same grids again while the answers are out.
    ui->okPtn->setEnabled(false);
    ui->okPtn->setText(tr("正在保存..."));
}

// The callback may outlive the dialog, so it holds a QPointer, which turns null when the dialog is
// destroyed. It touches widgets and therefore has to be run in the GUI thread.
LocalGridCondManager::Answer LocalGridOrderConfirmDialog::answerer(const QString &failure)
{
    QPointer<LocalGridOrderConfirmDialog> self(this);
    return [self, failure](bool stored, const QString &words) {
        // Closed meanwhile: the grid is stored or not all the same, and the
        // list shows which.
        if (!self)
            return;
        if (!stored)
            self->services.message(self, QMessageBox::Critical, tr("错误"), StoreRefusal::shown(failure, words));
        // A failed answer counts as well, so the dialog also closes after a refusal, once its
        // message has been read.
        if (--self->m_awaited == 0)
            self->accept();
    };
}
