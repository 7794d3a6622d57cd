// The project window: what leaving the basic-information page loads into the sub-project.
#include "workbench/project/uDGXM.h"

#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"
#include "workbench/project/BasicInfoPage.h"
#include "workbench/engine/ParameterPropagation.h"

#include <QTabWidget>

PropagationMarks TfrmDGXM::basicInfoMarks() const
{
    // A control that is not found counts as tag 0, so it adds no mark.
    const auto tagOf = [this](const char *name) {
        const QWidget *control = m_basicInfo->findChild<QWidget *>(QLatin1String(name));
        return control != nullptr ? widgetTag(control) : 0;
    };
    PropagationMarks marks;
    marks.engineeringTag = tagOf("cbGCLX");
    // Each flag except the engineering tag is set only when its control's tag equals 7.
    // engineeringTag keeps the raw tag, and any nonzero value of it counts as pending.
    marks.region = tagOf("cbDQLB") == 7;
    marks.voltage = tagOf("cbDYDJ") == 7;
    marks.category = tagOf("cbGCLB") == 7;
    marks.specialArea = tagOf("cbTSDQ") == 7;
    marks.terrain = tagOf("blBD") == 7;
    return marks;
}

bool TfrmDGXM::basicInfoChangesPending() const
{
    const PropagationMarks marks = basicInfoMarks();
    return marks.engineeringTag != 0 || marks.region || marks.voltage || marks.category || marks.specialArea
           || marks.terrain;
}

PropagationMarks TfrmDGXM::PropagateParameters()
{
    // Without a sub-project or an open document nothing is applied, and every mark comes back
    // unset.
    if (GCID.isEmpty() || !m_document.isOpen())
        return {};
    const PropagationMarks marks = basicInfoMarks();
    ParameterPropagation propagation(*DM, acPub(), propagationInput());
    propagation.apply(marks);
    for (const QString &message : propagation.messages())
        DM->ShowMessage(message);
    // The marks were read before clearing, so the returned value still tells the caller what was
    // applied while the page shows nothing pending.
    m_basicInfo->clearMarks();
    return marks;
}

PropagationInput TfrmDGXM::propagationInput() const
{
    return {GCID.toInt(), m_basicInfo->fields(), m_basicInfo->parameters(), QuotaLibPath, UseProvince};
}
