#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "About Sorvi": name, version, the data credits and OK. Fixed size, modal.
class FrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit FrmAbout(QWidget* parent = nullptr);
    // "Version 1.01 for Linux, Qt 6.4.2".
    static QString versionText();

    QLabel* lblName;
    QLabel* lblVersion;
    QLabel* lblCredits;
    QPushButton* cmdOK;
};
