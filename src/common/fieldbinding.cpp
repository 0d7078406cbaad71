#include "fieldbinding.h"

#include "data/boundview.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

void bindLineEdit(BoundView& view, const QString& column, QLineEdit* edit)
{
    QPointer<QLineEdit> guard(edit);
    view.bindField({column,
                    [guard] { return guard ? guard->text() : QString(); },
                    [guard](const QString& text) {
                        if (guard)
                            guard->setText(text);
                    },
                    false});
}

void bindComboBox(BoundView& view, const QString& column, QComboBox* combo)
{
    QPointer<QComboBox> guard(combo);
    view.bindField({column,
                    [guard] { return guard ? guard->currentText() : QString(); },
                    [guard](const QString& text) {
                        if (guard)
                            guard->setEditText(text);
                    },
                    false});
}

void bindLabel(BoundView& view, const QString& column, QLabel* label)
{
    QPointer<QLabel> guard(label);
    view.bindField({column,
                    [guard] { return guard ? guard->text() : QString(); },
                    [guard](const QString& text) {
                        if (guard)
                            guard->setText(text);
                    },
                    true});
}
