/*
 * A dialog that picks one labour, material or machine item from a quota library file. pick fills
 * the public fields, and OpenLibrary then opens a private connection and builds a chapter tree and
 * an item table over it. It lists the items of the starting kind, or of the whole book, before the
 * dialog is shown. Chapter changes, the search box and key presses reload the list through
 * openResources. accept copies the current item's code into DH, which pick returns.
 */
#include "workbench/pickers/uDERCJ.h"

#include "core/gridkit/GridKit.h"
#include "core/gridkit/GridKitWidgets.h"
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeView>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmDERCJ::TfrmDERCJ(QWidget *parent)
    : QDialog(parent)
    , cbDE(new QComboBox(this))
    , beCX(new QLineEdit(this))
    , btCX(new QPushButton(u"查找"_s, this))
    , dtBM(new QTreeView(this))
    , ehRCJ(new QTableView(this))
    , btOK(new QPushButton(u"确 定"_s, this))
    , btCancel(new QPushButton(u"取 消"_s, this))
{
    setWindowTitle(u"定额人材机"_s);
    resize(820, 520);
    cbDE->setObjectName(u"cbDE"_s);
    beCX->setObjectName(u"beCX"_s);
    btCX->setObjectName(u"btCX"_s);
    dtBM->setObjectName(u"dtBM"_s);
    ehRCJ->setObjectName(u"ehRCJ"_s);
    btOK->setObjectName(u"btOK"_s);
    btCancel->setObjectName(u"btCancel"_s);
    beCX->setPlaceholderText(u"输入名称或字母关键字"_s);
    dtBM->setHeaderHidden(true);
    ehRCJ->setHorizontalHeader(new TwoRowHeaderView(ehRCJ));
    ehRCJ->setSelectionBehavior(QAbstractItemView::SelectRows);
    ehRCJ->setSelectionMode(QAbstractItemView::SingleSelection);
    ehRCJ->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ehRCJ->setWordWrap(false);
    // With no button acting as auto-default, Return does not press a button; eventFilter gives
    // Return its own meaning in the search box and in the table.
    btOK->setAutoDefault(false);
    btCX->setAutoDefault(false);
    btCancel->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(cbDE, 1);
    top->addWidget(beCX, 1);
    top->addWidget(btCX);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(dtBM);
    splitter->addWidget(ehRCJ);
    // The item table gets three shares of extra width against the chapter tree's default.
    splitter->setStretchFactor(1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(u"从当前选择的定额库中，找到人材机进行操作。"_s, this), 1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    // The filters route Tab, Return and double-click on these two widgets through eventFilter.
    beCX->installEventFilter(this);
    ehRCJ->installEventFilter(this);
    connect(btCX, &QPushButton::clicked, this, &TfrmDERCJ::Search);
    connect(btOK, &QPushButton::clicked, this, &TfrmDERCJ::accept);
    connect(btCancel, &QPushButton::clicked, this, &TfrmDERCJ::reject);
    connect(ehRCJ, &QTableView::doubleClicked, this, &TfrmDERCJ::accept);
}

TfrmDERCJ::~TfrmDERCJ()
{
    // The models are deleted before the connection is closed, so none of them outlives the
    // connection it reads through.
    delete m_resources;
    delete m_chapters;
    // The name is empty only when openConnection never reached the file check.
    if (!m_connectionName.isEmpty())
        closeSqliteConnection(m_connectionName);
}

bool TfrmDERCJ::openConnection()
{
    QString error;
    if (QFileInfo(LibFile).isFile()) {
        // A unique name for each dialog keeps two open dialogs from sharing or closing each
        // other's connection; the name is kept even when opening fails, so the destructor still
        // closes it.
        m_connectionName = u"DERCJ-"_s % QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QSqlDatabase database = openSqliteConnection(m_connectionName, LibFile, &error);
        if (database.isOpen() && database.tables().contains(u"deRCJ"_s) && database.tables().contains(u"rcjBM"_s))
            return true;
    }
    DM->ShowMessage(u"连接定额库失败，请检查。"_s, u"提示"_s);
    return false;
}

void TfrmDERCJ::buildModels()
{
    // false looks up the connection without opening it again.
    const QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
    m_chapters = new GridTreeModel(database, {GridColumn::text(u"XM"_s, u"章节名称"_s)}, u"rcjBM"_s,
                                   {u"FLID"_s, u"ZLID"_s, u"PX"_s});
    m_resources = new GridTableModel(
        database,
        {GridColumn::text(u"DH"_s, u"编号"_s), GridColumn::text(u"MC"_s, u"人材机|名称"_s),
         GridColumn::text(u"GG"_s, u"人材机|规格型号"_s), GridColumn::text(u"DW"_s, u"单位"_s),
         GridColumn::number(u"JG"_s, u"单价|预算价"_s, u"0.00"_s),
         GridColumn::number(u"SCJG"_s, u"单价|市场价"_s, u"0.00"_s)},
        u"deRCJ"_s);
    dtBM->setModel(m_chapters);
    ehRCJ->setModel(m_resources);
    connect(dtBM->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmDERCJ::chapterChanged);
}

bool TfrmDERCJ::OpenLibrary()
{
    // A second call returns the first call's result without reopening; a failed chapter select
    // leaves m_opened false, so every later call returns false.
    if (m_chapters != nullptr)
        return m_opened;
    if (!openConnection())
        return false;
    buildModels();
    // m_busy keeps chapterChanged from reloading the items while the tree's current chapter is set
    // below.
    m_busy = true;
    if (!m_chapters->select(u"select * from rcjBM order by PX"_s)) {
        DM->ShowMessage(m_chapters->lastError());
        m_busy = false;
        return false;
    }
    bool kindOk = false;
    // A numeric kind, such as " 2 ", selects its chapter and lists that kind; an empty or
    // non-numeric kind lists the whole book.
    const int kind = CJLB.trimmed().toInt(&kindOk);
    if (kindOk) {
        dtBM->setCurrentIndex(m_chapters->indexOfValue(u"CJLB"_s, kind));
        openResources(LibrarySearch::resourcesOfKind(GJZ, kind));
    } else {
        openResources(LibrarySearch::resourcesOfBook(GJZ));
    }
    // Runs after the list is loaded, so it overrides the first-row selection that openResources
    // made.
    if (!DH.isEmpty())
        selectCode(DH);
    dtBM->expandAll();
    ehRCJ->setFocus();
    m_busy = false;
    m_opened = true;
    return true;
}

void TfrmDERCJ::openResources(const BoundStatement &statement)
{
    if (!m_resources->select(statement.sql, statement.values))
        DM->ShowMessage(m_resources->lastError());
    // Every reload makes the first row current when there is one.
    if (m_resources->rowCount() > 0)
        ehRCJ->setCurrentIndex(m_resources->index(0, 0));
}

void TfrmDERCJ::selectCode(const QString &code)
{
    // The first row with the code wins; when no row has it, the first row stays current.
    for (int row = 0; row < m_resources->rowCount(); ++row) {
        if (m_resources->value(row, u"DH"_s).toString() == code) {
            ehRCJ->setCurrentIndex(m_resources->index(row, 0));
            return;
        }
    }
}

void TfrmDERCJ::chapterChanged()
{
    if (m_busy || m_chapters == nullptr)
        return;
    const QModelIndex current = dtBM->currentIndex();
    if (!current.isValid())
        return;
    // The search text is cleared because the list no longer shows its results.
    beCX->clear();
    openResources(LibrarySearch::resourcesOfKind(GJZ, m_chapters->value(current, u"CJLB"_s).toInt()));
}

void TfrmDERCJ::Search()
{
    // An empty search leaves the current list as it is.
    if (m_resources == nullptr || beCX->text().trimmed().isEmpty())
        return;
    openResources(LibrarySearch::resourcesMatching(GJZ, beCX->text()));
    ehRCJ->setFocus();
}

void TfrmDERCJ::ShowAll()
{
    beCX->clear();
    if (m_resources == nullptr)
        return;
    openResources(LibrarySearch::resourcesOfBook(GJZ));
    ehRCJ->setFocus();
}

void TfrmDERCJ::accept()
{
    if (m_resources == nullptr || m_resources->rowCount() == 0)
        return;
    // Without a valid current row, the first row is taken.
    const int row = ehRCJ->currentIndex().isValid() ? ehRCJ->currentIndex().row() : 0;
    DH = m_resources->value(row, u"DH"_s).toString();
    QDialog::accept();
}

void TfrmDERCJ::nextRow()
{
    // Return moves down one row and stays put on the last one.
    const int row = ehRCJ->currentIndex().row() + 1;
    if (row < m_resources->rowCount())
        ehRCJ->setCurrentIndex(m_resources->index(row, ehRCJ->currentIndex().column()));
}

bool TfrmDERCJ::eventFilter(QObject *watched, QEvent *event)
{
    // A double-click in the search box lists the whole book.
    if (event->type() == QEvent::MouseButtonDblClick && watched == beCX) {
        ShowAll();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (watched == beCX && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        Search();
        return true;
    }
    if (watched == beCX && key == Qt::Key_Tab) {
        ehRCJ->setFocus();
        return true;
    }
    // Tab from the table clears the search box, ready for a new search.
    if (watched == ehRCJ && key == Qt::Key_Tab) {
        beCX->clear();
        beCX->setFocus();
        return true;
    }
    if (watched == ehRCJ && (key == Qt::Key_Return || key == Qt::Key_Enter) && m_resources != nullptr) {
        nextRow();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<QString> TfrmDERCJ::pick(QWidget *parent, const QString &caption, const QString &bookName,
                                       const QString &libFile, const QString &keyword, const QString &kind,
                                       const QString &code)
{
    TfrmDERCJ dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.cbDE->addItem(bookName);
    dialog.cbDE->setCurrentIndex(0);
    dialog.LibFile = libFile;
    dialog.GJZ = keyword;
    dialog.CJLB = kind;
    dialog.DH = code;
    // When the library cannot be opened, nothing is returned and the dialog is never shown.
    if (!dialog.OpenLibrary() || dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.DH;
}
