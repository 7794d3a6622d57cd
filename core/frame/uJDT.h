#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// The progress window shown during long loops: a text and a bar of completed parts. It stays
// above other windows and frees itself when closed.
class TfrmJDT : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmJDT(QWidget *parent = nullptr);

    void setTotalParts(int total);
    void setPartsComplete(int parts);
    // Adds a "取 消" button; cancelled() tells the loop that the user pressed it.
    void allowCancel();
    bool cancelled() const { return m_cancelled; }

    QLabel *Label1;
    QProgressBar *RzPB_TS;

private:
    bool m_cancelled = false;
};
