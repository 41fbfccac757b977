// The client through a trader's day, on a display: started with the program's
// own wiring against one simulator of every server (quotes of each registered
// instrument every 0.5 s), its windows driven with the mouse, the keyboard and
// their own buttons.
//
// BM_SessionCycle repeats one cycle of ordinary use, with the main window at
// 1920 x 1080: the main workspace's dock turns into the futures quote list
// and a chart of its first instrument, which steps through 20 instruments
// (PageDown) and is closed with its dock (a navigation dock takes its
// place); the trader logs in, docks and floats the trading window and logs
// out. After each cycle, once the event queue and the pool are idle, the
// process's memory is printed as a curve (/proc/self/smaps_rollup): its own
// (Private_Dirty: what it wrote and nothing else holds, which only the
// process's freeing gives back), its proportional share (PSS), its anonymous
// memory and its resident set (RSS, which also counts the clean pages of
// the code and files it maps, which the page cache keeps whatever the
// process does), beside the heap's bytes in use and free. "ownGrowthAfterFirstMB"
// is the highest the later cycles took the process's own memory above the
// first cycle's, "ownPerCycleMB" its growth from the first cycle to the last
// per cycle; the same without "own" are the resident set's. VK_CYCLES sets
// the number of cycles (20 by default); VK_SMAPS names a file that gets
// /proc/self/smaps after the last cycle, for a breakdown by mapping.
//
// BM_ChartAtRest opens a chart in the main window at the given size and
// measures the CPU time of the whole process (the software OpenGL drawing
// threads included) over VK_REST_SECONDS seconds (60 by default) while the
// quotes come in: "cpuPercent" of one core.
//
// Run it on a virtual display whose screen holds the largest size:
//     xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_client_session
#include "ClientStartup.h"
#include "ClientWiring.h"

#include "coreWidgets/QuoteServerSelectDialog.h"
#include "db/LocalDBManager.h"
#include "form/MainForm.h"
#include "form/NavigationForm.h"
#include "form/Workspaces.h"
#include "form/market/BaseDockForm.h"
#include "form/market/MarketDockForm.h"
#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"
#include "form/market/QuoteForm.h"
#include "form/market/QuoteTableModel.h"
#include "form/market/QuoteTableView.h"
#include "form/trade/panel/BrokerSelectDialog.h"
#include "form/trade/panel/InputOrderForm.h"
#include "form/trade/panel/SettlementInfoConfirmDialog.h"
#include "form/trade/panel/UserLoginDialog.h"
#include "manager/trade/TradingLoginState.h"
#include "platform/HeapSettings.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"
#include "support/ClientInput.h"
#include "support/SimulatedClientConfig.h"
#include "support/SimulatorProcess.h"
#include "support/WaitFor.h"
#include "util/DataDirectory.h"
#include "util/ExitOrder.h"
#include "util/LogConfig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <easylogging++.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <vector>

namespace {

// Only guards against a hang.
constexpr int kLimitMs = 90000;
constexpr int kInstrumentSteps = 20;
const QString kMainWorkspace = QStringLiteral("主工作区");

MainForm *mainForm = nullptr;

// A field of a /proc file of "Name: value kB" lines, in MB.
double fieldMB(const char *path, const char *field)
{
    double kiB = 0.0;
    if (FILE *file = std::fopen(path, "r")) {
        char line[256];
        const std::size_t length = std::strlen(field);
        while (std::fgets(line, sizeof line, file)) {
            if (std::strncmp(line, field, length) == 0)
                kiB = std::atof(line + length);
        }
        std::fclose(file);
    }
    return kiB / 1024.0;
}

// The process's memory as the kernel counts it over all its mappings.
struct Memory
{
    double resident = 0.0;
    double proportional = 0.0;
    // Private_Dirty: pages the process wrote that no other process maps.
    double own = 0.0;
    double anonymous = 0.0;
};

Memory memoryNow()
{
    const char *rollup = "/proc/self/smaps_rollup";
    return {fieldMB(rollup, "Rss:"), fieldMB(rollup, "Pss:"), fieldMB(rollup, "Private_Dirty:"),
            fieldMB(rollup, "Anonymous:")};
}

double residentMB()
{
    return memoryNow().resident;
}

// The heap's bytes in use, mapped blocks included: what the resident set
// holds beside what the allocator keeps freed.
double heapInUseMB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The bytes the allocator keeps freed in its arenas (every thread's).
double heapFreeMB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.fordblks) / (1024.0 * 1024.0);
}

// A field of /proc/self/status in MB ("RssFile:", "RssShmem:"): the
// resident pages of mapped files (the program's and its libraries' code,
// fonts) and the memory shared with the display server (the window's
// images).
double statusMB(const char *field)
{
    return fieldMB("/proc/self/status", field);
}

void printMemoryHeader()
{
    std::printf("cycle   own MB   PSS MB   RSS MB     anon     file    shmem  heap in use  heap free\n");
}

Memory printMemory(int cycle)
{
    const Memory memory = memoryNow();
    std::printf("%5d  %7.1f  %7.1f  %7.1f  %7.1f  %7.1f  %7.1f  %11.1f  %9.1f\n", cycle, memory.own,
                memory.proportional, memory.resident, memory.anonymous, statusMB("RssFile:"), statusMB("RssShmem:"),
                heapInUseMB(), heapFreeMB());
    std::fflush(stdout);
    return memory;
}

// /proc/self/smaps into the file VK_SMAPS names, if it names one.
void keepSmaps()
{
    const QString path = qEnvironmentVariable("VK_SMAPS");
    if (path.isEmpty())
        return;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    QFile copy(path);
    if (!smaps.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::fprintf(stderr, "VK_SMAPS: %s was not written\n", qPrintable(path));
    else
        copy.write(smaps.readAll());
}

// How far the later cycles took a figure above the first cycle's, and its
// growth per cycle from the first to the last.
void reportGrowth(benchmark::State &state, const char *prefix, const std::vector<double> &cycles)
{
    const QByteArray name(prefix);
    // The highest the later cycles reached: memory moves with the
    // allocator's free lists from one cycle to the next.
    const double highest = *std::max_element(cycles.begin(), cycles.end());
    state.counters[(name + "FirstCycleMB").toStdString()] = cycles.front();
    state.counters[(name + "LastCycleMB").toStdString()] = cycles.back();
    state.counters[(name + "GrowthAfterFirstMB").toStdString()] = highest - cycles.front();
    state.counters[(name + "PerCycleMB").toStdString()] = (cycles.back() - cycles.front()) / double(cycles.size() - 1);
}

// User and system time of every thread of the process, in seconds.
double processCpuSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which ends with the last ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0.0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// An event loop that sleeps between events, as the client's own does.
void waitWithEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Posted work done, deferred deletions run, the heap's free pages let go (a
// while after a chart was shown or closed, on a pool thread), the pool idle:
// what is left is held.
void settle()
{
    for (int round = 0; round < 3; ++round) {
        waitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, kLimitMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        waitWithEvents(300);
    }
    waitWithEvents(QuoteDisplay::QdQuoteDisplayWidget::trimDelayMs + 300);
    waitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, kLimitMs);
}

QPushButton *buttonWithText(QWidget *parent, const QString &text)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

void chooseBroker(BrokerSelectDialog *dialog)
{
    auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("tabBroker"));
    for (int i = 0; tabs && i < tabs->count(); ++i) {
        if (tabs->tabText(i) == QStringLiteral("模拟"))
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
    }
    for (QTableWidget *table : dialog->findChildren<QTableWidget *>()) {
        if (!table->isVisible())
            continue;
        const QList<QTableWidgetItem *> found = table->findItems(SimulatedClientConfig::brokerName, Qt::MatchExactly);
        if (!found.isEmpty())
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(found.first()).center());
    }
    ClientInput::clickCentre(dialog->findChild<QPushButton *>(QStringLiteral("okButton")));
}

// Answers every modal dialog the session opens, as the trader would: the
// market server, the login with its broker and settlement statement, the
// confirmations. Each dialog is answered once; a box nobody expects is
// reported and accepted.
class ModalAnswers : public QObject
{
public:
    ModalAnswers()
    {
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, [this] { answerActive(); });
        timer.start();
    }

    int unexpected = 0;

private:
    // The answer runs from a timer of its own: a dialog it opens runs its
    // own event loop, in which this timer must fire again.
    void answerActive()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isEnabled() || modal->property("benchAnswered").toBool())
            return;
        modal->setProperty("benchAnswered", true);
        QTimer::singleShot(0, modal, [this, modal] { answer(modal); });
    }

    void answer(QWidget *modal)
    {
        if (auto *server = qobject_cast<QuoteServerSelectDialog *>(modal)) {
            ClientInput::clickCentre(server->findChild<QPushButton *>(QStringLiteral("okButton")));
        } else if (auto *login = qobject_cast<UserLoginDialog *>(modal)) {
            // It opens on the page of the last login.
            ClientInput::clickTab(login->findChild<QTabWidget *>(QStringLiteral("tabWidget")), QStringLiteral("单账户登录"));
            ClientInput::clickCentre(login->findChild<QPushButton *>(QStringLiteral("brokerButton")));
            ClientInput::typeInto(login->findChild<QLineEdit *>(QStringLiteral("userName")), QStringLiteral("880001"));
            ClientInput::typeInto(login->findChild<QLineEdit *>(QStringLiteral("Password")), QStringLiteral("sim123456"));
            ClientInput::clickCentre(login->findChild<QPushButton *>(QStringLiteral("BtnSingleAccountLogin")));
        } else if (auto *brokers = qobject_cast<BrokerSelectDialog *>(modal)) {
            chooseBroker(brokers);
        } else if (auto *statement = qobject_cast<SettlementInfoConfirmDialog *>(modal)) {
            ClientInput::clickCentre(statement->findChild<QPushButton *>(QStringLiteral("BtnAccept")));
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            const QString text = box->text();
            if (!text.contains(QStringLiteral("退出"))) {
                ++unexpected;
                std::fprintf(stderr, "unexpected box: %s\n", qPrintable(text));
            }
            for (QAbstractButton *button : box->buttons()) {
                if (box->buttonRole(button) == QMessageBox::AcceptRole) {
                    ClientInput::clickCentre(button);
                    break;
                }
            }
        }
    }

    QTimer timer;
};

MarketDockForm *mainWorkspace()
{
    return mainForm->workspaces()->workspaceMap.value(kMainWorkspace);
}

// The main workspace's dock that is open: after its last dock closed, the
// workspace opens a new one of the same name while the old one waits for
// its deletion.
BaseDockForm *openDock()
{
    MarketDockForm *page = mainWorkspace();
    for (BaseDockForm *dock : page->findChildren<BaseDockForm *>()) {
        if (!dock->isClosed() && page->dockNames.contains(dock->objectName()))
            return dock;
    }
    return nullptr;
}

// Shows the futures quote list in the main workspace's first dock, a
// navigation pane, and opens the chart of the list's first instrument there;
// returns the chart window, or null when a step did not come.
QdDisplayManagerWidget *openChart()
{
    MarketDockForm *page = mainWorkspace();
    BaseDockForm *dock = openDock();
    if (!dock) {
        std::fprintf(stderr, "no open dock\n");
        return nullptr;
    }
    ClientInput::clickCentre(buttonWithText(dock, QStringLiteral("切换期货报价")));
    QuoteForm *form = nullptr;
    if (!waitFor([&] {
            form = qobject_cast<QuoteForm *>(dock->form);
            return form && form->tableView->isVisible() && form->tableView->quoteModel()->rowCount() > 0
                && !form->tableView->quoteModel()->index(0, 1).data().toString().isEmpty();
        }, kLimitMs)) {
        std::fprintf(stderr, "no quote list came\n");
        return nullptr;
    }
    QuoteTableView *table = form->tableView;
    const QPoint row = table->visualRect(table->quoteModel()->index(0, 1)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row);
    // The list names its current row to the workspace a moment later.
    const QString name = dock->objectName();
    if (!waitFor([&] { return !page->dockEntries.value(name).InstrumentID.isEmpty(); }, kLimitMs)) {
        std::fprintf(stderr, "the list named no instrument\n");
        return nullptr;
    }
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, row);
    QdDisplayManagerWidget *chart = form->chartWindow;
    if (!waitFor([&] {
            return chart->isVisible() && !chart->isLoading() && chart->kLineList()->getCount() > 0;
        }, kLimitMs)) {
        std::fprintf(stderr, "no chart came: visible %d loading %d bars %d\n", int(chart->isVisible()),
                     int(chart->isLoading()), chart->kLineList()->getCount());
        return nullptr;
    }
    return chart;
}

// The next instrument of the chart's list, its day and history loaded.
bool stepInstrument(QdDisplayManagerWidget *chart)
{
    const QString before = chart->currentInstrument().instrumentID;
    QWidget *surface = chart->kLineChart()->getWidget();
    // The chart refuses keys closer together than 20 ms.
    waitWithEvents(30);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(surface, &press);
    return waitFor([&] {
        return chart->currentInstrument().instrumentID != before && !chart->isLoading()
            && chart->kLineList()->getCount() > 0;
    }, kLimitMs);
}

// "关闭" of the chart's menu closes its dock; the workspace puts a new
// navigation dock in its place.
bool closeChart(QdDisplayManagerWidget *chart)
{
    const BaseDockForm *dock = openDock();
    for (QAction *action : chart->menu()->actions()) {
        if (action->objectName() == QStringLiteral("actionClose"))
            action->trigger();
    }
    return waitFor([&] {
        const BaseDockForm *open = openDock();
        return open && open != dock && qobject_cast<NavigationForm *>(open->form);
    }, kLimitMs);
}

bool logIn()
{
    ClientInput::clickCentre(mainForm->findChild<QPushButton *>(QStringLiteral("btnInput")));
    return waitFor([] {
        return TradingLoginState::loginType() == TradingLoginState::LoginType_SingleAccount
            && mainForm->inputOrderForm()->isVisible();
    }, kLimitMs);
}

// "停靠", then "浮动".
bool dockAndFloat()
{
    InputOrderForm *trading = mainForm->inputOrderForm();
    for (bool docked : {true, false}) {
        ClientInput::clickCentre(trading->findChild<QPushButton *>(QStringLiteral("btnFloat")));
        if (!waitFor([&] { return trading->docked == docked && trading->isVisible(); }, kLimitMs))
            return false;
        waitWithEvents(200);
    }
    return true;
}

bool logOut()
{
    ClientInput::clickCentre(mainForm->inputOrderForm()->findChild<QPushButton *>(QStringLiteral("btnConfigMenu")));
    return waitFor([] { return !TradingLoginState::isLoggedIn(); }, kLimitMs);
}

// One cycle; the step that did not come, or null.
const char *cycle()
{
    QdDisplayManagerWidget *chart = openChart();
    if (!chart)
        return "the chart did not open";
    for (int step = 0; step < kInstrumentSteps; ++step) {
        if (!stepInstrument(chart))
            return "an instrument switch did not load";
    }
    if (!closeChart(chart))
        return "the chart's dock did not close";
    if (!logIn())
        return "the login did not complete";
    if (!dockAndFloat())
        return "the trading window did not dock and float";
    if (!logOut())
        return "the logout did not complete";
    return nullptr;
}

// The main window at the size of the benchmark's two arguments.
bool sizeMainWindow(benchmark::State &state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    mainForm->move(0, 0);
    mainForm->resize(size);
    if (waitFor([&] { return mainForm->size() == size; }, kLimitMs))
        return true;
    state.SkipWithError("the main window did not take the size");
    return false;
}

void BM_SessionCycle(benchmark::State &state)
{
    const int cycles = qEnvironmentVariableIsSet("VK_CYCLES") ? qEnvironmentVariableIntValue("VK_CYCLES") : 20;
    if (!sizeMainWindow(state) || cycles < 2)
        return;
    for (auto _ : state) {
        settle();
        printMemoryHeader();
        printMemory(0);
        std::vector<double> own;
        std::vector<double> rss;
        for (int i = 0; i < cycles; ++i) {
            if (const char *failure = cycle()) {
                state.SkipWithError(failure);
                return;
            }
            settle();
            const Memory memory = printMemory(i + 1);
            own.push_back(memory.own);
            rss.push_back(memory.resident);
        }
        keepSmaps();
        reportGrowth(state, "own", own);
        reportGrowth(state, "rss", rss);
    }
    state.SetItemsProcessed(state.iterations() * cycles);
}
BENCHMARK(BM_SessionCycle)->Args({1920, 1080})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ChartAtRest(benchmark::State &state)
{
    const int seconds = qEnvironmentVariableIsSet("VK_REST_SECONDS") ? qEnvironmentVariableIntValue("VK_REST_SECONDS")
                                                                     : 60;
    if (!sizeMainWindow(state))
        return;
    QdDisplayManagerWidget *chart = openChart();
    if (!chart) {
        state.SkipWithError("the chart did not open");
        return;
    }
    settle();
    waitWithEvents(3000);
    state.counters["chartOpenMB"] = residentMB();
    state.counters["chartOpenOwnMB"] = memoryNow().own;
    double cpu = 0.0;
    for (auto _ : state) {
        std::fprintf(stderr, "at rest with a chart in a window of %dx%d\n", mainForm->width(), mainForm->height());
        const double start = processCpuSeconds();
        QElapsedTimer elapsed;
        elapsed.start();
        waitWithEvents(seconds * 1000);
        cpu = (processCpuSeconds() - start) / (double(elapsed.elapsed()) / 1000.0);
    }
    state.counters["restEndMB"] = residentMB();
    state.counters["restEndOwnMB"] = memoryNow().own;
    state.counters["cpuPercent"] = cpu * 100.0;
    closeChart(chart);
    settle();
    state.counters["chartClosedMB"] = residentMB();
    state.counters["chartClosedOwnMB"] = memoryNow().own;
}
BENCHMARK(BM_ChartAtRest)->Args({1017, 800})->Args({1920, 1080})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    ExitOrder::Guard exitOrder;
    // As the client's main does.
    HeapSettings::returnLargeBlocks();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_client_session: no display; run it under xvfb-run -a -s \"-screen 0 "
                             "1920x1080x24\"\n");
        return 2;
    }
    QApplication app(argc, argv);
    START_EASYLOGGINGPP(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dataDir;
    SimulatorProcess sim;
    // A program version below any real one: the upgrade service offers
    // nothing.
    if (!dataDir.isValid()
        || !sim.start({"--market-port", "0", "--market-tcp-port", "0", "--broker-port", "0", "--broker-control-port",
                       "0", "--program-version", "0.0.0.1", "--live-session"})
        || !SimulatedClientConfig::write(dataDir.path(), sim)) {
        std::fprintf(stderr, "bench_client_session: the simulator did not start: %s\n", qPrintable(sim.errorText()));
        return 1;
    }
    DataDirectory::setPath(dataDir.path());
    configureLogging(dataDir.filePath(QStringLiteral("logs")));
    LocalDBManager::instance()->setPasswordKeyFile(dataDir.filePath(QStringLiteral("accounts.key")));

    ModalAnswers answers;
    ClientWiring::installLayerLookups();
    ClientStartup startup;
    ClientWiring::wireStartup(startup);
    startup.showMessage = [](QMessageBox::Icon, const QString &title, const QString &text) {
        std::fprintf(stderr, "start-up stopped: %s: %s\n", qPrintable(title), qPrintable(text));
    };
    startup.runMainWindow = [] {
        MainForm form;
        mainForm = &form;
        form.show();
        QTimer::singleShot(0, &form, [&form] {
            if (QTest::qWaitForWindowExposed(&form))
                benchmark::RunSpecifiedBenchmarks();
            form.close();
            QCoreApplication::quit();
        });
        const int code = QCoreApplication::exec();
        mainForm = nullptr;
        return code;
    };
    const int code = startup.run();
    QThreadPool::globalInstance()->waitForDone();
    ExitOrder::stopThreads();
    benchmark::Shutdown();
    return code;
}
