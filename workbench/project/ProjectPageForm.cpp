/*
 * Keeps one process-wide table of page-form factories by page index. Registering again replaces
 * the earlier entry, and creating a form calls that page's factory or gives null when none exists.
 */
#include "workbench/project/ProjectPageForm.h"

#include <QHash>

namespace {

QHash<int, PageFormFactory> &registeredFactories()
{
    static QHash<int, PageFormFactory> factories;
    return factories;
}

} // namespace

void registerPageForm(int page, PageFormFactory factory)
{
    registeredFactories().insert(page, std::move(factory));
}

std::unique_ptr<ProjectPageForm> createRegisteredPageForm(int page, QWidget *parent)
{
    const auto found = registeredFactories().constFind(page);
    return found != registeredFactories().constEnd() ? (*found)(parent) : nullptr;
}
