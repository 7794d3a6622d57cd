/*
 * A dialog that lists the projects from ProjectRepair::conversionList and converts them. There are
 * three ways: a numbered range picked with two combo boxes, files chosen through a prompt, or the
 * system database through DM->UpgradeManageDBA. Combo index i, table row i and m_rows entry i all
 * stand for the same project. paintRange colours the chosen range whenever either combo changes.
 * Range and file conversion go one item at a time inside a wait scope and move RzPB_TS forward.
 * They stop at the first failure, show its error, and then accept the dialog.
 */
#include "core/store/uZHXM.h"

#include "core/data/uDM.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QColor RangeColour(0xFF, 0xFF, 0x93);
const QColor NameColour(0xF5, 0xF5, 0xEB);

} // namespace

TfrmZHXM::TfrmZHXM(QWidget *parent)
    : QDialog(parent)
    , ehZHXM(new QTableWidget(this))
    , cbQSXH(new QComboBox(this))
    , cbZZXH(new QComboBox(this))
    , btnConvert(new QPushButton(QStringLiteral("转 换"), this))
    , btnFiles(new QPushButton(QStringLiteral("选择文件转换"), this))
    , btnSystem(new QPushButton(QStringLiteral("管理库结构转换"), this))
    , btnClose(new QPushButton(QStringLiteral("关 闭"), this))
    , RzPB_TS(new QProgressBar(this))
{
    setObjectName(QStringLiteral("frmZHXM"));
    setWindowTitle(QStringLiteral("转换低版本工程"));
    QString error;
    // With an empty list, the table and both combos stay empty, and convertRange returns without
    // doing anything.
    m_rows = ProjectRepair::conversionList(DM->acSys(), &error);
    ehZHXM->setObjectName(QStringLiteral("ehZHXM"));
    ehZHXM->setColumnCount(3);
    ehZHXM->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("项目名称")});
    ehZHXM->setRowCount(static_cast<int>(m_rows.size()));
    ehZHXM->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ehZHXM->setSelectionBehavior(QAbstractItemView::SelectRows);
    ehZHXM->verticalHeader()->hide();
    for (int row = 0; row < ehZHXM->rowCount(); ++row) {
        ehZHXM->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        ehZHXM->setItem(row, 1, new QTableWidgetItem(m_rows.at(row).number));
        ehZHXM->setItem(row, 2, new QTableWidgetItem(m_rows.at(row).name));
        // Each combo entry is the 1-based number of its row, so the combo index equals the table
        // row.
        cbQSXH->addItem(QString::number(row + 1));
        cbZZXH->addItem(QString::number(row + 1));
    }
    for (const auto &[column, width] : {std::pair{0, 40}, {1, 100}, {2, 400}})
        ehZHXM->setColumnWidth(column, width);
    cbQSXH->setObjectName(QStringLiteral("cbQSXH"));
    cbZZXH->setObjectName(QStringLiteral("cbZZXH"));
    // The range starts as the whole list. With no rows, count() is 0 and index -1 leaves the combo
    // without a current item.
    cbZZXH->setCurrentIndex(cbZZXH->count() - 1);
    RzPB_TS->setObjectName(QStringLiteral("RzPB_TS"));
    RzPB_TS->setValue(0);
    // This runs before the connects below, so the default range is painted before any change.
    paintRange();
    connect(cbQSXH, &QComboBox::currentIndexChanged, this, &TfrmZHXM::paintRange);
    connect(cbZZXH, &QComboBox::currentIndexChanged, this, &TfrmZHXM::paintRange);
    connect(btnConvert, &QPushButton::clicked, this, &TfrmZHXM::convertRange);
    connect(btnFiles, &QPushButton::clicked, this, &TfrmZHXM::convertChosenFiles);
    connect(btnSystem, &QPushButton::clicked, this, &TfrmZHXM::convertSystemDatabase);
    connect(btnClose, &QPushButton::clicked, this, &TfrmZHXM::reject);

    auto *numbers = new QHBoxLayout;
    numbers->addWidget(new QLabel(QStringLiteral("起始序号："), this));
    numbers->addWidget(cbQSXH);
    numbers->addWidget(new QLabel(QStringLiteral("终止序号："), this));
    numbers->addWidget(cbZZXH);
    numbers->addStretch();
    for (QPushButton *button : {btnConvert, btnFiles, btnSystem, btnClose})
        numbers->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("软件升级后不能正常操作工程时，需要执行此操作。"), this));
    layout->addWidget(ehZHXM);
    layout->addLayout(numbers);
    layout->addWidget(RzPB_TS);
    // Fixed, but wide enough for every button's caption in full.
    setFixedSize(QSize(620, 460).expandedTo(layout->sizeHint()));
}

void TfrmZHXM::paintRange()
{
    const int first = cbQSXH->currentIndex();
    const int last = cbZZXH->currentIndex();
    for (int row = 0; row < ehZHXM->rowCount(); ++row) {
        // Rows outside first..last get their normal colour back, so narrowing the range clears the
        // old highlight. If first > last, no row is highlighted.
        const bool inRange = row >= first && row <= last;
        for (int column = 0; column < ehZHXM->columnCount(); ++column) {
            // The name column has its own background; the other columns are white.
            const QColor normal = column == 2 ? NameColour : QColor(Qt::white);
            ehZHXM->item(row, column)->setBackground(inRange ? RangeColour : normal);
        }
    }
}

void TfrmZHXM::convertRange()
{
    // Adding 1 turns combo indices into the 1-based numbers that ProjectRepair::convertRange
    // takes. For example, indices 2 and 4 give numbers 3..5: three conversions, with the progress
    // range 0..3.
    const int first = cbQSXH->currentIndex() + 1;
    const int last = cbZZXH->currentIndex() + 1;
    // A reversed range or an empty list converts nothing and leaves the dialog open.
    if (m_rows.isEmpty() || first > last)
        return;
    RzPB_TS->setRange(0, last - first + 1);
    QString error;
    bool converted = true;
    {
        const WaitScope wait(*DM, QStringLiteral("正在转换工程，请稍候..."));
        // Each project is converted on its own so the bar moves once per project. The loop ends
        // after the first failure, and later numbers are not tried.
        for (int number = first; number <= last && converted; ++number) {
            converted = ProjectRepair::convertRange(*DM, m_rows, number, number, &error);
            // This counts from 1 for the first number, so the bar reaches its maximum exactly when
            // the last number succeeds.
            RzPB_TS->setValue(number - first + 1);
        }
    }
    if (!converted)
        showFailure(error);
    // The dialog is accepted after any failure message, so it closes whether or not every
    // conversion worked.
    accept();
}

void TfrmZHXM::convertChosenFiles()
{
    const QStringList files = DM->prompter().chooseFilesToOpen(
        QStringLiteral("选择需要转换工程"), TDM::XDToZD(DefWorkPath), QStringLiteral("Ostrel技改检修工程文件(*.kova)"));
    // A cancelled prompt gives no files, and the dialog stays open.
    if (files.isEmpty())
        return;
    // The progress maximum is the file count. For example, 4 files move the bar 1/4 per file.
    RzPB_TS->setRange(0, static_cast<int>(files.size()));
    QString error;
    bool converted = true;
    {
        const WaitScope wait(*DM, QStringLiteral("正在转换工程，请稍候..."));
        for (qsizetype n = 0; n < files.size() && converted; ++n) {
            // Each file is wrapped in a one-item list so that progress counts files and a failure
            // stops before the next file.
            converted = ProjectRepair::convertFiles(*DM, {files.at(n)}, &error);
            RzPB_TS->setValue(static_cast<int>(n + 1));
        }
    }
    if (!converted)
        showFailure(error);
    accept();
}

void TfrmZHXM::convertSystemDatabase()
{
    // Nothing happens unless the user answers yes.
    if (!DM->prompter().askYesNo(QStringLiteral("确实要转换工程管理库吗？\n注：正常情况不需要转换。"),
                                 {QStringLiteral("提示信息"), true}))
        return;
    // The callback is optional. Without setRegisterReopen, the database is converted but nothing
    // is reopened. Unlike the other two conversions, this one leaves the dialog open.
    DM->UpgradeManageDBA(true);
    if (m_reopenRegister)
        m_reopenRegister();
}

void TfrmZHXM::showFailure(const QString &error)
{
    DM->ShowMessage(error);
}
