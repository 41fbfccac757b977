/*
 * Checks the roll-over dialog against a running engine: what it offers for a chosen position, how
 * it shows the live basis, and which strategies reach the engine or are refused. SetUp lists
 * contracts, accounts and positions before open() builds the dialog with the managers, the engine
 * and two callbacks that record quote registrations and notices. The tests then work the widgets,
 * and quote() pushes prices in. The engine answers from its own thread, so tests that read a
 * stored strategy through model() first wait for the dialog's Accepted result.
 */
#include "localCondOrder/LocalPositionStrategyDialog.h"

#include "localCondOrder/manager/RollOverFixture.h"
#include "TypedEntry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <condition_variable>
#include <mutex>
#include <thread>


// The dialog over the roll-over world: two selected accounts "3" (客户三-acc3,
// holding 5 long m2405 and 2 short m2409) and "4" (客户四-acc4), the m
// contracts with a spread, a continuous placeholder and an option, and the
// engine on its own thread.
class LocalPositionStrategyDialogTest : public RollOverFixture
{
protected:
    void SetUp() override
    {
        RollOverFixture::SetUp();
        QList<InstrumentModel> listed;
        // The spread of the product is listed with it: no contract to roll
        // into ("不支持套利合约").
        for (const char *id : {"SP m2405&m2409", "m2405", "m2409", "m888", "m2409-C-3000"}) {
            InstrumentModel model = instrument(id, "m", "DCE", 1.0);
            // Dropping the first letter turns m2405 into 豆粕2405, the name the labels are checked
            // against.
            model.instrumentName = QStringLiteral("豆粕%1").arg(QString::fromLatin1(id).mid(1));
            // Classes 3, 2 and 888 mark the spread, the option and the continuous placeholder. The
            // two plain contracts keep the class instrument() gave them.
            if (QByteArray(id).contains('&'))
                model.productClass = QStringLiteral("3");
            else if (QByteArray(id).contains('C'))
                model.productClass = QStringLiteral("2");
            if (QByteArray(id) == "m888")
                model.productClass = QStringLiteral("888");
            listed.append(model);
        }
        instruments.setInstruments(listed);
        // An account is added before its status and positions are reported, since those refer to
        // it by id. Account 4 gets no position and serves as a target to roll into.
        for (qint64 id : {3, 4}) {
            AccountModel account;
            account.id = id;
            account.accountName = QStringLiteral("acc%1").arg(id);
            account.investorName = id == 3 ? QStringLiteral("客户三") : QStringLiteral("客户四");
            account.selected = true;
            ASSERT_TRUE(traderData.addAccount(account));
            traderData.slotLOCTraderStatusChanged(QString::number(id), TraderStatus_Normal);
        }
        traderData.slotLOCTraderPositionInit("3", {position("m2405", '0', 5), position("m2409", '1', 2)});
    }

    void TearDown() override
    {
        // The dialog was given the raw engine pointer and callbacks that capture this fixture, so
        // it goes before the base fixture is torn down.
        dialog.reset();
        RollOverFixture::TearDown();
    }

    static LOCInvestorPositionModel position(const char *id, char direction, int volume)
    {
        LOCInvestorPositionModel model;
        model.instrumentId = QString::fromLatin1(id);
        model.direction = LOCTradeDirectionType(direction);
        model.position = volume;
        // The whole volume counts as held since yesterday; today's part keeps the model's default.
        model.yesterdayVolume = volume;
        return model;
    }

    void open(PositionKey key)
    {
        LocalPositionStrategyDialog::Services services;
        // Services derives from CondOrderManagers, so the cast assigns the inherited managers in
        // one step and leaves the engine and the callbacks to be filled in below.
        static_cast<CondOrderManagers &>(services) = managers();
        services.engine = engine.get();
        // Records the request instead of subscribing. The list is written under the fixture's
        // mutex, and tests read it back through registered().
        services.registrar = [this](IQuoteDataListener *, QStringList added, QStringList removed,
                                    MarketManager::RegistCallback) {
            std::lock_guard<std::mutex> lock(mutex);
            registrations.push_back({added, removed});
        };
        services.notice = [this](QWidget *, const QString &text) { notices.append(text); };
        // When a test calls open() again, the new dialog is built before the assignment destroys
        // the old one, so both exist for a moment.
        dialog = std::make_unique<LocalPositionStrategyDialog>(nullptr, key, services);
    }

    static PositionKey key(const char *account, const char *instrument, char direction)
    {
        PositionKey k;
        k.accountId = QString::fromLatin1(account);
        k.instrumentId = QString::fromLatin1(instrument);
        k.direction = LOCTradeDirectionType(direction);
        return k;
    }

    template <class T>
    T *widget(const char *name)
    {
        T *found = dialog->findChild<T *>(QString::fromLatin1(name));
        // ASSERT_TRUE needs a function returning void, so a wrong name is reported with
        // EXPECT_TRUE and its text.
        EXPECT_TRUE(found) << name;
        return found;
    }

    QStringList items(const char *combo)
    {
        QStringList texts;
        QComboBox *box = widget<QComboBox>(combo);
        for (int i = 0; i < box->count(); ++i)
            texts.append(box->itemText(i));
        return texts;
    }

    // From the market-data thread, then delivered on the GUI thread.
    void quote(const char *id, float bid, int bidVolume, float ask, int askVolume)
    {
        // The last price stays at 3000 whatever bid and ask are, so a changing basis must come
        // from the two sides of the book.
        InstrumentQuoteModel model = simpleQuote(id, 3000, bid, ask);
        model.bidVolume1 = bidVolume;
        model.askVolume1 = askVolume;
        pushFromMarketThread(dialog.get(), model);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<LocalPositionStrategyDialog> dialog;
    QStringList notices;
};

TEST_F(LocalPositionStrategyDialogTest, PreselectedPositionWithItsClosableVolumeAndSiblings)
{
    // A working sell order for 2 of the 5 lots, reported before the dialog opens. It ties those
    // lots up, so 3 of 5 remain closable and the volume box starts at 3.
    LOCOrderModel closing;
    closing.orderKey = QStringLiteral("c1");
    closing.instrumentId = QStringLiteral("m2405");
    closing.direction = LOCTradeDirectionType_Sell;
    closing.offset = LOCTradeOffsetType_Close;
    closing.volume = 2;
    closing.volumeRemaining = 2;
    closing.hedge = LOCTradeHedgeType_Speculation;
    closing.status = LOCTradeOrderStatusType_NoTrade;
    traderData.slotLOCTraderOrderUpdate("3", closing, ORDER_MODEL_CHANGE_TYPE_ADD);

    open(key("3", "m2405", '0'));
    EXPECT_EQ(items("comboBox"), (QStringList{"客户三-acc3", "客户四-acc4"}));
    EXPECT_EQ(items("comboBox_4"), (QStringList{"m2405-多头-投机", "m2409-空头-投机"}));
    EXPECT_EQ(widget<QPushButton>("pushButton")->text(), "3/5");
    EXPECT_EQ(widget<QSpinBox>("spinBox")->value(), 3);
    // Targets are the other contracts of the product. The position's own contract, the spread and
    // the continuous placeholder are left out, while the option is offered until the checkbox
    // excludes it.
    EXPECT_EQ(items("comboBox_7"), (QStringList{"DCE-m2409", "DCE-m2409-C-3000"}));
    EXPECT_EQ(widget<QLabel>("label_7")->text(), "豆粕2405-卖出平仓");
    EXPECT_EQ(widget<QLabel>("label_11")->text(), "豆粕2409-买入开仓");
    EXPECT_EQ(registered().back().added, (QStringList{"m2405", "m2409"}));

    // The button does more than show the figures: a click puts the closable volume back into the
    // box.
    widget<QSpinBox>("spinBox")->setValue(1);
    widget<QPushButton>("pushButton")->click();
    EXPECT_EQ(widget<QSpinBox>("spinBox")->value(), 3);

    // The short position chosen: its sibling without options once ticked.
    widget<QCheckBox>("checkBox_2")->setChecked(true);
    widget<QComboBox>("comboBox_4")->setCurrentIndex(1);
    EXPECT_EQ(items("comboBox_7"), (QStringList{"DCE-m2405"}));
    // The working order sells m2405 and takes nothing from the short m2409, so both of its lots
    // are closable.
    EXPECT_EQ(widget<QPushButton>("pushButton")->text(), "2/2");
}

TEST_F(LocalPositionStrategyDialogTest, AccountNotOfferedFallsBackToTheFirst)
{
    // Account 9 doesn't exist, so the dialog opens on account 3 and lists that account's positions
    // in their usual order.
    open(key("9", "m2409", '1'));
    EXPECT_EQ(widget<QComboBox>("comboBox")->currentIndex(), 0);
    EXPECT_EQ(items("comboBox_4").value(0), "m2405-多头-投机");
}

TEST_F(LocalPositionStrategyDialogTest, LiveBasisAndItsAbsentSide)
{
    open(key("3", "m2405", '0'));
    widget<QComboBox>("comboBox_6")->setCurrentIndex(1);
    EXPECT_EQ(widget<QLabel>("label")->text(), "(近移远)需委托基差 > 实时基差，否则立即触发移仓");
    QDoubleSpinBox *box = widget<QDoubleSpinBox>("doubleSpinBox_2");
    // A marker value: as long as the box shows 7, no quote has filled it.
    box->setValue(7);

    // The new contract's ask is absent: no basis, nothing seeded.
    quote("m2405", 3000, 4, 3001, 9);
    quote("m2409", 2980, 5, InstrumentQuoteModel::absentPrice, 6);
    EXPECT_EQ(widget<QLabel>("label_2")->text(), "--");
    EXPECT_DOUBLE_EQ(box->value(), 7.0);

    // Long, near to far: old bid minus new ask, the smaller counter volume.
    quote("m2409", 2980, 5, 2981, 6);
    EXPECT_EQ(widget<QLabel>("label_2")->text(), "19         4");
    // 3000 - 2981 = 19, and of 4 lots bid and 6 lots asked the smaller is 4. The first complete
    // basis also replaces the 7 in the box.
    EXPECT_DOUBLE_EQ(box->value(), 19.0);
    // The basis is now 3000 - 2985 = 15, but the box stays at 19. It is filled once, so a later
    // quote doesn't overwrite an entry.
    quote("m2409", 2980, 5, 2985, 6);
    EXPECT_DOUBLE_EQ(box->value(), 19.0);

    widget<QComboBox>("comboBox_6")->setCurrentIndex(0);
    // One box serves both modes. Back in interval mode it holds 5, the interval in seconds, and
    // the hint about the basis is gone.
    EXPECT_DOUBLE_EQ(box->value(), 5.0);
    EXPECT_EQ(widget<QLabel>("label")->text(), "");
}

TEST_F(LocalPositionStrategyDialogTest, SubmittedRollOverReachesTheEngine)
{
    open(key("3", "m2405", '0'));
    // Picks account 4 as the one to open in; the position is closed in account 3.
    widget<QComboBox>("comboBox_2")->setCurrentIndex(1);
    widget<QSpinBox>("spinBox_2")->setValue(2);
    widget<QPushButton>("btnOrder")->click();
    // The engine answers; the dialog closes then, never waiting for it.
    EXPECT_FALSE(widget<QPushButton>("btnOrder")->isEnabled());
    // The answer comes from the engine's thread, so the result can't be expected right after the
    // click. The strategy is read once it has arrived.
    ASSERT_TRUE(waitFor([&] { return dialog->result() == QDialog::Accepted; }));
    EXPECT_TRUE(notices.isEmpty());
    const PositionStrategyModel sent = model(0);
    EXPECT_EQ(sent.closeTradeId, "3");
    EXPECT_EQ(sent.closeAccountName, "acc3");
    EXPECT_EQ(sent.closeInstrumentId, "m2405");
    EXPECT_EQ(sent.openTradeId, "4");
    EXPECT_EQ(sent.openInstrumentId, "m2409");
    // From here on mostly opening values are checked: the full closable volume, an interval of 5,
    // 1 tick over and 10 chases. Just the 2 per order was entered.
    EXPECT_EQ(sent.volume, 5);
    EXPECT_TRUE(sent.nearToFar);
    EXPECT_EQ(sent.basisOrIntervalInt, 5);
    EXPECT_EQ(sent.maxVolumePerOrder, 2);
    EXPECT_EQ(sent.chaseOverTicks, 1);
    EXPECT_EQ(sent.maxChaseCount, 10);
    EXPECT_EQ(sent.startTime, QTime(0, 0));
    EXPECT_EQ(sent.state, PositionStrategyState_Running);
}

// The engine busy (its thread held): "下单" hands the roll-over over and
// returns at once, the window running; the dialog closes when the engine
// answers.
TEST_F(LocalPositionStrategyDialogTest, TheDialogWaitsForNoEngine)
{
    open(key("3", "m2405", '0'));
    widget<QComboBox>("comboBox_2")->setCurrentIndex(1);
    // Local to this test and hiding the fixture's mutex of the same name, which the registrar in
    // open() locks.
    std::mutex mutex;
    std::condition_variable opened;
    bool held = false;
    bool released = false;
    // onEngine() comes back after its function has run, so blocking the engine from the test's own
    // thread would block the test too. The helper thread takes that wait.
    std::thread holder([&] {
        onEngine([&] {
            std::unique_lock<std::mutex> lock(mutex);
            held = true;
            opened.notify_all();
            // Waiting gives the mutex up, which lets the test thread take it to see held and later
            // set released. Both directions share one condition variable, and the predicates keep
            // them apart.
            opened.wait(lock, [&] { return released; });
        });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Without this wait the click could reach the engine before it is blocked, and the test
        // would prove nothing.
        opened.wait(lock, [&] { return held; });
    }
    widget<QPushButton>("btnOrder")->click();
    EXPECT_FALSE(widget<QPushButton>("btnOrder")->isEnabled());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        opened.notify_all();
    }
    // The helper uses the local mutex and flags by reference, so it has to end before they go out
    // of scope.
    holder.join();
    ASSERT_TRUE(waitFor([&] { return dialog->result() == QDialog::Accepted; }));
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(model(0).state, PositionStrategyState_Running);
}

TEST_F(LocalPositionStrategyDialogTest, RefusedStartIsToldBeforeClosing)
{
    open(key("3", "m2405", '0'));
    // Set after the dialog opened, so the refusal comes when the engine tries to start the
    // roll-over and not while the choices are filled in.
    products.setProductTradeStatus("m", 1);
    widget<QPushButton>("btnOrder")->click();
    ASSERT_TRUE(waitFor([&] { return dialog->result() == QDialog::Accepted; }));
    // The dialog still ends as Accepted after a failed start, so the notice is what tells the
    // trader. The size check is fatal because the first entry is read next.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("m2405 -> m2409：移仓启动失败：合约/账号状态无法交易")))
        << notices[0].toStdString();
}

TEST_F(LocalPositionStrategyDialogTest, AllPositionsMigration)
{
    open(key("3", "m2405", '0'));
    // All positions go at once, so a single volume has no meaning and its box is disabled.
    widget<QCheckBox>("checkBox_4")->setChecked(true);
    EXPECT_FALSE(widget<QSpinBox>("spinBox")->isEnabled());
    widget<QPushButton>("btnOrder")->click();
    // Both accounts are still account 3 here. Each contract would roll into itself in the same
    // account, hence the refusal in the hint line.
    EXPECT_EQ(widget<QLabel>("label")->text(), "全部持仓迁移必须账号不一致");
    widget<QComboBox>("comboBox_2")->setCurrentIndex(1);
    widget<QComboBox>("comboBox_6")->setCurrentIndex(1);
    widget<QPushButton>("btnOrder")->click();
    EXPECT_EQ(widget<QLabel>("label")->text(), "全部持仓迁移无法使用基差模式移仓");
    EXPECT_NE(dialog->result(), QDialog::Accepted);

    widget<QComboBox>("comboBox_6")->setCurrentIndex(0);
    widget<QPushButton>("btnOrder")->click();
    ASSERT_TRUE(waitFor([&] { return dialog->result() == QDialog::Accepted; }));
    const PositionStrategyModel first = model(0);
    const PositionStrategyModel second = model(1);
    // One click gives a strategy per position, each keeping its contract and volume and changing
    // the account: 5 long m2405 and 2 short m2409 move from account 3 to 4.
    EXPECT_EQ(first.closeInstrumentId, "m2405");
    EXPECT_EQ(first.openInstrumentId, "m2405");
    EXPECT_EQ(first.volume, 5);
    EXPECT_EQ(second.closeInstrumentId, "m2409");
    EXPECT_EQ(second.direction, LOCTradeDirectionType_Sell);
    EXPECT_EQ(second.volume, 2);
    EXPECT_EQ(second.openTradeId, "4");
}

// The volume to roll and the volume per order are what the trader typed,
// or "下单" is refused in the hint line naming the field and nothing reaches
// the engine; the keys are typed and "下单" clicked with the mouse.
TEST_F(LocalPositionStrategyDialogTest, TypedEntriesAreTakenOrRefusedNamingTheField)
{
    const struct {
        const char *box;
        const char *keys;
        const char *refusal;
        // Expected in the stored strategy, and left at 0 for refused rows. Untouched boxes give 5
        // to roll and 1 per order, so typing 4 expects 4 and 1.
        int volume;
        int slice;
    } cases[] = {
        {"spinBox", "-3", "移仓数量-3必须大于0", 0, 0},
        {"spinBox", "0", "移仓数量0必须大于0", 0, 0},
        {"spinBox", "", "移仓数量为空，请输入移仓数量", 0, 0},
        {"spinBox", "abc", "移仓数量abc不是有效的整数", 0, 0},
        {"spinBox", "1e20", "移仓数量1e20不是有效的整数", 0, 0},
        {"spinBox_2", "-2", "单笔上限-2必须大于0", 0, 0},
        {"spinBox_2", "0", "单笔上限0必须大于0", 0, 0},
        {"spinBox_2", "", "单笔上限为空，请输入单笔上限", 0, 0},
        {"spinBox_3", "-1", "报单超价-1必须在0到9999之间", 0, 0},
        {"spinBox_4", "abc", "追单次数abc不是有效的整数", 0, 0},
        {"doubleSpinBox_2", "-5", "间隔(秒)-5必须在0到10000000000之间", 0, 0},
        {"doubleSpinBox_2", "", "间隔(秒)为空，请输入间隔(秒)", 0, 0},
        {"spinBox", "4", nullptr, 4, 1},
        // Beyond the box's range: what is shown is what goes.
        {"spinBox_2", "1000000", nullptr, 5, 1000000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.keys);
        open(key("3", "m2405", '0'));
        // The other tests click in code, which works on a hidden window. Typed keys, mouse clicks
        // and the isVisible() check need it shown.
        dialog->show();
        widget<QComboBox>("comboBox_2")->setCurrentIndex(1);
        auto *box = widget<QAbstractSpinBox>(c.box);
        int before = 0;
        // Strategies of earlier rows stay in the engine, so each row is measured against the count
        // before it. The list is read on the engine's own thread.
        onEngine([&] { before = engine->positionStrategies().size(); });
        QList<QAbstractSpinBox *> others;
        for (const char *name : {"spinBox", "spinBox_2", "doubleSpinBox_2", "spinBox_3", "spinBox_4"})
            others << widget<QAbstractSpinBox>(name);
        // What was typed stays typed, whatever took the focus.
        EXPECT_EQ(typeAndClick(box, QString::fromUtf8(c.keys), widget<QPushButton>("btnOrder"), others).toStdString(),
                  c.keys);
        // Read before waiting for the dialog, so it counts on the click's hand-over reaching the
        // engine's thread ahead of this request. The lambda called on the spot lets the list be
        // const although a callback fills it.
        const QList<PositionStrategyModel> taken = [&] {
            QList<PositionStrategyModel> all;
            onEngine([&] { all = engine->positionStrategies(); });
            return all;
        }();
        if (c.refusal) {
            EXPECT_EQ(widget<QLabel>("label")->text().toStdString(), c.refusal);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(taken.size(), before);
            // A refused row ends here, as its dialog stays open and would never reach Accepted.
            continue;
        }
        EXPECT_TRUE(waitFor([&] { return dialog->result() == QDialog::Accepted; }));
        ASSERT_EQ(taken.size(), before + 1);
        EXPECT_EQ(taken.last().volume, c.volume);
        EXPECT_EQ(taken.last().maxVolumePerOrder, c.slice);
    }
}
