// Checklist maintenance opening on the whole bird list, and opening one checklist in it.
#include "benchcontext.h"
#include "measures.h"

#include "checklists/frmeditlist.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

void benchChecklistWindow(BenchContext& ctx)
{
    std::unique_ptr<FrmEditList> window;
    const auto open = [&] {
        window = std::make_unique<FrmEditList>();
        window->show();
        QCoreApplication::processEvents();
    };
    ctx.recordMs(QStringLiteral("win.checklist"), ctx.medianMs(open, [&] { window.reset(); }));

    // Country, Peru, then the button that opens its checklist.
    const double ms = ctx.medianMs(
        [&] {
            window->cmdregion->click();
            QCoreApplication::processEvents();
        },
        [&] {
            window.reset();
            open();
            window->optRegion[0]->click();
            window->cmbRegion->setCurrentIndex(window->cmbRegion->findText(QStringLiteral("Peru")));
        });
    const bool opened = window->lstName->isEnabled();
    window.reset();
    ctx.recordMs(QStringLiteral("win.checklist.open"), ms, opened ? QString() : QStringLiteral("**not opened**"));
}
