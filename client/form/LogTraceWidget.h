#pragma once

#include "util/LogManagerData.h"

#include <QList>
#include <QWidget>

#include <memory>

namespace Ui {
class LogTraceWidget;
}

// The in-program log view: the records handed to LogManager::addLog, with
// their time, level and text, all of them or the errors only. It keeps the
// newest recordLimit records (older ones are dropped in batches of trimBatch,
// so memory stays flat over a trading day and a record costs one row
// insertion on average); the log thread only posts each record to it.
// The message column always shows: in a view too narrow for the columns'
// own widths, the number, time and level columns keep only what their
// texts need (the numbers give way where the message would get less than
// half the view), and the message takes the rest, a longer one ending in
// "…" with the whole text in its tool tip.
// GUI thread; records arrive queued from the log thread, in queue order.
class LogTraceWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int recordLimit = 5000;
    static constexpr int trimBatch = 500;

    explicit LogTraceWidget(QWidget *parent = nullptr);
    ~LogTraceWidget() override;

    int recordCount() const { return logRecords.size(); }

public slots:
    void logReceived(LogManagerData record);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitColumns();
    void addLogRow(const LogManagerData &record);
    void fillLogRow(const LogManagerData &record, int row);
    void refreshTable();
    void dropOldestRecords();
    bool passesFilter(const LogManagerData &record) const;

    // 0 all records, 1 errors only.
    int filterMode = 0;
    QList<LogManagerData> logRecords;
    std::unique_ptr<Ui::LogTraceWidget> ui;
};
