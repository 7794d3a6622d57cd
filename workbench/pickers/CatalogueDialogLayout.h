#pragma once

class QDialog;
class QLayout;
class QPushButton;
class QWidget;

// Lays out a calculator dialog: its hint on top, its catalogue tree on the left below, the details
// beside it (taking detailsStretch shares of the width against the tree's one), OK and Cancel
// below on the right.
void layOutCatalogueDialog(QDialog *dialog, QWidget *hint, QWidget *catalogue, QLayout *details, int detailsStretch,
                           QPushButton *ok, QPushButton *cancel);
