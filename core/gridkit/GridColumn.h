#pragma once

// The column specs of the grid kit: what field a column shows, under which title, how it
// formats, and whether and how it is edited.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

namespace GridRole {
// The stored value, unformatted: for sorting and export.
inline constexpr int RawValueRole = Qt::UserRole + 1;
// The texts (QStringList) and stored values (QVariantList) of a column's pick list.
inline constexpr int PickTextsRole = Qt::UserRole + 2;
inline constexpr int PickValuesRole = Qt::UserRole + 3;
}

// One column of a grid: the field it shows and how.
struct GridColumn {
    QString field;
    QString title;                 // "A|B" draws group A over sub-title B
    QString format;                // number display format, e.g. "0.00;;  "; empty shows the value as is
    bool editable = false;
    bool checkColumn = false;      // a 0/1 field shown as a check box
    bool capitals = false;         // a code: the letters typed appear in capitals
    QList<std::pair<QVariant, QString>> lookup;  // stored value -> shown text; the pick list
    Qt::Alignment alignment = Qt::AlignVCenter | Qt::AlignLeft;

    static GridColumn text(const QString &field, const QString &title, bool editable = false);
    static GridColumn number(const QString &field, const QString &title, const QString &format,
                             bool editable = false);
    static GridColumn code(const QString &field, const QString &title, bool editable = false);
    static GridColumn check(const QString &field, const QString &title, bool editable = true);
    static GridColumn lookupOf(const QString &field, const QString &title,
                               QList<std::pair<QVariant, QString>> items, bool editable = false);
    // The lookup items of a pick list whose texts are stored as they are.
    static QList<std::pair<QVariant, QString>> pickList(const QStringList &texts);

    // The text shown for a stored value.
    QString displayText(const QVariant &value) const;

    // A number column is edited as text with every digit of the stored value, so that no
    // editor rounds it (a spin box keeps two decimals); other columns edit the value itself.
    QVariant editText(const QVariant &value) const;
    // The value an edit stores: for a number column the typed text read with "." (empty gives
    // null), nothing when it is not a number; other columns store what was edited.
    std::optional<QVariant> editedValue(const QVariant &edited) const;
};

// Formats a number by a display format of up to three sections "positive;negative;zero".
// Digits: "0" always shown, "#" only when significant, "," groups thousands. An empty negative
// section uses the positive one with a minus sign; a zero section of plain text shows that text.
QString formatDisplayNumber(double value, const QString &format);
// The display format of amounts with this many decimals, zero shown blank: "0.00;;  ", "0;;  ".
QString amountDisplayFormat(int decimals);
