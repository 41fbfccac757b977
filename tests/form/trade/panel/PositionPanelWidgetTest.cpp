#include "form/trade/panel/PositionPanelWidget.h"

#include "TradePanelTestServices.h"
#include "form/trade/panel/TradePanelTable.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/trade/CancelRecord.h"
#include "support/SelectedRowPaint.h"
#include "support/WaitFor.h"
#include "support/WholeText.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

LOCInvestorPositionModel held(const QString &tradeId, const QString &instrument, int volume, double open,
                              double lastPrice)
{
    LOCInvestorPositionModel p;
    p.accountId = tradeId;
    p.accountName = "acc" + tradeId;
    p.instrumentId = instrument;
    p.position = volume;
    p.yesterdayVolume = volume;
    p.yesterdayAveragePrice = open;
    p.openAveragePrice = open;
    p.lastPrice = lastPrice;
    p.positionProfitByTrade = (lastPrice - open) * volume;
    p.openCost = volume ? open * volume : 0;
    return p;
}

// A sell close of one rebar lot, working.
LOCOrderModel workingLongClose()
{
    LOCOrderModel closing;
    closing.instrumentId = "rb2405";
    closing.direction = LOCTradeDirectionType_Sell;
    closing.offset = LOCTradeOffsetType_Close;
    closing.volumeRemaining = 1;
    closing.status = LOCTradeOrderStatusType_NoTrade;
    return closing;
}

class PositionPanelWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t.services.reference = [](const QString &id) -> std::optional<PositionTableBuilder::Reference> {
            if (id == "T2406") {
                PositionTableBuilder::Reference bond;
                bond.instrument.instrumentID = id;
                bond.instrument.priceTick = 0.005;
                bond.instrument.tickDecimals = 3;
                bond.instrument.expireDate = "0";
                bond.product.productID = "T";
                bond.product.name = "十年期国债";
                bond.product.tickDecimals = 3;
                return bond;
            }
            if (id != "rb2405")
                return std::nullopt;
            PositionTableBuilder::Reference ref;
            ref.instrument.expireDate = "0";
            ref.product.productID = "rb";
            ref.product.name = "螺纹钢";
            ref.product.exchange = "SHFE";
            ref.product.tickDecimals = 4;
            return ref;
        };
        t.services.quote = [](const QString &id) {
            InstrumentQuoteModel q;
            q.instrumentID = id;
            q.bidPrice1 = 3900;
            q.askPrice1 = 3901;
            return q;
        };
        panel = std::make_unique<PositionPanelWidget>(nullptr, t.services);
        panel->resize(900, 400);
        panel->show();
    }

    QString text(int row, int column) { return panel->dataTable()->item(row, column)->text(); }

    TradePanelTestServices t;
    std::unique_ptr<PositionPanelWidget> panel;
};

TEST_F(PositionPanelWidgetTest, RowTextsDecimalsAndAbsentRatios)
{
    t.add(1, "acc1", TraderStatus_Normal);
    panel->updatePositions({held("1", "rb2405", 2, 3950, 3960), held("1", "xx", 0, 0, 0)},
                           TraderDataManagerTypes::PositionChangeType_Init);
    ASSERT_TRUE(waitFor([&] { return panel->rows().size() == 2 && panel->dataTable()->item(1, 20); }));
    EXPECT_EQ(text(0, 0), "螺纹钢");
    EXPECT_EQ(panel->frozenTable()->item(0, 0)->text(), "螺纹钢");
    EXPECT_EQ(text(0, 2), "--");
    EXPECT_EQ(text(0, 3), "买");
    EXPECT_EQ(text(0, 8), "3950.0000");
    EXPECT_EQ(text(0, 9), "10.0000");
    EXPECT_EQ(panel->dataTable()->item(0, 9)->foreground().color(), QColor(200, 0, 0));
    EXPECT_EQ(text(0, 11), QString::asprintf("%.2f%%", 20.0 / 7900 * 100));
    // No equity, no open cost, no product: no ratio, three decimals, no price.
    EXPECT_EQ(text(0, 13), "--");
    EXPECT_EQ(text(1, 0), "--");
    EXPECT_EQ(text(1, 8), "-");
    EXPECT_EQ(text(1, 9), "--");
    EXPECT_EQ(panel->dataTable()->item(1, 9)->foreground().color(), QColor(0, 0, 0));
    EXPECT_EQ(text(1, 11), "--");
    EXPECT_EQ(text(0, 19), "投机");
    EXPECT_EQ(text(0, 20), "acc1");

    // A sort by the ratio puts the row without one last in both orders.
    panel->dataTable()->horizontalHeader()->setSortIndicator(11, Qt::DescendingOrder);
    EXPECT_EQ(text(1, 1), "xx");
    panel->dataTable()->horizontalHeader()->setSortIndicator(11, Qt::AscendingOrder);
    EXPECT_EQ(text(1, 1), "xx");
    EXPECT_EQ(panel->sortColumn(), 11);
}

// A row reads whatever its side and profit, selected or not: each text
// stands out from the selection, a coloured one in its own colour where that
// reads, and from the rows unselected.
TEST_F(PositionPanelWidgetTest, EveryTextOfASelectedRowReads)
{
    t.add(1, "acc1", TraderStatus_Normal);
    LOCInvestorPositionModel sold = held("1", "rb2405", 1, 3970, 3960);
    sold.direction = LOCTradeDirectionType_Sell;
    sold.positionProfitByTrade = 10;
    panel->updatePositions({held("1", "rb2405", 2, 3950, 3960), sold, held("1", "xx", 0, 0, 0)},
                           TraderDataManagerTypes::PositionChangeType_Init);
    QTableWidget *table = panel->dataTable();
    ASSERT_TRUE(waitFor([&] { return panel->rows().size() == 3 && table->item(2, 20); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    QSet<QRgb> colours;
    expectEverySelectedRowReads(table, 3, colours);
    const QSet<QRgb> expected{TradePanelTable::red.rgb(), TradePanelTable::green.rgb(), QColor(0, 0, 0).rgb()};
    EXPECT_EQ(colours, expected);
    // Unselected, on the white rows and the grey one.
    colours.clear();
    expectOrdinaryRowsRead(table, colours);
    EXPECT_EQ(colours, expected);
    expectRenderedTextsRead(table);
}

// A bond future bought at 102.205 (tick 0.005) reads so in 开仓均价 and
// 持仓均价, in each account's row and, merged with the mouse, in the row of
// both accounts; a header click sorts by the average and the prices stay.
TEST_F(PositionPanelWidgetTest, ThreeDecimalAveragesReadWhole)
{
    t.add(1, "acc1", TraderStatus_Normal);
    t.add(2, "acc2", TraderStatus_Normal);
    panel->updatePositions({held("1", "T2406", 1, 102.205, 102.25), held("2", "T2406", 1, 102.215, 102.25)},
                           TraderDataManagerTypes::PositionChangeType_Init);
    ASSERT_TRUE(waitFor([&] { return panel->rows().size() == 2 && panel->dataTable()->item(1, 20); }));
    EXPECT_EQ(text(0, 8), "102.205");
    EXPECT_EQ(text(0, 14), "102.205");
    EXPECT_EQ(text(0, 9), "0.045");
    EXPECT_EQ(text(1, 8), "102.215");

    QTest::mouseClick(panel->findChild<QRadioButton *>("radioButtonCombine"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return panel->rows().size() == 1 && text(0, 20) == "acc1,acc2"; }));
    EXPECT_EQ(text(0, 8), "102.210");
    EXPECT_EQ(text(0, 14), "102.210");

    QTest::mouseClick(panel->findChild<QRadioButton *>("radioButtonSeparate"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return panel->rows().size() == 2 && panel->dataTable()->item(1, 20); }));
    QHeaderView *header = panel->dataTable()->horizontalHeader();
    // Twice: ascending, then descending; the columns refit between clicks.
    for (int click = 0; click < 2; ++click) {
        const int x = header->sectionViewportPosition(8) + header->sectionSize(8) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    ASSERT_EQ(panel->sortColumn(), 8);
    EXPECT_EQ(text(0, 8), "102.215");
    EXPECT_EQ(text(1, 8), "102.205");
}

// Profits made of prices carry binary noise: a flat position reads no loss,
// and its ratio never "-0.00%".
// Each account's unit valued its T2406 lot at the quote it last took, at
// its own moment (102.230 and 102.235). The panel shows every account's row
// at the one quote it reads for the instrument, in detail and merged alike:
// the same open price gives the same 盈利价差 and the same profit.
TEST_F(PositionPanelWidgetTest, RowsOfEveryAccountAreValuedFromOneQuote)
{
    InstrumentModel bond;
    bond.instrumentID = "T2406";
    bond.productID = "T";
    bond.exchange = "CFFEX";
    bond.priceTick = 0.005;
    bond.volumeMultiple = 10000;
    MarketInstrumentManager::instance()->setInstruments({bond});
    float lastPrice = 102.24f;
    t.services.quote = [&lastPrice](const QString &id) {
        InstrumentQuoteModel q;
        q.instrumentID = id;
        q.lastPrice = lastPrice;
        return q;
    };
    panel = std::make_unique<PositionPanelWidget>(nullptr, t.services);
    panel->resize(900, 400);
    panel->show();
    t.add(1, "acc1", TraderStatus_Normal);
    t.add(2, "acc2", TraderStatus_Normal);
    const auto valuedAt = [](const char *tradeId, double price) {
        LOCInvestorPositionModel p = held(tradeId, "T2406", 1, 102.2, price);
        p.openCost = 102.2 * 10000;
        p.positionProfitByTrade = (price - 102.2) * 10000;
        return p;
    };
    panel->updatePositions({valuedAt("1", 102.23), valuedAt("2", 102.235)},
                           TraderDataManagerTypes::PositionChangeType_Init);
    ASSERT_TRUE(waitFor([&] { return panel->rows().size() == 2 && panel->dataTable()->item(1, 20); }));
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(text(row, 9), "0.040") << row;
        EXPECT_EQ(text(row, 10), "400.00") << row;
    }

    QTest::mouseClick(panel->findChild<QRadioButton *>("radioButtonCombine"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return panel->rows().size() == 1 && text(0, 20) == "acc1,acc2"; }));
    EXPECT_EQ(text(0, 9), "0.040");
    EXPECT_EQ(text(0, 10), "800.00");

    // The next build reads the quote again; a quote without a price leaves
    // each account's own valuation.
    lastPrice = float(InstrumentQuoteModel::absentPrice);
    QTest::mouseClick(panel->findChild<QRadioButton *>("radioButtonSeparate"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return panel->rows().size() == 2 && panel->dataTable()->item(1, 20); }));
    EXPECT_EQ(text(0, 9), "0.030");
    EXPECT_EQ(text(1, 9), "0.035");
    MarketInstrumentManager::instance()->setInstruments({});
}

TEST_F(PositionPanelWidgetTest, MoneyColumnsShowNoNoise)
{
    t.add(1, "acc1", TraderStatus_Normal);
    LOCInvestorPositionModel flat = held("1", "rb2405", 2, 3950, 3950);
    flat.positionProfitByTrade = -4.5e-10;
    flat.positionProfit = -4.5e-10;
    panel->updatePositions({flat}, TraderDataManagerTypes::PositionChangeType_Init);
    ASSERT_TRUE(waitFor([&] { return panel->rows().size() == 1 && panel->dataTable()->item(0, 20); }));
    const QColor black(0, 0, 0);
    for (int column : {10, 15, 16, 17}) {
        EXPECT_EQ(text(0, column), "0.00") << column;
        EXPECT_EQ(panel->dataTable()->item(0, column)->foreground().color(), black) << column;
    }
    EXPECT_EQ(text(0, 11), "0.00%");
    EXPECT_EQ(panel->dataTable()->item(0, 11)->foreground().color(), black);
}

TEST_F(PositionPanelWidgetTest, CloseWithoutARowIsRefusedWithABox)
{
    panel->closePositionPercent(50);
    EXPECT_EQ(t.messages, QStringList{"无法平仓|当前未选中持仓"});
}

TEST_F(PositionPanelWidgetTest, ClearAllSkipsOfflineAccountsAndSendsNoClose)
{
    t.add(1, "acc1", TraderStatus_Disconnected);
    t.add(2, "acc2", TraderStatus_NotConnected);
    panel->updatePositions({held("1", "rb2405", 2, 3950, 3960)}, TraderDataManagerTypes::PositionChangeType_Init);
    ASSERT_TRUE(waitFor([&] { return panel->rows().size() == 1; }));
    panel->clearStorageSlot();
    EXPECT_EQ(t.logs, (QStringList{"1 用户执行了一键清仓", "3 账户acc1当前状态为已断开，无法撤单",
                                   "3 账户acc2当前状态为未连接，无法撤单"}));
    EXPECT_FALSE(panel->actionRunning());
    t.answer = false;
    t.logs.clear();
    panel->clearStorageSlot();
    EXPECT_TRUE(t.logs.isEmpty());
}

// The closes wait for every cancel's answer; a cancel the engine refuses at
// once (no unit runs the account here) is answered, and the lots its order
// still holds are named and left out instead of sent into a refusal. The
// close the engine could not send leaves the lots open, and the trader is
// told so in the log view and in a box.
TEST_F(PositionPanelWidgetTest, ClearAllClosesWhatIsFreeOnceEachCancelIsAnswered)
{
    TraderDataManagerTypes::TraderData *account = t.add(1, "acc1", TraderStatus_Normal);
    LOCInvestorPositionModel rb = held("1", "rb2405", 3, 3950, 3960);
    rb.direction = LOCTradeDirectionType_Buy;
    account->positions = {rb};
    LOCOrderModel closing = workingLongClose();
    closing.tradeId = "1";
    closing.accountName = "acc1";
    closing.orderKey = "1|1|7";
    account->orders = {closing};
    panel->updatePositions({rb}, TraderDataManagerTypes::PositionChangeType_Init);
    ASSERT_TRUE(waitFor([&] { return panel->rows().size() == 1; }));
    panel->clearStorageSlot();
    ASSERT_TRUE(waitFor([&] { return !panel->actionRunning(); }));
    const QStringList steps = t.logs.filter(QRegularExpression("撤单|平仓|清仓"));
    // The close goes to the engine, which has no unit for it either.
    ASSERT_EQ(steps.size(), 7) << steps.join('\n').toStdString();
    EXPECT_EQ(steps.at(0), "1 用户执行了一键清仓");
    EXPECT_EQ(steps.at(1), "1 " + CancelRecord::started(closing));
    EXPECT_EQ(steps.at(2), "3 用户acc1撤单未发出，客户端拒绝：未能找到该账户");
    EXPECT_EQ(steps.at(3), "3 账户acc1合约rb2405有1手仍在平仓挂单中，未再平仓");
    EXPECT_EQ(steps.at(4), "1 账号acc1开始平仓单。rb2405 卖 平仓 3900 2");
    EXPECT_TRUE(steps.at(5).startsWith("3 账号[acc1]下平仓单时返回了服务器端错误")) << steps.at(5).toStdString();
    EXPECT_EQ(steps.at(6), "3 一键清仓未能平仓：账户acc1 合约rb2405 多头 仍有2手未平：平仓2手未能发出：未能找到该账户");
    ASSERT_TRUE(waitFor([&] { return !t.messages.isEmpty(); }));
    EXPECT_EQ(t.messages, QStringList{"一键清仓|以下持仓一键清仓未能平仓：\n"
                                      "账户acc1 合约rb2405 多头 仍有2手未平：平仓2手未能发出：未能找到该账户"});
}

// The rows say which position the trader chose; the lots come from the
// account's book. A fill that closed lots the panel still shows (its rows
// follow the book through a debounced rebuild) changes the close, and so
// does one that comes while the question is open; the close never takes
// more than was confirmed.
TEST_F(PositionPanelWidgetTest, PercentCloseTakesTheBooksLots)
{
    TraderDataManagerTypes::TraderData *account = t.add(1, "acc1", TraderStatus_Normal);
    LOCInvestorPositionModel rb = held("1", "rb2405", 3, 3950, 3960);
    rb.direction = LOCTradeDirectionType_Buy;
    account->positions = {rb};
    const auto lots = [&](int volume) {
        LOCInvestorPositionModel p = rb;
        p.position = volume;
        p.yesterdayVolume = volume;
        return QList<LOCInvestorPositionModel>{p};
    };
    struct Case {
        const char *name;
        int before;
        int whileAsked;
        QString question;
        QStringList sent;
    } cases[] = {
        {"the rows show 3, the book holds 1", 1, 1, "针对合约rb2405,\n账户acc1平仓1手",
         {"1 账号acc1开始平仓单。rb2405 卖 平仓 3900 1"}},
        {"a fill closes 2 of 3 while asked", 3, 1, "针对合约rb2405,\n账户acc1平仓3手",
         {"1 账号acc1开始平仓单。rb2405 卖 平仓 3900 1"}},
        {"lots opened while asked", 2, 5, "针对合约rb2405,\n账户acc1平仓2手",
         {"1 账号acc1开始平仓单。rb2405 卖 平仓 3900 2"}},
        {"the position closed while asked", 2, 0, "针对合约rb2405,\n账户acc1平仓2手", {}},
    };
    QStringList questions;
    int whileAsked = 0;
    t.services.ask = [&](QWidget *, const QString &, const QString &text) {
        questions.append(text);
        account->positions = lots(whileAsked);
        return true;
    };
    PositionPanelWidget clearing(nullptr, t.services);
    clearing.updatePositions({rb}, TraderDataManagerTypes::PositionChangeType_Init);
    clearing.show();
    QTableWidget *rows = clearing.dataTable();
    ASSERT_TRUE(waitFor([&] { return clearing.rows().size() == 1 && rows->item(0, 4); }));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0, 4)).center());
    for (const Case &c : cases) {
        account->positions = lots(c.before);
        whileAsked = c.whileAsked;
        questions.clear();
        t.logs.clear();
        QTest::mouseClick(clearing.findChild<QPushButton *>("btnClose100"), Qt::LeftButton);
        EXPECT_EQ(questions, QStringList{c.question}) << c.name;
        EXPECT_EQ(t.logs.filter("开始平"), c.sent) << c.name;
    }
    // A double click hands the order entry what the book can close: 2
    // held, 1 of them in a working close.
    account->positions = lots(2);
    LOCOrderModel closing = workingLongClose();
    closing.tradeId = "1";
    closing.orderKey = "1|1|7";
    account->orders = {closing};
    QSignalSpy instrument(&clearing, &PositionPanelWidget::NeedSelectedInstrament);
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0, 4)).center());
    ASSERT_EQ(instrument.size(), 1);
    EXPECT_EQ(instrument.value(0).value(1).toInt(), 1);
    account->orders.clear();

    // Gone from the book while the row still shows it: said, nothing sent.
    account->positions.clear();
    t.logs.clear();
    QTest::mouseClick(clearing.findChild<QPushButton *>("btnClose50"), Qt::LeftButton);
    EXPECT_EQ(t.messages, QStringList{"无法平仓|所选持仓已不在账户持仓中"});
    EXPECT_TRUE(t.logs.filter("开始平").isEmpty());
}

// The clear-all closes what the selected accounts' books hold, whatever the
// panel shows: hidden, it has not built a row of them.
TEST_F(PositionPanelWidgetTest, ClearAllClosesTheBooksWhileThePanelIsHidden)
{
    TraderDataManagerTypes::TraderData *one = t.add(1, "acc1", TraderStatus_Normal);
    TraderDataManagerTypes::TraderData *two = t.add(2, "acc2", TraderStatus_Normal);
    t.add(3, "acc3", TraderStatus_Normal, false);
    LOCInvestorPositionModel rb = held("1", "rb2405", 3, 3950, 3960);
    rb.direction = LOCTradeDirectionType_Buy;
    one->positions = {rb};
    rb.accountId = "2";
    rb.accountName = "acc2";
    rb.position = 2;
    rb.yesterdayVolume = 2;
    two->positions = {rb};
    rb.accountId = "3";
    t.traderData.getAccount("3")->positions = {rb};
    panel->hide();
    panel->updatePositions(one->positions + two->positions, TraderDataManagerTypes::PositionChangeType_Init);
    panel->clearStorageSlot();
    ASSERT_TRUE(waitFor([&] { return !panel->actionRunning(); }));
    EXPECT_TRUE(panel->rows().isEmpty());
    QStringList sent = t.logs.filter("开始平");
    sent.sort();
    EXPECT_EQ(sent, (QStringList{"1 账号acc1开始平仓单。rb2405 卖 平仓 3900 3", "1 账号acc2开始平仓单。rb2405 卖 平仓 3900 2"}));
}

TEST_F(PositionPanelWidgetTest, MergedRowsHiddenUpdatesHighlightAndSignals)
{
    auto *one = t.add(1, "acc1", TraderStatus_Normal);
    t.add(2, "acc2", TraderStatus_Normal);
    one->account.current = true;
    one->orders = {workingLongClose()};
    one->positions = {held("1", "rb2405", 2, 3950, 3960)};
    t.traderData.getAccount("2")->positions = {held("2", "rb2405", 3, 3900, 3960)};
    panel->hide();
    panel->updatePositions({held("1", "rb2405", 2, 3950, 3960), held("2", "rb2405", 3, 3900, 3960)},
                           TraderDataManagerTypes::PositionChangeType_Init);
    QCoreApplication::processEvents();
    EXPECT_TRUE(waitFor([&] { return !panel->refreshPending(); }));
    EXPECT_TRUE(panel->rows().isEmpty());
    panel->show();
    ASSERT_TRUE(waitFor([&] { return panel->rows().size() == 2 && panel->dataTable()->item(1, 20); }));

    panel->findChild<QRadioButton *>("radioButtonCombine")->click();
    ASSERT_TRUE(waitFor([&] { return panel->rows().size() == 1 && panel->dataTable()->rowCount() == 1; }));
    EXPECT_TRUE(panel->mergedMode());
    EXPECT_EQ(text(0, 20), "acc1,acc2");
    EXPECT_EQ(text(0, 4), "5");
    EXPECT_EQ(text(0, 5), "4");
    EXPECT_EQ(text(0, 8), "3920.0000");

    panel->highlightCurrentAccount();
    ASSERT_TRUE(waitFor([&] { return panel->dataTable()->item(0, 5)->background().color() == QColor(255, 153, 51); }));
    QSignalSpy account(panel.get(), &PositionPanelWidget::NeedSelectACC);
    QSignalSpy instrument(panel.get(), &PositionPanelWidget::NeedSelectedInstrament);
    panel->dataTable()->setCurrentCell(0, 3);
    EXPECT_EQ(account.value(0).value(0).toString(), "acc1,acc2");
    EXPECT_FALSE(panel->highlightCurrent());
    emit panel->dataTable()->cellDoubleClicked(0, 3);
    ASSERT_EQ(instrument.size(), 1);
    EXPECT_EQ(instrument.value(0).value(0).toString(), "rb2405");
    EXPECT_EQ(instrument.value(0).value(1).toInt(), 4);
    ASSERT_TRUE(waitFor([&] { return panel->dataTable()->item(0, 5)->background().color().alpha() == 0; }));
}

TEST_F(PositionPanelWidgetTest, CustomPercentage)
{
    auto *edit = panel->findChild<QLineEdit *>("lineEditCloseCustom");
    auto *button = panel->findChild<QPushButton *>("btnCloseCustom");
    int position = 0;
    for (const char *typed : {"0", "101", "007"}) {
        QString text = typed;
        EXPECT_NE(edit->validator()->validate(text, position), QValidator::Acceptable) << typed;
    }
    edit->setText("100");
    EXPECT_EQ(button->text(), "平100%");
    edit->clear();
    EXPECT_EQ(button->text(), "自定义");
    button->click();
    EXPECT_TRUE(t.messages.isEmpty());
    edit->setText("50");
    button->click();
    EXPECT_EQ(t.messages, QStringList{"无法平仓|当前未选中持仓"});
}


} // namespace

namespace {

// Beside a main window of 1017 x 800, floating and docked: the instrument,
// side and volume read without scrolling sideways, every shown cell whole,
// and the close buttons, "平100%" among them, whole however the row breaks.
TEST_F(PositionPanelWidgetTest, NarrowPanelKeepsCellsAndCloseButtonsWhole)
{
    LOCInvestorPositionModel loss = held("1", "rb2405", 3, 3950, 3853.3333);
    loss.positionProfit = -460;
    panel->updatePositions({held("1", "rb2405", 2, 3950, 3960), loss}, TraderDataManagerTypes::PositionChangeType_Init);
    QTableWidget *table = panel->dataTable();
    for (int width : {480, 300}) {
        SCOPED_TRACE(width);
        panel->resize(width, 300);
        ASSERT_TRUE(waitFor([&] { return !panel->refreshPending() && table->item(1, 15); }));
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
        for (int column : {0, 1, 3, 4})
            EXPECT_FALSE(table->isColumnHidden(column)) << column;
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < table->columnCount(); ++column) {
                if (!table->isColumnHidden(column)) {
                    EXPECT_TRUE(cellTextFits(table, row, column)) << row << " " << column << " " << table->item(row, column)->text().toStdString();
                }
            }
        }
        for (const char *name : {"btnClose33", "btnClose50", "btnClose100", "btnCloseCustom", "btnClearStorage"})
            EXPECT_TRUE(buttonWhole(panel->findChild<QPushButton *>(name))) << name;
    }
}

} // namespace
