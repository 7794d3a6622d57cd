#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;

// "修复工程文件": a project file extracted and packed again into the same file.
class TfrmXFXM : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmXFXM(QWidget *parent = nullptr);

    void chooseFile();
    void repair();

    QLineEdit *beXMWJ;
    QToolButton *btnChoose;
    QPushButton *btnRepair;
    QPushButton *btnClose;

protected:
    void showEvent(QShowEvent *event) override;
};
