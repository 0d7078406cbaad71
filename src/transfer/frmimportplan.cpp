#include "frmimportplan.h"

#include "exchange/ebirdimport.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

FrmImportPlan::FrmImportPlan(const ImportPlan& plan, QWidget* parent)
    : QDialog(parent), txtPlan(new QPlainTextEdit(this)), cmdImport(new QPushButton(tr("&Import"), this)),
      cmdCancel(new QPushButton(tr("Cancel"), this))
{
    setObjectName(QStringLiteral("frmImportPlan"));
    setWindowTitle(tr("Import eBird Data"));
    txtPlan->setObjectName(QStringLiteral("txtPlan"));
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    const bool anything = !plan.sightings.isEmpty() || plan.newEntries() > 0;
    auto* lblPlan = new QLabel(anything ? tr("Nothing has been written yet. Import these records?")
                                        : tr("This file holds nothing new to import."),
                               this);
    lblPlan->setObjectName(QStringLiteral("lblPlan"));
    txtPlan->setReadOnly(true);
    txtPlan->setPlainText(plan.description());
    txtPlan->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    txtPlan->setMinimumSize(520, 360);
    cmdImport->setEnabled(anything);
    cmdImport->setDefault(anything);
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
