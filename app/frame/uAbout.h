#pragma once

#include <QDialog>

class QLabel;

// The about box: the product's picture and name, its version and release date, the maker's
// contact lines and the rights notice.
class TfrmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget *parent = nullptr);

    QLabel *Label1;
    QLabel *Label2;
};
