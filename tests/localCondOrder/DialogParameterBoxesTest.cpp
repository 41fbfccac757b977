/*
 * Types text into number boxes of the conditional-order, manual-stop, grid and calculator dialogs,
 * presses the button and checks that the number is either taken as typed or refused with a message
 * naming the field. Two tables of cases drive it, with a new dialog for each case. The fixture's
 * run() opens the dialog and performs the typing once it shows; the outcome is then read from the
 * dialog's result, the recorded messages and what the engines were handed. Engine records build up
 * over the first table, so its closing checks depend on the order of the cases.
 */
#include "CondOrderDialogFixture.h"
#include "TypedEntry.h"

#include "localCondOrder/LocalCondOrderConfirmDialog.h"
#include "localCondOrder/LocalGridOrderConfirmDialog.h"
#include "localCondOrder/LocalManualStopLossDialog.h"
#include "localCondOrder/LocalManualStopLossPriceDialog.h"

#include <QPushButton>

#include <functional>
#include <memory>

namespace {

using DialogParameterBoxesTest = CondOrderDialogTest;

// Gives the least an order needs here: one lot for one account. The instrument must be one the
// fixture knows, as the dialogs look up their reference data there.
OrderInputModel enteredOrder(const char *instrument)
{
    OrderInputModel order;
    order.instrumentId = QString::fromLatin1(instrument);
    order.volume = 1;
    order.priceType = '1';
    order.accounts = {{QStringLiteral("1"), QStringLiteral("A"), 1.0}};
    return order;
}

// The counts and ticks of the dialogs keep what is typed as the price and
// volume boxes do: the button takes the number shown within the box's
// range, or refuses it naming the field and the dialog stays open.
TEST_F(DialogParameterBoxesTest, ParametersAreTakenAsTypedOrRefusedNamingTheField)
{
    // The fixture gives IF2501 a tick of 0.2, so bid and ask lie one tick either side of 3500. The
    // other two instruments get no quote.
    setQuote("IF2501", 3500, 3499.8f, 3500.2f);
    LOCInvestorPositionModel position;
    position.instrumentId = QStringLiteral("m2405");
    position.direction = LOCTradeDirectionType_Buy;
    position.position = position.yesterdayVolume = 2;
    position.lastPrice = 3550;
    position.accountName = QStringLiteral("880007");
    // Factories rather than dialogs, so that no typed text or closed state carries over from one
    // case to the next.
    const struct {
        const char *name;
        std::function<std::unique_ptr<QDialog>()> make;
        const char *button;
    } dialogs[] = {
        {"条件单", [&] { return std::make_unique<LocalCondOrderConfirmDialog>(enteredOrder("IF2501"), nullptr, services()); },
         "okPtn"},
        {"手动止盈止损",
         [&] { return std::make_unique<LocalManualStopLossDialog>(position, nullptr, services()); }, "pushButton_3"},
        {"网格单", [&] { return std::make_unique<LocalGridOrderConfirmDialog>(enteredOrder("rb2405"), nullptr, services()); },
         "okPtn"},
    };
    // The first number indexes the dialogs above. A null refusal means the entry is accepted;
    // otherwise it is the title and text joined as the fixture records them.
    const struct {
        int dialog;
        const char *box;
        const char *keys;
        const char *refusal;
    } cases[] = {
        {0, "spinBox", "-3", "参数错误|连续笔数-3必须在0到99之间"},
        {0, "spinBox", "", "参数错误|连续笔数为空，请输入连续笔数"},
        {0, "spinBox", "abc", "参数错误|连续笔数abc不是有效的整数"},
        {0, "spinBox", "1e20", "参数错误|连续笔数1e20必须在0到99之间"},
        {0, "spinBox", "3", nullptr},
        {1, "doubleSpinBox_2", "-2", "参数错误|止损调整价位-2必须在0到1000之间"},
        {1, "doubleSpinBox", "", "参数错误|止盈调整价位为空，请输入止盈调整价位"},
        {1, "doubleSpinBox", "2.5", "参数错误|止盈调整价位2.5不是有效的整数"},
        {1, "doubleSpinBox_2", "3", nullptr},
        {2, "spnBuyParam", "-1", "参数错误|多单参数-1必须在0到99之间"},
        {2, "spnSellParam", "abc", "参数错误|空单参数abc不是有效的整数"},
        {2, "spnBuyParam", "5", nullptr},
    };
    for (const auto &c : cases) {
        // Names the dialog, box and keys in a failure, since all cases share the same checks.
        SCOPED_TRACE(std::string(dialogs[c.dialog].name) + " " + c.box + " " + c.keys);
        messages.clear();
        // Each case starts without grids, so the single grid found after the loop comes from the
        // last case. The price orders are not cleared, as they are counted over the whole loop.
        for (const GridCondModel &stored : grid->gridConds())
            ASSERT_TRUE(grid->deleteGridCondInfo(stored.id));
        std::unique_ptr<QDialog> dialog = dialogs[c.dialog].make();
        QString shown;
        // The references captured stay valid because run() returns only after the dialog has
        // closed.
        const int result = run(*dialog, [&] {
            const QList<QAbstractSpinBox *> boxes = dialog->findChildren<QAbstractSpinBox *>();
            shown = typeAndClick(child<QAbstractSpinBox>(*dialog, c.box), QString::fromUtf8(c.keys),
                                 child<QPushButton>(*dialog, dialogs[c.dialog].button), boxes);
        });
        // The typed text must still stand after the click: 1e20 is neither cut to 99 nor wiped.
        EXPECT_EQ(shown.toStdString(), c.keys);
        if (c.refusal) {
            // Joining all messages also catches a second box, which would lengthen the text.
            EXPECT_EQ(messages.join('|').toStdString(), c.refusal);
            // The refusal leaves the dialog open, and run() then rejects it.
            EXPECT_EQ(result, QDialog::Rejected);
            continue;
        }
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(result, QDialog::Accepted);
    }
    // The condition, then the manual stop's stop and take-profit.
    ASSERT_EQ(priceAdded.size(), 3u);
    EXPECT_EQ(priceAdded[0].sumCond, 3);
    EXPECT_EQ(priceAdded[1].priceTick, 3);
    ASSERT_EQ(grid->gridConds().size(), 1);
    EXPECT_EQ(grid->gridConds().front().buyParam, 5);
}

// The calculator reports through its own showMessage and hands nothing to the engines, so refusals
// are gathered per case and the number is read from the dialog.
TEST_F(DialogParameterBoxesTest, CalculatorTakesItsSizeAsTypedOrRefusesIt)
{
    const struct {
        const char *keys;
        const char *refusal;
        double size;
    } cases[] = {
        {"-1", "参数错误|止盈止损参数-1必须在0到10000000000之间", 0},
        {"", "参数错误|止盈止损参数为空，请输入止盈止损参数", 0},
        {"abc", "参数错误|止盈止损参数abc不是有效的数字", 0},
        {"12.5", nullptr, 12.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        QStringList refusals;
        LocalManualStopLossPriceDialog calculator;
        calculator.showMessage = [&](const QString &title, const QString &text) { refusals << title + "|" + text; };
        QString shown;
        const int result = run(calculator, [&] {
            shown = typeAndClick(child<QAbstractSpinBox>(calculator, "doubleSpinBox_5"), QString::fromUtf8(c.keys),
                                 child<QPushButton>(calculator, "pushButton_3"));
        });
        EXPECT_EQ(shown.toStdString(), c.keys);
        // With no refusal the joined list is empty, which matches the empty text expected for a
        // null entry.
        EXPECT_EQ(refusals.join(' ').toStdString(), c.refusal ? c.refusal : "");
        EXPECT_EQ(result, c.refusal ? QDialog::Rejected : QDialog::Accepted);
        // A refused entry must leave the value at 0, so a caller never finds a half-read number
        // there.
        EXPECT_DOUBLE_EQ(calculator.paramValue, c.size);
    }
}

} // namespace
