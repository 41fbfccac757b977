/*
 * Opens the real main window over a temporary data directory and checks it through its widgets,
 * its signals and the settings it stores. The fixture replaces the questions, dialogs and waits
 * with callbacks that count or record, so a test decides the answers and then reads the counters.
 * Settings and logins are prepared before the window opens, because the window takes them up while
 * it is being built. Much of the state lives in process-wide managers, so tests undo what they put
 * there, partly in the fixture and partly at their own end. Signals from worker threads are sent
 * from real threads, and the tests keep the event loop running until their effect shows.
 */
#include "form/MainForm.h"

#include "coreWidgets/ElidedLabel.h"
#include "coreWidgets/FramelessDrag.h"
#include "form/DragTabWidget.h"
#include "form/MessageShow.h"
#include "form/OrderForbiddenMessageDialog.h"
#include "form/PopupNoticeBoard.h"
#include "form/SoundEffectPlayer.h"
#include "form/Workspaces.h"
#include "form/market/LayoutSettings.h"
#include "form/market/MarketDockForm.h"
#include "form/trade/NormalInputWidget.h"
#include "form/trade/panel/AccountDetailPanelWidget.h"
#include "form/trade/panel/InputOrderForm.h"
#include "form/trade/panel/InputOrderPanelWidget.h"
#include "form/trade/panel/TradePanelWidget.h"
#include "db/LocalDBManager.h"
#include "localCondOrder/manager/LocalGridCondManager.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketManager.h"
#include "manager/trade/TradeAccountInfoManager.h"
#include "manager/trade/TraderDataFixture.h"
#include "manager/trade/TraderDataManager.h"
#include "manager/trade/TradingLoginState.h"
#include "platform/FileVersion.h"
#include "support/WaitFor.h"
#include "support/WholeText.h"
#include "util/DataDirectory.h"
#include "util/LogManager.h"
#include "util/PooledTask.h"

#include <QAudioDeviceInfo>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// The hit test is a static function of a point and a size, so no window is opened. The seam cases
// pin the edges: the border is 6 pixels wide (x 0 to 5, and from w - 6), and it wins over the
// caption. The caption ends below y 31 and leaves the rightmost 131 pixels to the client area,
// where the title buttons need their clicks.
TEST(MainFormHitTest, ZonesOfTheFramelessWindow)
{
    const QSize size(1017, 800);
    const int w = size.width();
    const int h = size.height();
    const struct
    {
        int x, y, zone;
    } cases[] = {
        {3, 400, FramelessDrag::HitLeft},
        {10, 3, FramelessDrag::HitTop},
        {2, 2, FramelessDrag::HitTopLeft},
        {10, 10, FramelessDrag::HitCaption},
        {w - 20, 10, FramelessDrag::HitClient},
        {500, 400, FramelessDrag::HitClient},
        {w - 3, 400, FramelessDrag::HitRight},
        {w - 3, 3, FramelessDrag::HitTopRight},
        {500, h - 3, FramelessDrag::HitBottom},
        {3, h - 3, FramelessDrag::HitBottomLeft},
        {w - 3, h - 3, FramelessDrag::HitBottomRight},
        // The seams between the zones.
        {w - 131, 6, FramelessDrag::HitClient},
        {w - 132, 31, FramelessDrag::HitCaption},
        {6, 6, FramelessDrag::HitCaption},
        {6, 32, FramelessDrag::HitClient},
        {5, 6, FramelessDrag::HitLeft},
        {6, 5, FramelessDrag::HitTop},
        {w - 7, h - 7, FramelessDrag::HitClient},
        {w - 6, h - 7, FramelessDrag::HitRight},
        {w - 7, h - 6, FramelessDrag::HitBottom},
        {5, 5, FramelessDrag::HitTopLeft},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MainForm::hitTest(QPoint(c.x, c.y), size), c.zone) << c.x << "," << c.y;
}

// The main window over a temporary Settings.ini, with its questions and
// dialogs replaced and its waits recorded instead of waited.
class MainFormTest : public ::testing::Test
{
protected:
    // The directory and the prompts must be in place before open(): the window reads its settings
    // on the way up, and a real dialog would stop the run. The prompts capture this fixture, so
    // TearDown has to take them out again.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        DataDirectory::setPath(dir.path());
        // Closing a tab asks nothing in these tests: the answer is yes.
        DragTabWidget::setConfirmBox([](QWidget *, const QString &, const QString &) { return true; });
        MainForm::Prompts &prompts = MainForm::prompts();
        prompts.confirmExit = [this](QWidget *) {
            ++confirmations;
            return confirmExit;
        };
        // A refused login leaves the login state untouched. An accepted one goes through
        // MainForm::setLoginInfo, so the status bar gets the news along the same way as in the
        // program.
        prompts.login = [this](QWidget *) {
            ++logins;
            if (loginAccepted)
                MainForm::setLoginInfo(QStringLiteral("880001"), TradingLoginState::LoginType_SingleAccount);
            return loginAccepted;
        };
        prompts.riskSettings = [this](QWidget *) { ++riskDialogs; };
        prompts.critical = [this](QWidget *, const QString &, const QString &text) { criticals << text; };
        // Returns at once instead of waiting. A test that sets onWait is called in the middle of
        // the sequence and can look at the state at that point.
        prompts.waitWithEvents = [this](int ms) {
            if (onWait)
                onWait(ms);
        };
    }

    // The order matters: the window goes first, while the prompts and the data directory it may
    // still use are in place, then the pooled tasks are waited for, and only then are the shared
    // settings put back.
    void TearDown() override
    {
        form.reset();
        PooledTask::waitForDone();
        MainForm::resetPrompts();
        TradingLoginState::clearLogin();
        // Closing the main window switches the engine's signals off, and the engine is a
        // singleton, so a later test would hear nothing from it without this.
        LOCTradeProcessManager::instance()->signalsEnabled = true;
        DragTabWidget::setConfirmBox(nullptr);
        MarketDockForm::setNavigationFactory(nullptr);
        MarketDockForm::resetDockingFlags();
        // The temporary directory is deleted together with the fixture, so the process must not
        // keep pointing into it.
        DataDirectory::setPath(QString());
    }

    // Stored keys must be written before this call. The assignment builds the new window before it
    // destroys the old one, so a test that opens several windows resets form in between to avoid
    // having two at once.
    MainForm &open()
    {
        form = std::make_unique<MainForm>();
        form->show();
        return *form;
    }

    template <typename T = QLabel>
    T *child(const char *name)
    {
        // A missing name is only reported, and the null pointer is still returned, so a caller
        // that goes on to use it will crash. The window must be open, since form is dereferenced
        // unchecked.
        T *found = form->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static void tick(MainForm &window, int times)
    {
        // Any timer's tick counts; id 0 would be taken by the main window's
        // own idle timers.
        for (int i = 0; i < times; ++i) {
            // sendEvent delivers the tick synchronously, so a test can let many ticks pass without
            // waiting for real time.
            QTimerEvent event(987654);
            QCoreApplication::sendEvent(&window, &event);
        }
    }

    // open() hands out an owning pointer that dies at the end of the statement, and the QSettings
    // destructor writes the value out, so a window opened next finds it.
    static void storeKey(const QString &key, const QVariant &value) { LayoutSettings::open()->setValue(key, value); }

    QTemporaryDir dir;
    std::unique_ptr<MainForm> form;
    // By default both the exit question and the login are answered with no, so a test has to ask
    // for the other course.
    bool confirmExit = false;
    bool loginAccepted = false;
    int confirmations = 0;
    int logins = 0;
    int riskDialogs = 0;
    QStringList criticals;
    std::function<void(int)> onWait;
};

// Covers the state with no stored key at all: the trading window floats and is hidden, the quote
// list is open, one default workspace exists, and the status bar reports no login and no market.
TEST_F(MainFormTest, FirstStartWithoutSettings)
{
    MainForm &window = open();
    EXPECT_EQ(window.size(), QSize(1017, 800));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.windowTitle(), "Pelmor风控");
    EXPECT_EQ(child("labeltitle")->text(), "Pelmor风控");
    // The built-in theme was found.
    EXPECT_TRUE(criticals.isEmpty());
    EXPECT_FALSE(window.styleSheet().isEmpty());

    InputOrderForm *trading = window.inputOrderForm();
    EXPECT_FALSE(trading->docked);
    EXPECT_TRUE(trading->isHidden());
    EXPECT_TRUE(trading->isWindow());
    EXPECT_EQ(child<QPushButton>("btnQuote")->text(), "<");
    EXPECT_TRUE(child<QPushButton>("btnQuote")->isChecked());
    EXPECT_TRUE(child<QWidget>("mainQuoteForm")->isVisible());
    EXPECT_EQ(window.workspaces()->workspaceMap.keys(), QStringList{"主工作区"});
    EXPECT_EQ(window.workspaces()->currentWorkspaceName, "主工作区");
    // Index 1 is the lower pane that takes the docked trading window. Its size of 0 means it is
    // closed.
    EXPECT_EQ(window.mainSplitter()->sizes().value(1), 0);

    EXPECT_EQ(child("loginLabel")->text(), "当前未登录");
    EXPECT_TRUE(child("logLabel")->text().isEmpty());
    EXPECT_EQ(child("versionLabel")->text(), "主版本：1.4.8 更新号：" + FileVersion::current());
    EXPECT_FALSE(FileVersion::current().isEmpty());
    EXPECT_EQ(child("marketLabel")->text(), "行情异常");
    EXPECT_EQ(child("marketLabel")->property("FontColor").toString(), "red");
    EXPECT_TRUE(child("gridLabel")->text().isEmpty());
    EXPECT_TRUE(child("cpuLabel")->text().isEmpty());

    QStringList entries;
    for (QAction *action : window.mainMenu()->actions())
        entries << action->text();
    // Compared as a list, so the order of the menu entries counts as well as their texts.
    EXPECT_EQ(entries, (QStringList{"登录交易账户", "风控参数", "禁止挂单一览", "退出"}));
}

TEST_F(MainFormTest, StoredKeysDockTheTradingWindowAndHideTheQuoteList)
{
    storeKey("mainWindow/inputIsInDock", true);
    // The key is spelled with a doubled "Is". Settings already on disk use it, so the spelling has
    // to stay the same here and in the window.
    storeKey("mainWindow/marketIsIsHidden", true);
    MainForm &window = open();
    InputOrderForm *trading = window.inputOrderForm();
    EXPECT_TRUE(trading->docked);
    EXPECT_EQ(trading->parentWidget(), child<QWidget>("inputFormWidget"));
    EXPECT_FALSE(trading->isWindow());
    // Docked does not mean shown: without a login the window sits in its pane but stays hidden.
    EXPECT_TRUE(trading->isHidden());
    EXPECT_TRUE(trading->simpleButton()->isHidden());
    EXPECT_EQ(trading->floatButton()->text(), "浮动");
    EXPECT_EQ(child<QPushButton>("btnQuote")->text(), ">");
    EXPECT_FALSE(child<QPushButton>("btnQuote")->isChecked());
    EXPECT_TRUE(child<QWidget>("mainQuoteForm")->isHidden());

    child<QPushButton>("btnQuote")->click();
    EXPECT_EQ(child<QPushButton>("btnQuote")->text(), "<");
    EXPECT_FALSE(child<QWidget>("mainQuoteForm")->isHidden());
}

TEST_F(MainFormTest, TitleBarButtonsCaptionDoubleClickAndBorder)
{
    MainForm &window = open();
    auto *maximize = child<QPushButton>("btnMaximized");
    const QColor border(Qt::darkGray);
    // The pixel at x 0, half-way down, lies on the left border, clear of the title and status
    // bars.
    EXPECT_EQ(window.grab().toImage().pixelColor(0, 400), border);
    // An icon's cache key changes with its contents, so two different keys show that the button
    // got another picture.
    const qint64 normalIcon = maximize->icon().cacheKey();

    maximize->click();
    EXPECT_EQ(window.windowState(), Qt::WindowMaximized);
    EXPECT_NE(maximize->icon().cacheKey(), normalIcon);
    // No border around a maximised window.
    EXPECT_NE(window.grab().toImage().pixelColor(0, 400), border);
    maximize->click();
    EXPECT_EQ(window.windowState(), Qt::WindowNoState);

    // The caption: the window's own double click, not the label's. The
    // clicks come in through the window system's window, as real ones do.
    QLabel *title = child("labeltitle");
    // The click is sent to the window, so the label's centre is turned into window coordinates
    // first. The assertion that follows makes sure the point lies in the caption zone and not on a
    // border or a button.
    const QPoint caption = title->mapTo(&window, title->rect().center());
    ASSERT_EQ(MainForm::hitTest(caption, window.size()), FramelessDrag::HitCaption);
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, caption);
    EXPECT_EQ(window.windowState(), Qt::WindowMaximized);
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, caption);
    EXPECT_EQ(window.windowState(), Qt::WindowNoState);

    child<QPushButton>("btnClose")->click();
    EXPECT_EQ(confirmations, 1);
    // The exit question was answered with no, so the window is still there for the last step.
    EXPECT_TRUE(window.isVisible());

    child<QPushButton>("btnMinimized")->click();
    EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
}

TEST_F(MainFormTest, MarketStatesArriveFromTheMarketThread)
{
    for (bool outer : {false, true}) {
        // Set before the window opens, since the outer market's label is shown or left out from
        // the start.
        MarketManager::instance()->outerMarketEnabled = outer;
        MainForm &window = open();
        QLabel *outerLabel = child("outerMarketLabel");
        EXPECT_EQ(outerLabel->isHidden(), !outer);
        EXPECT_EQ(window.statusBar()->isAncestorOf(outerLabel) && outerLabel->isVisible(), outer);
        if (outer) {
            EXPECT_EQ(outerLabel->text(), "外盘行情异常");
            EXPECT_EQ(outerLabel->property("FontColor").toString(), "red");
        }
        const struct
        {
            bool outerSignal;
            MarketManager::MarketManagerStatus status;
            const char *label;
            const char *text;
            const char *colour;
        } steps[] = {
            {false, MarketManager::MarketManagerStatus_Disconnected, "marketLabel", "行情断开,正在重连...", "red"},
            {false, MarketManager::MarketManagerStatus_Ready, "marketLabel", "行情正常", "green"},
            {true, MarketManager::MarketManagerStatus_SocketError, "outerMarketLabel", "外盘行情断开,正在重连...", "red"},
            {true, MarketManager::MarketManagerStatus_Ready, "outerMarketLabel", "外盘行情正常", "green"},
        };
        for (const auto &step : steps) {
            // The market thread waits until the label shows the state.
            std::atomic<bool> returned{false};
            std::thread marketThread([&] {
                MarketManager *market = MarketManager::instance();
                if (step.outerSignal)
                    emit market->signalOuterStatusChanged(step.status);
                else
                    emit market->signalStatusChanged(step.status);
                returned = true;
            });
            // The emitting thread is held until this thread has handled the signal, so the event
            // loop must run here before the join. Joining first would leave both threads waiting
            // for each other.
            EXPECT_TRUE(waitFor([&] { return returned.load(); }));
            marketThread.join();
            // Read without another wait: the emitting thread has returned, and it does so only
            // after the label was set.
            EXPECT_EQ(child(step.label)->text(), step.text);
            EXPECT_EQ(child(step.label)->property("FontColor").toString(), step.colour);
        }
        // Closes this pass's window before the next one opens with the other setting.
        form.reset();
    }
}

// A refusal longer than the room the status bar's permanent labels leave
// ends in "…" instead of running under them; its whole text stays the
// label's.
TEST_F(MainFormTest, LongLogRecordEndsInAnEllipsisBesideThePermanentLabels)
{
    MainForm &window = open();
    auto *log = child<ElidedLabel>("logLabel");
    ASSERT_NE(log, nullptr);
    LogManagerData data;
    data.time = QTime(22, 13, 5, 155);
    data.level = LogLevelError;
    data.text = QStringLiteral("品种 m 尚未开始交易，无法执行价格条件单触发的报单：ID:12 合约：m2405 买 开仓 3000 1手");
    // Emitted on the thread of the window itself, so the label has its text when the call returns.
    emit LogManager::instance()->logReceived(data);
    // Applies the pending layout now. The widths compared below would otherwise be those from
    // before the text changed.
    window.statusBar()->layout()->activate();
    // The label puts the time in front of the record's text, so only the end is compared.
    EXPECT_TRUE(log->text().endsWith(data.text));
    EXPECT_TRUE(log->shownText().endsWith(QStringLiteral("…"))) << log->shownText().toStdString();
    EXPECT_LE(log->fontMetrics().horizontalAdvance(log->shownText()), log->contentsRect().width());
    EXPECT_FALSE(log->geometry().intersects(child("marketLabel")->geometry()))
        << log->geometry().right() << " " << child("marketLabel")->geometry().left();
    EXPECT_TRUE(window.statusBar()->rect().contains(log->geometry()));
}

// The label is cleared by counting timer ticks: after 7 the text is still there and the 8th
// removes it. The ticks are sent by hand, which makes the count exact.
TEST_F(MainFormTest, LogLabelShowsRecordsForEightTicks)
{
    MainForm &window = open();
    QLabel *log = child("logLabel");
    LogManager *logs = LogManager::instance();
    const auto record = [&](LogDataLevel level, const char *text) {
        LogManagerData data;
        data.time = QTime(9, 30, 5, 120);
        data.level = level;
        data.text = QString::fromUtf8(text);
        emit logs->logReceived(data);
    };

    const struct
    {
        LogDataLevel level;
        const char *colour;
    } shown[] = {{LogLevelError, "red"}, {LogLevelWarning, "red"}, {LogLevelInfo, ""}};
    for (const auto &c : shown) {
        record(c.level, "撤单失败");
        EXPECT_EQ(log->text(), "09:30:05.120  撤单失败");
        EXPECT_EQ(log->property("FontColor").toString(), c.colour);
        tick(window, 7);
        EXPECT_FALSE(log->text().isEmpty());
        tick(window, 1);
        EXPECT_TRUE(log->text().isEmpty()) << qPrintable(log->text());
    }

    // A plain record leaves the label as it is.
    record(LogLevelWarning, "报单被拒");
    record(LogLevelRecord, "记录");
    EXPECT_EQ(log->text(), "09:30:05.120  报单被拒");
    // A newer record restarts the count.
    tick(window, 5);
    record(LogLevelInfo, "报单成功");
    // Twelve ticks have passed since the warning, but only seven since this record. The text would
    // be gone if the count had not started again.
    tick(window, 7);
    EXPECT_EQ(log->text(), "09:30:05.120  报单成功");
    tick(window, 1);
    EXPECT_TRUE(log->text().isEmpty());
}

TEST_F(MainFormTest, BrokerLoginFailuresBecomeErrorRecords)
{
    open();
    TradeAccountInfoManager *accounts = TradeAccountInfoManager::instance();
    // The failure signal carries the account's id as text. This stored account lets "42" be turned
    // into the name 880001 for the message.
    AccountModel stored;
    stored.id = 42;
    stored.accountName = QStringLiteral("880001");
    accounts->accountList.append(stored);

    // Collected on this thread: the log thread emits them.
    QObject context;
    QList<LogManagerData> records;
    QObject::connect(LogManager::instance(), &LogManager::logReceived, &context,
                     [&](LogManagerData data) { records << data; });
    // The name stands in front only when the id is found: "99" is not stored and "x" is not a
    // number, so both messages begin without one. Codes 75 and 3 have a wording of their own,
    // while 7 falls back to the number.
    const struct
    {
        const char *accountId;
        int errorId;
        const char *text;
    } cases[] = {
        {"42", 75, "880001登录失败，连续登录失败次数超限，登录被禁止"},
        {"42", 3, "880001登录失败，不合法的登录"},
        {"42", 7, "880001登录失败，返回码7"},
        {"99", 75, "登录失败，连续登录失败次数超限，登录被禁止"},
        {"x", 7, "登录失败，返回码7"},
    };
    for (const auto &c : cases) {
        records.clear();
        // Error id 0 is no failure: nothing is logged for it.
        emit LOCTradeProcessManager::instance()->signalLOCLoginErrorId(QStringLiteral("42"), 0);
        emit LOCTradeProcessManager::instance()->signalLOCLoginErrorId(QString::fromLatin1(c.accountId), c.errorId);
        // The failure with id 0 was sent first, so if it were logged it would be the first record
        // here and the text comparison would fail.
        ASSERT_TRUE(waitFor([&] { return !records.isEmpty(); }));
        const LogManagerData data = records.first();
        EXPECT_EQ(data.text, QString::fromUtf8(c.text));
        EXPECT_EQ(data.level, LogLevelError);
        // The status label hears of the record through its own connection, which may be served
        // after the collecting one, hence the second wait.
        EXPECT_TRUE(waitFor([&] { return child("logLabel")->text().endsWith("  " + QString::fromUtf8(c.text)); }));
    }
    // The account list belongs to a singleton and would be seen by later tests.
    std::lock_guard<std::mutex> lock(accounts->accountMutex);
    accounts->accountList.clear();
}

TEST_F(MainFormTest, LoginStateFromAnotherThread)
{
    open();
    std::thread loginThread([] { MainForm::setLoginInfo(QStringLiteral("880001"), 1); });
    // Here the join can come first: the call returns without waiting for the window, and the label
    // follows once events are handled.
    loginThread.join();
    EXPECT_TRUE(waitFor([&] { return child("loginLabel")->text() == "当前登录:880001"; }));
    EXPECT_EQ(TradingLoginState::loginUserName(), "880001");
}

// Walks the button through its cases in turn: login refused, login accepted, then show and hide
// without a question. Logging out hides the window and resets the login state.
TEST_F(MainFormTest, TradingWindowFloatingShownAfterLoginHiddenAtLogout)
{
    MainForm &window = open();
    InputOrderForm *trading = window.inputOrderForm();
    auto *input = child<QPushButton>("btnInput");

    input->click();
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(trading->isHidden());
    EXPECT_EQ(child("loginLabel")->text(), "当前未登录");

    loginAccepted = true;
    input->click();
    EXPECT_EQ(logins, 2);
    EXPECT_TRUE(trading->isVisible());
    EXPECT_TRUE(trading->isWindow());
    EXPECT_TRUE(waitFor([&] { return child("loginLabel")->text() == "当前登录:880001"; }));

    // Logged in: the button only shows and hides.
    input->click();
    EXPECT_EQ(logins, 2);
    EXPECT_TRUE(trading->isHidden());
    // Sent while the window is hidden, and here it brings the window back despite the signal's
    // name.
    emit trading->needHide();
    EXPECT_TRUE(trading->isVisible());

    emit trading->TradeLogout();
    EXPECT_EQ(TradingLoginState::loginType(), 0);
    EXPECT_TRUE(trading->isHidden());
    EXPECT_TRUE(waitFor([&] { return child("loginLabel")->text() == "当前未登录"; }));
}

// A multi-account login through "下单板": the trading window lists the
// accounts stored under the user name, with the tick boxes and ratios of
// several accounts, and the status bar names the user.
TEST_F(MainFormTest, MultiAccountLoginListsTheUsersStoredAccounts)
{
    TradeAccountInfoManager *stored = TradeAccountInfoManager::instance();
    // Takes the lock for each account, as the list is shared with other threads.
    const auto store = [&](qint64 id, const char *name, const char *user) {
        AccountModel account;
        account.id = id;
        account.accountName = QString::fromLatin1(name);
        account.mainAccountName = QString::fromLatin1(user);
        std::lock_guard<std::mutex> lock(stored->accountMutex);
        stored->accountList.append(account);
    };
    store(51, "660001", "trader1");
    // Belongs to another user and must not appear in the trading window's list, which leaves
    // 660001 and 880002.
    store(52, "880001", "other");
    store(53, "880002", "trader1");
    // Replaces the fixture's login answer with a multi-account one. It stores the state directly,
    // and the window has to learn of it all the same.
    MainForm::prompts().login = [this](QWidget *) {
        ++logins;
        TradingLoginState::setLoginInfo(QStringLiteral("trader1"), TradingLoginState::LoginType_MultiAccount);
        return true;
    };
    MainForm &window = open();
    InputOrderForm *trading = window.inputOrderForm();
    child<QPushButton>("btnInput")->click();
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(trading->isVisible());
    EXPECT_TRUE(waitFor([&] { return child("loginLabel")->text() == "当前登录:trader1"; }));
    AccountDetailPanelWidget *panel = trading->accountPanel();
    EXPECT_EQ(panel->loginMode(), 2);
    QStringList names;
    for (const TraderDataManagerTypes::TraderData *account : trading->accounts())
        names << account->account.accountName;
    EXPECT_EQ(names, (QStringList{"660001", "880002"}));
    QTableWidget *table = panel->dataTable();
    // The rows are created before their cells are written, so the wait also asks for an item in
    // the second row.
    EXPECT_TRUE(waitFor([&] { return table->rowCount() == 2 && table->item(1, 1); }));
    EXPECT_FALSE(table->isColumnHidden(0));
    EXPECT_FALSE(table->isColumnHidden(3));

    // Logged in: neither "下单板" nor the menu asks again.
    child<QPushButton>("btnInput")->click();
    for (QAction *action : window.mainMenu()->actions()) {
        if (action->text() == QStringLiteral("登录交易账户"))
            action->trigger();
    }
    // Still one login: the second click on the button only hides the trading window, and the menu
    // entry does nothing while someone is logged in.
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(trading->accounts().size(), 2);

    // The accounts are taken out before the logout is announced, and the check on the trader data
    // manager below shows that they left the shared data too.
    trading->clearAccounts();
    emit trading->TradeLogout();
    EXPECT_FALSE(TradingLoginState::isLoggedIn());
    EXPECT_TRUE(panel->accounts().isEmpty());
    EXPECT_TRUE(TraderDataManager::instance()->getAllTraderData().isEmpty());
    std::lock_guard<std::mutex> lock(stored->accountMutex);
    stored->accountList.clear();
}

TEST_F(MainFormTest, DockedTradingWindowOpensTheLowerPaneAndFloatsBack)
{
    storeKey("mainWindow/inputIsInDock", true);
    loginAccepted = true;
    MainForm &window = open();
    InputOrderForm *trading = window.inputOrderForm();
    QSplitter *splitter = window.mainSplitter();
    // A splitter's handle(1) is the one above the pane with index 1. It is disabled while that
    // pane is closed, so the user cannot drag an empty pane open.
    EXPECT_FALSE(splitter->handle(1)->isEnabled());

    child<QPushButton>("btnInput")->click();
    EXPECT_TRUE(trading->isVisible());
    EXPECT_GT(splitter->sizes().value(1), 0);
    EXPECT_TRUE(splitter->handle(1)->isEnabled());

    // Floating: a window of its own at its stored place, the pane closed.
    trading->floatButton()->click();
    EXPECT_FALSE(trading->docked);
    EXPECT_TRUE(trading->isWindow());
    EXPECT_TRUE(trading->isVisible());
    // The trading window keeps a floating position of its own while it is docked, and undocking
    // must return it there.
    EXPECT_EQ(trading->pos(), trading->floatPosition());
    EXPECT_EQ(splitter->sizes().value(1), 0);
    EXPECT_FALSE(splitter->handle(1)->isEnabled());

    // Docked again: visible in the reopened pane.
    trading->floatButton()->click();
    EXPECT_TRUE(trading->docked);
    EXPECT_FALSE(trading->isWindow());
    EXPECT_EQ(trading->parentWidget(), child<QWidget>("inputFormWidget"));
    EXPECT_TRUE(trading->isVisible());
    EXPECT_GT(splitter->sizes().value(1), 0);

    // Logging out while docked has to close the pane too, or an empty strip would stay open under
    // the quotes.
    emit trading->TradeLogout();
    EXPECT_TRUE(trading->isHidden());
    EXPECT_EQ(splitter->sizes().value(1), 0);
    EXPECT_FALSE(splitter->handle(1)->isEnabled());
}

// Every caption of the tab widget within its bar, none under the corner
// widget.
void expectWholeTabs(QTabWidget *tabs)
{
    QTabBar *bar = tabs->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        const QRect tab = bar->tabRect(i);
        EXPECT_TRUE(bar->rect().contains(tab)) << tabs->objectName().toStdString() << " " << i;
        if (QWidget *corner = tabs->cornerWidget()) {
            // Tab rectangles are relative to the tab bar and the corner widget's geometry to the
            // tab widget, so the tab is moved by the bar's position before the two are compared.
            EXPECT_FALSE(tab.translated(bar->pos()).intersects(corner->geometry()))
                << bar->tabText(i).toStdString() << " " << tab.x() << "+" << tab.width() << " corner "
                << corner->x() << " bar " << bar->x();
        }
    }
}

// A data tab of the trading window shown, its table's rows written.
void showDataTab(InputOrderForm *trading, const QString &caption)
{
    QTabWidget *tabs = trading->tradeInfoTabs();
    // A caption that matches no tab leaves the current tab as it is, so the captions passed in
    // must be spelled as on the tabs.
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == caption)
            tabs->setCurrentIndex(i);
    }
    QTableWidget *table = tabs->currentWidget()->findChild<QTableWidget *>(QStringLiteral("dataTable"));
    // An ASSERT in a helper ends only the helper. The calling test goes on with its next step.
    ASSERT_NE(table, nullptr);
    // A row can exist before its cells have text, so text in the third column of the first row is
    // taken as the sign that the table is filled.
    ASSERT_TRUE(waitFor([&] { return table->rowCount() > 0 && table->item(0, 2) && !table->item(0, 2)->text().isEmpty(); }))
        << caption.toStdString();
    // The view shows or hides its scroll bar from a zero timer after a
    // column changed width, not from a posted event.
    EXPECT_TRUE(waitFor([&] { return !table->horizontalScrollBar()->isVisible(); })) << caption.toStdString();
    for (int column = 0; column < table->columnCount(); ++column) {
        if (!table->isColumnHidden(column)) {
            // Columns the table has hidden for lack of room are skipped. Those it does show must
            // fit their text.
            EXPECT_TRUE(cellTextFits(table, 0, column)) << caption.toStdString() << " " << column;
        }
    }
}

// The trading window at the sizes a main window of 1017 x 800 leaves it,
// docked beside the quote list and floating beside the main window on a
// 1920 x 1080 screen, keeps every text whole without scrolling sideways:
// the totals, the tabs, the buttons "点价下单" and "平100%", the entry's
// buttons, and the order, trade and position tables (which leave out the
// columns least needed rather than scroll); the pane is as high as the
// panels need.
TEST_F(MainFormTest, TradingWindowShowsEveryTextWholeBesideTheDefaultMainWindow)
{
    for (bool docked : {true, false}) {
        SCOPED_TRACE(docked ? "docked" : "floating");
        storeKey("mainWindow/inputIsInDock", docked);
        loginAccepted = true;
        MainForm &window = open();
        ASSERT_EQ(window.size(), QSize(1017, 800));
        InputOrderForm *trading = window.inputOrderForm();
        child<QPushButton>("btnInput")->click();
        // Places the floating window directly right of the main window: it starts at x 1017 and is
        // 903 wide, which ends at 1920, the screen's width.
        if (!docked)
            trading->setFloatGeometry(QRect(1017, 0, 903, 468));
        trading->refreshSelectedTotals();
        // The window is visible before its layout has settled, so the wait also asks for the
        // minimum height.
        ASSERT_TRUE(waitFor([&] { return trading->isVisible() && trading->height() >= trading->minimumHeight(); }));
        auto *body = trading->findChild<QScrollArea *>(QStringLiteral("bodyScroll"));
        ASSERT_NE(body, nullptr);
        ASSERT_TRUE(waitFor([&] { return body->height() >= body->minimumHeight(); }));
        // The layouts settle through posted requests.
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(body->horizontalScrollBar()->isVisible()) << body->widget()->minimumSizeHint().width();

        QLabel *total = trading->labelTotal();
        // simplified() turns the line breaks of the label into single spaces, so the comparison
        // holds however the totals are split over lines.
        EXPECT_EQ(total->text().simplified(),
                  QStringLiteral("选中合计：动态权益：0.00 盯市浮盈：0.00 保证金：0.00 盯市平盈：0.00 手续费：0.00 可用资金：0.00"));
        // Measured line by line, since horizontalAdvance takes a string as one line and would add
        // up the widths of all of them.
        for (const QString &line : total->text().split(QLatin1Char('\n')))
            EXPECT_LE(total->fontMetrics().horizontalAdvance(line), total->contentsRect().width()) << line.toStdString();
        EXPECT_GE(total->height(), total->sizeHint().height())
            << trading->height() << " min " << trading->minimumHeight() << " title "
            << total->parentWidget()->height() << " body " << body->height() << " " << body->minimumHeight();

        QTableWidget *accounts = trading->accountPanel()->dataTable();
        // The account table must have room for at least one full row.
        EXPECT_GE(accounts->viewport()->height(), accounts->verticalHeader()->defaultSectionSize());

        expectWholeTabs(trading->findChild<QTabWidget *>(QStringLiteral("tabInputWidget")));
        // The data tabs scroll their captions where they do not all fit;
        // none lies under the buttons.
        if (QWidget *corner = trading->tradeInfoTabs()->cornerWidget()) {
            QTabBar *bar = trading->tradeInfoTabs()->tabBar();
            EXPECT_FALSE(bar->geometry().intersects(corner->geometry()));
        }
        // The buttons are found by their captions, which must be readable whole. Other buttons of
        // the window are not measured here.
        for (QPushButton *button : trading->findChildren<QPushButton *>()) {
            const QString caption = button->text();
            if (caption == QStringLiteral("点价下单") || caption == QStringLiteral("网格下单")
                || caption.endsWith(QStringLiteral("(内测)")) || caption.startsWith(QStringLiteral("平"))
                || caption == QStringLiteral("一键清仓")) {
                EXPECT_TRUE(buttonWhole(button)) << caption.toStdString();
            }
        }

        auto *fast = trading->normalInput()->findChild<QCheckBox *>(QStringLiteral("fastOrderCheckBox"));
        ASSERT_NE(fast, nullptr);
        EXPECT_GE(fast->width(), fast->sizeHint().width());
        for (const char *name : {"frmBuyOuter", "frmSellOuter", "frmCloseOuter", "frmBackhandOuter"}) {
            auto *button = trading->normalInput()->findChild<QWidget *>(QLatin1String(name));
            ASSERT_NE(button, nullptr);
            // Mapped into the scroll area's viewport, so that a button which can be reached only
            // by scrolling counts as not shown.
            const QRect shown(button->mapTo(body->viewport(), QPoint()), button->size());
            EXPECT_TRUE(body->viewport()->rect().contains(shown)) << name;
        }

        // One order and one fill are handed straight to the panels, as an initial load, to give
        // both tables a row with texts of realistic length.
        LOCOrderModel order = orderOf(QStringLiteral("1|1|000001"), QStringLiteral("m2405"), LOCTradeDirectionType_Buy,
                                      LOCTradeOffsetType_Open, 2);
        order.tradeId = QStringLiteral("1");
        order.accountName = QStringLiteral("880001");
        order.insertTime = QStringLiteral("21:05:33");
        order.limitPrice = 3153;
        trading->orderPanel()->updateOrders({order}, TraderDataManager::OrderChangeType_Init);
        LOCTradeModel fill;
        fill.instrumentId = QStringLiteral("m2405");
        fill.tradingDay = QStringLiteral("20261213");
        fill.tradeTime = QStringLiteral("21:05:34");
        fill.price = 3153;
        fill.volume = 2;
        fill.direction = LOCTradeDirectionType_Buy;
        fill.offset = LOCTradeOffsetType_Open;
        fill.tradeId = QStringLiteral("1");
        fill.accountName = QStringLiteral("880001");
        trading->tradePanel()->updateTrades({fill}, TraderDataManager::TradeChangeType_Init);
        showDataTab(trading, QStringLiteral("委托"));
        showDataTab(trading, QStringLiteral("成交"));
        // The second pass needs a new window and no login. With the login still in place, the
        // button would not go through the login again.
        form.reset();
        TradingLoginState::clearLogin();
    }
}

TEST_F(MainFormTest, GridLabelCountsRunningGridsAndLogoutStopsThem)
{
    LocalDBManager::instance()->init();
    InstrumentModel instrument;
    instrument.instrumentID = QStringLiteral("rb2405");
    instrument.productID = QStringLiteral("rb");
    instrument.exchange = QStringLiteral("SHFE");
    instrument.priceTick = 1.0;
    // The instrument and the account are set up before the grids, which name both: rb2405 by its
    // id and the account by "1", its id as text.
    MarketInstrumentManager::instance()->setInstruments({instrument});
    AccountModel account;
    account.id = 1;
    account.accountName = QStringLiteral("880001");
    ASSERT_TRUE(TraderDataManager::instance()->addAccount(account));

    MainForm &window = open();
    LocalGridCondManager *grids = LocalGridCondManager::instance();
    for (int i = 0; i < 2; ++i) {
        GridCondModel grid;
        grid.accountId = QStringLiteral("1");
        grid.accountName = account.accountName;
        grid.instrumentid = instrument.instrumentID;
        ASSERT_TRUE(grids->addGridCondInfo(grid));
        // The id is given out when the grid is added, so it is read from the last entry of the
        // list, the one just appended.
        ASSERT_TRUE(grids->StartGridCond(grids->gridConds().constLast().id));
    }
    // The text ends in a space, and the comparison includes it.
    EXPECT_EQ(child("gridLabel")->text(), "网格单正在运行:2 ");
    EXPECT_EQ(child("gridLabel")->property("FontColor").toString(), "green");

    emit window.inputOrderForm()->TradeLogout();
    EXPECT_TRUE(child("gridLabel")->text().isEmpty());
    // The label going empty is not enough: a grid left running would go on placing orders for an
    // account nobody is logged in to, so each grid's own flag is checked.
    for (const GridCondModel &grid : grids->gridConds())
        EXPECT_FALSE(grid.isStart);
}

TEST_F(MainFormTest, MainMenuEntries)
{
    MainForm &window = open();
    // Finds the entry by its text and does nothing if there is none, so a renamed entry shows up
    // in the counter or visibility check that follows.
    const auto trigger = [&](const char *text) {
        for (QAction *action : window.mainMenu()->actions()) {
            if (action->text() == QString::fromUtf8(text))
                action->trigger();
        }
    };
    trigger("风控参数");
    EXPECT_EQ(riskDialogs, 1);
    trigger("禁止挂单一览");
    EXPECT_TRUE(window.forbiddenDialog()->isVisible());
    loginAccepted = true;
    trigger("登录交易账户");
    EXPECT_EQ(logins, 1);
    // Only while nobody is logged in.
    trigger("登录交易账户");
    EXPECT_EQ(logins, 1);
    // The menu login does not open the trading window.
    EXPECT_TRUE(window.inputOrderForm()->isHidden());
    trigger("退出");
    // Leaving by the menu asks the same question as the close button, and since the answer is no
    // the window stays.
    EXPECT_EQ(confirmations, 1);
}

// The blocked-order list opens where the trader still sees the docked
// trading window's order panels.
TEST_F(MainFormTest, BlockedOrderListOpensBesideTheTradingWindow)
{
    storeKey("mainWindow/inputIsInDock", true);
    loginAccepted = true;
    MainForm &window = open();
    InputOrderForm *trading = window.inputOrderForm();
    child<QPushButton>("btnInput")->click();
    // Where the list opens depends on where the trading window's panels are, so the docked window
    // must have its final size before the entry is triggered.
    ASSERT_TRUE(waitFor([&] { return trading->isVisible() && trading->height() >= trading->minimumHeight(); }));
    QCoreApplication::sendPostedEvents();
    for (QAction *action : window.mainMenu()->actions()) {
        if (action->text() == QStringLiteral("禁止挂单一览"))
            action->trigger();
    }
    OrderForbiddenMessageDialog *list = window.forbiddenDialog();
    ASSERT_TRUE(list->isVisible());
    // A docked window's position is relative to its parent pane, while the list is a window of its
    // own. Both are compared in screen coordinates.
    const QRect panels(trading->mapToGlobal(QPoint()), trading->size());
    EXPECT_FALSE(list->frameGeometry().intersects(panels))
        << list->frameGeometry().y() << "+" << list->frameGeometry().height() << " panels " << panels.y();
}

TEST_F(MainFormTest, CloseSequenceStopsInOrderAndSavesTheKeys)
{
    MainForm &window = open();
    // Opens the settings anew on each call, so it sees what has been stored by then and not a copy
    // from earlier.
    const auto saved = [] { return LayoutSettings::open()->contains("mainWindow/geometry"); };

    // A refused close must leave everything running: the closing flag stays off and nothing is
    // saved.
    EXPECT_FALSE(window.close());
    EXPECT_EQ(confirmations, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isClosing());
    EXPECT_FALSE(saved());

    LOCTradeProcessManager *engine = LOCTradeProcessManager::instance();
    QSignalSpy stopQuote(MarketManager::instance(), &MarketManager::signalStopQuote);
    // A snapshot taken at each of the two waits in the close sequence. Together they show what had
    // already happened by then and what had not.
    struct Wait
    {
        int ms;
        bool logEnded;
        bool signalsEnabled;
        int stopQuotes;
        bool keysSaved;
    };
    std::vector<Wait> waits;
    onWait = [&](int ms) {
        // The values in the braces are evaluated from left to right, so the log is waited for
        // before the other states are read.
        waits.push_back({ms, LogManager::instance()->wait(5000), engine->signalsEnabled.load(),
                         int(stopQuote.size()), saved()});
    };
    confirmExit = true;
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(window.isClosing());
    // An assertion and not an expectation, since the lines below index both entries.
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0].ms, 500);
    EXPECT_TRUE(waits[0].logEnded);
    EXPECT_FALSE(waits[0].signalsEnabled);
    // At the first wait the log has ended and the engine is silent, but the quotes have not been
    // told to stop. The stop comes between the two waits, so the second snapshot counts one.
    EXPECT_EQ(waits[0].stopQuotes, 0);
    EXPECT_EQ(waits[1].ms, 500);
    EXPECT_EQ(waits[1].stopQuotes, 1);
    // The keys are written only after the second wait, when log, engine and quotes have all been
    // dealt with.
    EXPECT_FALSE(waits[1].keysSaved);

    const std::unique_ptr<QSettings> settings = LayoutSettings::open();
    for (const char *key : {"mainWindow/geometry", "mainWindow/state", "mainWindow/inputIsInDock",
                            "mainWindow/marketIsIsHidden", "mainWindow/WorkSpaceList"})
        EXPECT_TRUE(settings->contains(QLatin1String(key))) << key;
    EXPECT_EQ(settings->value("mainWindow/WorkSpaceList").toStringList(), QStringList{"主工作区"});
    // The trading window was never docked in this test, so the stored value is false, but the key
    // itself must be there.
    EXPECT_FALSE(settings->value("mainWindow/inputIsInDock").toBool());
}

TEST_F(MainFormTest, MarketTradeStatusNoticeAndSoundReachTheShellFromTheMarketThread)
{
    MainForm &window = open();
    auto *board = window.findChild<PopupNoticeBoard *>();
    ASSERT_NE(board, nullptr);
    auto *sound = window.findChild<SoundEffectPlayer *>();
    ASSERT_NE(sound, nullptr);
    // Loaded only where a sound can be heard; this machine may have none.
    EXPECT_EQ(sound->isAudible(), !QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty());
    EXPECT_NE(window.forbiddenDialog(), nullptr);

    MarketManager *market = MarketManager::instance();
    std::thread marketThread([market] {
        emit market->signalTradeStatusNotice("提示", "夜盘即将开始交易");
        emit market->signalBeforeTradingSound();
    });
    // Joined before any event is handled: these two signals do not hold up the market thread,
    // unlike the status changes.
    marketThread.join();
    // The notice is built on this thread once the queued signal is handled, so the board is empty
    // until the event loop has run.
    ASSERT_TRUE(waitFor([&] { return board->messageShowList().size() == 1; }));
    EXPECT_EQ(board->messageShowList().first()->titleText(), "提示");
    EXPECT_EQ(board->messageShowList().first()->messageText(), "夜盘即将开始交易");
}

// The status bar says which account entered which trading day, under the
// account's name, the accounts of one day together, until the logout.
TEST_F(MainFormTest, StatusBarSaysWhichAccountEnteredWhichTradingDay)
{
    TraderDataManager *traders = TraderDataManager::instance();
    for (qint64 id : {31, 32}) {
        AccountModel account;
        account.id = id;
        // The names follow from the ids: 31 gives 880001 and 32 gives 880002.
        account.accountName = QStringLiteral("88000%1").arg(id - 30);
        ASSERT_TRUE(traders->addAccount(account));
    }
    MainForm &window = open();
    QLabel *day = child("tradingDayLabel");
    ASSERT_NE(day, nullptr);
    EXPECT_TRUE(day->text().isEmpty());
    // The steps build on each other. The second account joins the first under the same day, a
    // repeated report adds nothing, and a new day starts a fresh list that names only 880002.
    struct Step
    {
        const char *tradeId;
        const char *tradingDay;
        QString reads;
    } steps[] = {
        {"31", "20261215", "账户880001进入新的交易日20261215"},
        {"32", "20261215", "账户880001、880002进入新的交易日20261215"},
        {"31", "20261215", "账户880001、880002进入新的交易日20261215"},
        {"32", "20261216", "账户880002进入新的交易日20261216"},
    };
    for (const Step &step : steps) {
        // The slot is called directly on this thread, so the label can be read right after it
        // without waiting.
        traders->slotLOCTraderTradingDayChanged(step.tradeId, step.tradingDay, LOCNewDayBook());
        EXPECT_EQ(day->text(), step.reads) << step.tradeId << " " << step.tradingDay;
        // The tool tip repeats the whole text, since the list of names can grow longer than the
        // room in the status bar.
        EXPECT_EQ(day->toolTip(), step.reads);
    }
    EXPECT_TRUE(day->isVisible());
    emit window.inputOrderForm()->TradeLogout();
    EXPECT_TRUE(day->text().isEmpty());
    // Takes the accounts out of the shared manager again so that later tests start without them.
    // Only the id is filled in, which is enough to find the account.
    for (qint64 id : {31, 32}) {
        AccountModel account;
        account.id = id;
        EXPECT_TRUE(traders->deleteAccount(account));
    }
}

TEST_F(MainFormTest, FailedUnitRestartIsNoticedFromTheEngineThread)
{
    MainForm &window = open();
    auto *board = window.findChild<PopupNoticeBoard *>();
    ASSERT_NE(board, nullptr);
    LOCTradeProcessManager *trade = LOCTradeProcessManager::instance();
    // The signal carries both the id and the name. The notice must use the name 880001, since the
    // id 7 would tell the trader nothing.
    std::thread engineThread([trade] { emit trade->signalLOCTraderRestartFailed("7", "880001"); });
    engineThread.join();
    // Exactly one notice is expected, so a failure reported twice would not pass as long as the
    // second notice is already there.
    ASSERT_TRUE(waitFor([&] { return board->messageShowList().size() == 1; }));
    EXPECT_EQ(board->messageShowList().first()->titleText(), "交易账户");
    EXPECT_EQ(board->messageShowList().first()->messageText(), "账户880001断线后重新启动失败，将在下次检测时重试");
}

} // namespace
