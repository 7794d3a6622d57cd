/*
 * Maps config.ini onto ConfigSettings and back, copies its values into the program's globals, and
 * reads and writes the split-mixes option that a project database keeps per sub-project in GCCS.
 * read takes each key from an IniFile that is already loaded and falls back to the struct's
 * defaults; load only adds the loading. writeDialogKeys writes into that same IniFile, so keys it
 * does not touch survive a later save. GCCS booleans use the texts "-1" and "0", unlike the "1"
 * and "0" that IniFile writes.
 */
#include "core/settings/ConfigSettings.h"

#include "core/settings/IniFile.h"
#include "core/data/SqlTransaction.h"
#include "core/data/uDM.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

using namespace ConfigKeys;

// Runs one statement with bound values; false with the driver's text.
} // namespace

QString ConfigSettings::filePath(const QString &appPath)
{
    return appPath + QStringLiteral("config.ini");
}

ConfigSettings ConfigSettings::read(const IniFile &file)
{
    ConfigSettings s;
    s.province = file.readString(General, SYSF, s.province);
    s.city = file.readString(General, SYCS, s.city);
    // Out-of-range values are pulled into range rather than refused: a stored 12 reads as 9 and a
    // stored 1 as 2. Text that is not a number gives the default 2 before clamping.
    s.priceDecimals = std::clamp(file.readInteger(General, WSJG, s.priceDecimals), 2, 9);
    s.amountDecimals = std::clamp(file.readInteger(General, WSJE, s.amountDecimals), 0, 9);
    s.autoSave = file.readBool(General, ZDBC, s.autoSave);
    s.autoUpgrade = file.readBool(General, AuUp, s.autoUpgrade);
    s.equipmentLibrary = file.readString(General, DefSBCLK, s.equipmentLibrary);
    s.showQuotaNames = file.readBool(General, ShowDEXM, s.showQuotaNames);
    s.autoGotoQuotaLibrary = file.readBool(General, AutoGotoDEK, s.autoGotoQuotaLibrary);
    s.showMaterials = file.readBool(General, ShowCJ, s.showMaterials);
    s.adjustmentAutoFind = file.readBool(General, ZSAutoFind, s.adjustmentAutoFind);
    // No default is passed, so a missing key gives an empty path.
    s.externalProject = file.readString(General, ExtItemPath);
    s.splitMixes = file.readBool(Materials, cjFJPB, s.splitMixes);
    // A stored set name that is not in ShippedTemplateSets is ignored, and the first shipped set
    // stays.
    const QString templateSet = file.readString(Printing, dyBBMB, s.templateSet);
    if (ShippedTemplateSets.contains(templateSet))
        s.templateSet = templateSet;
    s.printZeroMaterials = file.readBool(Printing, dyDYWL, s.printZeroMaterials);
    s.separateFeeTables = file.readBool(Printing, dyDLQF, s.separateFeeTables);
    return s;
}

ConfigSettings ConfigSettings::load(const QString &path)
{
    IniFile file(path);
    file.load();
    return read(file);
}

// Only the keys written here change; every other key keeps whatever the file held when it was
// loaded.
void ConfigSettings::writeDialogKeys(IniFile &file) const
{
    file.writeString(General, SYSF, province);
    file.writeString(General, SYCS, city);
    file.writeInteger(General, WSJG, priceDecimals);
    file.writeInteger(General, WSJE, amountDecimals);
    file.writeBool(General, ZDBC, autoSave);
    file.writeBool(General, AuUp, autoUpgrade);
    file.writeBool(Materials, cjFJPB, splitMixes);
    file.writeString(Printing, dyBBMB, templateSet);
    file.writeBool(Printing, dyDYWL, printZeroMaterials);
    file.writeBool(Printing, dyDLQF, separateFeeTables);
}

void ConfigSettings::applyGeneralToGlobals() const
{
    UseProvince = province;
    UseCity = city;
    PriceDecimals = priceDecimals;
    AmountDecimals = amountDecimals;
    AutoSave = autoSave;
}

void ConfigSettings::applyToGlobals() const
{
    applyGeneralToGlobals();
    DefEquipLib = equipmentLibrary;
}

// Numbers are tried before words: " -1 " gives true, "0" false and "TRUE" true, while anything
// else, such as "yes" or "", gives the default.
bool optionTextToBool(const QString &text, bool defaultValue)
{
    const QString trimmed = text.trimmed();
    bool isNumber = false;
    const int number = trimmed.toInt(&isNumber);
    if (isNumber)
        return number != 0;
    if (trimmed.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
        return false;
    return defaultValue;
}

QString boolToOptionText(bool value)
{
    // "-1" is what optionTextToBool reads back as true, though any nonzero number would do the
    // same.
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

bool readProjectSplitMixes(const QSqlDatabase &project, const QVariant &gcid, bool *value, QString *error)
{
    QSqlQuery query(project);
    if (!runStatement(query, QStringLiteral("select csValue from GCCS where GCID=? and csName=?"),
                      {gcid, cjFJPB}, error)
        || !query.next())
        return false;
    *value = optionTextToBool(query.value(0).toString(), *value);
    return true;
}

bool writeProjectSplitMixes(const QSqlDatabase &project, const QVariant &gcid, bool value, QString *error)
{
    // Deleting first also removes any duplicate rows, so a single row for the option remains
    // afterwards.
    return runInTransaction(project, [&] {
        QSqlQuery query(project);
        return runStatement(query, QStringLiteral("delete from GCCS where GCID=? and csName=?"), {gcid, cjFJPB}, error)
               && runStatement(query, QStringLiteral("insert into GCCS(GCID, csName, csValue) values(?,?,?)"),
                               {gcid, cjFJPB, boolToOptionText(value)}, error);
    }, error);
}
