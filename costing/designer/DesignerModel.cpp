/*
 * Holds the report template being designed and makes every edit an undoable snapshot. Each editing
 * method copies m_report, changes the copy and passes it to commit. commit pushes a
 * SnapshotCommand holding the whole before and after state: template, selection and band.
 * QUndoStack::push runs its redo. Both redo and undo go through apply, the one place that replaces
 * the state and emits changed. The selection is kept as memo names. selectedMemos looks them up in
 * a given copy, so an edit leaves the live template alone until commit.
 */
#include "costing/designer/DesignerModel.h"

#include "core/data/SafeFileWrite.h"
#include "costing/designer/TemplateTextMerge.h"
#include "costing/reports/TemplateFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUndoCommand>

#include <algorithm>
#include <cmath>

namespace designer {

using namespace reports;

namespace {

// QUndoStack merges only commands sharing an id other than -1, so commits with the default -1
// never merge.
enum MergeId { MergeMove = 1, MergeResize = 2 };

// Millimetres kept to a hundredth, so that grid arithmetic leaves no binary tails in the file.
double tidy(double millimetres)
{
    // For example, 12.3456 mm becomes round(1234.56) / 100 = 12.35.
    return std::round(millimetres * 100.0) / 100.0;
}

// The usual top-to-bottom place of a band kind.
int bandRank(BandKind kind)
{
    // addBand inserts a new band before the first band of higher rank.
    switch (kind) {
    case BandKind::Title: return 0;
    case BandKind::PageHeader: return 1;
    case BandKind::ColumnHeader: return 2;
    case BandKind::MasterData: return 3;
    case BandKind::Summary: return 4;
    case BandKind::Footer: return 5;
    }
    return 5;
}

bool validPage(const PageSetup &page)
{
    const QMarginsF &m = page.margins;
    if (page.paperSize.width() <= 0 || page.paperSize.height() <= 0 || m.left() < 0 || m.top() < 0 || m.right() < 0
        || m.bottom() < 0)
        return false;
    const QRectF printable = page.printableRect();
    // Margins that together use up the paper's width or height leave no printable area, and the
    // page is refused.
    return printable.width() > 0 && printable.height() > 0;
}

MemoPosition findIn(const ReportTemplate &report, const QString &name)
{
    for (int b = 0; b < report.bands.size(); ++b) {
        const QList<ReportMemo> &memos = report.bands[b].memos;
        for (int m = 0; m < memos.size(); ++m) {
            // Names compare without case, so find("memo1") locates Memo1; a miss gives band -1,
            // which isValid rejects.
            if (memos[m].name.compare(name, Qt::CaseInsensitive) == 0)
                return {b, m};
        }
    }
    return {};
}

} // namespace

// One change of the document: the state before and after it, selection included.
class SnapshotCommand : public QUndoCommand
{
public:
    // Whole templates are stored, not differences, so undo and redo only swap in a stored state.
    struct State {
        ReportTemplate report;
        QStringList selection;
        int band = -1;
    };

    SnapshotCommand(DesignerModel *model, const QString &text, State before, State after, int mergeId)
        : QUndoCommand(text), m_model(model), m_before(std::move(before)), m_after(std::move(after)),
          m_mergeId(mergeId)
    {
    }

    void undo() override { m_model->apply(m_before.report, m_before.selection, m_before.band); }
    void redo() override { m_model->apply(m_after.report, m_after.selection, m_after.band); }
    int id() const override { return m_mergeId; }

    bool mergeWith(const QUndoCommand *other) override
    {
        // A following move or resize of the same chosen memos joins this command. The earlier
        // before state stays and the later after state is taken, so repeated arrow presses undo in
        // one step.
        const auto *next = static_cast<const SnapshotCommand *>(other);
        if (next->m_after.selection != m_after.selection)
            return false;
        m_after = next->m_after;
        return true;
    }

private:
    DesignerModel *m_model;
    State m_before;
    State m_after;
    int m_mergeId;
};

QString DesignerModel::clipboardMimeType()
{
    return QStringLiteral("application/x-kova-report-memos");
}

DesignerModel::DesignerModel(QObject *parent) : QObject(parent) {}

void DesignerModel::setTemplate(const ReportTemplate &report, const QString &path, const QByteArray &originalText)
{
    m_undo.clear();
    m_path = path;
    m_savedText = originalText;
    // Nothing is chosen, and the first band, if any, becomes current; clearing the stack first
    // leaves no command that could restore an older template.
    apply(report, {}, report.bands.isEmpty() ? -1 : 0);
    m_undo.setClean();
}

bool DesignerModel::save(QString *error)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    // Given the text it was loaded from, the edit is merged into that text, keeping untouched
    // lines. A template set without that text is written whole.
    const QByteArray text = m_savedText.isEmpty() ? templateText(m_report) : editedTemplateText(m_report, m_savedText);
    if (!writeFileAtomically(m_path, text)) {
        if (error)
            *error = QStringLiteral("无法写入报表模板 %1").arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    // The written text becomes the base for the next merge, and the clean mark moves here so
    // isModified turns false.
    m_savedText = text;
    m_undo.setClean();
    return true;
}

bool DesignerModel::openFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法打开报表模板 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    const QByteArray text = file.readAll();
    const TemplateLoadResult loaded = parseTemplate(text, path);
    if (!loaded.ok) {
        if (error)
            *error = loaded.error.toString();
        return false;
    }
    // The raw bytes are kept so that a later save can preserve the lines edits leave alone.
    setTemplate(loaded.report, path, text);
    return true;
}

double DesignerModel::snapped(double millimetres) const
{
    // On the 1 mm grid 12.6 becomes 13. With snapping off, 12.3456 still goes through tidy and
    // becomes 12.35.
    return tidy(m_snap ? std::round(millimetres / GridSize) * GridSize : millimetres);
}

void DesignerModel::select(const QStringList &names)
{
    // Names not found are dropped. Each memo is stored once, under the name the template gives it.
    QStringList chosen;
    for (const QString &name : names) {
        const ReportMemo *found = memo(name);
        if (found && !chosen.contains(found->name))
            chosen.append(found->name);
    }
    // The current band follows the first chosen memo; an empty selection keeps the band.
    const int band = chosen.isEmpty() ? m_band : find(chosen.first()).band;
    if (chosen == m_selection && band == m_band)
        return;
    m_selection = chosen;
    m_band = band;
    emit changed();
}

void DesignerModel::toggleSelected(const QString &name)
{
    const ReportMemo *found = memo(name);
    if (!found)
        return;
    QStringList names = m_selection;
    if (!names.removeOne(found->name))
        names.append(found->name);
    select(names);
}

MemoPosition DesignerModel::find(const QString &name) const
{
    return findIn(m_report, name);
}

const ReportMemo *DesignerModel::memo(const QString &name) const
{
    return m_report.findMemo(name);
}

int DesignerModel::currentBand() const
{
    // An out-of-range m_band falls back to the first chosen memo's band, or -1 when nothing is
    // chosen.
    if (m_band >= 0 && m_band < m_report.bands.size())
        return m_band;
    return m_selection.isEmpty() ? -1 : find(m_selection.first()).band;
}

void DesignerModel::setCurrentBand(int band)
{
    if (band < -1 || band >= m_report.bands.size() || band == m_band)
        return;
    m_band = band;
    emit changed();
}

bool DesignerModel::setPage(const PageSetup &page)
{
    if (!validPage(page))
        return false;
    ReportTemplate report = m_report;
    report.page = page;
    return commit(QStringLiteral("页面设置"), report);
}

bool DesignerModel::addBand(BandKind kind, double height)
{
    if (m_report.band(kind))
        return false;
    ReportTemplate report = m_report;
    ReportBand band;
    band.kind = kind;
    band.height = std::max(MinimumBandHeight, snapped(height));
    // Take bands Title, MasterData and Footer, and add ColumnHeader (rank 2): the search stops at
    // MasterData, so the new band goes in at index 1. When no band ranks higher, the band is
    // appended.
    const auto place = std::find_if(report.bands.begin(), report.bands.end(),
                                    [&](const ReportBand &other) { return bandRank(other.kind) > bandRank(kind); });
    const int index = static_cast<int>(place - report.bands.begin());
    report.bands.insert(index, band);
    return commit(QStringLiteral("添加栏"), report, m_selection, index);
}

bool DesignerModel::removeBand(int band)
{
    if (band < 0 || band >= m_report.bands.size())
        return false;
    ReportTemplate report = m_report;
    QStringList selection = m_selection;
    // Memos of the removed band leave the selection, so it names no memo that is gone.
    for (const ReportMemo &memo : report.bands[band].memos)
        selection.removeAll(memo.name);
    report.bands.removeAt(band);
    // Removing index 2 of three leaves two bands, and min(2, 1) = 1 makes the new last band
    // current.
    const int current = report.bands.isEmpty() ? -1 : std::min(band, static_cast<int>(report.bands.size()) - 1);
    return commit(QStringLiteral("删除栏"), report, selection, current);
}

bool DesignerModel::moveBand(int band, int offset)
{
    const int target = band + offset;
    if (band < 0 || band >= m_report.bands.size() || target < 0 || target >= m_report.bands.size() || offset == 0)
        return false;
    ReportTemplate report = m_report;
    report.bands.move(band, target);
    return commit(QStringLiteral("移动栏"), report, m_selection, target);
}

bool DesignerModel::setBandHeight(int band, double height)
{
    if (band < 0 || band >= m_report.bands.size())
        return false;
    ReportTemplate report = m_report;
    report.bands[band].height = std::max(MinimumBandHeight, snapped(height));
    return commit(QStringLiteral("改变栏高"), report, m_selection, band);
}

QString DesignerModel::addMemo(int band, const QRectF &rect, const QString &text)
{
    if (band < 0 || band >= m_report.bands.size())
        return {};
    ReportTemplate report = m_report;
    ReportMemo memo;
    // Memo1 when that name is free, else the first free Memo<n> from freeName.
    memo.name = freeName(QStringLiteral("Memo1"), report);
    memo.text = text;
    // The position is snapped and kept at or right of and below the band's corner. The size is
    // snapped and at least MinimumMemoSize.
    memo.rect = QRectF(std::max(0.0, snapped(rect.x())), std::max(0.0, snapped(rect.y())),
                       std::max(MinimumMemoSize, snapped(rect.width())),
                       std::max(MinimumMemoSize, snapped(rect.height())));
    report.bands[band].memos.append(memo);
    if (!commit(QStringLiteral("添加文本框"), report, {memo.name}, band))
        return {};
    return memo.name;
}

bool DesignerModel::renameMemo(const QString &name, const QString &newName, QString *error)
{
    const QString wanted = newName.trimmed();
    const MemoPosition at = find(name);
    const MemoPosition other = find(wanted);
    // The wanted name may match only the memo being renamed, so changing just the case of a name
    // is allowed.
    if (!at.isValid() || wanted.isEmpty() || (other.isValid() && (other.band != at.band || other.memo != at.memo))) {
        if (error)
            *error = wanted.isEmpty() ? QStringLiteral("名称不能为空") : QStringLiteral("名称 %1 已被使用").arg(wanted);
        return false;
    }
    ReportTemplate report = m_report;
    const QString old = report.bands[at.band].memos[at.memo].name;
    report.bands[at.band].memos[at.memo].name = wanted;
    QStringList selection = m_selection;
    // The selection holds the old spelling, so it is swapped for the new one to keep the memo
    // chosen.
    std::replace(selection.begin(), selection.end(), old, wanted);
    return commit(QStringLiteral("改名"), report, selection, m_band);
}

bool DesignerModel::deleteSelection()
{
    return removeSelection(QStringLiteral("删除"));
}

bool DesignerModel::removeSelection(const QString &description)
{
    if (m_selection.isEmpty())
        return false;
    ReportTemplate report = m_report;
    for (ReportBand &band : report.bands) {
        band.memos.removeIf([&](const ReportMemo &memo) { return m_selection.contains(memo.name); });
    }
    return commit(description, report, {}, currentBand());
}

bool DesignerModel::moveSelection(double dx, double dy)
{
    ReportTemplate report = m_report;
    const QList<ReportMemo *> memos = selectedMemos(report);
    if (memos.isEmpty())
        return false;
    // The first chosen memo sets the step. With snapping, anchor x 3.4 and dx 1 give snapped(4.4)
    // - 3.4 = 0.6. The anchor lands on 4, and the others also move 0.6.
    const QRectF anchor = memos.first()->rect;
    double moveX = snapped(anchor.x() + dx) - anchor.x();
    double moveY = snapped(anchor.y() + dy) - anchor.y();
    for (const ReportMemo *memo : memos) {
        // The step is shortened so no memo goes below 0. With moveX -1 and a memo at x 0.5, moveX
        // becomes -0.5, and the anchor then ends off the grid.
        moveX = std::max(moveX, -memo->rect.x());
        moveY = std::max(moveY, -memo->rect.y());
    }
    // A step cut to zero, such as a move blocked at the corner, pushes nothing.
    if (moveX == 0 && moveY == 0)
        return false;
    for (ReportMemo *memo : memos)
        memo->rect.moveTo(tidy(memo->rect.x() + moveX), tidy(memo->rect.y() + moveY));
    return commit(QStringLiteral("移动"), report, MergeMove);
}

bool DesignerModel::resizeSelection(double dw, double dh)
{
    ReportTemplate report = m_report;
    const QList<ReportMemo *> memos = selectedMemos(report);
    if (memos.isEmpty())
        return false;
    const QRectF anchor = memos.first()->rect;
    // The anchor's new size is snapped and held at MinimumMemoSize, and the same change goes to
    // every memo. Anchor width 10 and dw -20 give growW = 1 - 10 = -9, and a memo 5 wide then gets
    // max(1, -4) = 1.
    const double growW = std::max(MinimumMemoSize, snapped(anchor.width() + dw)) - anchor.width();
    const double growH = std::max(MinimumMemoSize, snapped(anchor.height() + dh)) - anchor.height();
    for (ReportMemo *memo : memos) {
        memo->rect.setWidth(std::max(MinimumMemoSize, tidy(memo->rect.width() + growW)));
        memo->rect.setHeight(std::max(MinimumMemoSize, tidy(memo->rect.height() + growH)));
    }
    return commit(QStringLiteral("改变大小"), report, MergeResize);
}

bool DesignerModel::setMemoRect(const QString &name, const QRectF &rect)
{
    ReportTemplate report = m_report;
    ReportMemo *memo = report.findMemo(name);
    if (!memo)
        return false;
    memo->rect = QRectF(std::max(0.0, snapped(rect.x())), std::max(0.0, snapped(rect.y())),
                        std::max(MinimumMemoSize, snapped(rect.width())),
                        std::max(MinimumMemoSize, snapped(rect.height())));
    return commit(QStringLiteral("改变位置"), report);
}

bool DesignerModel::alignSelection(Alignment alignment)
{
    // Right, bottom and centre alignments clamp at 0, so a follower stays inside its band's
    // corner. Aligning a 20 mm follower to an anchor whose right edge is 15 places it at 0, not
    // -5.
    return editFollowers(QStringLiteral("对齐"), [alignment](const QRectF &anchor, QRectF &rect) {
        switch (alignment) {
        case Alignment::Left: rect.moveLeft(anchor.left()); break;
        case Alignment::Right: rect.moveLeft(std::max(0.0, tidy(anchor.right() - rect.width()))); break;
        case Alignment::Top: rect.moveTop(anchor.top()); break;
        case Alignment::Bottom: rect.moveTop(std::max(0.0, tidy(anchor.bottom() - rect.height()))); break;
        case Alignment::HorizontalCenter:
            rect.moveLeft(std::max(0.0, tidy(anchor.center().x() - rect.width() / 2)));
            break;
        case Alignment::VerticalCenter:
            rect.moveTop(std::max(0.0, tidy(anchor.center().y() - rect.height() / 2)));
            break;
        }
    });
}

bool DesignerModel::sizeSelectionAlike(SizeAlike size)
{
    return editFollowers(QStringLiteral("同样大小"), [size](const QRectF &anchor, QRectF &rect) {
        if (size != SizeAlike::Height)
            rect.setWidth(anchor.width());
        if (size != SizeAlike::Width)
            rect.setHeight(anchor.height());
    });
}

bool DesignerModel::editFollowers(const QString &description,
                                  const std::function<void(const QRectF &anchor, QRectF &rect)> &edit)
{
    ReportTemplate report = m_report;
    const QList<ReportMemo *> memos = selectedMemos(report);
    // Fewer than two chosen memos leaves nothing to align to; the first memo is the anchor and is
    // not edited.
    if (memos.size() < 2)
        return false;
    const QRectF anchor = memos.first()->rect;
    for (ReportMemo *memo : memos.mid(1))
        edit(anchor, memo->rect);
    return commit(description, report);
}

bool DesignerModel::setSelectionProperty(MemoProperty property, const QVariant &value)
{
    ReportTemplate report = m_report;
    const QList<ReportMemo *> memos = selectedMemos(report);
    if (memos.isEmpty())
        return false;
    for (ReportMemo *memo : memos) {
        // The first memo that rejects the value ends the whole edit. Only the copy was changed, so
        // nothing is committed.
        if (!setMemoProperty(*memo, property, value))
            return false;
    }
    return commit(QStringLiteral("修改属性"), report);
}

QByteArray DesignerModel::copySelection() const
{
    // A copy is used because selectedMemos needs a template it may change.
    ReportTemplate copied = m_report;
    const QList<ReportMemo *> memos = selectedMemos(copied);
    if (memos.isEmpty())
        return {};
    ReportBand band;
    for (const ReportMemo *memo : memos) {
        band.memos.append(*memo);
        // The clipboard band is made tall enough to hold the lowest memo's bottom edge.
        band.height = std::max(band.height, memo->rect.bottom());
    }
    ReportTemplate clip;
    clip.bands.append(band);
    // The clipboard holds ordinary one-band template text, which paste reads back through
    // parseTemplate.
    return templateText(clip);
}

bool DesignerModel::cutSelection(QByteArray *copied)
{
    const QByteArray text = copySelection();
    // Copying comes first so the text exists before the memos are removed; with nothing chosen
    // there is no cut.
    if (text.isEmpty() || !removeSelection(QStringLiteral("剪切")))
        return false;
    *copied = text;
    return true;
}

bool DesignerModel::paste(const QByteArray &copied)
{
    // Without a current band the first band is used; a template with no bands refuses the paste.
    const int target = currentBand() >= 0 ? currentBand() : (m_report.bands.isEmpty() ? -1 : 0);
    const TemplateLoadResult clip = parseTemplate(copied, QStringLiteral("clipboard"));
    if (target < 0 || !clip.ok)
        return false;
    QList<ReportMemo> pasted;
    for (const ReportBand &band : clip.report.bands)
        pasted.append(band.memos);
    if (pasted.isEmpty())
        return false;
    ReportTemplate report = m_report;
    QList<ReportMemo> &memos = report.bands[target].memos;
    // Pasted over the originals, the copies are shifted by a grid step so that they show.
    const QRectF first = pasted.first().rect;
    // Only the first pasted memo is checked. When it sits exactly on an existing memo, every
    // pasted memo shifts one grid step right and down.
    const bool covers = std::any_of(memos.cbegin(), memos.cend(), [&](const ReportMemo &memo) { return memo.rect == first; });
    QStringList names;
    for (ReportMemo memo : pasted) {
        if (covers)
            memo.rect.translate(GridSize, GridSize);
        // freeName checks the template as it grows, so two pasted memos with one name still get
        // different names.
        memo.name = freeName(memo.name, report);
        names.append(memo.name);
        memos.append(memo);
    }
    return commit(QStringLiteral("粘贴"), report, names, target);
}

void DesignerModel::apply(const ReportTemplate &report, const QStringList &selection, int band)
{
    m_report = report;
    m_selection = selection;
    m_band = band;
    emit changed();
}

bool DesignerModel::commit(const QString &description, const ReportTemplate &report, const QStringList &selection,
                           int band, int mergeId)
{
    // An edit that changes nothing pushes no command and returns false.
    if (report == m_report && selection == m_selection && band == m_band)
        return false;
    m_undo.push(new SnapshotCommand(this, description, {m_report, m_selection, m_band}, {report, selection, band},
                                    mergeId));
    return true;
}

bool DesignerModel::commit(const QString &description, const ReportTemplate &report, int mergeId)
{
    return commit(description, report, m_selection, m_band, mergeId);
}

QString DesignerModel::freeName(const QString &wanted, const ReportTemplate &report) const
{
    if (!report.findMemo(wanted))
        return wanted;
    QString base = wanted;
    // Trailing digits are dropped and numbering restarts at 1: with Memo12 taken, Memo1 is tried
    // first, then Memo2 and so on. A name made only of digits uses the base Memo.
    while (!base.isEmpty() && base.back().isDigit())
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral("Memo");
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (!report.findMemo(name))
            return name;
    }
}

QList<ReportMemo *> DesignerModel::selectedMemos(ReportTemplate &report) const
{
    QList<ReportMemo *> memos;
    for (const QString &name : m_selection) {
        // The pointers aim into the given template and follow selection order, so the first is the
        // anchor. They stay valid only while that template's lists are not resized.
        if (ReportMemo *memo = report.findMemo(name))
            memos.append(memo);
    }
    return memos;
}

} // namespace designer
