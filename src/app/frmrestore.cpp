/*
 * Fills a list with one row for each copy it is given and hands back the path of the row the user
 * picked. The constructor does the work: it builds the rows, selects the first and wires the
 * buttons. The full path rides along unseen in each row, and chosenPath() reads it back from the
 * current one. No file is touched here; the caller acts on the path after the dialog is accepted.
 */
#include "frmrestore.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

FrmRestore::FrmRestore(const QString& databasePath, const QList<Backups::Copy>& copies, QWidget* parent)
    : QDialog(parent), lstBackups(new QTreeWidget(this)), cmdRestore(new QPushButton(QStringLiteral("&Restore"), this)),
      cmdCancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("frmRestore"));
    setWindowTitle(QStringLiteral("Restore From Backup"));
    auto* explanation = new QLabel(QStringLiteral("Restoring replaces every record in '%1' with the chosen copy. "
                                                  "What the file holds now is backed up first, and the open windows "
                                                  "open again on the restored records.")
                                       .arg(QDir::toNativeSeparators(databasePath)),
                                   this);
    explanation->setWordWrap(true);

    lstBackups->setObjectName(QStringLiteral("lstBackups"));
    lstBackups->setAccessibleName(QStringLiteral("Backups"));
    lstBackups->setRootIsDecorated(false);
    lstBackups->setHeaderLabels({QStringLiteral("Made"), QStringLiteral("Sightings"), QStringLiteral("Size"),
                                 QStringLiteral("Why"), QStringLiteral("File")});
    const QLocale locale;
    for (const Backups::Copy& copy : copies) {
        // Giving the tree as parent appends the row, so the rows keep the order of copies.
        auto* item = new QTreeWidgetItem(lstBackups);
        item->setText(0, locale.toString(copy.made, QLocale::ShortFormat));
        // A negative count marks a copy that could not be counted; 0 is a real count and is shown
        // as a number.
        item->setText(1, copy.sightings < 0 ? QStringLiteral("unreadable") : locale.toString(copy.sightings));
        item->setText(2, locale.formattedDataSize(copy.size));
        item->setText(3, copy.reason);
        item->setText(4, QFileInfo(copy.path).fileName());
        // The last column shows the bare file name, so the full path is kept here for
        // chosenPath().
        item->setData(0, Qt::UserRole, copy.path);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int c = 0; c < lstBackups->columnCount(); ++c)
        lstBackups->resizeColumnToContents(c);
    // With a row selected from the start, Restore has a choice to work on at once. An empty list
    // has no current row, and chosenPath() then returns an empty string.
    if (lstBackups->topLevelItemCount() > 0)
        lstBackups->setCurrentItem(lstBackups->topLevelItem(0));

    cmdRestore->setObjectName(QStringLiteral("cmdRestore"));
    cmdRestore->setDefault(true);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(cmdRestore, QDialogButtonBox::AcceptRole);
    buttons->addButton(cmdCancel, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Activating a row, by double click or Enter as the platform has it, counts as pressing
    // Restore.
    connect(lstBackups, &QTreeWidget::itemActivated, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(lstBackups);
    layout->addWidget(buttons);
    resize(640, 360);
    lstBackups->setFocus();
}

QString FrmRestore::chosenPath() const
{
    const QTreeWidgetItem* item = lstBackups->currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}
