#pragma once

// Registers the cost pages with the project window: the material summary, the fee table, the
// other costs, the cost summary and the reports; and the quantity sheets' Excel import. Called once at the
// start.
void registerCostPageForms();
