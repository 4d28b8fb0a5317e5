#pragma once
// The offer, at start-up, to take over the data of a version 1.6 installation that is registered on
// this machine. The migration fills it in; until then it says that no old version was found.

class QWidget;

void OfferOldVersionTakeOver(QWidget* owner);
