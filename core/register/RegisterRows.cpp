#include "core/register/RegisterRows.h"

#include "core/data/SqlStatement.h"
#include "core/register/ProjectRegister.h"

#include <QSqlQuery>

namespace RegisterRows {

const QStringList &copiedColumns()
{
    static const QStringList columns = {
        QStringLiteral("GCPC"), QStringLiteral("GCMC"),  QStringLiteral("GCBH"),  QStringLiteral("YSLX"),
        QStringLiteral("GCXZ"), QStringLiteral("GCZJ"),  QStringLiteral("GCLX"),  QStringLiteral("GCMS"),
        QStringLiteral("JSDW"), QStringLiteral("SGDW"),  QStringLiteral("BZDW"),  QStringLiteral("SJDW"),
        QStringLiteral("SJFZ"), QStringLiteral("SJZH"),  QStringLiteral("SHR"),   QStringLiteral("SHZH"),
        QStringLiteral("BZR"),  QStringLiteral("BZZH"),  QStringLiteral("BZRQ"),  QStringLiteral("SBCLK"),
        QStringLiteral("WJBB1"), QStringLiteral("WJBB2")};
    return columns;
}

QVariant ItemRow::value(const QString &column) const
{
    return values.value(copiedColumns().indexOf(column));
}

void ItemRow::setValue(const QString &column, const QVariant &value)
{
    const qsizetype index = copiedColumns().indexOf(column);
    if (index >= 0 && index < values.size())
        values[index] = value;
}

ItemRow emptyRow(int id, const QVariant &px)
{
    ItemRow row{id, px, {}};
    for (qsizetype i = 0; i < copiedColumns().size(); ++i)
        row.values.append(QVariant());
    return row;
}

bool readItemFile(const QSqlDatabase &connection, const QString &prefix, ItemFile *item)
{
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    const QString sql = QStringLiteral("select XM,ID,PX,%1 from %2JBXX order by XM desc,PX,ID")
                            .arg(copiedColumns().join(QLatin1Char(',')), prefix);
    QString error;
    if (!runStatement(query, sql, {}, &error))
        return false;
    bool haveHeader = false;
    while (query.next()) {
        ItemRow row{query.value(1).toInt(), query.value(2), {}};
        for (qsizetype i = 0; i < copiedColumns().size(); ++i)
            row.values.append(query.value(static_cast<int>(3 + i)));
        if (query.value(0).toInt() == 0) {
            item->subProjects.append(row);
        } else if (!haveHeader) {
            item->header = row;
            haveHeader = true;
        }
    }
    return haveHeader;
}

bool insertProject(QSqlQuery &query, const ItemFile &item, int px, QString *error, int *newId)
{
    const QString insert = QStringLiteral("insert into glXMGL(ZLID,FLID,PX,FXPX,XMLJ,%1) values(%2)")
                               .arg(copiedColumns().join(QLatin1Char(',')), placeholderList(5 + copiedColumns().size()));
    const auto insertRow = [&](const QString &zlid, const QString &flid, const ItemRow &row, const QString &path) {
        return runStatement(query, insert, QVariantList{zlid, flid, px, row.px, path} + row.values, error);
    };
    const QString provisional = QString::number(px);
    if (!insertRow(provisional, provisional, item.header, item.storedPath))
        return false;
    const QVariant id = query.lastInsertId();
    const QString key = ProjectRegister::projectKey(id.toInt());
    if (!runStatement(query, QStringLiteral("update glXMGL set ZLID=?,FLID=? where ID=?"), {key, key, id}, error))
        return false;
    for (const ItemRow &row : item.subProjects) {
        if (!insertRow(ProjectRegister::subProjectKey(key, row.id), key, row, QString()))
            return false;
    }
    if (newId != nullptr)
        *newId = id.toInt();
    return true;
}

} // namespace RegisterRows
