/*
 * Makes the two life-list windows only when the macro and both headers are present; otherwise both
 * functions return nullptr.
 */
#include "wiring.h"

#if defined(SORVI_HAVE_LIFELISTS) && __has_include("lifelists/frmlife.h") && __has_include("lifelists/frmsummary.h")
#include "lifelists/frmlife.h"
#include "lifelists/frmsummary.h"

QWidget* newLifeWindow()
{
    return new FrmLife;
}

QWidget* newSummaryWindow()
{
    return new FrmSummary;
}
#else
QWidget* newLifeWindow()
{
    return nullptr;
}

QWidget* newSummaryWindow()
{
    return nullptr;
}
#endif
