#pragma once

#include <QMenu>
#include <QTableView>

// The base of the quote tables: whole-row single selection, a menu for the
// user's custom instruments (column 1 holds the instrument id) and the dock
// layout, and a yellow frame around the current row. GUI thread only.
class BaseTableView : public QTableView
{
    Q_OBJECT

public:
    explicit BaseTableView(QWidget *parent);

    // Makes the current-row frame follow the selection; call after setModel.
    void trackCurrentRow();
    // Shows "添加自选" or "删除自选" for the current row's instrument, neither
    // without a current row; the menu event calls it before opening the menu.
    void updateCustomActions();

    QMenu *contextMenu;
    QAction *addCustomAction;
    QAction *removeCustomAction;
    // The frame stops 17 pixels short of the right edge (room for the
    // scroll bar of the quote table) instead of running 2 beyond it.
    bool insetRowFrame = false;

signals:
    void openWidget(Qt::Orientation orientation);
    void closeWidget();

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Column 1 of the current row, empty without one.
    QString currentInstrumentText() const;
};
