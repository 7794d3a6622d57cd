#pragma once

// Grid kit: the models behind every grid and tree list of the program. Describe the columns
// (GridColumn.h), give a model a connection, the table that edits go back to and its key field,
// then load rows with a bound statement (GridModel.h says what both models share, and
// GridTableModel.h shows a table model set up). In the widgets library, GridKitWidgets.h adds
// TwoRowHeaderView (draws "A|B" titles), PickListDelegate (combo box over a lookup),
// CheckBoxDelegate (centred check box) and bindGridView, which binds a view to its model and
// installs those delegates where the column specs ask for them.

#include "core/gridkit/GridTableModel.h"
#include "core/gridkit/GridTreeModel.h"
