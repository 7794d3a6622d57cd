/*
 * Lists the quotas of the table deB in a read-only grid and lets the user pick one to replace the
 * quota whose code is in BH. pick sets the hint and loads every quota with OpenQuotas, returning
 * nothing if that fails; it then stores BH and runs the dialog. On each show, Prepare clears both
 * search boxes and moves to the row whose code equals BH. Search chooses between a name search, a
 * code search and the full list, depending on which box holds text, and each successful load makes
 * row 0 current. A role hook colours amount cells that differ from their standard columns.
 */
#include "workbench/pickers/uTHDE.h"

#include "core/gridkit/GridKit.h"
#include "core/gridkit/GridKitWidgets.h"
#include "core/data/uDM.h"

#include <QColor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The amount columns and the standard value each is compared with.
const QList<std::pair<QString, QString>> markedColumns = {
    {u"JJ"_s, u"bzJJ"_s}, {u"RG"_s, u"bzRG"_s}, {u"CL"_s, u"bzCL"_s}, {u"JX"_s, u"bzJX"_s}};

// The button never becomes the dialog's default when it gets focus, which leaves Enter in the
// search boxes to handleKey.
QPushButton *namedButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TfrmTHDE::TfrmTHDE(QSqlDatabase connection, QWidget *parent)
    : QDialog(parent)
    , lbHint(new QLabel(this))
    , beTXBH(new QLineEdit(this))
    , beTXXM(new QLineEdit(this))
    , btTXBH(namedButton(u"查找"_s, u"btTXBH"_s, this))
    , btTXXM(namedButton(u"查找"_s, u"btTXXM"_s, this))
    , ehTHDE(new QTableView(this))
    , btOK(namedButton(u"确 定"_s, u"btOK"_s, this))
    , btCancel(namedButton(u"取 消"_s, u"btCancel"_s, this))
    , m_connection(std::move(connection))
    , m_quotas(new GridTableModel(
          m_connection,
          {GridColumn::text(u"BH"_s, u"编号"_s), GridColumn::text(u"XM"_s, u"子目名称"_s),
           GridColumn::text(u"DW"_s, u"单位"_s), GridColumn::number(u"JJ"_s, u"基价"_s, u"0.00"_s),
           GridColumn::number(u"RG"_s, u"其中|人工费"_s, u"0.00"_s),
           GridColumn::number(u"CL"_s, u"其中|材料费"_s, u"0.00"_s),
           GridColumn::number(u"JX"_s, u"其中|机械费"_s, u"0.00"_s)},
          u"deB"_s, u"ID"_s, this))
{
    setWindowTitle(u"替换定额"_s);
    resize(760, 500);
    beTXBH->setObjectName(u"beTXBH"_s);
    beTXXM->setObjectName(u"beTXXM"_s);
    ehTHDE->setObjectName(u"ehTHDE"_s);
    lbHint->setObjectName(u"lbHint"_s);
    beTXBH->setPlaceholderText(u"输入编号"_s);
    beTXXM->setPlaceholderText(u"输入名称或字母关键字"_s);
    ehTHDE->setHorizontalHeader(new TwoRowHeaderView(ehTHDE));
    ehTHDE->setSelectionBehavior(QAbstractItemView::SelectRows);
    ehTHDE->setSelectionMode(QAbstractItemView::SingleSelection);
    ehTHDE->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ehTHDE->setWordWrap(false);
    ehTHDE->setToolTip(u"双击进行替换"_s);
    ehTHDE->setModel(m_quotas);
    // markChanged answers only BackgroundRole; for every other role it returns an empty QVariant.
    m_quotas->setRoleHook([this](const QModelIndex &index, int role) { return markChanged(index, role); });
    buildLayout();

    for (QWidget *widget : {static_cast<QWidget *>(beTXBH), static_cast<QWidget *>(beTXXM),
                            static_cast<QWidget *>(ehTHDE)})
        widget->installEventFilter(this);
    // The code box is kept upper-case as the user types. textEdited fires only for user edits, so
    // the setText here does not trigger this lambda again.
    connect(beTXBH, &QLineEdit::textEdited, this,
            [this](const QString &text) { beTXBH->setText(text.toUpper()); });
    connect(btTXBH, &QPushButton::clicked, this, &TfrmTHDE::Search);
    connect(btTXXM, &QPushButton::clicked, this, &TfrmTHDE::Search);
    connect(btOK, &QPushButton::clicked, this, &TfrmTHDE::accept);
    connect(btCancel, &QPushButton::clicked, this, &TfrmTHDE::reject);
    connect(ehTHDE, &QTableView::doubleClicked, this, &TfrmTHDE::accept);
}

void TfrmTHDE::buildLayout()
{
    auto *search = new QGridLayout;
    search->addWidget(new QLabel(u"查找编号"_s, this), 0, 0);
    search->addWidget(beTXBH, 0, 1);
    search->addWidget(btTXBH, 0, 2);
    search->addWidget(new QLabel(u"查找子目"_s, this), 0, 3);
    search->addWidget(beTXXM, 0, 4);
    search->addWidget(btTXXM, 0, 5);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lbHint, 1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(ehTHDE, 1);
    layout->addLayout(buttons);
}

QVariant TfrmTHDE::markChanged(const QModelIndex &index, int role) const
{
    if (role != Qt::BackgroundRole)
        return {};
    // Only the four amount columns are checked. The cell's field is matched against markedColumns,
    // and the row's amount is compared with its standard field in the same row. For example, JJ
    // 120.50 against bzJJ 118.00 differs by 2.5, so the cell turns pale yellow; differences up to
    // 1e-9 count as equal to absorb floating-point noise.
    const QString field = m_quotas->column(index.column()).field;
    for (const auto &[amount, standard] : markedColumns) {
        if (field != amount)
            continue;
        const double value = m_quotas->value(index.row(), amount).toDouble();
        const double standardValue = m_quotas->value(index.row(), standard).toDouble();
        if (std::abs(value - standardValue) > 1e-9)
            return QColor(255, 255, 157);
    }
    return {};
}

bool TfrmTHDE::openList(const BoundStatement &statement)
{
    // On a failed select the error is shown and false is returned; searchCode looks up a code only
    // when this returns true.
    if (!m_quotas->select(statement.sql, statement.values)) {
        DM->ShowMessage(m_quotas->lastError());
        return false;
    }
    // After a load that returns rows, row 0 becomes current so that SelectedCode and Enter in the
    // grid have a row to work on.
    if (m_quotas->rowCount() > 0)
        ehTHDE->setCurrentIndex(m_quotas->index(0, 0));
    return true;
}

bool TfrmTHDE::OpenQuotas()
{
    return openList(LibrarySearch::quotas());
}

void TfrmTHDE::selectCode(const QString &code)
{
    // A linear scan over BH. The first exact match becomes current, and no match leaves the
    // current row where it was.
    for (int row = 0; row < m_quotas->rowCount(); ++row) {
        if (m_quotas->value(row, u"BH"_s).toString() == code) {
            ehTHDE->setCurrentIndex(m_quotas->index(row, 0));
            return;
        }
    }
}

void TfrmTHDE::Prepare()
{
    beTXBH->clear();
    beTXXM->clear();
    // Both boxes are cleared first so that a later Search does not reuse old words. BH must be set
    // before the dialog is shown, since this runs on show.
    selectCode(BH);
    ehTHDE->setFocus();
    setWindowTitle(u"替换定额［"_s % BH % u"］"_s);
}

void TfrmTHDE::showEvent(QShowEvent *event)
{
    // Prepare runs after the base show, on every show and not only the first, so focus and the
    // current row are set once the widgets are visible.
    QDialog::showEvent(event);
    Prepare();
}

void TfrmTHDE::searchCode()
{
    QString code = beTXBH->text().trimmed();
    // A code with a hyphen is converted through bookQuotaCode, which can throw DatabaseError. The
    // converted code replaces the box text, so the user sees the code that was looked up.
    if (code.contains(u'-')) {
        try {
            code = LibrarySearch::bookQuotaCode(m_connection, code);
        } catch (const DatabaseError &error) {
            DM->ShowMessage(error.text());
            return;
        }
        beTXBH->setText(code);
    }
    // The full list is reloaded and the code is located in it rather than filtered, so the user
    // lands on that quota with its neighbours around it.
    if (openList(LibrarySearch::quotas()))
        selectCode(code);
    ehTHDE->setFocus();
}

void TfrmTHDE::Search()
{
    // The name box wins when both boxes hold text, although the focus-in handling normally keeps
    // only one filled. With both boxes empty, the full list is shown.
    if (!beTXXM->text().trimmed().isEmpty()) {
        openList(LibrarySearch::quotasMatching(beTXXM->text()));
        ehTHDE->setFocus();
    } else if (!beTXBH->text().trimmed().isEmpty()) {
        searchCode();
    } else {
        ShowAll();
    }
}

void TfrmTHDE::ShowAll()
{
    beTXXM->clear();
    openList(LibrarySearch::quotas());
    ehTHDE->setFocus();
}

QString TfrmTHDE::SelectedCode() const
{
    if (m_quotas->rowCount() == 0)
        return {};
    // Without a valid current index the first row is taken, so a non-empty list always yields a
    // code.
    const int row = ehTHDE->currentIndex().isValid() ? ehTHDE->currentIndex().row() : 0;
    return m_quotas->value(row, u"BH"_s).toString();
}

void TfrmTHDE::accept()
{
    // OK and a double click both come through here, so with an empty list the dialog stays open
    // and shows a message instead.
    if (m_quotas->rowCount() == 0) {
        DM->ShowMessage(u"没有要替换的定额。"_s, u"提示"_s);
        return;
    }
    QDialog::accept();
}

bool TfrmTHDE::handleKey(QObject *watched, int key)
{
    // Enter in either search box runs Search. Tab from the grid starts a fresh name search. Enter
    // in the grid moves one row down in the same column and stays on the last row. Each of these
    // returns true, so the dialog's own key handling never sees the key.
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if ((watched == beTXBH || watched == beTXXM) && enter) {
        Search();
        return true;
    }
    if (watched == ehTHDE && key == Qt::Key_Tab) {
        beTXXM->clear();
        beTXXM->setFocus();
        return true;
    }
    if (watched == ehTHDE && enter) {
        const int row = ehTHDE->currentIndex().row() + 1;
        if (row < m_quotas->rowCount())
            ehTHDE->setCurrentIndex(m_quotas->index(row, ehTHDE->currentIndex().column()));
        return true;
    }
    return false;
}

bool TfrmTHDE::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        // Entering one search box empties the other, so Search sees only the box in use.
        if (watched == beTXBH)
            beTXXM->clear();
        else if (watched == beTXXM)
            beTXBH->clear();
        break;
    case QEvent::MouseButtonDblClick:
        // A double click on the name box shows the full list, and the event is consumed.
        if (watched == beTXXM) {
            ShowAll();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (handleKey(watched, static_cast<QKeyEvent *>(event)->key()))
            return true;
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<QString> TfrmTHDE::pick(QWidget *parent, const QSqlDatabase &connection, const QString &bookName,
                                      const QString &code)
{
    TfrmTHDE dialog(connection, parent);
    dialog.lbHint->setText(u"从当前选择的定额库［"_s % bookName % u"］中，找到定额进行替换操作。"_s);
    // The list is loaded before exec, so a database error returns nothing without showing the
    // dialog. BH is assigned after loading but before exec, because Prepare reads it when the
    // dialog shows.
    if (!dialog.OpenQuotas())
        return std::nullopt;
    dialog.BH = code;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.SelectedCode();
}
