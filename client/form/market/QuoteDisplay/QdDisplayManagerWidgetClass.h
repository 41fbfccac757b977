#pragma once

class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class QWidget;
class QdMiniOrderPanel;
class QuoteSnapshotWidget;

// The children of the chart window, as its designer form would make them:
// the two chart pages, the strip of side buttons and the right-hand panel
// with the quote panel, the compact order panel and the place of the
// time-and-sales view. The window owns them through Qt parenthood. GUI
// thread only.
class QdDisplayManagerWidgetClass
{
public:
    void setupUi(QWidget *window);

    QStackedWidget *stackedWidget = nullptr;
    QWidget *containerWdget = nullptr;
    QWidget *btnWidget = nullptr;
    QPushButton *btnConnect = nullptr;
    QPushButton *btnTest = nullptr;
    QPushButton *showOrHideBtn = nullptr;
    QWidget *widget = nullptr;
    QuoteSnapshotWidget *quoteSnapshot = nullptr;
    QWidget *miniOrderWidget = nullptr;
    // Null without an order-entry layer; miniOrderWidget is then an empty
    // placeholder.
    QdMiniOrderPanel *miniOrderPanel = nullptr;
    QWidget *traderDetailWidget = nullptr;

private:
    void buildSideButtons(QHBoxLayout *containerLayout);
    void buildRightPanel(QHBoxLayout *containerLayout);
};
