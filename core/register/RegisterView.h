#pragma once

#include <QString>

// The project manager's view of the register, which a saved project brings up to date.
class RegisterView
{
public:
    virtual ~RegisterView() = default;

    // Reads the register again (filtered as the filter bar says) and keeps the focused row.
    virtual void RefreshRegister() = 0;
    // Focuses the register row with this ZLID.
    virtual void LocateRegisterRow(const QString &zlid) = 0;
};

// The project manager while it is open.
inline RegisterView *registerView = nullptr;
