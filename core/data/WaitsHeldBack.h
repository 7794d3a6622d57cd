#pragma once

// While a command shows a progress window of its own (a batch over projects), the wait window
// that the work it drives asks for would stand over that window and hide it: for as long as an
// object of this class lives, waits are not shown.
class WaitsHeldBack
{
public:
    WaitsHeldBack();
    ~WaitsHeldBack();
    WaitsHeldBack(const WaitsHeldBack &) = delete;
    WaitsHeldBack &operator=(const WaitsHeldBack &) = delete;

    static bool held();
};
