/*
 * Builds the main window around an MDI area, painted with the data module's picture when one is
 * loaded.
 */
#include "core/Main.h"

#include "core/uDM.h"

#include <QMdiArea>
#include <QPixmap>

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
    , m_mdiArea(new QMdiArea(this))
{
    if (DM != nullptr && !DM->PicClip1.isNull())
        m_mdiArea->setBackground(QBrush(QPixmap::fromImage(DM->PicClip1)));
    setCentralWidget(m_mdiArea);
    resize(1024, 700);
}
