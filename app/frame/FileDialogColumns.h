#pragma once

class QFileDialog;

// The size, type and date columns of the program's file and folder dialogs in Chinese: a file of
// a kind the dialog's filters name shows the filter's own name ("自编定额" for a custom-quota file,
// which the desktop's type database calls a JET database), sizes read in whole kilobytes
// ("10,254 KB") and dates "2026/12/13 16:46", each column wide enough for its values.
void showFileColumnsInChinese(QFileDialog &dialog);
