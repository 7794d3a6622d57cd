/*
 * Reads and writes single memo properties through QVariant, so one property editor can handle
 * every kind of value. memoProperty returns each property in the form setMemoProperty takes back:
 * the format as notation text and alignments as ints. setMemoProperty checks a value before
 * storing it. When the value does not fit, it returns false and the memo's field is left as it
 * was. The helpers above keep that check-then-assign rule for numbers, enum choices and rectangle
 * geometry.
 */
#include "costing/designer/MemoProperties.h"

namespace designer {

using namespace reports;

namespace {

// Text that is not a number and negative numbers are always refused. Zero passes only when
// mustBePositive is false, so 0 is a valid X but not a valid font size.
bool setNumber(double &target, const QVariant &value, bool mustBePositive)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || number < 0 || (mustBePositive && number <= 0))
        return false;
    target = number;
    return true;
}

// The enum arrives as an int; anything below 0 or above last's value is refused, so last must be
// the final enumerator.
template<typename Enum>
bool setChoice(Enum &target, const QVariant &value, Enum last)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok || number < 0 || number > static_cast<int>(last))
        return false;
    target = static_cast<Enum>(number);
    return true;
}

bool setGeometry(QRectF &rect, MemoProperty property, const QVariant &value)
{
    double number = 0;
    // X and Y may be 0; width and height must be above 0.
    if (!setNumber(number, value, property == MemoProperty::Width || property == MemoProperty::Height))
        return false;
    switch (property) {
    case MemoProperty::X: rect.moveLeft(number); break;
    case MemoProperty::Y: rect.moveTop(number); break;
    case MemoProperty::Width: rect.setWidth(number); break;
    // Reached only for Height, since setMemoProperty sends just the four geometry properties here.
    default: rect.setHeight(number); break;
    }
    return true;
}

} // namespace

QVariant memoProperty(const ReportMemo &memo, MemoProperty property)
{
    switch (property) {
    case MemoProperty::Text: return memo.text;
    case MemoProperty::FontFamily: return memo.font.family;
    case MemoProperty::FontSize: return memo.font.pointSize;
    case MemoProperty::Bold: return memo.font.bold;
    case MemoProperty::Italic: return memo.font.italic;
    case MemoProperty::Underline: return memo.font.underline;
    case MemoProperty::Align: return static_cast<int>(memo.align);
    case MemoProperty::VAlign: return static_cast<int>(memo.valign);
    case MemoProperty::Frames: return memo.frames;
    case MemoProperty::FrameWidth: return memo.frameWidth;
    // Returned as notation text, the same form the Format setter parses.
    case MemoProperty::Format: return memo.format.notation();
    case MemoProperty::WordWrap: return memo.wordWrap;
    case MemoProperty::MergeRepeated: return memo.mergeRepeated;
    case MemoProperty::SuppressRepeated: return memo.suppressRepeated;
    case MemoProperty::Stretch: return memo.stretch;
    case MemoProperty::BlankZero: return memo.blankZero;
    case MemoProperty::WktModi: return memo.wktModi;
    case MemoProperty::X: return memo.rect.x();
    case MemoProperty::Y: return memo.rect.y();
    case MemoProperty::Width: return memo.rect.width();
    case MemoProperty::Height: return memo.rect.height();
    }
    return {};
}

bool setMemoProperty(ReportMemo &memo, MemoProperty property, const QVariant &value)
{
    switch (property) {
    case MemoProperty::Text: memo.text = value.toString(); return true;
    case MemoProperty::FontFamily:
        // Blank or whitespace-only family names are refused; a valid one is stored trimmed.
        if (value.toString().trimmed().isEmpty())
            return false;
        memo.font.family = value.toString().trimmed();
        return true;
    case MemoProperty::FontSize: return setNumber(memo.font.pointSize, value, true);
    case MemoProperty::Bold: memo.font.bold = value.toBool(); return true;
    case MemoProperty::Italic: memo.font.italic = value.toBool(); return true;
    case MemoProperty::Underline: memo.font.underline = value.toBool(); return true;
    case MemoProperty::Align: return setChoice(memo.align, value, HorizontalAlign::Right);
    case MemoProperty::VAlign: return setChoice(memo.valign, value, VerticalAlign::Bottom);
    case MemoProperty::Frames: {
        bool ok = false;
        const unsigned frames = value.toUInt(&ok);
        // Text that is not an unsigned number, or any value above FrameAll, is refused.
        if (!ok || frames > FrameAll)
            return false;
        memo.frames = frames;
        return true;
    }
    case MemoProperty::FrameWidth: return setNumber(memo.frameWidth, value, true);
    case MemoProperty::Format: {
        // A notation fromNotation cannot read leaves the format unchanged.
        const std::optional<DisplayFormat> format = DisplayFormat::fromNotation(value.toString());
        if (!format)
            return false;
        memo.format = *format;
        return true;
    }
    case MemoProperty::WordWrap: memo.wordWrap = value.toBool(); return true;
    case MemoProperty::MergeRepeated: memo.mergeRepeated = value.toBool(); return true;
    case MemoProperty::SuppressRepeated: memo.suppressRepeated = value.toBool(); return true;
    case MemoProperty::Stretch: memo.stretch = value.toBool(); return true;
    case MemoProperty::BlankZero: memo.blankZero = value.toBool(); return true;
    case MemoProperty::WktModi: memo.wktModi = value.toBool(); return true;
    case MemoProperty::X:
    case MemoProperty::Y:
    case MemoProperty::Width:
    case MemoProperty::Height: return setGeometry(memo.rect, property, value);
    }
    // Reached only for a value outside the listed properties, which is refused.
    return false;
}

} // namespace designer
