// Log view: the GUI-thread cost of one second of a busy log (1,000 records)
// reaching a shown view that already holds its full bound of records, so the
// batch trims and renumbering are part of the figure. Time per iteration is
// the share of each second the GUI thread spends on the log.
#include "form/LogTraceWidget.h"

#include <QApplication>
#include <QRadioButton>

#include <benchmark/benchmark.h>

namespace {

constexpr int recordsPerSecond = 1000;

LogManagerData recordOf(int i)
{
    LogManagerData record;
    record.level = static_cast<LogDataLevel>(i % 4);
    record.text = QStringLiteral("委托回报 rb2601 买开 1手 3500.0 序号%1").arg(i);
    return record;
}

void feedSecond(benchmark::State &state, bool errorsOnly)
{
    LogTraceWidget view;
    view.resize(742, 592);
    view.show();
    if (errorsOnly)
        view.findChild<QRadioButton *>("rdoErrorLog")->click();
    int next = 0;
    while (view.recordCount() < LogTraceWidget::recordLimit)
        view.logReceived(recordOf(next++));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        for (int i = 0; i < recordsPerSecond; ++i)
            view.logReceived(recordOf(next++));
        // Layout and painting of the new rows.
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * recordsPerSecond);
}

void BM_LogViewOneSecondOfRecords(benchmark::State &state)
{
    feedSecond(state, false);
}
BENCHMARK(BM_LogViewOneSecondOfRecords)->Unit(benchmark::kMillisecond);

void BM_LogViewOneSecondOfRecordsErrorsOnly(benchmark::State &state)
{
    feedSecond(state, true);
}
BENCHMARK(BM_LogViewOneSecondOfRecordsErrorsOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
