#pragma once

#include <QDialog>

struct ImportPlan;
class QPlainTextEdit;
class QPushButton;

// "Import eBird Data": what the import will do, before anything is written. Import
// (cmdImport) accepts, Cancel (cmdCancel) or Esc rejects. With nothing new to write,
// Import is off.
class FrmImportPlan : public QDialog {
    Q_OBJECT
public:
    explicit FrmImportPlan(const ImportPlan& plan, QWidget* parent = nullptr);

private:
    QPlainTextEdit* txtPlan;
    QPushButton* cmdImport;
    QPushButton* cmdCancel;
};
