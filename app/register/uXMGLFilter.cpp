/*
 * The filter bar above the register: a kind box chooses what to filter on, and then the value box,
 * the text edit or the pair of dates is shown to match. Choosing a kind only refills the value
 * choices from the system database. Picking a value, pressing Enter in the edit or clicking 筛选
 * clears the marks and reopens the register with the filter's statement. Hiding the bar empties
 * the values and goes back to the plain register statement.
 */
#include "app/register/uXMGL.h"

#include "core/gridkit/GridKit.h"
#include "core/data/uDM.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeView>

namespace {

// Kinds whose value box offers "全部" and accepts only its entries.
bool isListOnly(RegisterFilterKind kind)
{
    // For these kinds the value box is made read-only, and "全部" is put first and chosen, so the
    // filter starts out letting every project through.
    return kind == RegisterFilterKind::Batch || kind == RegisterFilterKind::EngineeringKind
           || kind == RegisterFilterKind::BudgetKind;
}

bool usesEdit(RegisterFilterKind kind)
{
    return kind == RegisterFilterKind::Number || kind == RegisterFilterKind::Name;
}

} // namespace

QWidget *TfrmXMGL::createFilterPanel()
{
    pFind = new QWidget(this);
    pFind->setObjectName(QStringLiteral("pFind"));
    cbSXLX = new QComboBox(pFind);
    cbSXLX->addItems(ProjectRegister::filterKindTitles());
    // The kind is set before the connections below, so nothing is filled here; showFilter fills
    // the value box when the bar is shown.
    cbSXLX->setCurrentIndex(static_cast<int>(RegisterFilterKind::EngineeringKind));
    cbSXZ1 = new QComboBox(pFind);
    cbSXZ1->setMinimumWidth(160);
    edSXZ2 = new QLineEdit(pFind);
    dpKS = new QDateEdit(pFind);
    dpJS = new QDateEdit(pFind);
    for (QDateEdit *picker : {dpKS, dpJS}) {
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setCalendarPopup(true);
    }
    // "从" stands before the first date and "到" between the two, so that the range reads in order.
    auto *from = new QLabel(QStringLiteral("从"), pFind);
    auto *to = new QLabel(QStringLiteral("到"), pFind);
    btnFind = new QPushButton(QStringLiteral("筛选"), pFind);
    auto *layout = new QHBoxLayout(pFind);
    layout->addWidget(new QLabel(QStringLiteral("筛选工程,按"), pFind));
    layout->addWidget(cbSXLX);
    layout->addWidget(cbSXZ1);
    layout->addWidget(edSXZ2);
    layout->addWidget(from);
    layout->addWidget(dpKS);
    layout->addWidget(to);
    layout->addWidget(dpJS);
    layout->addWidget(btnFind);
    layout->addStretch();
    // These names let filterKindChanged find the two labels and hide them along with the dates.
    from->setObjectName(QStringLiteral("lbRangeFrom"));
    to->setObjectName(QStringLiteral("lbRangeTo"));
    connect(cbSXLX, &QComboBox::currentIndexChanged, this, &TfrmXMGL::filterKindChanged);
    // Any change of the value box's text runs the filter at once, which is why every refill and
    // clearing of the box blocks its signals first.
    connect(cbSXZ1, &QComboBox::currentTextChanged, this, &TfrmXMGL::runFilter);
    connect(edSXZ2, &QLineEdit::returnPressed, this, &TfrmXMGL::runFilter);
    connect(btnFind, &QPushButton::clicked, this, &TfrmXMGL::runFilter);
    return pFind;
}

void TfrmXMGL::showFilter(bool visible)
{
    pFind->setVisible(visible);
    if (visible) {
        // The register may have changed since the kind was chosen: offer its present values.
        filterKindChanged(cbSXLX->currentIndex());
        (edSXZ2->isVisibleTo(pFind) ? static_cast<QWidget *>(edSXZ2) : cbSXZ1)->setFocus();
        return;
    }
    {
        // Without the blocker, clearing the box would run the filter again just as the bar is
        // closed.
        const QSignalBlocker blocker(cbSXZ1);
        cbSXZ1->setCurrentIndex(-1);
        cbSXZ1->setEditText(QString());
    }
    edSXZ2->clear();
    // The unfiltered register statement, with no bound values.
    m_statement = {ProjectRegister::registerSql(), {}};
    RefreshRegister();
}

// Shows the control of the chosen kind and fills its value box, without running the filter.
void TfrmXMGL::filterKindChanged(int kindIndex)
{
    const auto kind = static_cast<RegisterFilterKind>(kindIndex);
    const bool dates = kind == RegisterFilterKind::CompilingDate;
    const bool edit = usesEdit(kind);
    {
        const QSignalBlocker blocker(cbSXZ1);
        cbSXZ1->clear();
        // Only the list-only kinds refuse typed values; the other kinds accept free text as well
        // as the listed entries.
        cbSXZ1->setEditable(!isListOnly(kind));
        if (isListOnly(kind))
            cbSXZ1->addItem(ProjectRegister::AllValues);
        cbSXZ1->addItems(ProjectRegister::filterChoices(DM->acSys(), kind));
        // A list-only kind starts on "全部" at row 0; any other kind starts with nothing chosen.
        cbSXZ1->setCurrentIndex(isListOnly(kind) ? 0 : -1);
    }
    // The date kind shows only the two dates and their labels, Number and Name show only the line
    // edit, and every other kind shows only the value box.
    cbSXZ1->setVisible(!dates && !edit);
    edSXZ2->setVisible(edit);
    for (QWidget *widget : {static_cast<QWidget *>(dpKS), static_cast<QWidget *>(dpJS),
                            pFind->findChild<QWidget *>(QStringLiteral("lbRangeFrom")),
                            pFind->findChild<QWidget *>(QStringLiteral("lbRangeTo"))})
        widget->setVisible(dates);
}

RegisterFilter TfrmXMGL::currentFilter() const
{
    RegisterFilter filter;
    filter.kind = static_cast<RegisterFilterKind>(cbSXLX->currentIndex());
    // Both dates are always copied; filterStatement decides by the kind which fields it uses.
    filter.text = usesEdit(filter.kind) ? edSXZ2->text() : cbSXZ1->currentText();
    filter.from = dpKS->date();
    filter.to = dpJS->date();
    return filter;
}

void TfrmXMGL::runFilter()
{
    dtXMGL->clearSelection();
    QString error;
    // The marks are cleared before the register is reopened, so the marked set starts empty under
    // the new filter; a failure is shown, but the filter still runs.
    if (!ProjectRegister::clearMarks(*DM, &error))
        showError(error);
    m_statement = ProjectRegister::filterStatement(currentFilter());
    RefreshRegister();
}
