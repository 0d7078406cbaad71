#pragma once

#include <QDialog>

class FrmName;
class QLineEdit;
class QListWidget;
class QPushButton;

// The bird name finder: a modal dialog listing every bird (AllNames), searching the list
// for part of a name, and moving the names window to the chosen bird on GoTo.
class FrmFind2 : public QDialog {
    Q_OBJECT
public:
    // names: the window GoTo moves (not owned, must outlive the dialog).
    explicit FrmFind2(FrmName* names, QWidget* parent = nullptr);

    QListWidget* lstName = nullptr;
    QLineEdit* txtName = nullptr;
    QPushButton* cmdFind = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void buildControls();
    void fillList();
    void search(int from);
    void goTo();

    FrmName* m_names;
    int m_searchIndex = -1;
};
