#pragma once

#include "core/data/uDM.h"

#include <QStringList>

// Gathers what the data module would show while the object lives, so that one recalculation
// shows its problems once: when it ends, its messages, each once and in the order they arose,
// go in one box to the notifier that was installed before. The wait window is not held back.
// Scopes nest: an inner scope's box becomes one message of the outer one.
class CollectedMessages : public UserNotifier
{
public:
    explicit CollectedMessages(TDM &dm);
    ~CollectedMessages() override;
    CollectedMessages(const CollectedMessages &) = delete;
    CollectedMessages &operator=(const CollectedMessages &) = delete;

    void showMessage(const QString &text, const QString &caption) override;
    void showWait(const QString &text) override;
    void closeWait() override;

private:
    TDM &m_dm;
    UserNotifier *m_outer;
    QStringList m_messages;
};
