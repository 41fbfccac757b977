#pragma once

#include "form/market/BaseTableView.h"

#include <QModelIndex>
#include <QString>

class QuoteTableModel;

// The quote table of the quote list form: a BaseTableView that owns its
// QuoteTableModel and keeps the first column (the instrument name) frozen at
// the left while the others scroll beneath it. It reports its visible window
// and header clicks to the model, turns the current row into SelectedChange
// (50 ms later, once per burst) and carries out the model's requests to
// select or scroll to a row. GUI thread only.
class QuoteTableView : public BaseTableView
{
    Q_OBJECT

public:
    static constexpr int selectionNoticeDelayMs = 50;
    static constexpr int rowNoticeDelayMs = 150;
    static constexpr int rowNoticeSettleMs = 100;

    // Without a model one on the process-wide market-data manager is made.
    explicit QuoteTableView(QWidget *parent, QuoteTableModel *model = nullptr);
    ~QuoteTableView() override;

    void locateInstrument(QString id);
    QuoteTableModel *quoteModel() const { return model; }
    BaseTableView *frozenView() const { return frozenColumnView; }

    // When false a click on the main header does not sort.
    bool headerSortEnabled = false;

signals:
    void verticalbarValue(int value);
    void rowchanged(int count);
    void sortChange(int column, Qt::SortOrder order);
    void SelectedChange(QString instrumentId);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void layoutFrozenColumn();
    void updateSectionWidth(int logicalIndex, int oldSize, int newSize);
    void onCurrentChanged(const QModelIndex &current);
    void notifySelection();
    void runRowNotice();
    void selectRow(int row);
    void scrollRowToTop(int row);

    bool selectionNoticePending = false;
    bool rowNoticePending = false;
    double visibleRowCount = 0;
    QString currentInstrumentId;
    QuoteTableModel *model;
    QModelIndex lastCurrentIndex;
    BaseTableView *frozenColumnView;
};
