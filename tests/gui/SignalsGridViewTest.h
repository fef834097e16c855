/*
 * Each private slot is one QtTest test, run in declaration order;
 * PasteIntoAnOpenEditorGoesToTheGrid_data feeds its rows to the slot of the same name.
 */
#pragma once

#include <QObject>

// The signals grid in the real main window on the simulated module.
class SignalsGridViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void EditThroughTheViewNotifiesTheMainView();
    void DoubleClickEditsTheCellClickedInAnUnfocusedScrolledGrid();
    void DraggedColumnWidthSurvivesARestart();
    void OpenEditorSurvivesLiveTicks();
    void PasteIntoAnOpenEditorGoesToTheGrid_data();
    void PasteIntoAnOpenEditorGoesToTheGrid();
    void PasteOverAMarkedBlockStartsAtItsTopLeft();
    void PasteRefusalsAreGroupedInOneMessage();
    void NothingReceivedShowsADashUntilTheFirstFrame();
    void OverlappingSignalsAreShownAndWriteAsks();
    void GridSetupShowsTheWidthsOnScreen();
};
