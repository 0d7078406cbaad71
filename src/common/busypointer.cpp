/*
 * Pairs one pushed wait cursor with one pop; m_active keeps the destructor from popping again
 * after restore().
 */
#include "busypointer.h"

#include <QApplication>

BusyPointer::BusyPointer()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyPointer::~BusyPointer()
{
    restore();
}

void BusyPointer::restore()
{
    if (!m_active)
        return;
    m_active = false;
    QApplication::restoreOverrideCursor();
}
