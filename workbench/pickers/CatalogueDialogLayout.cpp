/*
 * Nests the hint, a tree-and-details row and a right-aligned button row in one vertical layout.
 */
#include "workbench/pickers/CatalogueDialogLayout.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

void layOutCatalogueDialog(QDialog *dialog, QWidget *hint, QWidget *catalogue, QLayout *details, int detailsStretch,
                           QPushButton *ok, QPushButton *cancel)
{
    auto *body = new QHBoxLayout;
    body->addWidget(catalogue, 1);
    body->addLayout(details, detailsStretch);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    // Giving the dialog as parent installs this layout on it, and the dialog then takes ownership
    // of every layout and widget added below.
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(hint);
    layout->addLayout(body);
    layout->addLayout(buttons);
}
