/*
 * Shows an import's plan as read-only text and takes the user's yes or no; it writes nothing
 * itself. The eBird constructor turns an ImportPlan into lines and a flag, then delegates to the
 * general one, which builds all the widgets. That flag, anything, decides the question, the state
 * of Import, the default button and the first focus together.
 */
#include "frmimportplan.h"

#include "exchange/ebirdimport.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QStringList linesOf(QString text)
{
    // split keeps empty parts, so "a\nb\n" would give a third, empty line. The dialog adds one
    // closing newline back.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

} // namespace

// New list entries alone are enough to import, even when the plan holds no sightings.
FrmImportPlan::FrmImportPlan(const ImportPlan& plan, QWidget* parent)
    : FrmImportPlan(tr("Import eBird Data"), linesOf(plan.description()),
                    !plan.sightings.isEmpty() || plan.newEntries() > 0, QStringLiteral("ebird.html"), parent)
{
}

FrmImportPlan::FrmImportPlan(const QString& title, const QStringList& lines, bool anything, const QString& helpTopic,
                             QWidget* parent)
    : QDialog(parent), txtPlan(new QPlainTextEdit(this)), cmdImport(new QPushButton(tr("&Import"), this)),
      cmdCancel(new QPushButton(tr("Cancel"), this))
{
    setObjectName(QStringLiteral("frmImportPlan"));
    setWindowTitle(title);
    // One dialog for every import: F1 finds its topic here rather than by the dialog's name.
    setProperty("helpTopic", helpTopic);
    txtPlan->setObjectName(QStringLiteral("txtPlan"));
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* lblPlan = new QLabel(anything ? tr("Nothing has been written yet. Import these records?")
                                        : tr("This file holds nothing new to import."),
                               this);
    lblPlan->setObjectName(QStringLiteral("lblPlan"));
    // For screen readers: the question names the plan below it.
    lblPlan->setBuddy(txtPlan);
    txtPlan->setReadOnly(true);
    txtPlan->setPlainText(lines.join(u'\n') + u'\n');
    txtPlan->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    txtPlan->setMinimumSize(520, 360);
    cmdImport->setEnabled(anything);
    cmdImport->setDefault(anything);
    // With Import off, Enter and the first focus go to Cancel instead of a disabled button.
    cmdCancel->setDefault(!anything);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdImport);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPlan);
    layout->addWidget(txtPlan);
    layout->addLayout(buttons);

    connect(cmdImport, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    (anything ? cmdImport : cmdCancel)->setFocus();
}
