#pragma once

#include "exchange/backup.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;

// "Restore From Backup": the copies of the database, newest first, with the date each
// was made, its sighting count and size; Restore accepts with the chosen copy.
class FrmRestore : public QDialog {
    Q_OBJECT
public:
    FrmRestore(const QString& databasePath, const QList<Backups::Copy>& copies, QWidget* parent = nullptr);

    // The copy chosen, empty when none is.
    QString chosenPath() const;

    QTreeWidget* lstBackups;
    QPushButton* cmdRestore;
    QPushButton* cmdCancel;
};
