#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "About Sorvi": name, version, the data credits and OK. Fixed size, modal.
class FrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit FrmAbout(QWidget* parent = nullptr);

    QLabel* lblName;
    QLabel* lblVersion;
    QLabel* lblCredits;
    QPushButton* cmdOK;
};
