#pragma once

#include "core/store/ProjectRepair.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QProgressBar;
class QPushButton;
class QTableWidget;

// "转换低版本工程": the registered projects saved by another version, converted by number
// range or by chosen files, and the conversion of the system database.
class TfrmZHXM : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmZHXM(QWidget *parent = nullptr);

    // Called after the system database was converted, so an open register is read again.
    void setRegisterReopen(std::function<void()> reopen) { m_reopenRegister = std::move(reopen); }

    void convertRange();
    void convertChosenFiles();
    void convertSystemDatabase();

    QTableWidget *ehZHXM;
    QComboBox *cbQSXH;
    QComboBox *cbZZXH;
    QPushButton *btnConvert;
    QPushButton *btnFiles;
    QPushButton *btnSystem;
    QPushButton *btnClose;
    QProgressBar *RzPB_TS;

private:
    void paintRange();
    void showFailure(const QString &error);

    QList<ProjectRepair::ConversionRow> m_rows;
    std::function<void()> m_reopenRegister;
};
