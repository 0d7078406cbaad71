// The bird names window opening on the whole bird list.
#include "benchcontext.h"
#include "measures.h"

#include "lists/frmname.h"

#include <QCoreApplication>
#include <memory>

void benchNamesWindow(BenchContext& ctx)
{
    std::unique_ptr<FrmName> window;
    const double ms = ctx.medianMs(
        [&] {
            window = std::make_unique<FrmName>();
            window->show();
            QCoreApplication::processEvents();
        },
        [&] { window.reset(); });
    window.reset();
    ctx.recordMs(QStringLiteral("win.names"), ms);
}
