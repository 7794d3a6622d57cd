#pragma once

// The designer's property panel: the chosen band's height and the properties of the chosen
// memos. It shows the first chosen memo; a change applies to every chosen one. The text box
// offers the report's field names and variables to insert as [name].

#include "costing/designer/MemoProperties.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QPlainTextEdit;
class QLabel;

namespace designer {

class DesignerModel;

class MemoPropertyPanel : public QWidget
{
    Q_OBJECT

public:
    explicit MemoPropertyPanel(DesignerModel *model, QWidget *parent = nullptr);

    // Takes over a text or format still being typed (the fields otherwise keep them until they
    // lose focus).
    void commitPending();
    // The names offered for insertion: fields first, then the variables.
    void setFieldNames(const QStringList &fields);

signals:
    // A value was refused (shown in the window's status bar).
    void refused(const QString &message);
    // Esc ended the typing in the text box; the window takes the keys back.
    void textEditEnded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeMemoBox();
    QWidget *makeFrameRow();
    QLineEdit *makeFormatField();
    // A row of widgets side by side; a label keeps its width, the fields share the rest.
    QWidget *sideBySide(QWidget *first, QWidget *second, QWidget *third = nullptr);
    void showFormatSample();
    QDoubleSpinBox *makeNumber(MemoProperty property, double minimum, double maximum);
    QCheckBox *makeCheck(MemoProperty property, const QString &caption);
    QComboBox *makeChoice(MemoProperty property, const QStringList &items);
    void setProperty(MemoProperty property, const QVariant &value);
    void commitName();
    void commitText();
    void commitFrames();
    void insertField(int index);
    void refresh();

    DesignerModel *m_model;
    bool m_refreshing = false;
    QLabel *m_bandLabel = nullptr;
    QDoubleSpinBox *m_bandHeight = nullptr;
    QWidget *m_memoBox = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QComboBox *m_fields = nullptr;
    QFontComboBox *m_font = nullptr;
    QLineEdit *m_format = nullptr;
    QLabel *m_formatSample = nullptr;
    QList<QCheckBox *> m_frames;
    QHash<MemoProperty, QDoubleSpinBox *> m_numbers;
    QHash<MemoProperty, QCheckBox *> m_checks;
    QHash<MemoProperty, QComboBox *> m_choices;
};

} // namespace designer
