/*
 * Turns the engine's settings into a table of nine text columns and back. The cells are the
 * working copy: the editors add or change rows as text, and save() parses the cells into a new
 * model. The three choice fields travel as their display texts, so the same lists serve both
 * directions. save() keeps the request number the engine gives it, and the dialog is accepted when
 * the answer with that number reports success.
 */
#include "localCondOrder/LocalAutoStopLossDialog.h"

#include "localCondOrder/DialogNumberBox.h"
#include "localCondOrder/manager/LocalAutoStopLossManager.h"
#include "ui_LocalAutoStopLossDialog.h"

#include <QLocale>
#include <QMessageBox>
#include <QSet>
#include <QTableWidgetItem>

#include <algorithm>
#include <cmath>

namespace {

// The position in each of these lists is the stored number: udTickType 1 is written as "金额(元)" and
// read back as 1. Changing the order would change what stored settings mean.
const QStringList stopPriceTexts = {QStringLiteral("持仓均价"), QStringLiteral("开仓均价"), QStringLiteral("每笔成交价")};
const QStringList udTickTexts = {QStringLiteral("价位"), QStringLiteral("金额(元)"), QStringLiteral("保证金比例(%)")};
const QStringList orderPriceTexts = {QStringLiteral("对手价"), QStringLiteral("市价"), QStringLiteral("最新价")};
const QString yes = QStringLiteral("是");
const QString no = QStringLiteral("否");
constexpr int columnCount = 9;

// A number outside the list gives an empty cell instead of an out-of-range access.
QString textOf(const QStringList &texts, int value)
{
    return value >= 0 && value < texts.size() ? texts.at(value) : QString();
}

// indexOf gives -1 for a text not in the list; max raises it to 0, the first choice, so the result
// is usable as a combo index.
int indexIn(const QStringList &texts, const QString &text)
{
    return std::max(0, texts.indexOf(text));
}

// Every digit the number has: "保存" reads the cells back, and six
// significant digits stored 1234567 as 1234570.
QString numberText(double value)
{
    // The shortest text that parses back to the same double, so 0.1 shows as 0.1 and opening and
    // saving again does not shift a value.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

LocalAutoStopLossDialog::LocalAutoStopLossDialog(QWidget *parent, LocalAutoStopLossManager *engine)
    : QDialog(parent)
    , ui(std::make_unique<Ui::LocalAutoStopLossDialogClass>())
    , engine(engine ? engine : LocalAutoStopLossManager::instance())
{
    ui->setupUi(this);
    // Set before the buttons are connected, since editorTexts() and saved() call it without
    // testing for an empty function.
    warningBox = [](QWidget *owner, const QString &title, const QString &text) {
        QMessageBox::warning(owner, title, text);
    };
    ui->tableWidget->setColumnCount(columnCount);
    ui->tableWidget->setHorizontalHeaderLabels(
        {QStringLiteral("品种/合约代码"), QStringLiteral("基准价格"), QStringLiteral("参数价格类型"),
         QStringLiteral("止损调整参数"), QStringLiteral("止盈调整参数"), QStringLiteral("追踪止损调整参数"),
         QStringLiteral("平仓价格类型"), QStringLiteral("平仓超价"), QStringLiteral("撤销平仓挂单")});

    // The parameter hides the member of the same name and may be null, so the member has to be
    // named through this.
    model = this->engine->autoStopLossSettings();
    for (auto it = model.details.cbegin(); it != model.details.cend(); ++it) {
        const AutoStopDetail &detail = it.value();
        appendRow({it.key(), textOf(stopPriceTexts, detail.stopPriceType), textOf(udTickTexts, detail.udTickType),
                   numberText(detail.stopLoss), numberText(detail.stopProfit), numberText(detail.moveStopLoss),
                   textOf(orderPriceTexts, detail.orderPriceType), QString::number(detail.orderUdTick),
                   detail.needCancelOrder ? yes : no});
    }

    connect(ui->tableWidget, &QTableWidget::cellClicked, this, [this] { loadSelectedRow(); });
    connect(ui->pushButton, &QPushButton::clicked, this, [this] { addRow(); });
    connect(ui->pushButton_5, &QPushButton::clicked, this, [this] { modifyRows(); });
    connect(ui->pushButton_2, &QPushButton::clicked, this, [this] { deleteRow(); });
    connect(ui->pushButton_3, &QPushButton::clicked, this, [this] { save(); });
    connect(ui->pushButton_4, &QPushButton::clicked, this, &QDialog::reject);
    // The signal can also carry answers to saves from elsewhere, which saved() filters out by
    // request number. With the dialog as context object, Qt drops the connection when the dialog
    // is destroyed.
    connect(this->engine, &LocalAutoStopLossManager::signalAutoStopLossSaved, this,
            [this](quint64 request, bool stored, QString why) { saved(request, stored, why); });
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header merely
// declares it.
LocalAutoStopLossDialog::~LocalAutoStopLossDialog() = default;

int LocalAutoStopLossDialog::stopPriceTypeFromText(const QString &text)
{
    return indexIn(stopPriceTexts, text);
}

int LocalAutoStopLossDialog::udTickTypeFromText(const QString &text)
{
    return indexIn(udTickTexts, text);
}

int LocalAutoStopLossDialog::orderPriceTypeFromText(const QString &text)
{
    return indexIn(orderPriceTexts, text);
}

void LocalAutoStopLossDialog::appendRow(const QStringList &texts)
{
    // The count before the insertion is the index of the new last row.
    const int row = ui->tableWidget->rowCount();
    ui->tableWidget->insertRow(row);
    setRowTexts(row, texts, true);
}

// The texts come in column order; without the code, writing starts at column 1 and the row keeps
// its key.
void LocalAutoStopLossDialog::setRowTexts(int row, const QStringList &texts, bool withCode)
{
    for (int column = withCode ? 0 : 1; column < columnCount; ++column) {
        QTableWidgetItem *item = ui->tableWidget->item(row, column);
        // An existing item is reused, because setItem() would delete it while modifyRows() still
        // walks over the item pointers of its selection. A new item belongs to the table.
        if (!item) {
            item = new QTableWidgetItem;
            ui->tableWidget->setItem(row, column, item);
        }
        item->setText(texts.value(column));
    }
}

std::optional<QStringList> LocalAutoStopLossDialog::editorTexts()
{
    // Ticks are whole (the row shows the whole part it takes); amounts and
    // percentages keep their fractions.
    const bool ticks = ui->comboBox_3->currentIndex() == 0;
    // The fourth entry, the closing offset, counts in ticks whatever unit the combo names; the
    // first three follow the combo.
    const struct {
        QString field;
        QDoubleSpinBox *box;
        bool inTicks;
    } boxes[] = {{tr("止损调整参数"), ui->doubleSpinBox_2, ticks},
                 {tr("止盈调整参数"), ui->doubleSpinBox_3, ticks},
                 {tr("追踪止损调整参数"), ui->doubleSpinBox_4, ticks},
                 {tr("平仓超价"), ui->doubleSpinBox, true}};
    QStringList numbers;
    for (const auto &entry : boxes) {
        const TypedNumberRule::Typed typed = DialogNumberBox::read(entry.field, entry.box);
        if (typed.refusal) {
            warningBox(this, typed.refusal->title, typed.refusal->text);
            return std::nullopt;
        }
        // With ticks chosen 2.7 becomes 2, with a percentage it stays 2.7. The offset must be
        // whole because save() reads it with toInt(), which gives 0 for a text with a fraction.
        numbers << numberText(entry.inTicks ? std::floor(typed.value) : typed.value);
    }
    // The order is that of the table's columns, so the fourth number comes after the closing price
    // type, in column 7.
    return QStringList{ui->lineEdit->text(), ui->comboBox->currentText(), ui->comboBox_3->currentText(),
                       numbers.at(0),        numbers.at(1),               numbers.at(2),
                       ui->comboBox_2->currentText(), numbers.at(3),      ui->checkBox_2->isChecked() ? yes : no};
}

void LocalAutoStopLossDialog::loadSelectedRow()
{
    // With several rows selected, the editors take the row of the first item in the list. A cell
    // without an item reads as empty text, which gives 0 or the first choice.
    const QList<QTableWidgetItem *> selected = ui->tableWidget->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = selected.first()->row();
    const auto cell = [this, row](int column) {
        const QTableWidgetItem *item = ui->tableWidget->item(row, column);
        return item ? item->text() : QString();
    };
    ui->lineEdit->setText(cell(0));
    ui->comboBox->setCurrentIndex(stopPriceTypeFromText(cell(1)));
    ui->comboBox_3->setCurrentIndex(udTickTypeFromText(cell(2)));
    ui->doubleSpinBox_2->setValue(cell(3).toDouble());
    ui->doubleSpinBox_3->setValue(cell(4).toDouble());
    ui->doubleSpinBox_4->setValue(cell(5).toDouble());
    ui->comboBox_2->setCurrentIndex(orderPriceTypeFromText(cell(6)));
    ui->doubleSpinBox->setValue(cell(7).toDouble());
    ui->checkBox_2->setChecked(cell(8) == yes);
}

void LocalAutoStopLossDialog::addRow()
{
    if (const std::optional<QStringList> texts = editorTexts())
        appendRow(*texts);
}

void LocalAutoStopLossDialog::modifyRows()
{
    const QList<QTableWidgetItem *> selected = ui->tableWidget->selectedItems();
    if (selected.isEmpty())
        return;
    // One whole row selected: its code is edited too; several keep theirs.
    const bool withCode = selected.size() == columnCount;
    // The editors are read once before a row is touched, so a refused number leaves the whole
    // selection unchanged.
    const std::optional<QStringList> texts = editorTexts();
    if (!texts)
        return;
    // selectedItems() lists cells, so two full rows give 18 items; the set makes each row be
    // written once.
    QSet<int> done;
    for (const QTableWidgetItem *item : selected) {
        if (done.contains(item->row()))
            continue;
        done.insert(item->row());
        setRowTexts(item->row(), *texts, withCode);
    }
}

void LocalAutoStopLossDialog::deleteRow()
{
    // The current row is -1 when the table has no current cell. The engine learns of the removal
    // at the next save.
    const int row = ui->tableWidget->currentRow();
    if (row >= 0)
        ui->tableWidget->removeRow(row);
}

void LocalAutoStopLossDialog::save()
{
    // Built from nothing rather than from the old model, so a rule whose row was deleted is
    // missing from the new set.
    AutoStopLossModel edited;
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        const QTableWidgetItem *codeItem = ui->tableWidget->item(row, 0);
        // The code is the key of the rule, so a row without one is left out.
        if (!codeItem || codeItem->text().isEmpty())
            continue;
        // False means the cell has no item, and the field then keeps the default AutoStopDetail
        // gives it.
        const auto cell = [this, row](int column, QString *text) {
            const QTableWidgetItem *item = ui->tableWidget->item(row, column);
            if (item)
                *text = item->text();
            return item != nullptr;
        };
        AutoStopDetail detail;
        QString text;
        if (cell(1, &text))
            detail.stopPriceType = stopPriceTypeFromText(text);
        if (cell(2, &text))
            detail.udTickType = udTickTypeFromText(text);
        if (cell(3, &text))
            detail.stopLoss = text.toDouble();
        if (cell(4, &text))
            detail.stopProfit = text.toDouble();
        if (cell(5, &text))
            detail.moveStopLoss = text.toDouble();
        if (cell(6, &text))
            detail.orderPriceType = orderPriceTypeFromText(text);
        if (cell(7, &text))
            detail.orderUdTick = text.toInt(nullptr, 10);
        if (cell(8, &text))
            detail.needCancelOrder = text == yes;
        // Inserting under an existing key replaces it: of two rows with the same code, the lower
        // one counts.
        edited.details.insert(codeItem->text(), detail);
    }
    model = edited;
    // Switched off before the hand-over, so a second click cannot replace the number being waited
    // for.
    ui->pushButton_3->setEnabled(false);
    // The number is known once the call returns, so the match in saved() relies on the answer
    // coming after that.
    savePending = engine->saveAutoStopLoss(edited);
}

void LocalAutoStopLossDialog::saved(quint64 request, bool stored, const QString &why)
{
    if (request != savePending)
        return;
    // Cleared and re-enabled on failure too, so the trader can correct the rows and save again.
    savePending = 0;
    ui->pushButton_3->setEnabled(true);
    if (!stored) {
        warningBox(this, QStringLiteral("错误"), why);
        return;
    }
    accept();
}
