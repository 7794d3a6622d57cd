#pragma once

// The editable properties of a memo, read and written by one name each, so that the designer's
// property panel and its commands share one list.

#include "costing/reports/ReportTemplate.h"

#include <QVariant>

namespace designer {

enum class MemoProperty {
    Text,
    FontFamily,
    FontSize,
    Bold,
    Italic,
    Underline,
    Align,      // reports::HorizontalAlign as int
    VAlign,     // reports::VerticalAlign as int
    Frames,     // reports::FrameSide bits
    FrameWidth, // points
    Format,     // display format notation
    WordWrap,
    MergeRepeated,
    SuppressRepeated,
    Stretch,
    BlankZero,
    WktModi,
    X,
    Y,
    Width,
    Height,
};

QVariant memoProperty(const reports::ReportMemo &memo, MemoProperty property);
// Sets the property; false, and the memo unchanged, when the value does not fit it (a size
// that is not positive, a position below 0, an invalid display format ...).
bool setMemoProperty(reports::ReportMemo &memo, MemoProperty property, const QVariant &value);

} // namespace designer
