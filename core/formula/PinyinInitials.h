#pragma once

#include <QString>

// The pinyin initials of a text, for the mnemonic column of library rows: ASCII characters
// stay, each common Chinese character (the first level of GB2312) gives its lower-case
// initial and any other character a space, one character for each character of the text.
// "调" reads "d" in 调查, 调度, 省调, 县调 and 地调 and "t" elsewhere.
QString pinyinInitials(const QString &text);
