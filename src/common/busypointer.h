#pragma once

// Shows the busy pointer for its lifetime; restored on every way out.
class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();
    // Restores the pointer now (a message box shown during the command needs it back).
    void restore();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    bool m_active = true;
};
