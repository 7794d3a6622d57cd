#pragma once

class QCoreApplication;

// Installs Qt's own Chinese translations on the application, so that standard buttons and
// dialogs (message boxes, file dialogs) speak Chinese like the rest of the program.
// False when the translation files are not installed; the program then runs with Qt's texts.
bool installQtTranslations(QCoreApplication &app);
