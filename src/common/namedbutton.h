#pragma once

class QPushButton;
class QString;
class QWidget;

// A push button showing caption, with objectName() name (tests and access keys find it
// by that), owned by parent.
QPushButton* namedButton(const QString& name, const QString& caption, QWidget* parent);
