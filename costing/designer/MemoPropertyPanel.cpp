/*
 * Builds a panel of editors for the chosen band's height and the chosen memos' properties, and
 * keeps it and the DesignerModel in step in both directions. Each editor made by makeNumber,
 * makeCheck or makeChoice is filed under its MemoProperty. That lets refresh fill them all from
 * memoProperty, and lets each memo edit other than the name go through setProperty into
 * setSelectionProperty. refresh runs on every model change with m_refreshing set, and the edit
 * handlers check that flag so that filling the widgets is not taken for an edit. The text and
 * format fields commit when they lose focus or through commitPending; the name goes through
 * renameMemo.
 */
#include "costing/designer/MemoPropertyPanel.h"

#include "costing/designer/DesignerCanvas.h"
#include "costing/designer/DesignerFields.h"
#include "costing/designer/DesignerModel.h"
#include "costing/reports/DisplayFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFontComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace designer {

using namespace reports;

namespace {

// Numbers the format field's sample shows: a large one and a small fraction.
const double SampleNumbers[] = {1234.567, 0.08};

// Pairs each frame-side bit with its check box caption. m_frames is filled in this order, so index
// i of m_frames matches index i here in both commitFrames and refresh.
const QList<std::pair<unsigned, QString>> FrameSides{
    {FrameLeft, QStringLiteral("左")}, {FrameTop, QStringLiteral("上")},
    {FrameRight, QStringLiteral("右")}, {FrameBottom, QStringLiteral("下")}};

} // namespace

// The band box is built before the memo box, and the model's changed signal is connected before
// the first refresh. setFieldNames({}) fills the insert list with its blank entry and the report
// variables until field names arrive.
MemoPropertyPanel::MemoPropertyPanel(DesignerModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *layout = new QVBoxLayout(this);
    auto *bandBox = new QGroupBox(QStringLiteral("栏"), this);
    auto *bandForm = new QFormLayout(bandBox);
    m_bandLabel = new QLabel(bandBox);
    m_bandHeight = new QDoubleSpinBox(bandBox);
    // The lower bound comes from the model, so the spin box cannot offer a band height lower than
    // the model's minimum.
    m_bandHeight->setRange(DesignerModel::MinimumBandHeight, 1000);
    m_bandHeight->setSuffix(QStringLiteral(" mm"));
    bandForm->addRow(QStringLiteral("类型"), m_bandLabel);
    bandForm->addRow(QStringLiteral("高度"), m_bandHeight);
    // editingFinished commits once when the user is done, not on every arrow step; the guard drops
    // anything that happens while refresh is filling the box.
    connect(m_bandHeight, &QDoubleSpinBox::editingFinished, this, [this] {
        if (!m_refreshing)
            m_model->setBandHeight(m_model->currentBand(), m_bandHeight->value());
    });
    layout->addWidget(bandBox);
    layout->addWidget(makeMemoBox());
    layout->addStretch();
    // Every model change, whether from this panel, the canvas or undo, refills the panel from the
    // model.
    connect(m_model, &DesignerModel::changed, this, &MemoPropertyPanel::refresh);
    setFieldNames({});
    refresh();
}

QWidget *MemoPropertyPanel::makeMemoBox()
{
    // m_memoBox must exist before the helpers below run, because they parent their widgets to it
    // and sideBySide builds its rows inside it.
    m_memoBox = new QGroupBox(QStringLiteral("文本框"), this);
    auto *form = new QFormLayout(m_memoBox);
    m_name = new QLineEdit(m_memoBox);
    connect(m_name, &QLineEdit::editingFinished, this, &MemoPropertyPanel::commitName);
    form->addRow(QStringLiteral("名称"), m_name);
    m_text = new QPlainTextEdit(m_memoBox);
    m_text->setFixedHeight(52); // three lines: room for the rest of the panel on a 768-pixel screen
    m_text->setTabChangesFocus(true); // a text box's text has no use for tab characters
    // The filter commits the text when the field loses focus and takes Esc away from the window's
    // close shortcut.
    m_text->installEventFilter(this);
    form->addRow(QStringLiteral("文本"), m_text);
    m_fields = new QComboBox(m_memoBox);
    m_fields->setObjectName(QStringLiteral("fields"));
    // activated fires only on the user's choice, so insertField's reset to the blank entry does
    // not call insertField again.
    connect(m_fields, &QComboBox::activated, this, &MemoPropertyPanel::insertField);
    form->addRow(QStringLiteral("插入字段"), m_fields);
    m_font = new QFontComboBox(m_memoBox);
    connect(m_font, &QFontComboBox::activated, this,
            [this] { setProperty(MemoProperty::FontFamily, m_font->currentText()); });
    form->addRow(QStringLiteral("字体"), m_font);
    // The font size is bounded to 1–200 here; setMemoProperty still refuses a size that is not
    // positive.
    form->addRow(QStringLiteral("字号"), makeNumber(MemoProperty::FontSize, 1, 200));
    auto *styles = new QHBoxLayout;
    styles->addWidget(makeCheck(MemoProperty::Bold, QStringLiteral("粗体")));
    styles->addWidget(makeCheck(MemoProperty::Italic, QStringLiteral("斜体")));
    styles->addWidget(makeCheck(MemoProperty::Underline, QStringLiteral("下划线")));
    form->addRow(QString(), styles);
    form->addRow(QStringLiteral("水平对齐"),
                 makeChoice(MemoProperty::Align, {QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右")}));
    form->addRow(QStringLiteral("垂直对齐"),
                 makeChoice(MemoProperty::VAlign, {QStringLiteral("上"), QStringLiteral("中"), QStringLiteral("下")}));
    form->addRow(QStringLiteral("框线"), makeFrameRow());
    form->addRow(QStringLiteral("线宽"), makeNumber(MemoProperty::FrameWidth, 0.1, 10));
    form->addRow(QStringLiteral("显示格式"), makeFormatField());
    m_formatSample = new QLabel(m_memoBox);
    m_formatSample->setObjectName(QStringLiteral("formatSample"));
    form->addRow(QString(), m_formatSample);
    // Two switches and two numbers a row keep the whole panel in sight on a 768-pixel screen.
    form->addRow(QString(), sideBySide(makeCheck(MemoProperty::WordWrap, QStringLiteral("自动换行")),
                                 makeCheck(MemoProperty::MergeRepeated, QStringLiteral("合并重复值"))));
    form->addRow(QString(), sideBySide(makeCheck(MemoProperty::SuppressRepeated, QStringLiteral("不显示重复值")),
                                 makeCheck(MemoProperty::Stretch, QStringLiteral("随文本伸展"))));
    form->addRow(QString(), sideBySide(makeCheck(MemoProperty::BlankZero, QStringLiteral("零值不显示")),
                                 makeCheck(MemoProperty::WktModi, QStringLiteral("预览时可修改"))));
    // Positions start at 0, which matches setMemoProperty refusing a position below 0.
    form->addRow(QStringLiteral("左"), sideBySide(makeNumber(MemoProperty::X, 0, 2000), new QLabel(QStringLiteral("上")),
                                            makeNumber(MemoProperty::Y, 0, 2000)));
    // Width and height cannot go below the model's minimum memo size.
    form->addRow(QStringLiteral("宽"),
                 sideBySide(makeNumber(MemoProperty::Width, DesignerModel::MinimumMemoSize, 2000), new QLabel(QStringLiteral("高")),
                      makeNumber(MemoProperty::Height, DesignerModel::MinimumMemoSize, 2000)));
    return m_memoBox;
}

// Each label gets stretch 0 and each field stretch 1. For X, a label and Y, that is 1, 0, 1: the
// label keeps its width and the two boxes split the rest evenly. A null third widget is skipped.
QWidget *MemoPropertyPanel::sideBySide(QWidget *first, QWidget *second, QWidget *third)
{
    auto *row = new QWidget(m_memoBox);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : {first, second, third}) {
        if (widget != nullptr)
            layout->addWidget(widget, qobject_cast<QLabel *>(widget) != nullptr ? 0 : 1);
    }
    return row;
}

// The first character of a notation only says "a number"; the hint says so, and a sample beside
// the field shows what the rest does to a number as it is typed.
QLineEdit *MemoPropertyPanel::makeFormatField()
{
    m_format = new QLineEdit(m_memoBox);
    m_format->setObjectName(QStringLiteral("format"));
    m_format->setToolTip(QStringLiteral("首位的0表示按数字显示，其后为数字格式：0 总显示的数位，# 需要时显示的数位，"
                                        ", 千分位，. 小数点。\n例如 00.00 显示两位小数，0#,##0.00 另加千分位；空为按原样显示。"));
    // textChanged only redraws the sample while the user types; the value reaches the model on
    // editingFinished, trimmed of surrounding spaces.
    connect(m_format, &QLineEdit::textChanged, this, &MemoPropertyPanel::showFormatSample);
    connect(m_format, &QLineEdit::editingFinished, this,
            [this] { setProperty(MemoProperty::Format, m_format->text().trimmed()); });
    return m_format;
}

// A disabled memo box means no memo is chosen, so the sample is cleared rather than describing a
// format that belongs to no memo.
void MemoPropertyPanel::showFormatSample()
{
    if (!m_memoBox->isEnabled()) {
        m_formatSample->clear();
        return;
    }
    const auto format = DisplayFormat::fromNotation(m_format->text().trimmed());
    // fromNotation gives no value for a notation it cannot read; the field keeps the text and only
    // the sample reports it.
    if (!format) {
        m_formatSample->setText(QStringLiteral("格式无效：应为空，或为0后接数字格式，如 00.00"));
        return;
    }
    if (!format->isNumber()) {
        m_formatSample->setText(QStringLiteral("按原样显示"));
        return;
    }
    // One number a line keeps the panel's width whatever the format makes of them.
    QStringList samples;
    // The left side uses the shortest exact form of each value, for example 1234.567, and the
    // right side shows what the format makes of it.
    for (const double value : SampleNumbers)
        samples.append(QStringLiteral("%1 → %2").arg(QString::number(value, 'g', QLocale::FloatingPointShortest), format->apply(value)));
    // The three full-width spaces on later lines match the three-character prefix, so the samples
    // line up under one another.
    m_formatSample->setText(QStringLiteral("示例：") + samples.join(QStringLiteral("\n　　　")));
}

QWidget *MemoPropertyPanel::makeFrameRow()
{
    auto *row = new QWidget(m_memoBox);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The boxes go into m_frames in FrameSides order, and commitFrames and refresh rely on that
    // order.
    for (const auto &[side, caption] : FrameSides) {
        auto *box = new QCheckBox(caption, row);
        // toggled also fires when refresh calls setChecked; setProperty drops those signals while
        // m_refreshing is set.
        connect(box, &QCheckBox::toggled, this, &MemoPropertyPanel::commitFrames);
        layout->addWidget(box);
        m_frames.append(box);
    }
    return row;
}

QDoubleSpinBox *MemoPropertyPanel::makeNumber(MemoProperty property, double minimum, double maximum)
{
    auto *box = new QDoubleSpinBox(m_memoBox);
    box->setRange(minimum, maximum);
    box->setDecimals(2);
    // The box is captured so the lambda reads its value when editing finishes; m_numbers lets
    // refresh set the box from memoProperty.
    connect(box, &QDoubleSpinBox::editingFinished, this, [this, property, box] { setProperty(property, box->value()); });
    m_numbers.insert(property, box);
    return box;
}

QCheckBox *MemoPropertyPanel::makeCheck(MemoProperty property, const QString &caption)
{
    auto *box = new QCheckBox(caption, m_memoBox);
    // toggled fires for programmatic changes as well; setProperty ignores them during refresh and
    // ignores values equal to the memo's current one.
    connect(box, &QCheckBox::toggled, this, [this, property](bool on) { setProperty(property, on); });
    m_checks.insert(property, box);
    return box;
}

QComboBox *MemoPropertyPanel::makeChoice(MemoProperty property, const QStringList &items)
{
    auto *box = new QComboBox(m_memoBox);
    box->addItems(items);
    // The combo index is the stored int in both directions, here and in refresh, so the items must
    // be listed in the order of the enum's values.
    connect(box, &QComboBox::activated, this, [this, property](int index) { setProperty(property, index); });
    m_choices.insert(property, box);
    return box;
}

// Index 0 is a blank entry, which insertField treats as "nothing chosen". A variable whose name
// matches a field, ignoring case, is left out: with the field "Price", a variable "price" is not
// added, so each name is offered once.
void MemoPropertyPanel::setFieldNames(const QStringList &fields)
{
    m_fields->clear();
    m_fields->addItem(QString());
    m_fields->addItems(fields);
    for (const QString &variable : reportVariableNames()) {
        if (!fields.contains(variable, Qt::CaseInsensitive))
            m_fields->addItem(variable);
    }
}

bool MemoPropertyPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Losing focus commits the text; the event still goes on to the base class.
    if (watched == m_text && event->type() == QEvent::FocusOut)
        commitText();
    // Esc while typing ends the typing; only the next one reaches the window's close command.
    const bool escape = (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
                        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    // Accepting ShortcutOverride keeps the close action's Esc shortcut from firing while the text
    // box has focus. Only the KeyPress emits textEditEnded; the window then moves focus to the
    // canvas, and the resulting FocusOut commits the text.
    if (watched == m_text && escape) {
        event->accept();
        if (event->type() == QEvent::KeyPress)
            emit textEditEnded(); // the focus leaving commits the text
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Nothing is sent while refresh fills the widgets or when no memo is chosen.
void MemoPropertyPanel::setProperty(MemoProperty property, const QVariant &value)
{
    if (m_refreshing || m_model->selection().isEmpty())
        return;
    // A value equal to the first chosen memo's current one is dropped. Without this, a toggled
    // signal or a focus change would send a change that alters nothing.
    if (memoProperty(*m_model->memo(m_model->selection().first()), property) == value)
        return;
    // On a refused value, the message goes to the window and refresh puts the model's value back
    // into the widget.
    if (!m_model->setSelectionProperty(property, value)) {
        emit refused(QStringLiteral("无效的值：%1").arg(value.toString()));
        refresh();
    }
}

// The text commit is harmless when nothing changed, because setProperty drops equal values. The
// format commits only if it was typed into since the last commit; clearing the flag first keeps a
// second call from committing it again.
void MemoPropertyPanel::commitPending()
{
    commitText();
    if (!m_format->isModified())
        return;
    m_format->setModified(false);
    setProperty(MemoProperty::Format, m_format->text().trimmed());
}

void MemoPropertyPanel::commitName()
{
    // Renaming needs exactly one chosen memo and a name that differs from its current one.
    if (m_refreshing || m_model->selection().size() != 1 || m_name->text() == m_model->selection().first())
        return;
    QString error;
    if (!m_model->renameMemo(m_model->selection().first(), m_name->text(), &error)) {
        emit refused(error);
        // refresh puts the memo's unchanged name back into the field.
        refresh();
    }
}

void MemoPropertyPanel::commitText()
{
    setProperty(MemoProperty::Text, m_text->toPlainText());
}

void MemoPropertyPanel::commitFrames()
{
    // ORs the bits of the checked boxes. With the left and bottom boxes checked, the result is
    // FrameLeft | FrameBottom; with none checked, it is FrameNone.
    unsigned frames = FrameNone;
    for (int i = 0; i < m_frames.size(); ++i) {
        if (m_frames[i]->isChecked())
            frames |= FrameSides[i].first;
    }
    setProperty(MemoProperty::Frames, frames);
}

void MemoPropertyPanel::insertField(int index)
{
    // Index 0 is the blank entry, and a negative index means no item.
    if (index <= 0)
        return;
    // Inserts at the cursor, wrapped in brackets, and returns the list to its blank entry. The
    // text is committed at once because the focus has not left the text box.
    m_text->insertPlainText(u'[' + m_fields->itemText(index) + u']');
    m_fields->setCurrentIndex(0);
    commitText();
}

void MemoPropertyPanel::refresh()
{
    // The flag covers the whole body, so no widget signal raised while filling goes back to the
    // model.
    m_refreshing = true;
    const int band = m_model->currentBand();
    // A negative current band means no band: the height box is disabled and the band label
    // cleared.
    m_bandHeight->setEnabled(band >= 0);
    if (band >= 0) {
        m_bandLabel->setText(bandCaption(m_model->report().bands[band].kind));
        m_bandHeight->setValue(m_model->report().bands[band].height);
    } else {
        m_bandLabel->clear();
    }
    const QStringList &chosen = m_model->selection();
    // With nothing chosen, the memo editors keep their last values but are disabled.
    m_memoBox->setEnabled(!chosen.isEmpty());
    // The hint is drawn dark even in a disabled field, so it shows only while a memo is chosen.
    m_format->setPlaceholderText(chosen.isEmpty() ? QString() : QStringLiteral("首位0表示数字，如 00.00"));
    if (!chosen.isEmpty()) {
        const ReportMemo &memo = *m_model->memo(chosen.first());
        m_name->setText(memo.name);
        // Renaming applies to a single memo only, so the name field is editable only when exactly
        // one memo is chosen.
        m_name->setEnabled(chosen.size() == 1);
        // The text is replaced only when it differs, so committing one's own typing does not reset
        // the cursor that setPlainText would move.
        if (m_text->toPlainText() != memo.text)
            m_text->setPlainText(memo.text);
        m_font->setCurrentFont(QFont(memo.font.family));
        m_format->setText(memo.format.notation());
        for (int i = 0; i < m_frames.size(); ++i)
            m_frames[i]->setChecked((memo.frames & FrameSides[i].first) != 0);
        for (auto it = m_numbers.cbegin(); it != m_numbers.cend(); ++it)
            it.value()->setValue(memoProperty(memo, it.key()).toDouble());
        for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
            it.value()->setChecked(memoProperty(memo, it.key()).toBool());
        for (auto it = m_choices.cbegin(); it != m_choices.cend(); ++it)
            it.value()->setCurrentIndex(memoProperty(memo, it.key()).toInt());
    }
    // Called explicitly because setText on the format field emits textChanged only when the text
    // changes, and the sample must also be cleared when nothing is chosen.
    showFormatSample();
    m_refreshing = false;
}

} // namespace designer
