#pragma once

#include <QMainWindow>

class QMdiArea;

// The main window: an MDI frame whose background is the tiled desktop picture.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget *parent = nullptr);

    QMdiArea *mdiArea() const { return m_mdiArea; }

private:
    QMdiArea *m_mdiArea;
};
