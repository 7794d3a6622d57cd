/*
 * Answers lookups on a report template and its page setup: the page size after orientation, the
 * printable area inside the margins, a band by kind, memos by name without regard to case, and
 * band kind names in both directions.
 */
#include "costing/reports/ReportTemplate.h"

#include <array>

namespace reports {

namespace {

// One table serves both bandKindName and bandKindFromName; a kind missing here maps to an empty
// name.
constexpr std::array<std::pair<BandKind, const char16_t *>, 6> BandNames{{
    {BandKind::Title, u"title"},
    {BandKind::PageHeader, u"page-header"},
    {BandKind::ColumnHeader, u"column-header"},
    {BandKind::MasterData, u"master-data"},
    {BandKind::Footer, u"footer"},
    {BandKind::Summary, u"summary"},
}};

} // namespace

QSizeF PageSetup::pageSize() const
{
    // Landscape swaps width and height: 210 × 297 becomes 297 × 210.
    return landscape ? paperSize.transposed() : paperSize;
}

QRectF PageSetup::printableRect() const
{
    return QRectF(QPointF(0, 0), pageSize()).marginsRemoved(margins);
}

const ReportBand *ReportTemplate::band(BandKind kind) const
{
    // Only the first band of a kind is returned; later ones of the same kind are never found here.
    for (const ReportBand &candidate : bands) {
        if (candidate.kind == kind)
            return &candidate;
    }
    return nullptr;
}

ReportMemo *ReportTemplate::findMemo(const QString &name)
{
    // Non-const access detaches the shared lists, so a change never reaches other copies.
    for (ReportBand &candidate : bands) {
        for (ReportMemo &memo : candidate.memos) {
            // The first match in band order wins where names differ only in case.
            if (memo.name.compare(name, Qt::CaseInsensitive) == 0)
                return &memo;
        }
    }
    return nullptr;
}

const ReportMemo *ReportTemplate::findMemo(const QString &name) const
{
    for (const ReportBand &candidate : bands) {
        for (const ReportMemo &memo : candidate.memos) {
            if (memo.name.compare(name, Qt::CaseInsensitive) == 0)
                return &memo;
        }
    }
    return nullptr;
}

bool ReportTemplate::setDisplayFormat(const QString &memoName, const DisplayFormat &format)
{
    ReportMemo *memo = findMemo(memoName);
    if (!memo)
        return false;
    memo->format = format;
    return true;
}

QString bandKindName(BandKind kind)
{
    for (const auto &[candidate, name] : BandNames) {
        if (candidate == kind)
            return QString::fromUtf16(name);
    }
    return {};
}

std::optional<BandKind> bandKindFromName(const QString &name)
{
    for (const auto &[kind, candidate] : BandNames) {
        // Unlike memo names, band names must match exactly, case included.
        if (name == QString::fromUtf16(candidate))
            return kind;
    }
    return std::nullopt;
}

} // namespace reports
