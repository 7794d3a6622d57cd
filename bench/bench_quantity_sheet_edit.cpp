// Committing one edited cell in the quantity sheet window, on a sheet of 1,000 quota rows and on
// one of 20,000 (as many as the argument says): the window shown offscreen on the whole sheet, a
// quantity typed into the open editor and ended with Enter, which commits it, moves on to the
// next row's quantity with its editor open, and the grid painted again. The sheets take turns,
// each window opened afresh for its turn as the project window opens a page; a turn times the
// mean of several edits after one untimed. Prints the ratio of the large sheet's edit to the
// small one's (goal within 1.5 times: an edit costs the same whatever the sheet's length).
#include "core/data/uDM.h"
#include "workbench/quantity/uGCL.h"

#include "Alternating.h"
#include "GeneratedProject.h"
#include "QuantitySheetFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <cstdio>
#include <memory>

namespace {

using namespace Qt::StringLiterals;

const int Pairs = sizeOfRun(6, 1);
const int EditsPerTurn = sizeOfRun(10, 2);
constexpr int SmallSheet = 7;
constexpr int LargeSheet = 8;

// The sample divisions with the quota rows priced from the test book in the leaf 1.1, each with
// the book's two component lines.
void writeSheet(const QSqlDatabase &db, int gcid, int rows)
{
    if (!addSampleDivisions(db, gcid))
        stop(u"cannot write the divisions"_s);
    exec(db, u"begin"_s);
    exec(db, u"with recursive n(i) as (select 1 union all select i+1 from n where i<?)"
             " insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,HFPX,PX,BH,XM,DW,JSS,SL,JJ,HJ,RG,CL,JX,bzJJ,bzRG,bzCL,bzJX)"
             " select ?,2,33,null,'HF010101',3,i,'JD7-12','电缆敷设','100m','(250)/100',2.5,"
             " 1000,2500,500,400,100,1000,500,400,100 from n"_s,
         {rows, gcid});
    exec(db, u"update GCL set ZLID=printf('%05d',ID) where GCID=? and SJLB=33"_s, {gcid});
    exec(db, u"insert into ZMCJ(GCID,DEID,DH,MC,DW,DWYL,bzDWYL,JG,SCJG,CJLB,LY,DEPX,PX)"
             " select GCID,ID,'R1','人工','工日',2.5,2.5,50,55,1,'10技改',PX,1 from GCL where GCID=? and SJLB=33"
             " union all select GCID,ID,'C1','电缆','m',101,101,10,12,3,'10技改',PX,2 from GCL where GCID=? and SJLB=33"_s,
         {gcid, gcid});
    exec(db, u"update GCL set HFSJ2=1 where GCID=? and SJLB between 0 and 9 and ZLID in ('HF01','HF0101','HF010101')"_s,
         {gcid});
    exec(db, u"commit"_s);
}

// One sheet's window over the whole sheet, with the first quota row's quantity being edited.
class SheetWindow
{
public:
    SheetWindow(OpenProjectFixture &project, int gcid)
    {
        m_sheet = std::make_unique<TfrmGCL>();
        m_sheet->resize(1000, 700);
        m_sheet->show();
        PageFormInput input;
        input.connection = project.document.connection();
        input.page = 2;
        input.GCID = QString::number(gcid);
        input.JYLJ = project.workingCopy;
        input.SBCLK = u"无"_s;
        m_sheet->load(input);
        m_sheet->activateWindow();
        if (!QTest::qWaitForWindowActive(m_sheet.get()))
            stop(u"the window does not become active"_s);
        m_grid = m_sheet->findChild<QTreeView *>(u"dtDE"_s);
        QApplication::processEvents();
        const QModelIndex top = m_grid->model()->index(0, 0);
        const QModelIndex firstQuota = m_grid->indexBelow(m_grid->indexBelow(m_grid->indexBelow(top)));
        if (m_grid->model()->rowCount(m_grid->indexBelow(m_grid->indexBelow(top))) < 500 ||
            !firstQuota.siblingAtColumn(TfrmGCL::ColSL).flags().testFlag(Qt::ItemIsEditable))
            stop(u"the sheet does not show its quota rows"_s);
        m_grid->setCurrentIndex(firstQuota.siblingAtColumn(TfrmGCL::ColSL));
        m_grid->setFocus();
        QTest::keyClick(m_grid, Qt::Key_Return);
        commitEdit();
    }
    ~SheetWindow() { m_sheet->close(); }

    // Types a quantity into the open editor and ends it with Enter: the commit, the move to the
    // next row's quantity and the grid drawn again.
    void commitEdit()
    {
        QLineEdit *editor = openEditor();
        if (editor == nullptr)
            stop(u"no editor is open on the quantity"_s);
        const QModelIndex edited = m_grid->currentIndex();
        // A quantity no row had before, or the edit would write nothing.
        editor->setText(QString::number(1 + ++s_edits / 1000.0, 'f', 3));
        QTest::keyClick(editor, Qt::Key_Return);
        // The commit and the move each wait for the one before them in the event queue.
        for (int round = 0; m_grid->currentIndex() == edited || openEditor() == nullptr; ++round) {
            if (round > 1000)
                stop(u"Enter did not move on to the next quantity"_s);
            QApplication::processEvents();
        }
        m_grid->viewport()->grab();
    }

    double meanEditMs()
    {
        const double total = elapsedMs([this] {
            for (int edit = 0; edit < EditsPerTurn; ++edit)
                commitEdit();
        });
        return total / EditsPerTurn;
    }

private:
    QLineEdit *openEditor() const
    {
        for (auto *line : m_grid->viewport()->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (line->isVisible() && line->hasFocus())
                return line;
        }
        return nullptr;
    }

    std::unique_ptr<TfrmGCL> m_sheet;
    QTreeView *m_grid = nullptr;
    static inline int s_edits = 0; // over every window
};

// Opens the sheet's window (not timed), then times its edits.
double editTurn(OpenProjectFixture &project, int gcid)
{
    SheetWindow window(project, gcid);
    return window.meanEditMs();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int largeRows = quotaRowsArgument(argc, argv, sizeOfRun(20000, 2000),
                                            "usage: bench_quantity_sheet_edit [quota rows of the large sheet, at least 500]");
    {
        OpenProjectFixture project;
        QuantityLibraryFiles files(project.program.dm());
        RCJLibFile = files.resources();
        exec(project.program.dm().acSys(), u"delete from glDEBB"_s);
        exec(project.program.dm().acSys(), u"insert into glDEBB(BB,LJ,GJZ) values('2010技改定额',?,'10技改')"_s,
             {files.book()});
        const QSqlDatabase db = project.document.connection();
        writeSheet(db, SmallSheet, 1000);
        writeSheet(db, LargeSheet, largeRows);

        AlternatingTimings timings;
        timings.setFirst(editTurn(project, SmallSheet), editTurn(project, LargeSheet));
        for (int pair = 0; pair < Pairs; ++pair) {
            const double small = editTurn(project, SmallSheet);
            timings.addPair(small, editTurn(project, LargeSheet));
        }
        std::printf("one quantity committed in the quantity sheet window, mean of %d edits a turn;\n"
                    "floor: the sheet of 1000 quota rows, figure: the sheet of %d\n",
                    EditsPerTurn, largeRows);
        timings.print("commit one edited cell");
        std::printf("goal: within 1.5x\n");
    }
    return 0;
}
