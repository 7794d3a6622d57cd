#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class IniFile;

// Sections and keys of "config.ini", the machine-wide settings file beside the program.
namespace ConfigKeys {
inline const QString General = QStringLiteral("综合设置");
inline const QString Materials = QStringLiteral("材机设置");
inline const QString Printing = QStringLiteral("预览打印");

inline const QString SYSF = QStringLiteral("SYSF");
inline const QString SYCS = QStringLiteral("SYCS");
inline const QString WSJG = QStringLiteral("WSJG");
inline const QString WSJE = QStringLiteral("WSJE");
inline const QString ZDBC = QStringLiteral("ZDBC");
inline const QString AuUp = QStringLiteral("AuUp");
inline const QString DefSBCLK = QStringLiteral("DefSBCLK");
inline const QString ShowDEXM = QStringLiteral("ShowDEXM");
inline const QString AutoGotoDEK = QStringLiteral("AutoGotoDEK");
inline const QString ShowCJ = QStringLiteral("ShowCJ");
inline const QString ZSAutoFind = QStringLiteral("ZSAutoFind");
inline const QString ExtItemPath = QStringLiteral("ExtItemPath");
inline const QString cjFJPB = QStringLiteral("cjFJPB");
inline const QString dyBBMB = QStringLiteral("dyBBMB");
inline const QString dyDYWL = QStringLiteral("dyDYWL");
inline const QString dyDLQF = QStringLiteral("dyDLQF");
}

// The report template sets the program ships under "Report/", the only ones the settings offer:
// A4 landscape and A4 portrait.
inline const QStringList ShippedTemplateSets = {QStringLiteral("A4横向模板"), QStringLiteral("A4坚向模板")};

// Every setting of "config.ini" with its default; a missing file or key gives the default.
struct ConfigSettings {
    // 综合设置
    QString province = QStringLiteral("河南省");
    QString city = QStringLiteral("郑州市");
    int priceDecimals = 2;          // 2..9
    int amountDecimals = 0;         // 0..9
    bool autoSave = true;
    bool autoUpgrade = true;
    QString equipmentLibrary = QStringLiteral("2008华中送电装材");
    bool showQuotaNames = false;
    bool autoGotoQuotaLibrary = false;
    bool showMaterials = false;
    bool adjustmentAutoFind = false;
    QString externalProject;
    // 材机设置
    bool splitMixes = true;
    // 预览打印
    QString templateSet = ShippedTemplateSets.first(); // a set not shipped reads as this one
    bool printZeroMaterials = false;
    bool separateFeeTables = false;

    static QString filePath(const QString &appPath);
    static ConfigSettings read(const IniFile &file);
    // Reads the file; a file that cannot be read gives the defaults.
    static ConfigSettings load(const QString &path);

    // The keys the settings dialog owns: general, split mixes and printing.
    void writeDialogKeys(IniFile &file) const;

    // UseProvince, UseCity, PriceDecimals, AmountDecimals and AutoSave.
    void applyGeneralToGlobals() const;
    // The general values and DefEquipLib, as the main window takes them when it shows.
    void applyToGlobals() const;
};

// Boolean option texts of a project's GCCS: "-1" true, "0" false.
bool optionTextToBool(const QString &text, bool defaultValue);
QString boolToOptionText(bool value);

// The split-mixes option of a sub-project from GCCS; false when it has no such row (or the
// statement fails, with the reason in error).
bool readProjectSplitMixes(const QSqlDatabase &project, const QVariant &gcid, bool *value, QString *error);
// Replaces the sub-project's split-mixes row, both statements or neither; false with the reason.
bool writeProjectSplitMixes(const QSqlDatabase &project, const QVariant &gcid, bool value, QString *error);
