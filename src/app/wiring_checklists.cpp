/*
 * Makes the checklist window where the build includes that area, and returns nullptr elsewhere.
 */
#include "wiring.h"

#if defined(SORVI_HAVE_CHECKLISTS) && __has_include("checklists/frmeditlist.h")
#include "checklists/frmeditlist.h"

QWidget* newEditListWindow()
{
    return new FrmEditList;
}
#else
QWidget* newEditListWindow()
{
    return nullptr;
}
#endif
