// Compiled against all the logic: widgets are not within its reach.
#include <QWidget>
