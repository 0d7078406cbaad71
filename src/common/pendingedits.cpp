/*
 * Turns an exception from writeFields() into a message and a false result.
 */
#include "pendingedits.h"

#include "prompter.h"

#include "data/boundview.h"

bool writePendingEdits(BoundView& view, QWidget* window)
{
    try {
        view.writeFields();
    } catch (const std::exception& e) {
        showFailure(e, window);
        return false;
    }
    return true;
}
