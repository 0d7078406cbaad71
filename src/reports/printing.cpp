#include "printing.h"

#include "printmodule/printmodule.h"

#include "data/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

struct PrintModule {
    QString file;
    SorviPrintFunction print = nullptr;
    SorviPageSetupFunction pageSetup = nullptr;
};

// Beside the installed program the module is in its library folder; the build lays out
// the same folders, for the programs and the tests alike.
QString moduleFile()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" SORVI_PRINT_MODULE_DIR "/")
                           + QStringLiteral(SORVI_PRINT_MODULE_FILE));
}

const PrintModule& module()
{
    static PrintModule loaded;
    if (loaded.print)
        return loaded;
    const QString file = moduleFile();
    if (!QFileInfo::exists(file))
        throw SorviError(ErrReportOutput, QStringLiteral("Printing is not available: '%1' is missing.")
                                              .arg(QDir::toNativeSeparators(file)));
    QLibrary library(file);
    const auto print = reinterpret_cast<SorviPrintFunction>(library.resolve(kPrintFunctionName));
    const auto pageSetup = reinterpret_cast<SorviPageSetupFunction>(library.resolve(kPageSetupFunctionName));
    if (!print || !pageSetup)
        throw SorviError(ErrReportOutput, QStringLiteral("Printing is not available: %1").arg(library.errorString()));
    // Kept loaded for the rest of the run: QLibrary unloads only on unload().
    loaded = {library.fileName(), print, pageSetup};
    return loaded;
}

} // namespace

bool printWithDialog(const PrintJob& job, const PrintPages& paint, QWidget* parent)
{
    return module().print(job, paint, parent);
}

bool pageSetupWithDialog(QPageLayout& layout, QWidget* parent)
{
    return module().pageSetup(layout, parent);
}

QString loadPrintModule()
{
    return QDir::toNativeSeparators(module().file);
}
