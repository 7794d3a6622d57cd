#pragma once

#include <QString>

#include <optional>

// A money amount in the capital numerals of budget covers: "105" gives "壹佰零伍元整",
// "0.45" gives "元肆角伍分整". The amount is text with "." as decimal point; it is rounded to
// fen. A negative amount gives "负" and the words of its magnitude. Nothing when the text is
// not a number or the amount lies beyond what four-decimal money can hold.
std::optional<QString> capitalMoneyWords(const QString &amount);

// A number in ordinary Chinese numerals: 101 gives "一百零一", 0.5 "零点五", -3 "负三".
// Written from its shortest decimal text of up to 15 significant digits; a value that is
// not finite gives an empty text.
QString chineseNumerals(double value);
