#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// The one-line input dialog: a prompt, an edit box, OK and Cancel. Enter in the box is OK.
// Callers whose text becomes a file name switch on the file-name check, which keeps the
// dialog open until the text is a plain name.
class TfrmPubIn : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmPubIn(QWidget *parent = nullptr);

    void setFileNameCheck(bool on) { m_checkFileName = on; }
    void accept() override;

    QLabel *lbInfo;
    QLineEdit *edIn;

private:
    bool m_checkFileName = false;
};
