/*
 * Builds the button in one call; with a null parent the caller owns it.
 */
#include "namedbutton.h"

#include <QPushButton>

QPushButton* namedButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}
