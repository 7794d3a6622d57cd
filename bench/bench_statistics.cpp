// The statistics workbook of 50 marked projects (5 sub-projects each, 200 main-material and
// equipment lines, fee, price-difference and other-cost lines per sub-project), against the
// floor: extracting the same 50 files through the container and reading the same computed rows
// through SQLite's C API, keeping nothing (goal within 3 times). The first run of each is shown
// apart from the pairs run alternately after it.
#include "core/data/uDM.h"
#include "core/jobs/BackgroundJob.h"
#include "workbench/statistics/StatisticsWorkbook.h"

#include "ProjectFiles.h"
#include "TestRows.h"
#include "TestSupport.h"

#include "Alternating.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace Qt::StringLiterals;

// The register check in main expects exactly this many marked projects, and makeProjects puts the
// first Projects / 2 of them in batch 批次一 and the rest in 批次二.
const int Projects = sizeOfRun(50, 2);
constexpr int SubProjects = 5;
// Spread evenly over the sub-projects: 200 / 5 gives 40 main-material and equipment lines for each
// sub-project.
constexpr int MaterialLines = 200;
const int Pairs = sizeOfRun(3, 1);

// What the statistics read from each file, as the floor reads it.
const char *const ComputedReads[] = {
    "select b.GCMC,b.GCLX,a.CCGCF,a.JZGCF,a.AZGCF,a.SBGZF,a.QTFY,a.HJ,b.PX from HZB a join JBXX b on a.GCID=b.ID "
    "where a.SJLB=91 and not b.XM",
    "select * from pHZQF where SJLB=0",
    "select GCID,XM,FY from BZJC",
    "select GCID,XM,FY from QTF",
    "select DH,MC,GG,DW,LY,ZC,ZSL,SCJG,HJ from pZCSB where SJLB=93",
};

// Prints the message and ends the process with status 1 at once, so a failed step never leaves a
// timing printed.
[[noreturn]] void stop(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

// Builds the inserts for the computed rows of sub-projects 2 to 6. Each sub-project gets one HZB
// total row of type 91, 20 pHZQF fee rows, 10 BZJC and 10 QTF rows, and 40 pZCSB rows of type 93.
// That makes 81 statements per sub-project and 405 in all.
QStringList computedRows()
{
    QStringList statements;
    const QStringList priceLines = {u"人工费调整"_s, u"材料价差"_s, u"小计"_s, u"税金"_s, u"合计"_s};
    const QStringList otherLines = {u"项目管理经费"_s, u"设计费"_s, u"基本预备费"_s, u"工程静态投资"_s, u"总计"_s};
    // Ids 2 to 6 are the sub-project rows that makeProjects gives the project file; id 1 is the
    // project itself.
    for (int id = 2; id < 2 + SubProjects; ++id) {
        statements << u"insert into HZB(GCID,SJLB,CCGCF,JZGCF,AZGCF,SBGZF,QTFY,HJ) values(%1,91,1,2,3,4,5,15)"_s.arg(id);
        for (int line = 0; line < 20; ++line)
            statements << u"insert into pHZQF(GCID,SJLB,FY01,FY03,FY10,FY24) values(%1,0,%2,1,2,3)"_s.arg(id).arg(line);
        for (const QString &name : priceLines + otherLines)
            statements << u"insert into BZJC(GCID,XM,FY) values(%1,'%2',7)"_s.arg(id).arg(name)
                       << u"insert into QTF(GCID,XM,FY) values(%1,'%2',9)"_s.arg(id).arg(name);
        for (int line = 0; line < MaterialLines / SubProjects; ++line)
            statements << u"insert into pZCSB(GCID,SJLB,ZC,LY,DH,MC,GG,DW,ZSL,SCJG,HJ) "
                          "values(%1,93,%2,'%3','C%4','材料%4','规格%5','t',2,10.5,21)"_s.arg(id)
                              .arg(line % 3 == 0 ? 0 : 1)
                              .arg(line % 2 == 0 ? u"甲供"_s : u"乙供"_s)
                              .arg(line + id * 100)
                              .arg(line % 7);
    }
    return statements;
}

// Builds and fills one file, packs it, then copies it for every other project, so all files hold
// the same rows. Each project is registered in glXMGL with SZ=1, which readMarkedProjects then
// finds, together with its five sub-project rows.
void makeProjects(ProgramFolderFixture &fixture, const QString &folder)
{
    const QString first = QDir(folder).filePath(u"P001.kova"_s);
    QList<TestItemRow> rows{{1, true, u"工程"_s, {}, u"批次"_s, {}}};
    for (int id = 2; id < 2 + SubProjects; ++id)
        rows.append({id, false, u"分项%1"_s.arg(id), u"架空线路"_s, u"批次"_s, {}, id});
    if (!makeProjectFile(fixture.dm(), first, rows))
        stop(u"cannot make the project file"_s);
    // The inner scope closes the connection on the extracted copy before EncDataFile packs that
    // copy back over the first file.
    const QString copy = fixture.dm().DecDataFile(first);
    {
        const OpenedDatabase project(copy);
        for (const QString &sql : computedRows()) {
            const QString failure = statementError(project.connection(), sql);
            if (!failure.isEmpty())
                stop(failure);
        }
    }
    if (!fixture.dm().EncDataFile(copy, first, true))
        stop(u"cannot pack the project file"_s);
    for (int k = 1; k <= Projects; ++k) {
        // Zero-padded to three digits, so k = 7 gives P007 and the file P007.kova.
        const QString key = u"P%1"_s.arg(k, 3, 10, QLatin1Char('0'));
        const QString file = QDir(folder).filePath(key + u".kova"_s);
        // The first project is the file built above, so only the later ones are copied.
        if (k > 1 && !QFile::copy(first, file))
            stop(u"cannot copy the project file"_s);
        statementError(fixture.dm().acSys(),
                       u"insert into glXMGL(ZLID,FLID,GCPC,GCMC,XMLJ,SZ,PX) values(?,?,?,?,?,1,?)"_s,
                       {key, key, k <= Projects / 2 ? u"批次一"_s : u"批次二"_s, QString(u"工程"_s + key), file, k});
        // Sub-project rows take key plus number as ZLID, for example P0073, and the project's key
        // as FLID, which ties them to their project row.
        for (int sub = 1; sub <= SubProjects; ++sub)
            statementError(fixture.dm().acSys(),
                           u"insert into glXMGL(ZLID,FLID,GCMC,GCLX,FXPX) values(?,?,?,'架空线路',?)"_s,
                           {QString(key + QString::number(sub)), key, u"分项%1"_s.arg(sub), sub});
    }
}

// Does the least the statistics must do for each project. It extracts the file, opens the copy
// read-only, steps through the same five reads, drops every value and deletes the copy.
void readFloor(const TDM &dm, const QList<statistics::Project> &projects)
{
    for (const statistics::Project &project : projects) {
        const QString copy = dm.DecDataFile(project.file);
        sqlite3 *handle = nullptr;
        if (copy.isEmpty() || sqlite3_open_v2(QFile::encodeName(copy).constData(), &handle, SQLITE_OPEN_READONLY,
                                              nullptr) != SQLITE_OK)
            stop(u"cannot open "_s + project.file);
        for (const char *sql : ComputedReads) {
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                // Asking for each column's text makes SQLite produce the value, as a real read
                // would, while nothing is kept.
                for (int column = 0; column < sqlite3_column_count(statement); ++column)
                    sqlite3_column_text(statement, column);
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(handle);
        // Each run extracts afresh, so the copies of earlier runs do not pile up in the temporary
        // folder.
        QFile::remove(copy);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    ProgramFolderFixture fixture;
    if (!fixture.start())
        stop(u"start-up failed"_s);
    const QString folder = QDir(fixture.documentsPath()).filePath(u"bench"_s);
    QDir().mkpath(folder);
    makeProjects(fixture, folder);
    QString error;
    const QList<statistics::Project> projects = statistics::readMarkedProjects(fixture.dm().acSys(), &error);
    if (projects.size() != Projects)
        stop(u"register: "_s + error);

    const QString target = QDir(folder).filePath(u"统计.xlsx"_s);
    // The floor runs first in each pair; the progress callback passed to the workbook writer does
    // nothing.
    const AlternatingTimings timings = runAlternately(Pairs, [&] { readFloor(fixture.dm(), projects); }, [&] {
        if (statistics::writeStatisticsWorkbook(projects, target, &error, [](const QString &) {})
            != JobStatus::Succeeded)
            stop(error);
    });
    timings.print(qPrintable(QStringLiteral("statistics of %1 projects, against extracting them and reading through "
                                            "the C API")
                                 .arg(Projects)));
    std::printf("goal: within 3x\n");
    QFile::remove(target);
    return 0;
}
