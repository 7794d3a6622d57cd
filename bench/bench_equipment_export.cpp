// Writes an equipment-material library of 50,000 rows, all shown, to .xlsx (2,000 rows a sheet,
// numbers as numbers, the other cells as the editor's grid shows them), against libxlsxwriter
// writing the same cells, read from memory, bare; the two alternate (Alternating.h).
#include "core/data/SqliteConnection.h"
#include "libraries/equipment/EquipmentLibraryExport.h"

#include "Alternating.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const int Rows = sizeOfRun(50'000, 500);
const int Pairs = sizeOfRun(5, 1);

const QList<GridColumn> Columns = {
    GridColumn::text(u"DH"_s, u"编号"_s), GridColumn::text(u"MC"_s, u"名称"_s), GridColumn::text(u"GG"_s, u"规格"_s),
    GridColumn::text(u"DW"_s, u"单位"_s), GridColumn::number(u"SCJG"_s, u"市场价格"_s, u"0.00;;  "_s),
    GridColumn::number(u"DZ"_s, u"单重"_s, u"0.00;;  "_s), GridColumn::text(u"YSFL"_s, u"运输分类"_s),
    GridColumn::text(u"LY"_s, u"供给方"_s), GridColumn::text(u"ZL"_s, u"总类"_s), GridColumn::text(u"BeiZhu"_s, u"备注"_s)};

bool makeLibrary(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    return query.exec(u"create table SCB(ID integer primary key,PX int,DH text,MC text,GG text,DW text,SCJG real,"
                      "DZ real,YSFL text,LY text,ZL text,BeiZhu text)"_s)
           && query.exec(u"with recursive n(i) as (select 1 union all select i+1 from n where i<%1) "
                         "insert into SCB(PX,DH,MC,GG,DW,SCJG,DZ,YSFL,LY,ZL,BeiZhu) select i,'C'||printf('%06d',i),"
                         "'钢芯铝绞线 '||(i%400),'LGJ-'||(i%240)||'/30','t',i*1.37,(i%90)/7.0,'线材',"
                         "iif(i%3=0,'甲供',''),'导线',iif(i%5=0,'样品','') from n"_s.arg(Rows));
}

// A cell as the export writes it: a number, or a text.
struct BareCell {
    QByteArray text;
    std::optional<double> number;
};

// The cells of every row, as the export writes them.
QList<QList<BareCell>> cellValues(const QSqlDatabase &db)
{
    QList<QList<BareCell>> rows;
    QSqlQuery query(db);
    query.exec(u"select * from SCB order by PX,ID"_s);
    while (query.next()) {
        QList<BareCell> cells;
        for (const GridColumn &column : Columns) {
            const QVariant value = query.value(column.field);
            if (!column.format.isEmpty() && !value.isNull())
                cells << BareCell{{}, value.toDouble()};
            else
                cells << BareCell{column.displayText(value).toUtf8(), std::nullopt};
        }
        rows << cells;
    }
    return rows;
}

QList<qint64> shownIds(const QSqlDatabase &db)
{
    QList<qint64> ids;
    QSqlQuery query(db);
    query.exec(u"select ID from SCB order by PX,ID"_s);
    while (query.next())
        ids << query.value(0).toLongLong();
    return ids;
}

void writeBare(const QString &path, const QList<QList<BareCell>> &rows)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    lxw_format *number = workbook_add_format(book);
    format_set_num_format(number, "0.00;;  ");
    lxw_worksheet *sheet = nullptr;
    for (int i = 0; i < rows.size(); ++i) {
        const auto row = lxw_row_t(i % EquipmentLibraryExport::RowsPerSheet);
        if (row == 0)
            sheet = workbook_add_worksheet(book, nullptr);
        for (lxw_col_t col = 0; col < lxw_col_t(rows.at(i).size()); ++col) {
            const BareCell &cell = rows.at(i).at(int(col));
            if (cell.number)
                worksheet_write_number(sheet, row + 1, col, *cell.number, number);
            else if (cell.text.trimmed().isEmpty())
                worksheet_write_blank(sheet, row + 1, col, nullptr);
            else
                worksheet_write_string(sheet, row + 1, col, cell.text.constData(), nullptr);
        }
    }
    workbook_close(book);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    QString error;
    const QString path = folder.filePath(u"library.db"_s);
    if (QFile file(path); !file.open(QIODevice::WriteOnly))
        return 1;
    const QSqlDatabase db = openSqliteConnection(u"bench"_s, path, &error);
    if (!db.isOpen() || !makeLibrary(db)) {
        std::fprintf(stderr, "cannot make the library %s\n", qPrintable(error));
        return 1;
    }
    const QList<QList<BareCell>> cells = cellValues(db);
    const QList<qint64> ids = shownIds(db);
    const QString bare = folder.filePath(u"bare.xlsx"_s);
    const QString target = folder.filePath(u"library.xlsx"_s);
    bool written = true;
    const AlternatingTimings timings = runAlternately(
        Pairs, [&] { writeBare(bare, cells); },
        [&] { written = EquipmentLibraryExport::write(db, Columns, u"样本库"_s, ids, target, {}, &error) && written; });
    if (!written) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("library of %d rows, %lld columns: workbook of %lld bytes\n", Rows, qint64(Columns.size()),
                QFile(target).size());
    timings.print("export from the library against libxlsxwriter writing the same cells bare");
    return 0;
}
