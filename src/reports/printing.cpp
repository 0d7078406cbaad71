/*
 * Forwards each printing call to a function looked up in the separately loaded print module, which
 * module() loads on first use and keeps for later calls.
 */
#include "printing.h"

#include "printmodule/printmodule.h"

#include "data/errors.h"
#include "data/programmodule.h"

#include <QDir>

namespace {

struct PrintModule {
    QString file;
    SorviPrintFunction print = nullptr;
    SorviPageSetupFunction pageSetup = nullptr;
};

const PrintModule& module()
{
    static PrintModule loaded;
    // Set only after a successful load, so a load that throws is tried again on the next call.
    if (loaded.print)
        return loaded;
    const ProgramModule library = loadProgramModule(
        QStringLiteral(SORVI_PRINT_MODULE_DIR), QStringLiteral(SORVI_PRINT_MODULE_FILE),
        {QLatin1String(kPrintFunctionName), QLatin1String(kPageSetupFunctionName)}, QStringLiteral("Printing"),
        ErrReportOutput, ErrReportOutput);
    // The indexes follow the order of the names passed above; change both together.
    loaded = {library.file, reinterpret_cast<SorviPrintFunction>(library.functions[0]),
              reinterpret_cast<SorviPageSetupFunction>(library.functions[1])};
    return loaded;
}

} // namespace

bool printWithDialog(const PrintJob& job, const PrintPages& paint, QWidget* parent, QString* outputFile)
{
    return module().print(job, paint, parent, outputFile);
}

bool pageSetupWithDialog(QPageLayout& layout, QWidget* parent)
{
    return module().pageSetup(layout, parent);
}

QString loadPrintModule()
{
    return QDir::toNativeSeparators(module().file);
}
