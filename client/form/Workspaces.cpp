/*
 * Keeps the tabs, workspaceMap and currentWorkspaceName in step; the name decides which page
 * receives an instrument. addWorkspace() builds both new and saved pages, and a page's destroyed
 * signal takes it out of the map. saveWorkspaces() writes the names that restoreWorkspaces()
 * reads, while each page stores its own layout. inputOrderForm must be set before pages are added,
 * because each page is given it on creation.
 */
#include "form/Workspaces.h"

#include "form/DragTabWidget.h"
#include "form/EditStringDialog.h"
#include "form/NavigationForm.h"
#include "form/market/LayoutSettings.h"

#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>

const QString Workspaces::mainWorkspaceName = QStringLiteral("主工作区");

namespace {

const QString workSpaceListKey = QStringLiteral("mainWindow/WorkSpaceList");

bool askTitle(QWidget *parent, QString *title)
{
    EditStringDialog dialog(Workspaces::tr("重命名"), Workspaces::tr("工作区名"), QString(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *title = dialog.editedText;
    return true;
}

} // namespace

Workspaces::Workspaces(QWidget *mainWindow)
    : QObject(mainWindow)
    , workspaceTabs(new DragTabWidget(mainWindow))
    , workspaceMenu(new QMenu(workspaceTabs))
    , renamePrompt(askTitle)
    , mainWindow(mainWindow)
    , addButton(new QPushButton(tr("+"), mainWindow))
{
    MarketDockForm::setNavigationFactory([] { return new NavigationForm; });
    workspaceTabs->setContextMenuPolicy(Qt::CustomContextMenu);
    workspaceTabs->setCornerWidget(addButton, Qt::TopLeftCorner);
    auto *renameAction = new QAction(tr("重命名"), workspaceMenu);
    workspaceMenu->addAction(renameAction);

    connect(workspaceTabs, &DragTabWidget::pageChanged, this, [this](QString name) { currentWorkspaceName = name; });
    connect(addButton, &QPushButton::clicked, this, [this] {
        if (MarketDockForm *page = addWorkspace(QString()))
            page->setFocus();
    });
    connect(workspaceTabs, &QWidget::customContextMenuRequested, this, &Workspaces::onContextMenu);
    connect(renameAction, &QAction::triggered, this, &Workspaces::rename);
}

Workspaces::~Workspaces()
{
    isClosing = true;
}

MarketDockForm *Workspaces::addWorkspace(QString name)
{
    bool isNew = false;
    if (name.isEmpty()) {
        isNew = true;
        // Takes the lowest free number: with 工作区1 and 工作区3 open, the new page becomes 工作区2.
        for (int n = 1; n <= 1000; ++n) {
            const QString candidate = tr("工作区") + QString::number(n);
            if (!workspaceMap.contains(candidate)) {
                name = candidate;
                break;
            }
        }
    }
    auto *page = new MarketDockForm(name, mainWindow);
    page->inputOrderForm = inputOrderForm;
    // The name is captured because destroyed is emitted from the QObject destructor, when the page
    // can no longer be asked for it.
    connect(page, &QObject::destroyed, this, [this, name] { slotWorkspaceDestroyed(name); });
    connect(page, &MarketDockForm::focused, this, [this](QString focusedName) { currentWorkspaceName = focusedName; });
    // isNew is true only for a generated name; the main workspace of a first start is passed
    // false, like a saved one.
    page->restoreLayout(isNew);
    page->setAttribute(Qt::WA_DeleteOnClose);
    workspaceTabs->setCurrentIndex(workspaceTabs->addTab(page, page->windowTitle()));
    workspaceMap[name] = page;
    return page;
}

void Workspaces::restoreWorkspaces()
{
    const QStringList names = LayoutSettings::open()->value(workSpaceListKey).toStringList();
    if (names.isEmpty()) {
        MarketDockForm *page = addWorkspace(mainWorkspaceName);
        page->setFocus();
        workspaceTabs->setFixedPage(page);
    } else {
        for (const QString &name : names) {
            MarketDockForm *page = addWorkspace(name);
            if (name == mainWorkspaceName)
                workspaceTabs->setFixedPage(page);
            page->setFocus();
        }
    }
    // Adding and focusing the pages moved the current tab and name, so both are set back.
    workspaceTabs->setCurrentIndex(0);
    currentWorkspaceName = mainWorkspaceName;
}

void Workspaces::saveWorkspaces()
{
    // QMap returns its keys sorted, so 主工作区 comes before 工作区1, and 工作区10 before 工作区2. The pages
    // are added in that order at the next start.
    LayoutSettings::open()->setValue(workSpaceListKey, QStringList(workspaceMap.keys()));
    for (MarketDockForm *page : qAsConst(workspaceMap))
        page->saveLayout();
}

void Workspaces::slotWorkspaceDestroyed(const QString &name)
{
    if (!isClosing)
        workspaceMap.remove(name);
}

void Workspaces::onContextMenu(const QPoint &pos)
{
    QTabBar *bar = workspaceTabs->tabBar();
    // pos is relative to the tab widget, whose corner button stands left of the bar: with a button
    // 30 wide, a click at x 100 is looked up at 70.
    const int index = bar->tabAt(QPoint(pos.x() - addButton->width(), pos.y()));
    if (index < 0)
        return;
    workspaceTabs->setCurrentIndex(index);
    // The page's objectName must equal its key in workspaceMap, as rename() looks the page up by
    // it.
    currentWorkspaceName = workspaceTabs->currentWidget()->objectName();
    if (currentWorkspaceName != mainWorkspaceName)
        workspaceMenu->exec(QCursor::pos());
}

void Workspaces::rename()
{
    if (!workspaceMap.contains(currentWorkspaceName))
        return;
    QString title;
    if (!renamePrompt(mainWindow, &title))
        return;
    // Only the title changes; the map key and the saved list keep the name the page was created
    // with.
    workspaceMap[currentWorkspaceName]->setWindowTitle(title);
    // The current tab is the clicked one, because onContextMenu() selected it before opening the
    // menu.
    workspaceTabs->setTabText(workspaceTabs->currentIndex(), title);
}

void Workspaces::linkInstrument(const QString &instrumentID)
{
    // value() gives null for an unknown name; operator[] would insert a null page, which
    // saveWorkspaces() would then dereference.
    if (MarketDockForm *page = workspaceMap.value(currentWorkspaceName))
        page->linkInstrument(instrumentID);
}

void Workspaces::selectInstrument(const QString &instrumentID)
{
    if (MarketDockForm *page = workspaceMap.value(currentWorkspaceName))
        page->selectInstrument(instrumentID);
}
