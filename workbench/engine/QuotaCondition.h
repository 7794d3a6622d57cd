#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

// The condition of a quota adjustment line, which comes from a quota book, as SQL with its
// literals bound. Only conditions on the quota code BH are accepted: comparisons with a literal
// (= == <> != < <= > >=), [NOT] LIKE with a literal pattern, [NOT] BETWEEN two literals, [NOT]
// IN a list of literals, joined by AND, OR, NOT and parentheses. Literals are quoted texts ('…'
// or "…", a doubled quote stands for itself) or plain numbers.
struct QuotaCondition {
    QString sql;         // over column, with one "?" per literal
    QVariantList values; // the literals as texts, in the order of the "?"
};

// The condition with BH written as column; nothing when the text is empty or not of that form.
std::optional<QuotaCondition> translateQuotaCondition(const QString &text, const QString &column);
