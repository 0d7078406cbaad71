#pragma once

#include "exchange/worldlistupdate.h"

#include <QDialog>
#include <QList>

class Database;
class QComboBox;
class QListWidget;
class QPushButton;
class QTreeWidget;

// The birds a bird-list update dropped that still have sightings (lstDropped). For the
// selected one: Move All (cmdMoveAll) gives all its sightings to the bird named in
// cboTarget, Move Selected (cmdMoveSelected) the ones picked in FrmMoveSightings, Keep
// (cmdKeep) leaves it as it is. A bird leaves the list once it has no sightings or is
// kept; Close (cmdClose) keeps the rest.
class FrmDroppedBirds : public QDialog {
    Q_OBJECT
public:
    FrmDroppedBirds(Database& db, const QList<DroppedBird>& birds, QWidget* parent = nullptr);

private:
    void fillTargets();
    void showBird(int row);
    // The bird chosen in cboTarget; 0 (and the user told) when none is.
    int targetBird();
    void moveAll();
    void moveSelected();
    void keep();
    // After a move: the selected bird's count, or its removal from the list.
    void moved(int count);

    Database& m_db;
    QList<DroppedBird> m_birds;
    QListWidget* lstDropped;
    QComboBox* cboTarget;
    QPushButton* cmdMoveAll;
    QPushButton* cmdMoveSelected;
    QPushButton* cmdKeep;
    QPushButton* cmdClose;
};

// One dropped bird's sightings with their date, site and country (twSightings, several
// may be picked); Move (cmdMove) accepts, Cancel rejects.
class FrmMoveSightings : public QDialog {
    Q_OBJECT
public:
    FrmMoveSightings(Database& db, const DroppedBird& bird, const QString& target, QWidget* parent = nullptr);
    QList<qlonglong> chosenSightings() const;

private:
    QTreeWidget* twSightings;
};
