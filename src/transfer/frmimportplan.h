#pragma once

#include <QDialog>
#include <QStringList>

struct ImportPlan;
class QPlainTextEdit;
class QPushButton;

// What an import will do, before anything is written. Import (cmdImport) accepts,
// Cancel (cmdCancel) or Esc rejects. With nothing new to write, Import is off.
class FrmImportPlan : public QDialog {
    Q_OBJECT
public:
    // "Import eBird Data".
    explicit FrmImportPlan(const ImportPlan& plan, QWidget* parent = nullptr);
    // Any other import: its title, its plan's lines and the help topic about it (F1), a
    // file name of the help such as "olddatabase.html".
    FrmImportPlan(const QString& title, const QStringList& lines, bool anything, const QString& helpTopic,
                  QWidget* parent = nullptr);

private:
    QPlainTextEdit* txtPlan;
    QPushButton* cmdImport;
    QPushButton* cmdCancel;
};
