#pragma once

#include <QList>
#include <QTabWidget>

#include <functional>

class DragTabBar;
class DragTabPopup;
class QDrag;

// The main window's workspace tabs. A tab dragged out of the bar becomes a
// floating DragTabPopup; a floating window let go over the bar (the drop zone)
// becomes a tab again. Fixed pages can be neither closed nor dragged out.
// Whenever the user turns to a page, docked or floating, pageChanged reports
// its object name. Pages and floating windows are children of the widget.
// GUI thread only.
class DragTabWidget : public QTabWidget
{
    Q_OBJECT

public:
    // Asks before a tab closes (true = OK); the box is modal, so tests
    // replace it.
    using ConfirmBox = std::function<bool(QWidget *parent, const QString &title, const QString &text)>;
    static void setConfirmBox(ConfirmBox box);
    // Runs a tab's drag to its end; the default is the move drag of the
    // platform, which tests cannot drive.
    using DragRunner = std::function<void(QDrag *drag)>;
    static void setDragRunner(DragRunner runner);

    explicit DragTabWidget(QWidget *parent);

    void setFixedPage(QWidget *page);
    void closeTab(int index);
    void popOutPage(QWidget *page);

    // Whether a global position lies where a floating page docks again.
    bool inDropZone(const QPoint &globalPos) const;
    bool dropIndicatorShown() const { return showDropIndicator; }

signals:
    void pageChanged(QString name);

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void onCurrentChanged(int index);
    void onBeginDragOut(int index);
    void redock(DragTabPopup *popup, const QPoint &globalPos);
    bool isPage(int index) const;

    DragTabBar *bar;
    bool showDropIndicator = false;
    QList<QWidget *> fixedPages;
};
